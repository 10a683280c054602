/*
 * Tests the binary form in which a design is saved: a header with magic, version and object count,
 * then one top object whose references either contain further objects in place or point back to
 * earlier ones by index. Small helpers build such bytes by hand, so the loader also meets records
 * with an unknown class, a false count or a bad reference. Other tests save a design from the
 * fixture, load it again and compare bytes, values and shared objects, while a walker turns the
 * same bytes into JSON so that their structure can be checked. Many checks compare whole byte
 * arrays, which works because equal designs are written alike.
 */
#include "designtest.h"
#include "littleendian.h"

#include <QJsonArray>

namespace {

using StoredDesign = DesignTest;

// An object written by hand from the layout: code, length, references, data.
QByteArray object(uint16_t code, const QList<QByteArray> &refs, const QByteArray &data)
{
    // The length covers the reference count, the references and the data, but not the code or the
    // length itself, so an object with neither references nor data has length 4. A reference is a
    // whole nested object, a back reference, or le16(0) for none.
    QByteArray body = le32(uint32_t(refs.size()));
    for (const QByteArray &r : refs)
        body += r;
    body += data;
    return le16(code) + le32(uint32_t(body.size())) + body;
}
QByteArray record(uint32_t count, const QByteArray &top, uint16_t version = 1)
{
    // The count is taken from the caller and not worked out from top, which lets a test declare a
    // wrong one. The header is 4 + 2 + 4 = 10 bytes.
    return "HVZD" + le16(version) + le32(count) + top;
}
QByteArray backTo(uint32_t index)
{
    // The value 0xFFFF stands where an object would have its class code. Objects are numbered from
    // 0 in the order they begin, so a parent comes before what it contains, and back references
    // take no number.
    return le16(0xFFFF) + le32(index);
}
// The common part of an item: identity, page size {2, 1, 1, 0}, fill mode, no properties.
QByteArray common(char identity)
{
    // Makes 56 bytes: 16 of identity, 32 of page size, and 4 each for the fill mode and the
    // property count.
    double one = 1;
    return QByteArray(16, identity) + le32(2) + le32(0) + QByteArray(reinterpret_cast<const char *>(&one), 8) +
           QByteArray(reinterpret_cast<const char *>(&one), 8) + QByteArray(8, 0) + le32(0) + le32(0);
}
// A document's data with entries (no key, the name, a zero frame, no clip), one reference each.
QByteArray documentData(char identity, const QStringList &names)
{
    // The items themselves are not in here: they are the references passed to object(), in the
    // same order as the names.
    QByteArray data = common(identity) + le32(uint32_t(names.size()));
    for (const QString &name : names) {
        // The length counts UTF-16 units, not bytes: "hole" writes 4 and then 8 bytes.
        data += le16(0) + le32(uint32_t(name.size()));
        for (const QChar ch : name)
            data += le16(ch.unicode());
        // The last four of these bytes are the clip kind, with 0 for no clip.
        data += le32(0) + le32(0) + QByteArray(40, 0) + le32(0);
    }
    return data + le32(0);
}

TEST_F(StoredDesign, SaveLoadSaveGivesTheSameBytesAndKeepsSharing)
{
    ComPtr<IImageItems> original = everyClass();
    const QByteArray first = saved(original.get());
    ASSERT_FALSE(first.isEmpty());
    // The second design is built from scratch, so bytes that depended on memory addresses would
    // differ here.
    EXPECT_EQ(saved(everyClass().get()), first) << "equal designs give equal bytes";

    ComPtr<IImageItems> copy = loaded(first);
    EXPECT_EQ(saved(copy.get()), first);

    // The hole at 0 and 1 and the named object are one object; both holders show one picture.
    ComPtr<IImage> hole = itemAt(copy, 0);
    EXPECT_EQ(identityOf(itemAt(copy, 1).get()), identityOf(hole.get()));
    ComPtr<IImage> named;
    ASSERT_EQ(copy->GetNamedObject(u"shared", named.put()), S_OK);
    EXPECT_EQ(identityOf(named.get()), identityOf(hole.get()));
    ComPtr<IImage> holder, block, nested, second;
    ASSERT_EQ(as<IHoleItem>(hole)->GetPicture(holder.put()), S_OK);
    // Entry 7 is a hole whose picture is a whole document, so the second holder lies one design
    // deeper and sharing has to work across that border.
    ASSERT_EQ(as<IHoleItem>(itemAt(copy, 7))->GetPicture(block.put()), S_OK);
    ComPtr<IImageItems> nestedItems = as<IImageItems>(block);
    ComPtr<IBitmap> picture, other;
    ASSERT_EQ(as<IImageHolder>(holder)->GetImage(picture.put()), S_OK);
    ASSERT_EQ(as<IImageHolder>(itemAt(nestedItems, 0))->GetImage(other.put()), S_OK);
    // The pointers are compared, not the pixels: on a back reference the loader must hand out the
    // object it has already made.
    EXPECT_EQ(picture.get(), other.get());
    LONG width = 0;
    EXPECT_EQ(picture->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 5);
}

// Equal bytes alone would not notice a value that Save leaves out each time, so this test checks
// the values themselves. They are the ones everyClass() sets and have to change along with it.
TEST_F(StoredDesign, WhatIsReadBackIsWhatWasSet)
{
    ComPtr<IImageItems> copy = loaded(saved(everyClass().get()));
    PageSize size;
    ASSERT_EQ(imageOf(copy)->GetSize(&size), S_OK);
    EXPECT_TRUE(sameSize(size, PageSize{3, 10, 8, 0.25}));
    EXPECT_EQ(BstrToQString(property(copy, "name").bstrVal), QString::fromUtf16(u"Wedding \u00e9"));
    EXPECT_EQ(property(copy, "count").lVal, -7);
    // An exact comparison is meant: 0.1 has no exact binary form, so a detour through a shorter
    // type would show.
    EXPECT_EQ(property(copy, "ratio").dblVal, 0.1);

    Variant stored;
    ASSERT_EQ(as<IImageItemKeys>(copy)->GetKey(key(1), &stored), S_OK);
    EXPECT_EQ(BstrToQString(stored.bstrVal), "bitmap");
    // The caller owns the string it gets back and frees it; the same goes for GetText below.
    BSTR name = nullptr;
    ASSERT_EQ(copy->GetReference(key(2), &name), S_OK);
    EXPECT_EQ(BstrToQString(name), "labeled");
    SysFreeString(name);
    hvzImage::THvzRegion clip;
    ASSERT_EQ(copy->GetItemClip(key(1), &clip), S_OK);
    EXPECT_EQ(clip.kind, 2);
    EXPECT_EQ(clip.count, 2);
    // The second frame is the one checked, since its place depends on the first having been read
    // at its full length.
    EXPECT_EQ(clip.frames[1].w, 11);
    hvzImage::THvzFrame f;
    ASSERT_EQ(copy->GetItemFrame(key(0), &f), S_OK);
    EXPECT_EQ(f.w, 0.25);

    HolderPlacement fill;
    ASSERT_EQ(as<IImageArea>(itemAt(copy, 0))->GetFill(&fill), S_OK);
    EXPECT_TRUE(sameBits(fill, placement(0, 0.25, -0.5, 2, 0, 0, 0.5, 0.5)));
    Variant label;
    ASSERT_EQ(as<ILabeledImageItem>(itemAt(copy, 2))->GetLabel(&label), S_OK);
    EXPECT_EQ(BstrToQString(label.bstrVal), "Groom");
    // The interface is answered because of a stored property, so this also shows that the property
    // came back.
    EXPECT_TRUE(answers(itemAt(copy, 4).get(), IID_ICompositeFeaturedArea));
    ComPtr<IGraphic> graphic;
    ASSERT_EQ(as<IGraphicHolder>(itemAt(copy, 5))->GetGraphic(graphic.put()), S_OK);
    EXPECT_EQ(sizeOf(graphic.get()), QSize(192, 96));
    BSTR text = nullptr;
    ASSERT_EQ(as<ITextItem>(itemAt(copy, 6))->GetText(0, 10, &text), S_OK);
    EXPECT_EQ(BstrToQString(text), "Anna & Ben");
    SysFreeString(text);
    BYTE identity[kImageIdentityBytes];
    ASSERT_EQ(itemAt(copy, 6)->GetIdentity(identity), S_OK);
    // 80 is 0x50, the first of the bytes 50 to 5f that the walker test expects for this same text
    // item.
    EXPECT_EQ(identity[0], 80);
}

TEST_F(StoredDesign, TheWalkerReadsObjectsAndBackReferences)
{
    const QJsonObject walk = walked(saved(everyClass().get()));
    ASSERT_EQ(walk["version"].toInt(), 1);
    const QJsonArray objects = walk["objects"].toArray();
    // The header counts the objects written out, 13 here, and leaves out the three back
    // references.
    ASSERT_EQ(objects.size(), walk["count"].toInt());
    // The codes come depth first: hole 2 is followed by its holder 6 and that holder's picture 16
    // before the next entry of the document begins.
    QList<int> codes;
    for (const auto &o : objects)
        codes << o.toObject()["code"].toInt();
    // document, hole, holder, picture, labeled, page area, composite, graphic holder, graphic, text,
    // block hole, nested document, its holder; the picture and the hole are referred back to.
    EXPECT_EQ(codes, (QList<int>{1, 2, 6, 16, 3, 4, 5, 7, 17, 8, 2, 1, 6}));
    const QJsonObject top = objects[0].toObject();
    EXPECT_EQ(top["entries"].toArray().size(), 8);
    EXPECT_EQ(top["entries"].toArray()[7].toString(), "block");
    EXPECT_EQ(top["named"].toArray()[0].toString(), "shared");
    // A fixed order of names, here alphabetical, is needed for equal designs to give equal bytes.
    EXPECT_EQ(top["properties"].toArray(), (QJsonArray{"count", "name", "ratio"}));
    EXPECT_EQ(objects[9].toObject()["identity"].toString(), "505152535455565758595a5b5c5d5e5f");
    // From the top document to the hole (its second entry), from the nested holder to the picture, and
    // from the top document to the hole again (the named object).
    EXPECT_EQ(walk["back"].toArray(), (QJsonArray{QJsonArray{0, 1}, QJsonArray{12, 3}, QJsonArray{0, 1}}));

    for (const char *golden : {"design-v1-items.hvzd", "design-v1-pictures.hvzd"}) {
        SCOPED_TRACE(golden);
        EXPECT_EQ(walked(fixture(golden))["objects"].toArray()[0].toObject()["entries"].toArray().size(), 8);
    }
}

TEST_F(StoredDesign, AnUnknownClassIsKeptAndWrittenBackUnchanged)
{
    // A document of two entries: an object of class 200 holding the hole and odd data, then the same
    // hole again.
    const QByteArray hole = object(2, {le16(0), le16(0), le16(0)}, common('h') + le32(0) + QByteArray(8 + 56, 0));
    // References stand in the same place in objects of any class, so the loader can read the hole
    // in here without understanding the data, which it has to keep as it is.
    const QByteArray unknown = object(200, {hole, le16(0)}, "odd data");
    // The document is 0, the unknown object 1 and the hole 2, hence the count of 3 and backTo(2).
    // The second entry can be resolved only if the hole inside the unknown object was read and
    // numbered.
    const QByteArray bytes = record(3, object(1, {unknown, backTo(2)}, documentData('d', {"future", "hole"})));
    // The walker first confirms that the handwritten record is well formed, so a later failure
    // points to the loader or the writer.
    ASSERT_EQ(walked(bytes)["count"].toInt(), 3);

    ComPtr<IImageItems> document = loaded(bytes);
    EXPECT_EQ(saved(document.get()), bytes);
    EXPECT_TRUE(answers(itemAt(document, 1).get(), IID_IHoleItem));
    // Kept through a copy too, and beside new entries.
    ComPtr<IImage> copy;
    ASSERT_EQ(imageOf(document)->Clone(copy.put()), S_OK);
    // This also shows that the clone still shares the hole: two separate holes would be written as
    // two objects and raise the count to 4.
    EXPECT_EQ(saved(copy.get()), bytes);
}

TEST_F(StoredDesign, ADesignThatContainsItselfIsNotSaved)
{
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    const hvzImage::THvzFrame f = DocumentTest::frame(0, 0, 1, 1);
    ASSERT_EQ(document->Add(Variant(), u"", &f, nullptr, as<IImage>(hole).get()), S_OK);
    // This closes the loop: the document holds the hole, and the hole shows the document. The
    // format cannot express it, since a reference to an object that is still being read is
    // refused, as "reference to itself" shows further down.
    ASSERT_EQ(hole->SetPicture(imageOf(document).get()), S_OK);
    ComPtr<IStream> stream = streamOver({});
    EXPECT_EQ(as<IPersistStream>(document)->Save(stream.get(), TRUE), E_UNEXPECTED);
    // The loop has to be found before the first byte is written, so that the caller's stream is
    // not left with half a record.
    EXPECT_EQ(positionOf(stream.get()), 0u);
    ULARGE_INTEGER size{};
    EXPECT_EQ(as<IPersistStream>(document)->GetSizeMax(&size), E_UNEXPECTED);
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK); // lets the loop go
}

TEST_F(StoredDesign, DamagedDesignsAreRefusedAndChangeNothing)
{
    const QByteArray empty = object(1, {}, documentData('d', {}));
    const QByteArray hole = object(2, {le16(0), le16(0), le16(0)}, common('h') + le32(0) + QByteArray(64, 0));
    // The hole is object 1 and fills both entries, the second by back reference, so the intact
    // record declares 2 objects.
    const QByteArray good = record(2, object(1, {hole, backTo(1)}, documentData('d', {"a", "b"})));
    ASSERT_EQ(walked(good)["count"].toInt(), 2);
    QByteArray badRegion = good;
    // The last four bytes close the document's data and the four before them are the clip kind of
    // "b". It is little-endian, so changing the byte at size - 8 turns 0 into 3.
    badRegion[good.size() - 8] = 3; // the second entry's clip kind
    // Apart from "intact", each row breaks a rule of the layout. A later version has its own
    // result, so a caller can tell a newer design from a damaged one. "Reference forward" names
    // object 1 before that has begun, and the huge count claims 4294967295 references in a body of
    // 8 bytes.
    const struct {
        const char *what;
        QByteArray bytes;
        HRESULT hr;
    } cases[] = {
        {"intact", good, S_OK},
        {"other magic", "HVZG" + good.mid(4), HR_ERROR_INVALID_DATA},
        {"version 0", record(1, empty, 0), HR_ERROR_INVALID_DATA},
        {"version 2", record(1, empty, 2), STG_E_OLDDLL},
        {"more objects than declared", record(1, object(1, {hole}, documentData('d', {"a"}))), HR_ERROR_INVALID_DATA},
        {"fewer objects than declared", record(3, object(1, {hole}, documentData('d', {"a"}))), HR_ERROR_INVALID_DATA},
        {"reference forward", record(2, object(1, {backTo(1), hole}, documentData('d', {"a", "b"}))),
         HR_ERROR_INVALID_DATA},
        {"reference to itself", record(1, object(1, {backTo(0)}, documentData('d', {"a"}))), HR_ERROR_INVALID_DATA},
        {"a top that is a reference", record(1, backTo(0)), HR_ERROR_INVALID_DATA},
        {"a top that is not a document", record(1, hole), HR_ERROR_INVALID_DATA},
        {"an entry without its item", record(1, object(1, {le16(0)}, documentData('d', {"a"}))), HR_ERROR_INVALID_DATA},
        {"a reference left over", record(2, object(1, {hole}, documentData('d', {}))), HR_ERROR_INVALID_DATA},
        {"data left over", record(1, object(1, {}, documentData('d', {}) + "x")), HR_ERROR_INVALID_DATA},
        {"a huge reference count", record(1, le16(1) + le32(8) + le32(0xFFFFFFFF) + le32(0)), HR_ERROR_INVALID_DATA},
        {"a length past the end", record(1, le16(1) + le32(0x7FFFFFFF) + le32(0)), HR_ERROR_INVALID_DATA},
        {"a clip of kind 3", badRegion, HR_ERROR_INVALID_DATA},
        {"a picture that is not one", record(2, object(1, {object(16, {}, "HVZP")}, documentData('d', {"a"}))),
         HR_ERROR_INVALID_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IImageItems> document = everyClass(false);
        // The target is already filled, so a loader that cleared it before the whole record had
        // been read would be caught: a load succeeds completely or changes nothing.
        const QByteArray before = saved(document.get());
        EXPECT_EQ(load(document.get(), c.bytes), c.hr);
        if (FAILED(c.hr)) {
            EXPECT_EQ(saved(document.get()), before);
        }
    }
    // Cut short anywhere.
    for (int n = 0; n < good.size(); ++n) {
        // The cuts run from 0 to one byte less than the full size, so an empty stream has to be
        // refused as damaged too.
        ComPtr<IImageItems> document = DocumentTest::newDocument();
        EXPECT_EQ(load(document.get(), good.left(n)), HR_ERROR_INVALID_DATA) << "cut at " << n;
    }
}

TEST_F(StoredDesign, PropertiesOfEveryStorableTypeComeBack)
{
    // Each bound is a count and then a lower bound: 3 elements from 0 and 2 from 1. That makes six
    // in one block, which the loop fills directly through pvData.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 1}};
    Variant grid;
    grid.vt = VT_ARRAY | VT_I2;
    grid.parray = SafeArrayCreate(VT_I2, 2, bounds);
    for (int i = 0; i < 6; ++i)
        static_cast<SHORT *>(grid.parray->pvData)[i] = SHORT(i * 100 - 250);
    Variant odd;
    odd.vt = VT_BSTR;
    // Three bytes are one and a half UTF-16 units, so a writer that stored the length in
    // characters would lose the last byte.
    odd.bstrVal = SysAllocStringByteLen("abc", 3);
    Variant texts;
    texts.vt = VT_ARRAY | VT_VARIANT;
    texts.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    // The array element takes over the value, and detach() makes the temporary let go of it, so
    // the string is not freed at the end of the statement.
    static_cast<VARIANT *>(texts.parray->pvData)[0] = Variant(u"one").detach();
    static_cast<VARIANT *>(texts.parray->pvData)[1] = Variant(2.5).detach();
    Variant nothing;
    nothing.vt = VT_NULL;
    const struct {
        const char *name;
        Variant value;
    } cases[] = {
        {"bool", Variant(false)},
        {"date", Variant::fromDate(45000.5)},
        {"money", Variant::fromCy(CY{{12345, 0}})},
        {"error", Variant::fromError(E_FAIL)},
        {"grid", grid},
        {"odd", odd},
        {"texts", texts},
        {"null", nothing},
    };
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    for (const auto &c : cases)
        setProperty(document, c.name, c.value);
    const QByteArray bytes = saved(document.get());
    ComPtr<IImageItems> copy = loaded(bytes);
    EXPECT_EQ(saved(copy.get()), bytes);
    ASSERT_EQ(walked(bytes)["objects"].toArray()[0].toObject()["properties"].toArray().size(), 8);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The type has to survive along with the value: a date and a double hold the same kind of
        // number and differ only in vt.
        EXPECT_EQ(property(copy, c.name).vt, c.value.vt);
    }
    EXPECT_EQ(property(copy, "bool").boolVal, VARIANT_FALSE);
    EXPECT_EQ(property(copy, "date").date, 45000.5);
    // Currency is a whole number of ten-thousandths, so 12345 means 1.2345 and must come back
    // exactly.
    EXPECT_EQ(property(copy, "money").cyVal.int64, 12345);
    EXPECT_EQ(property(copy, "error").scode, E_FAIL);
    EXPECT_EQ(SysStringByteLen(property(copy, "odd").bstrVal), 3u);
    const Variant backGrid = property(copy, "grid");
    // A SAFEARRAY keeps its bounds in reverse order, so index 0 is the second dimension given to
    // SafeArrayCreate, the one that starts at 1.
    EXPECT_EQ(backGrid.parray->rgsabound[0].lLbound, 1);
    // The last of the six: 5 * 100 - 250 = 250.
    EXPECT_EQ(static_cast<SHORT *>(backGrid.parray->pvData)[5], 250);
    const Variant backTexts = property(copy, "texts");
    EXPECT_EQ(static_cast<VARIANT *>(backTexts.parray->pvData)[1].dblVal, 2.5);
}

TEST_F(StoredDesign, ObjectsOfAnotherKindCannotBeStored)
{
    // A property holding a picture is stored as a reference; one holding a storage is not storable.
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    setProperty(document, "picture", Variant(static_cast<IUnknown *>(created(2, 2).get())));
    // The loaded document is a temporary that is let go after this statement, so from here on the
    // picture depends on the reference held in back.
    const Variant back = property(loaded(saved(document.get())), "picture");
    ASSERT_EQ(back.vt, VT_UNKNOWN);
    ComPtr<IBitmap> picture;
    EXPECT_EQ(ComPtr<IUnknown>(back.punkVal).query(picture), S_OK);

    ComPtr<IStream> foreign = streamOver("x");
    setProperty(document, "stream", Variant(static_cast<IUnknown *>(foreign.get())));
    // The second argument is the result that Save must give. The whole save is refused; dropping
    // just this property would lose data without telling the caller.
    saved(document.get(), E_INVALIDARG);
}

TEST_F(StoredDesign, DirtyUntilSavedAndSizeMaxIsTheSavedSize)
{
    ComPtr<IImageItems> document = everyClass();
    ComPtr<IPersistStream> persist = as<IPersistStream>(document);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    const QByteArray bytes = saved(document.get());
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ULARGE_INTEGER size{};
    ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
    // COM allows GetSizeMax to give an upper bound, but this test holds it to the exact size.
    EXPECT_EQ(size.QuadPart, ULONGLONG(bytes.size()));
    ComPtr<IImage> text = itemAt(document, 6);
    // The change goes straight to the item and the document is not told, yet its own dirty state
    // has to show it.
    ASSERT_EQ(as<ITextItem>(text)->SetText(u"x", 1), S_OK); // deep in the design
    EXPECT_EQ(persist->IsDirty(), S_OK);
    CLSID id{};
    ASSERT_EQ(persist->GetClassID(&id), S_OK);
    EXPECT_EQ(id, CLSID_ImageDocument);
}

TEST_F(StoredDesign, GoldenFilesOfVersion1StillRead)
{
    const QByteArray plain = fixture("design-v1-items.hvzd");
    ComPtr<IImageItems> document = loaded(plain);
    EXPECT_EQ(saved(document.get()), plain);
    // The stored file must also equal a design built now, so a change to everyClass(false) or to
    // the layout of version 1 fails here.
    EXPECT_EQ(saved(document.get()), saved(everyClass(false).get()));

    // This file is checked by what it contains and not by its bytes: the hole at 0 leads to a
    // picture of 5 by 3, and entry 5 holds the graphic.
    ComPtr<IImageItems> pictured = loaded(fixture("design-v1-pictures.hvzd"));
    ComPtr<IImage> holder;
    ASSERT_EQ(as<IHoleItem>(itemAt(pictured, 0))->GetPicture(holder.put()), S_OK);
    ComPtr<IBitmap> picture;
    ASSERT_EQ(as<IImageHolder>(holder)->GetImage(picture.put()), S_OK);
    LONG width = 0, height = 0;
    EXPECT_EQ(picture->GetWidth(&width), S_OK);
    EXPECT_EQ(picture->GetHeight(&height), S_OK);
    EXPECT_EQ(QSize(width, height), QSize(5, 3));
    ComPtr<IGraphic> graphic;
    ASSERT_EQ(as<IGraphicHolder>(itemAt(pictured, 5))->GetGraphic(graphic.put()), S_OK);
    EXPECT_EQ(sizeOf(graphic.get()), QSize(192, 96));
}

} // namespace

/*
 * Builds sample designs, stores them in memory streams and reads them back, so that tests can
 * compare bytes, live objects and an outside reading of the stored form. Data goes from everyClass
 * through saved to a byte array, and from there either through loaded into a new document or
 * through walked into JSON. COM results are checked inside the helpers, except that load hands its
 * result to the caller. walked and everyClass need a fixture object; the other functions defined
 * here are static.
 */
#pragma once
// The fixture of the stored-design tests: a design using every item class (with a shared hole and a
// shared picture), saving and loading through the document's IPersistStream, and hvzd.py, a walker
// of the stored form written from its layout, as the independent reader.
#include "holdertest.h"

#include "imaging/include/hvz/textitem.h"

#include "globalstreams.h"

#include <QJsonDocument>
#include <QJsonObject>

class DesignTest : public HolderTest {
public:
    static ComPtr<IImage> imageOf(const ComPtr<IImageItems> &document) { return DocumentTest::imageOf(document); }
    using GraphicTest::sizeOf;
    using HolderTest::sizeOf;
    // The graphic tests' bytesOf(file name) would hide the stream one.
    using GraphicTest::bytesOf;
    // The leading :: matters: a plain bytesOf would find this class's own overload first, and the
    // function would call itself without end.
    static QByteArray bytesOf(IStream *stream) { return ::bytesOf(stream); }

    // A test that provokes a failing or partial save passes the result it expects; whatever the
    // stream then holds is returned either way.
    static QByteArray saved(IUnknown *document, HRESULT expected = S_OK)
    {
        ComPtr<IPersistStream> persist;
        EXPECT_EQ(document->QueryInterface(IPersistStream::iid(), reinterpret_cast<void **>(persist.put())), S_OK);
        ComPtr<IStream> stream = streamOver({});
        EXPECT_EQ(persist->Save(stream.get(), TRUE), expected);
        return bytesOf(stream.get());
    }
    // Returns the result unchecked, so that a test can also load bytes that should be refused. The
    // temporary stream lives until Load has returned.
    static HRESULT load(IUnknown *document, const QByteArray &bytes)
    {
        ComPtr<IPersistStream> persist;
        EXPECT_EQ(document->QueryInterface(IPersistStream::iid(), reinterpret_cast<void **>(persist.put())), S_OK);
        return persist->Load(streamOver(bytes).get());
    }
    static ComPtr<IImageItems> loaded(const QByteArray &bytes)
    {
        ComPtr<IImageItems> document = DocumentTest::newDocument();
        EXPECT_EQ(load(document.get(), bytes), S_OK);
        return document;
    }

    // The tag VT_I4 tells the reader of the Variant to look in lVal, so the two have to be set as
    // a pair.
    static Variant key(LONG position)
    {
        Variant k;
        k.vt = VT_I4;
        k.lVal = position;
        return k;
    }
    static ComPtr<IImage> itemAt(const ComPtr<IImageItems> &document, LONG position)
    {
        ComPtr<IImage> item;
        EXPECT_EQ(document->Item(key(position), item.put()), S_OK);
        return item;
    }
    // COM gives the same IUnknown pointer for one object whichever interface is asked, so two
    // results can be compared to tell whether items are shared. The reference is released on
    // return: use the pointer only for comparing, while the caller still holds the object.
    static IUnknown *identityOf(IUnknown *object)
    {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(unknown.put())), S_OK);
        return unknown.get();
    }
    // Fills the identity with consecutive bytes, so seed 20 gives 20, 21, 22 and so on. Identities
    // differ as long as their seeds do, since the first byte is the seed itself.
    static void setIdentity(IUnknown *item, uint8_t seed)
    {
        ComPtr<IImageIdentity> identity;
        ASSERT_EQ(item->QueryInterface(IImageIdentity::iid(), reinterpret_cast<void **>(identity.put())), S_OK);
        BYTE bytes[kImageIdentityBytes];
        for (int i = 0; i < kImageIdentityBytes; ++i)
            bytes[i] = BYTE(seed + i);
        ASSERT_EQ(identity->SetIdentity(bytes), S_OK);
    }

    // The walker's summary of a stored design (see hvzd.py).
    QJsonObject walked(const QByteArray &bytes) const
    {
        QFile file(path("walked.hvzd"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the Python process opens the file.
        file.close();
        const QByteArray out = python(kRunWalker, {QString(TEST_SOURCE_DIR) + "/hvzd.py", file.fileName()});
        // Output that is not valid JSON gives an empty object, so a walker that fails shows up as
        // missing keys in the test.
        return QJsonDocument::fromJson(out).object();
    }

    // A design of every class: entries {hole showing a holder of the shared picture, the same hole
    // again, a labeled image, a page area, a composite area, a graphic holder, a text, a hole showing a
    // nested document whose holder shows the shared picture too}; the shared hole also as a named object.
    // Identities are fixed, so equal builds give equal bytes.
    ComPtr<IImageItems> everyClass(bool withPictures = true)
    {
        ComPtr<IImageItems> document = DocumentTest::newDocument();
        setIdentity(document.get(), 1);
        const PageSize size{3, 10, 8, 0.25};
        EXPECT_EQ(imageOf(document)->SetSize(&size), S_OK);
        // One property each of text, negative integer and floating-point type. The text has a
        // non-ASCII letter, and 0.1 has no exact binary form, so a lossy round trip would show.
        setProperty(document, "name", Variant(u"Wedding \u00e9"));
        setProperty(document, "count", Variant(int32_t(-7)));
        setProperty(document, "ratio", Variant(0.1));

        // Null without pictures; both holders are then given null and are still part of the
        // design.
        ComPtr<IBitmap> picture = withPictures ? created(5, 3) : nullptr;
        ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
        setIdentity(holder.get(), 20);
        EXPECT_EQ(holder->SetPicture(picture.get()), S_OK);
        EXPECT_EQ(as<IHolderPlacement>(holder)->SetZoom(1.5), S_OK);
        EXPECT_EQ(as<IHolderTrim>(holder)->SetTrimX(4), S_OK);
        EXPECT_EQ(as<IHolderTrim>(holder)->SetTrimY(6), S_OK);
        ComPtr<IHoleItem> hole = holeShowing(holder);
        setIdentity(hole.get(), 30);
        setProperty(hole, "fill", Variant(true));
        const HolderPlacement fill = placement(0, 0.25, -0.5, 2, 0, 0, 0.5, 0.5);
        EXPECT_EQ(as<IImageArea>(hole)->SetFill(&fill), S_OK);

        // A region of kind 1 is described by its single frame, one of kind 2 by count and the
        // frames array; the two entries cover both forms.
        hvzImage::THvzRegion one;
        one.kind = 1;
        one.frame = DocumentTest::frame(1, 2, 3, 4);
        hvzImage::THvzRegion two;
        two.kind = 2;
        two.count = 2;
        two.frames[0] = DocumentTest::frame(5, 6, 7, 8);
        two.frames[1] = DocumentTest::frame(9, 10, 11, 12);
        const hvzImage::THvzFrame f = DocumentTest::frame(0.5, 0.5, 0.25, 0.25);
        // One hole object goes in twice under different keys, names and regions, so these belong
        // to the entry and not to the item. SetNamedObject below refers to the same object a third
        // time.
        add(document, Variant(true), u"portrait", f, &one, hole);
        add(document, Variant(u"bitmap"), u"again", f, &two, hole);

        ComPtr<IUnknown> labeled = make<IUnknown>(CLSID_LabeledImageItem);
        setIdentity(labeled.get(), 40);
        const Variant label(u"Groom");
        EXPECT_EQ(as<ILabeledImageItem>(labeled)->SetLabel(&label), S_OK);
        add(document, Variant(int32_t(3)), u"labeled", f, nullptr, labeled);

        ComPtr<IUnknown> area = make<IUnknown>(CLSID_PageAreaItem);
        setIdentity(area.get(), 50);
        setProperty(area, "kind", Variant(u"photo"));
        add(document, Variant(), u"area", f, nullptr, area);

        ComPtr<IUnknown> composite = make<IUnknown>(CLSID_CompositeArea);
        setIdentity(composite.get(), 60);
        setProperty(composite, "area-kind", Variant(u"featured"));
        add(document, Variant(), u"composite", f, nullptr, composite);

        ComPtr<IGraphicHolder> graphicHolder = make<IGraphicHolder>(CLSID_GraphicHolder);
        setIdentity(graphicHolder.get(), 70);
        // Without pictures the holder stays empty but is still added, so the design has the same
        // entries in both cases.
        if (withPictures) {
            ComPtr<IGraphic> graphic = newGraphic();
            EXPECT_EQ(
                as<IGraphicStream>(graphic)->LoadFromStream(streamOver(fixture("graphic-v1-frame.hvzg")).get(), 0),
                S_OK);
            EXPECT_EQ(graphicHolder->SetGraphic(graphic.get()), S_OK);
        }
        add(document, Variant(), u"graphic", f, nullptr, graphicHolder);

        ComPtr<ITextItem> text = make<ITextItem>(CLSID_TextItem);
        setIdentity(text.get(), 80);
        // The length is given in characters: "Anna & Ben" has 10, spaces included.
        EXPECT_EQ(text->SetText(u"Anna & Ben", 10), S_OK);
        add(document, Variant(), u"text", f, nullptr, text);

        ComPtr<IImageItems> nested = DocumentTest::newDocument();
        setIdentity(nested.get(), 90);
        ComPtr<IImageHolder> second = make<IImageHolder>(CLSID_ImageHolder);
        setIdentity(second.get(), 100);
        // The same picture object as in the first holder, now one document deeper, so sharing has
        // to hold across the nesting.
        EXPECT_EQ(second->SetPicture(picture.get()), S_OK);
        add(nested, Variant(), u"cell", f, nullptr, second);
        ComPtr<IHoleItem> block = holeShowing(nested);
        setIdentity(block.get(), 110);
        add(document, Variant(), u"block", f, nullptr, block);

        EXPECT_EQ(document->SetNamedObject(u"shared", as<IImage>(hole).get()), S_OK);
        return document;
    }

private:
    // Takes a pointer to any interface and asks it for IImage, the form Add is given here. region
    // may be null for an entry without one.
    template <class T>
    static void add(const ComPtr<IImageItems> &document, const Variant &key, LPCWSTR name,
                    const hvzImage::THvzFrame &frame, const hvzImage::THvzRegion *region, const ComPtr<T> &item)
    {
        EXPECT_EQ(document->Add(key, name, &frame, region, as<IImage>(item).get()), S_OK);
    }
    // Drops the first element of sys.argv, so the script finds its own path and then the stored
    // file, as if started directly. The run name __main__ makes a main guard in the script pass.
    static constexpr char kRunWalker[] = "import runpy, sys\nsys.argv = sys.argv[1:]\n"
                                         "runpy.run_path(sys.argv[0], run_name='__main__')";
};

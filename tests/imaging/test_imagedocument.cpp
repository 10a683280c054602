#include "documenttest.h"

#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/textitem.h"
#include "imaging/src/designs/imagedocument.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

using ImageDocument = DocumentTest;

// A document of four entries whose keys exercise every addressing rule. Entry i has frame cx = i.
//   0: key TRUE,        name "a", item A
//   1: key "default",   name "",  item B
//   2: key (int16) 7,   name "b", item C
//   3: key "a",         name "x", item D   (its stored key equals entry 0's name)
struct Listed {
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    std::vector<ComPtr<IImageItems>> items;
    const Variant keys[4] = {Variant(true), DocumentTest::textKey("default"), DocumentTest::shortKey(7),
                             DocumentTest::textKey("a")};
    const QString names[4] = {"a", "", "b", "x"};
    // What the last reading operation answered.
    ComPtr<IImage> item;
    hvzImage::THvzFrame frame;
    QString name;
    Variant key;

    Listed()
    {
        for (int i = 0; i < 4; ++i) {
            items.push_back(DocumentTest::newDocument());
            const auto f = DocumentTest::frame(i, 0, 1, 1);
            EXPECT_EQ(document->Add(keys[i], DocumentTest::wide(names[i]), &f, nullptr,
                                    DocumentTest::imageOf(items[i]).get()),
                      S_OK);
        }
    }
    LONG count() const
    {
        LONG n = -1;
        EXPECT_EQ(document->GetCount(&n), S_OK);
        return n;
    }
    // The position of the item, -1 when not listed.
    int positionOf(const ComPtr<IImageItems> &object) const
    {
        for (LONG i = 0; i < count(); ++i) {
            ComPtr<IImage> at;
            EXPECT_EQ(document->Item(Variant(int32_t(i)), at.put()), S_OK);
            if (at.get() == DocumentTest::imageOf(object).get())
                return i;
        }
        return -1;
    }
    Variant objectKey(int i) const { return Variant(static_cast<IUnknown *>(DocumentTest::imageOf(items[i]).get())); }
};

QString bstrText(BSTR b)
{
    const QString t = BstrToQString(b);
    SysFreeString(b);
    return t;
}

TEST_F(ImageDocument, CreatedAsTheCallersDo)
{
    ComPtr<IImageItems> document = newDocument();
    ASSERT_TRUE(document);
    EXPECT_TRUE(as<IImage>(document));
    EXPECT_TRUE(as<IImageItems2>(document));
    EXPECT_TRUE(as<IImageItemKeys>(document));
    EXPECT_TRUE(as<IImageIdentity>(document));
    EXPECT_TRUE(as<IConnectionPointContainer>(document));
    LONG count = -1;
    EXPECT_EQ(document->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    PageSize size;
    EXPECT_EQ(imageOf(document)->GetSize(&size), S_OK);
    EXPECT_EQ(size.units, 2);
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(size.height, 1);
    EXPECT_EQ(size.rotation, 0);
}

// Every list operation that takes a key, run with every kind of key on a fresh list. An operation
// either reaches the expected entry or answers E_INVALIDARG and leaves the list as it was.
TEST_F(ImageDocument, KeyTable)
{
    const hvzImage::THvzFrame moved = frame(99, 0, 1, 1);
    ComPtr<IImageItems> extra = newDocument();

    struct Operation {
        const char *what;
        std::function<HRESULT(Listed &, const VARIANT &)> run;
        std::function<void(Listed &, int expected)> check; // after S_OK
    };
    const std::vector<Operation> operations = {
        {"Item", [](Listed &l, const VARIANT &k) { return l.document->Item(k, l.item.put()); },
         [](Listed &l, int e) { EXPECT_EQ(l.item, imageOf(l.items[e])); }},
        {"GetItemFrame", [](Listed &l, const VARIANT &k) { return l.document->GetItemFrame(k, &l.frame); },
         [](Listed &l, int e) { EXPECT_EQ(l.frame.cx, e); }},
        {"GetReference",
         [](Listed &l, const VARIANT &k) {
             BSTR name = nullptr;
             const HRESULT hr = l.document->GetReference(k, &name);
             l.name = bstrText(name);
             return hr;
         },
         [](Listed &l, int e) { EXPECT_EQ(l.name, l.names[e]); }},
        {"GetKey", [](Listed &l, const VARIANT &k) { return as<IImageItemKeys>(l.document)->GetKey(k, &l.key); },
         [](Listed &l, int e) { EXPECT_EQ(l.key, l.keys[e]); }},
        {"SetItemFrame", [&](Listed &l, const VARIANT &k) { return l.document->SetItemFrame(k, &moved); },
         [](Listed &l, int e) {
             hvzImage::THvzFrame f;
             EXPECT_EQ(l.document->GetItemFrame(l.objectKey(e), &f), S_OK);
             EXPECT_EQ(f.cx, 99);
         }},
        {"SetItemClip",
         [&](Listed &l, const VARIANT &k) {
             hvzImage::THvzRegion r;
             r.kind = 1;
             r.frame = moved;
             return l.document->SetItemClip(k, &r);
         },
         [](Listed &l, int e) {
             hvzImage::THvzRegion r;
             EXPECT_EQ(l.document->GetItemClip(l.objectKey(e), &r), S_OK);
             EXPECT_EQ(r.kind, 1);
             EXPECT_EQ(r.frame.cx, 99);
         }},
        {"SetItemName",
         [](Listed &l, const VARIANT &k) { return as<IImageItems2>(l.document)->SetItemName(k, wide("renamed")); },
         [](Listed &l, int e) {
             BSTR name = nullptr;
             EXPECT_EQ(l.document->GetReference(l.objectKey(e), &name), S_OK);
             EXPECT_EQ(bstrText(name), "renamed");
         }},
        {"Replace", [&](Listed &l, const VARIANT &k) { return l.document->Replace(k, imageOf(extra).get()); },
         [&](Listed &l, int e) {
             EXPECT_EQ(l.positionOf(extra), e);
             EXPECT_EQ(l.positionOf(l.items[e]), -1);
             hvzImage::THvzFrame f;
             EXPECT_EQ(l.document->GetItemFrame(Variant(int32_t(e)), &f), S_OK);
             EXPECT_EQ(f.cx, e); // the frame stays with the entry
         }},
        {"Insert",
         [&](Listed &l, const VARIANT &k) {
             return l.document->Insert(k, Variant(), nullptr, &moved, nullptr, imageOf(extra).get());
         },
         [&](Listed &l, int e) { EXPECT_EQ(l.positionOf(extra), e + 1); }},
        {"Remove", [](Listed &l, const VARIANT &k) { return l.document->Remove(k); },
         [](Listed &l, int e) {
             EXPECT_EQ(l.count(), 3);
             EXPECT_EQ(l.positionOf(l.items[e]), -1);
         }},
        {"MoveToTop", [](Listed &l, const VARIANT &k) { return l.document->MoveToTop(k); },
         [](Listed &l, int e) { EXPECT_EQ(l.positionOf(l.items[e]), 3); }},
        {"MoveToBottom", [](Listed &l, const VARIANT &k) { return l.document->MoveToBottom(k); },
         [](Listed &l, int e) { EXPECT_EQ(l.positionOf(l.items[e]), 0); }},
    };

    struct Key {
        const char *what;
        std::function<Variant(const Listed &)> key;
        int expected; // -1: no entry
    };
    Variant real;
    real.vt = VT_R8;
    real.dblVal = 1;
    const std::vector<Key> keys = {
        {"object", [](const Listed &l) { return l.objectKey(2); }, 2},
        {"name", [](const Listed &) { return textKey("b"); }, 2},
        {"name before stored key text", [](const Listed &) { return textKey("a"); }, 0},
        {"stored key text", [](const Listed &) { return textKey("default"); }, 1},
        {"16-bit position", [](const Listed &) { return shortKey(1); }, 1},
        {"32-bit position", [](const Listed &) { return Variant(int32_t(3)); }, 3},
        {"stored 16-bit key is no position", [](const Listed &) { return shortKey(7); }, -1},
        {"position past the top", [](const Listed &) { return Variant(int32_t(4)); }, -1},
        {"negative position", [](const Listed &) { return shortKey(-1); }, -1},
        {"unknown name", [](const Listed &) { return textKey("nobody"); }, -1},
        {"name of other case", [](const Listed &) { return textKey("B"); }, -1},
        {"unlisted object", [&](const Listed &) { return Variant(static_cast<IUnknown *>(imageOf(extra).get())); }, -1},
        {"other type", [&](const Listed &) { return real; }, -1},
    };

    for (const Operation &op : operations) {
        for (const Key &k : keys) {
            SCOPED_TRACE(QStringLiteral("%1 by %2").arg(op.what, k.what).toStdString());
            Listed list;
            const HRESULT hr = op.run(list, k.key(list));
            if (k.expected < 0) {
                EXPECT_EQ(hr, E_INVALIDARG);
                EXPECT_EQ(list.count(), 4);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(list.positionOf(list.items[i]), i);
            } else {
                EXPECT_TRUE(SUCCEEDED(hr)) << hr; // S_FALSE: a move to where the entry is
                if (op.check)
                    op.check(list, k.expected);
            }
        }
    }
}

TEST_F(ImageDocument, KeysNamesAndFramesAsAdded)
{
    Listed list;
    struct Row {
        int position;
        VARTYPE keyType;
        const char *name;
    };
    for (const Row &r : {Row{0, VT_BOOL, "a"}, Row{1, VT_BSTR, ""}, Row{2, VT_I2, "b"}, Row{3, VT_BSTR, "x"}}) {
        SCOPED_TRACE(r.position);
        Variant stored;
        EXPECT_EQ(as<IImageItemKeys>(list.document)->GetKey(Variant(int32_t(r.position)), &stored), S_OK);
        EXPECT_EQ(stored.vt, r.keyType);
        BSTR name = nullptr;
        EXPECT_EQ(as<IImageItems2>(list.document)->GetItemName(Variant(int32_t(r.position)), &name), S_OK);
        EXPECT_EQ(bstrText(name), r.name);
    }
    Variant counted;
    EXPECT_EQ(as<IImageItemKeys>(list.document)->GetKey(shortKey(2), &counted), S_OK);
    EXPECT_EQ(counted.iVal, 7);

    // The short form of Add: a zero-size frame and no clip.
    ComPtr<IImageItems> bare = newDocument();
    EXPECT_EQ(list.document->Add(textKey("image"), nullptr, imageOf(bare).get()), S_OK);
    hvzImage::THvzFrame f = frame(1, 1, 1, 1);
    EXPECT_EQ(list.document->GetItemFrame(textKey("image"), &f), S_OK);
    EXPECT_EQ(f.w, 0);
    EXPECT_EQ(f.h, 0);
    hvzImage::THvzRegion r;
    r.kind = 2;
    EXPECT_EQ(list.document->GetItemClip(textKey("image"), &r), S_OK);
    EXPECT_EQ(r.kind, 0);

    // Arguments that cannot be stored.
    hvzImage::THvzRegion bad;
    bad.kind = 2;
    bad.count = 9;
    EXPECT_EQ(list.document->SetItemClip(shortKey(0), &bad), E_INVALIDARG);
    EXPECT_EQ(list.document->Add(Variant(), nullptr, &f, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(list.document->Add(Variant(), nullptr, nullptr, nullptr, imageOf(bare).get()), E_POINTER);
    EXPECT_EQ(list.count(), 5);
}

// Item names keep their units as given, a lone surrogate or an inner byte-order mark too; a leading
// byte-order mark is read as UTF-16 reads it: taken away, a swapped one swapping the rest.
TEST_F(ImageDocument, ItemNamesKeepTheirUnits)
{
    const char16_t loneSurrogate[] = {u'a', char16_t(0xD800), u'b', 0};
    const char16_t swapped[] = {char16_t(0xFFFE), char16_t(0x6100), char16_t(0x6200), 0};
    struct Row {
        const char16_t *given;
        QString kept;
    } rows[] = {
        {u"cell", "cell"},
        {loneSurrogate, QString("a") + QChar(0xD800) + "b"},
        {u"x\uFEFFy", QString("x") + QChar(0xFEFF) + "y"},
        {u"\uFEFFab", "ab"},
        {swapped, "ab"},
        {u"", ""},
    };
    ComPtr<IImageItems> document = newDocument();
    ComPtr<IImageItems> anchor = newDocument();
    const auto f = frame(0, 0, 1, 1);
    ASSERT_EQ(document->Add(textKey("anchor"), wide("anchor"), &f, nullptr, imageOf(anchor).get()), S_OK);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.kept.toStdString());
        const auto name = reinterpret_cast<const OLECHAR *>(r.given);
        ComPtr<IImageItems> added = newDocument(), inserted = newDocument();
        ASSERT_EQ(document->Add(Variant(), name, &f, nullptr, imageOf(added).get()), S_OK);
        ASSERT_EQ(document->Insert(textKey("anchor"), Variant(), name, &f, nullptr, imageOf(inserted).get()), S_OK);
        LONG count = 0;
        ASSERT_EQ(document->GetCount(&count), S_OK);
        ASSERT_EQ(as<IImageItems2>(document)->SetItemName(Variant(int32_t(0)), name), S_OK);
        for (const LONG position : {LONG(0), LONG(1), count - 1}) {
            BSTR stored = nullptr;
            EXPECT_EQ(as<IImageItems2>(document)->GetItemName(Variant(int32_t(position)), &stored), S_OK);
            EXPECT_EQ(bstrText(stored), r.kept) << position;
        }
    }
}

TEST_F(ImageDocument, ZOrderMoves)
{
    struct Case {
        const char *what;
        HRESULT (IImageItems::*move)(const VARIANT &);
        int entry;
        const char *order; // bottom first, entries 0..3 as A..D
        HRESULT result;
    };
    const Case cases[] = {
        {"up", &IImageItems::MoveUp, 1, "ACBD", S_OK},
        {"up at the top", &IImageItems::MoveUp, 3, "ABCD", S_FALSE},
        {"down", &IImageItems::MoveDown, 2, "ACBD", S_OK},
        {"down at the bottom", &IImageItems::MoveDown, 0, "ABCD", S_FALSE},
        {"to the top", &IImageItems::MoveToTop, 0, "BCDA", S_OK},
        {"to the top at the top", &IImageItems::MoveToTop, 3, "ABCD", S_FALSE},
        {"to the bottom", &IImageItems::MoveToBottom, 3, "DABC", S_OK},
        {"to the bottom at the bottom", &IImageItems::MoveToBottom, 0, "ABCD", S_FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Listed list;
        EXPECT_EQ((list.document.get()->*c.move)(list.objectKey(c.entry)), c.result);
        QString order(4, '?');
        for (int i = 0; i < 4; ++i)
            order[list.positionOf(list.items[i])] = QChar('A' + i);
        EXPECT_EQ(order, c.order);
    }
}

// How composite tweaks travel: frames taken by name from an edited design and put back by name
// onto a freshly made one.
TEST_F(ImageDocument, FramesByNameRoundTrip)
{
    auto make = [&] {
        ComPtr<IImageItems> design = newDocument();
        const char *names[] = {"title", "photo", "logo"};
        for (int i = 0; i < 3; ++i) {
            const auto f = frame(0.1 * i, 0.5, 0.2, 0.2);
            EXPECT_EQ(design->Add(shortKey(int16_t(i)), wide(names[i]), &f, nullptr, imageOf(newDocument()).get()),
                      S_OK);
        }
        return design;
    };
    ComPtr<IImageItems> edited = make();
    const auto nudged = frame(0.7, 0.25, 0.3, 0.1);
    ASSERT_EQ(edited->SetItemFrame(textKey("photo"), &nudged), S_OK);

    std::map<QString, hvzImage::THvzFrame> tweaks;
    LONG count = 0;
    ASSERT_EQ(edited->GetCount(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
        BSTR name = nullptr;
        ASSERT_EQ(as<IImageItems2>(edited)->GetItemName(Variant(int32_t(i)), &name), S_OK);
        ASSERT_EQ(edited->GetItemFrame(shortKey(int16_t(i)), &tweaks[bstrText(name)]), S_OK);
    }

    ComPtr<IImageItems> fresh = make();
    for (const auto &[name, f] : tweaks)
        ASSERT_EQ(fresh->SetItemFrame(textKey(name), &f), S_OK);
    hvzImage::THvzFrame photo;
    ASSERT_EQ(fresh->GetItemFrame(Variant(int32_t(1)), &photo), S_OK);
    EXPECT_EQ(photo.cx, 0.7);
    EXPECT_EQ(photo.h, 0.1);
}

TEST_F(ImageDocument, NamedObjectsAreKeptApart)
{
    ComPtr<IImageItems> document = newDocument();
    ComPtr<IImageItems> first = newDocument(), second = newDocument();
    ComPtr<IImage> got;
    EXPECT_EQ(document->GetNamedObject(wide("mask"), got.put()), S_FALSE);
    EXPECT_FALSE(got);
    EXPECT_EQ(document->SetNamedObject(wide("mask"), imageOf(first).get()), S_OK);
    EXPECT_EQ(document->SetNamedObject(wide("mask"), imageOf(second).get()), S_OK);
    EXPECT_EQ(document->GetNamedObject(wide("mask"), got.put()), S_OK);
    EXPECT_EQ(got, imageOf(second));
    EXPECT_EQ(document->GetNamedObject(wide("Mask"), got.put()), S_FALSE);
    LONG count = -1;
    EXPECT_EQ(document->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(document->SetNamedObject(wide("mask"), nullptr), S_OK);
    EXPECT_EQ(document->GetNamedObject(wide("mask"), got.put()), S_FALSE);
}

TEST_F(ImageDocument, Properties)
{
    ComPtr<IImage> image = imageOf(newDocument());
    ComPtr<IImageItems> other = newDocument();
    const Variant two(int32_t(2)), three(int32_t(3)), big = textKey("big"),
                                                      object(static_cast<IUnknown *>(imageOf(other).get()));
    EXPECT_EQ(image->SetProperty(wide("fill"), &two), S_OK);
    EXPECT_EQ(image->SetProperty(wide("Fill"), &big), S_OK);
    EXPECT_EQ(image->SetProperty(wide("image"), &object), S_OK);
    EXPECT_EQ(image->SetProperty(wide("fill"), &three), S_OK);

    Variant value(int32_t(5));
    EXPECT_EQ(image->GetProperty(wide("fill"), &value), S_OK);
    EXPECT_EQ(value, Variant(int32_t(3)));
    EXPECT_EQ(image->GetProperty(wide("Fill"), &value), S_OK);
    EXPECT_EQ(value, textKey("big"));
    EXPECT_EQ(image->GetProperty(wide("missing"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);

    ComPtr<IEnumString> names;
    ASSERT_EQ(image->EnumPropertyNames(names.put()), S_OK);
    QStringList listed;
    LPOLESTR name = nullptr;
    while (names->Next(1, &name, nullptr) == S_OK) {
        listed << QString::fromUtf16(name);
        CoTaskMemFree(name);
    }
    EXPECT_EQ(listed, QStringList({"Fill", "fill", "image"}));

    EXPECT_EQ(image->RemoveProperty(wide("image")), S_OK);
    EXPECT_EQ(image->RemoveProperty(wide("image")), S_FALSE);
    EXPECT_EQ(image->GetProperty(wide("image"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

// A property name is its UTF-16 units as given, unchecked, except that a leading byte-order mark is
// read as one: dropped, and a swapped one swaps the units after it.
TEST_F(ImageDocument, PropertyNamesKeepTheirUnits)
{
    const struct {
        std::u16string set;
        std::u16string stored;
    } cases[] = {
        {u"caf\u00e9", u"caf\u00e9"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, std::u16string{u'a', char16_t(0xD800), u'b'}},
        {u"x\uFEFF", u"x\uFEFF"},
        {u"\uFEFFmark", u"mark"},
        {std::u16string{char16_t(0xFFFE), char16_t(0x7800)}, u"x"},
    };
    for (const auto &c : cases) {
        ComPtr<IImage> image = imageOf(newDocument());
        const Variant one(int32_t(1));
        EXPECT_EQ(image->SetProperty(c.set.c_str(), &one), S_OK);
        ComPtr<IEnumString> names;
        ASSERT_EQ(image->EnumPropertyNames(names.put()), S_OK);
        LPOLESTR name = nullptr;
        ASSERT_EQ(names->Next(1, &name, nullptr), S_OK);
        EXPECT_EQ(std::u16string(name), c.stored);
        CoTaskMemFree(name);
        Variant value;
        EXPECT_EQ(image->GetProperty(c.set.c_str(), &value), S_OK);
        EXPECT_EQ(value, one);
    }
}

// Properties are listed (and stored) in the order of QString's operator< over their names, which
// compares UTF-16 units as unsigned numbers; each is found again by its name.
TEST_F(ImageDocument, PropertyNamesAreInUnitOrder)
{
    const std::u16string names[] = {u"b",       u"a",       u"\uE000", u"\u00e9", std::u16string{char16_t(0xD800), u'x'},
                                    u"A",       u"ab",      u"a\uFFFF", u"\uFFFD", std::u16string{u'a', char16_t(0xDC00)}};
    ComPtr<IImage> image = imageOf(newDocument());
    QStringList expected;
    for (size_t i = 0; i < std::size(names); ++i) {
        const Variant value(static_cast<int32_t>(i));
        ASSERT_EQ(image->SetProperty(names[i].c_str(), &value), S_OK);
        expected << QString::fromUtf16(names[i].data(), int(names[i].size()));
    }
    std::sort(expected.begin(), expected.end());
    ComPtr<IEnumString> listed;
    ASSERT_EQ(image->EnumPropertyNames(listed.put()), S_OK);
    QStringList order;
    LPOLESTR name = nullptr;
    while (listed->Next(1, &name, nullptr) == S_OK) {
        order << QString::fromUtf16(name);
        CoTaskMemFree(name);
    }
    EXPECT_EQ(order, expected);
    for (size_t i = 0; i < std::size(names); ++i) {
        Variant value;
        ASSERT_EQ(image->GetProperty(names[i].c_str(), &value), S_OK);
        EXPECT_EQ(value, Variant(int32_t(i)));
    }
    Variant missing;
    ASSERT_EQ(image->GetProperty(u"a\uFFFE", &missing), S_OK);
    EXPECT_EQ(missing.vt, VT_EMPTY);
}

// Properties set, replaced and removed in any order, the first and the middle ones as well: after each
// change the item lists exactly the names a plain map holds, in order, with their values, and so
// does a clone of it.
TEST_F(ImageDocument, PropertiesFollowEveryChange)
{
    struct Change {
        const char *name;
        int value; // -1 removes the name
        HRESULT answer;
    };
    const Change changes[] = {
        {"m", 1, S_OK}, {"m", -1, S_OK}, {"m", -1, S_FALSE}, {"m", 2, S_OK},  {"c", 3, S_OK},     {"x", 4, S_OK},
        {"a", 5, S_OK}, {"c", 6, S_OK},  {"c", -1, S_OK},    {"a", -1, S_OK}, {"q", 7, S_OK},     {"x", -1, S_OK},
        {"b", 8, S_OK}, {"m", -1, S_OK}, {"q", -1, S_OK},    {"b", -1, S_OK}, {"b", -1, S_FALSE}, {"z", 9, S_OK},
    };
    ComPtr<IImage> image = imageOf(newDocument());
    std::map<QString, int> model;
    const auto listed = [](IImage *item) {
        std::vector<std::pair<QString, Variant>> list;
        ComPtr<IEnumString> names;
        EXPECT_EQ(item->EnumPropertyNames(names.put()), S_OK);
        LPOLESTR name = nullptr;
        while (names->Next(1, &name, nullptr) == S_OK) {
            Variant value;
            EXPECT_EQ(item->GetProperty(name, &value), S_OK);
            list.emplace_back(QString::fromUtf16(name), value);
            CoTaskMemFree(name);
        }
        return list;
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        const Change &c = changes[i];
        if (c.value < 0) {
            EXPECT_EQ(image->RemoveProperty(wide(c.name)), c.answer) << i;
            model.erase(QString::fromLatin1(c.name));
        } else {
            const Variant value(int32_t(c.value));
            EXPECT_EQ(image->SetProperty(wide(c.name), &value), c.answer) << i;
            model[QString::fromLatin1(c.name)] = c.value;
        }
        std::vector<std::pair<QString, Variant>> expected;
        for (const auto &[name, value] : model)
            expected.emplace_back(name, Variant(int32_t(value)));
        EXPECT_EQ(listed(image.get()), expected) << i;
        ComPtr<IImage> copy;
        ASSERT_EQ(image->Clone(copy.put()), S_OK);
        EXPECT_EQ(listed(copy.get()), expected) << i;
    }
}

TEST_F(ImageDocument, FillModeAndIdentity)
{
    ComPtr<IImage> image = imageOf(newDocument());
    for (LONG mode : {0, 1, 2, 3}) {
        EXPECT_EQ(image->SetFillMode(mode), S_OK);
        LONG got = -1;
        EXPECT_EQ(image->GetFillMode(&got), S_OK);
        EXPECT_EQ(got, mode);
    }
    EXPECT_EQ(image->SetFillMode(4), E_INVALIDARG);
    EXPECT_EQ(image->SetFillMode(-1), E_INVALIDARG);

    // New items are random; a set identity is kept.
    BYTE a[kImageIdentityBytes], b[kImageIdentityBytes];
    EXPECT_EQ(image->GetIdentity(a), S_OK);
    EXPECT_EQ(imageOf(newDocument())->GetIdentity(b), S_OK);
    EXPECT_NE(QByteArray(reinterpret_cast<char *>(a), 16), QByteArray(reinterpret_cast<char *>(b), 16));
    const BYTE digest[kImageIdentityBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ComPtr<IImageIdentity> identity;
    ASSERT_EQ(image.query(identity), S_OK);
    EXPECT_EQ(identity->SetIdentity(digest), S_OK);
    EXPECT_EQ(image->GetIdentity(a), S_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(a), 16), QByteArray(reinterpret_cast<const char *>(digest), 16));
}

// A list never contains itself, however deep the loop would be; a refused call changes nothing.
TEST_F(ImageDocument, LoopsAreRefused)
{
    ComPtr<IImageItems> outer = newDocument(), middle = newDocument(), inner = newDocument();
    ASSERT_EQ(outer->Add(Variant(), nullptr, imageOf(middle).get()), S_OK);
    ASSERT_EQ(middle->SetNamedObject(wide("held"), imageOf(inner).get()), S_OK);
    ComPtr<IImageItems> filler = newDocument();
    ASSERT_EQ(inner->Add(Variant(), nullptr, imageOf(filler).get()), S_OK);

    const hvzImage::THvzFrame f;
    struct Case {
        const char *what;
        std::function<HRESULT()> run;
    };
    const Case cases[] = {
        {"Add itself", [&] { return outer->Add(Variant(), nullptr, imageOf(outer).get()); }},
        {"Add its container", [&] { return middle->Add(Variant(), nullptr, imageOf(outer).get()); }},
        {"Insert through a named object",
         [&] { return inner->Insert(shortKey(0), Variant(), nullptr, &f, nullptr, imageOf(outer).get()); }},
        {"Replace", [&] { return inner->Replace(shortKey(0), imageOf(middle).get()); }},
        {"SetNamedObject", [&] { return inner->SetNamedObject(wide("loop"), imageOf(inner).get()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), E_INVALIDARG);
    }
    LONG count = 0;
    EXPECT_EQ(inner->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    ComPtr<IImage> kept;
    EXPECT_EQ(inner->Item(shortKey(0), kept.put()), S_OK);
    EXPECT_EQ(kept, imageOf(filler));
    EXPECT_EQ(outer->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// The check follows every holder of every item above the list, one holder or several, and ends on
// a loop that was made past the list's own checks.
TEST_F(ImageDocument, LoopCheckFollowsEveryHolder)
{
    // inner sits in shared, which left (inside top) and right both hold.
    ComPtr<IImageItems> top = newDocument(), left = newDocument(), right = newDocument(), shared = newDocument(),
                        inner = newDocument();
    ASSERT_EQ(top->Add(Variant(), nullptr, imageOf(left).get()), S_OK);
    ASSERT_EQ(left->Add(Variant(), nullptr, imageOf(shared).get()), S_OK);
    ASSERT_EQ(right->Add(Variant(), nullptr, imageOf(shared).get()), S_OK);
    ASSERT_EQ(shared->Add(Variant(), nullptr, imageOf(inner).get()), S_OK);
    EXPECT_EQ(inner->Add(Variant(), nullptr, imageOf(top).get()), E_INVALIDARG);
    EXPECT_EQ(inner->Add(Variant(), nullptr, imageOf(right).get()), E_INVALIDARG);
    EXPECT_EQ(inner->Replace(shortKey(0), imageOf(inner).get()), E_INVALIDARG);
    EXPECT_EQ(left->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);

    // a and b hold each other, each its only holder: the walk up from either goes round.
    ComPtr<IImageItems> a = newDocument(), b = newDocument();
    ASSERT_EQ(a->Add(Variant(), nullptr, imageOf(b).get()), S_OK);
    static_cast<imaging::ImageDocument *>(imageOf(b).get())
        ->insertEntry(0, {Variant(), QString(), {}, {}, imageOf(a), nullptr});
    EXPECT_EQ(a->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
    EXPECT_EQ(b->Add(Variant(), nullptr, imageOf(right).get()), S_OK);
    EXPECT_EQ(a->Add(Variant(), nullptr, imageOf(top).get()), S_OK);
    LONG count = 0;
    EXPECT_EQ(a->GetCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(b->Remove(shortKey(0)), S_OK); // breaks the loop so both can go
}

TEST_F(ImageDocument, CloneIsDeepAndIndependent)
{
    ComPtr<IImageItems> original = newDocument(), shared = newDocument(), single = newDocument();
    const auto f = frame(0.5, 0.5, 1, 1);
    ASSERT_EQ(original->Add(textKey("default"), wide("one"), &f, nullptr, imageOf(shared).get()), S_OK);
    ASSERT_EQ(original->Add(Variant(), wide("two"), &f, nullptr, imageOf(single).get()), S_OK);
    ASSERT_EQ(original->Add(Variant(), wide("three"), &f, nullptr, imageOf(shared).get()), S_OK);
    ASSERT_EQ(original->SetNamedObject(wide("also"), imageOf(shared).get()), S_OK);
    const Variant one(int32_t(1)), two(int32_t(2));
    ASSERT_EQ(imageOf(original)->SetProperty(wide("p"), &one), S_OK);

    ComPtr<IImage> cloned;
    ASSERT_EQ(imageOf(original)->Clone(cloned.put()), S_OK);
    ComPtr<IImageItems> copy;
    ASSERT_EQ(cloned.query(copy), S_OK);

    // The identity is copied; the items are new objects, shared where the original shared them.
    BYTE a[kImageIdentityBytes], b[kImageIdentityBytes];
    imageOf(original)->GetIdentity(a);
    cloned->GetIdentity(b);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(a), 16), QByteArray(reinterpret_cast<char *>(b), 16));
    ComPtr<IImage> first, second, third, also;
    ASSERT_EQ(copy->Item(shortKey(0), first.put()), S_OK);
    ASSERT_EQ(copy->Item(shortKey(1), second.put()), S_OK);
    ASSERT_EQ(copy->Item(shortKey(2), third.put()), S_OK);
    ASSERT_EQ(copy->GetNamedObject(wide("also"), also.put()), S_OK);
    EXPECT_NE(first, imageOf(shared));
    EXPECT_NE(second, imageOf(single));
    EXPECT_EQ(first, third);
    EXPECT_EQ(first, also);
    EXPECT_NE(first, second);
    Variant key;
    EXPECT_EQ(as<IImageItemKeys>(copy)->GetKey(textKey("one"), &key), S_OK);
    EXPECT_EQ(key, textKey("default"));

    // Changing the copy leaves the original alone, and the other way round.
    const auto g = frame(0.1, 0.1, 0.1, 0.1);
    EXPECT_EQ(copy->SetItemFrame(shortKey(0), &g), S_OK);
    EXPECT_EQ(copy->Remove(shortKey(1)), S_OK);
    EXPECT_EQ(cloned->SetProperty(wide("p"), &two), S_OK);
    EXPECT_EQ(original->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
    hvzImage::THvzFrame kept;
    EXPECT_EQ(original->GetItemFrame(shortKey(0), &kept), S_OK);
    EXPECT_EQ(kept.cx, 0.5);
    LONG count = 0;
    EXPECT_EQ(original->GetCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(copy->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    Variant p;
    EXPECT_EQ(imageOf(original)->GetProperty(wide("p"), &p), S_OK);
    EXPECT_EQ(p, Variant(int32_t(1)));
}

// The list's own calls refuse a loop; one can still arise through objects that hold pictures. The
// copy then fails instead of recursing without end, and hands nothing out.
TEST_F(ImageDocument, CloneOfALoopFails)
{
    // Items before the loop, so that half-made copies have to be undone.
    ComPtr<IImageItems> outer = newDocument(), inner = newDocument();
    ASSERT_EQ(outer->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
    ASSERT_EQ(outer->Add(Variant(), nullptr, imageOf(inner).get()), S_OK);
    ASSERT_EQ(inner->Add(Variant(), nullptr, imageOf(newDocument()).get()), S_OK);
    auto *document = static_cast<imaging::ImageDocument *>(imageOf(inner).get());
    document->insertEntry(1, {Variant(), QString(), {}, {}, imageOf(outer), nullptr});

    ComPtr<IImage> copy;
    EXPECT_EQ(imageOf(outer)->Clone(copy.put()), E_UNEXPECTED);
    EXPECT_FALSE(copy);
    ASSERT_EQ(inner->Remove(shortKey(1)), S_OK); // breaks the loop so both can go
    // Without the loop the same design copies.
    ASSERT_EQ(imageOf(outer)->Clone(copy.put()), S_OK);
}

// Orientation versions: a landscape plain version gives a blank upright document and a duplicate.
TEST_F(ImageDocument, OrientationVersions)
{
    ComPtr<IImageItems> plain = newDocument();
    const PageSize landscape{4, 10, 8, 0};
    ASSERT_EQ(imageOf(plain)->SetSize(&landscape), S_OK);
    ASSERT_EQ(plain->Add(textKey("image"), wide("photo"), imageOf(newDocument()).get()), S_OK);

    ComPtr<IImageItems> blank = newDocument();
    PageSize size;
    ASSERT_EQ(imageOf(plain)->GetSize(&size), S_OK);
    std::swap(size.width, size.height);
    ASSERT_EQ(imageOf(blank)->SetSize(&size), S_OK);
    ASSERT_LT(size.width, size.height); // landscape: the vertical version is the blank one
    ComPtr<IImage> duplicate;
    ASSERT_EQ(imageOf(plain)->Clone(duplicate.put()), S_OK);
    ComPtr<IImageItems> horizontal;
    ASSERT_EQ(duplicate.query(horizontal), S_OK);

    PageSize vertical, across;
    EXPECT_EQ(imageOf(blank)->GetSize(&vertical), S_OK);
    EXPECT_EQ(vertical.units, 4);
    EXPECT_EQ(vertical.width, 8);
    EXPECT_EQ(vertical.height, 10);
    EXPECT_EQ(duplicate->GetSize(&across), S_OK);
    EXPECT_EQ(across.width, 10);
    EXPECT_EQ(across.height, 8);
    LONG count = -1;
    EXPECT_EQ(blank->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(horizontal->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_NE(horizontal, plain);
}

} // namespace

// The design item behind an item of every kind is found, again when asked a second time for the same
// kind, and is the one answering as that item.
TEST_F(ImageDocument, DesignItemBehindEveryKind)
{
    EXPECT_EQ(imaging::designItemOf(nullptr), nullptr);
    for (const CLSID *clsid : {&CLSID_ImageDocument, &CLSID_TextItem, &CLSID_HoleItem, &CLSID_FillItem,
                               &CLSID_BarcodeItem, &CLSID_ImageDocument, &CLSID_TextItem}) {
        ComPtr<IImage> item;
        ASSERT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, IImage::iid(), reinterpret_cast<void **>(item.put())),
                  S_OK);
        imaging::DesignItem *design = imaging::designItemOf(item.get());
        ASSERT_NE(design, nullptr);
        EXPECT_EQ(design->image(), item.get());
    }
}

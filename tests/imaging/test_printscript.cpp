#include "designtest.h"

#include "imaging/include/hvz/printscript.h"
#include "platform/bstr.h"
#include "platform/storage/compoundfile.h"

#include <QJsonArray>

namespace {

class PrintScriptTest : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        ASSERT_EQ(StgCreateDocfile(path("template.tgt").toStdU16String().c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, m_root.put()),
                  S_OK);
        ASSERT_EQ(m_root->CreateStorage(u"@Images", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        m_images.put()),
                  S_OK);
        m_store = make<IPrintScript>(CLSID_PrintScript);
        ASSERT_EQ(m_store->Attach(m_images.get()), S_OK);
    }
    void TearDown() override
    {
        m_store = nullptr;
        m_images = nullptr;
        m_root = nullptr;
        DesignTest::TearDown();
    }

    static Variant name(const char16_t *text) { return Variant(text); }
    HRESULT exists(const char16_t *text) { return m_store->Exists(name(text)); }
    // What the template code does to store an image: remove one of the name, then add.
    void store(const char16_t *text, const ComPtr<IImageItems> &design)
    {
        if (exists(text) == S_OK) {
            ASSERT_EQ(m_store->Remove(text), S_OK);
        }
        ASSERT_EQ(m_store->Add(text, imageOf(design).get(), 0), S_OK);
    }
    void discard(const char16_t *text)
    {
        if (exists(text) == S_OK) {
            ASSERT_EQ(m_store->Remove(text), S_OK);
        }
    }
    static ComPtr<IImageItems> design(double width)
    {
        ComPtr<IImageItems> document = DocumentTest::newDocument();
        const PageSize size{3, width, 8, 0};
        EXPECT_EQ(imageOf(document)->SetSize(&size), S_OK);
        return document;
    }
    static double widthOf(IImage *image)
    {
        PageSize size;
        EXPECT_EQ(image->GetSize(&size), S_OK);
        return size.width;
    }

    // olefile's list of "@Images" in the file, each stream walked by hvzd.py: "name:objects".
    QJsonArray listed()
    {
        EXPECT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        return QJsonDocument::fromJson(python(R"(
import json, sys
import olefile
sys.path.insert(0, sys.argv[2])
import hvzd
ole = olefile.OleFileIO(sys.argv[1])
print(json.dumps(['%s:%d' % (e[1], hvzd.walk(ole.openstream(e).read())['count'])
                  for e in sorted(ole.listdir()) if e[0] == '@Images']))
)",
                                              {path("template.tgt"), TEST_SOURCE_DIR}))
            .array();
    }

    ComPtr<IStorage> m_root;
    ComPtr<IStorage> m_images;
    ComPtr<IPrintScript> m_store;
};

TEST_F(PrintScriptTest, SavingVersionsLeavesExactlyTheirStreams)
{
    // A plain printable version.
    store(u"Default", design(10));
    discard(u"Horizontal");
    discard(u"Vertical");
    EXPECT_EQ(listed(), (QJsonArray{"Default:1"}));
    // Split into orientation versions: the plain one goes.
    ComPtr<IImageItems> horizontal = design(10);
    EXPECT_EQ(horizontal->Add(Variant(), u"hole", make<IImage>(CLSID_HoleItem).get()), S_OK);
    store(u"Horizontal", horizontal);
    store(u"Vertical", design(8));
    discard(u"Default");
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Vertical:1"}));
    // A plain preview version beside them, then saved again in place.
    store(u"Preview", design(5));
    discard(u"Preview-Horizontal");
    discard(u"Preview-Vertical");
    store(u"Preview", design(6));
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Preview:1", "Vertical:1"}));
    // The preview discarded.
    for (const char16_t *n : {u"Preview", u"Preview-Horizontal", u"Preview-Vertical"})
        discard(n);
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Vertical:1"}));

    ComPtr<IImage> back;
    ASSERT_EQ(m_store->Load(u"Vertical", back.put()), S_OK);
    EXPECT_EQ(widthOf(back.get()), 8);
}

TEST_F(PrintScriptTest, ExistsLoadAndRemoveAnswerForAbsentNames)
{
    store(u"Default", design(10));
    EXPECT_EQ(exists(u"Default"), S_OK);
    EXPECT_EQ(exists(u"Vertical"), S_FALSE);
    ComPtr<IImage> image;
    EXPECT_EQ(m_store->Load(u"Vertical", image.put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(image.get(), nullptr);
    EXPECT_EQ(m_store->Remove(u"Vertical"), STG_E_FILENOTFOUND);
    EXPECT_EQ(m_store->Exists(Variant(int32_t(1))), E_INVALIDARG);
    EXPECT_EQ(m_store->Add(u"Default", imageOf(design(1)).get(), 1), E_INVALIDARG);
    ComPtr<IPrintScript> detached = make<IPrintScript>(CLSID_PrintScript);
    EXPECT_EQ(detached->Exists(name(u"Default")), E_UNEXPECTED);
}

TEST_F(PrintScriptTest, IllegalStreamNamesAreRefused)
{
    const std::u16string longest(31, u'a'), tooLong(32, u'a');
    EXPECT_EQ(m_store->Add(longest.c_str(), imageOf(design(1)).get(), 0), S_OK);
    EXPECT_EQ(exists(longest.c_str()), S_OK);
    for (const std::u16string &bad : {std::u16string(), tooLong, std::u16string(u"a/b"), std::u16string(u"a\\b"),
                                      std::u16string(u"a:b"), std::u16string(u"a!b")}) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        ComPtr<IImage> image;
        EXPECT_EQ(exists(bad.c_str()), E_INVALIDARG);
        EXPECT_EQ(m_store->Add(bad.c_str(), imageOf(design(1)).get(), 0), E_INVALIDARG);
        EXPECT_EQ(m_store->Load(bad.c_str(), image.put()), E_INVALIDARG);
        EXPECT_EQ(m_store->Remove(bad.c_str()), E_INVALIDARG);
    }
    Variant embeddedZero;
    embeddedZero.vt = VT_BSTR;
    embeddedZero.bstrVal = SysAllocStringLen(u"ab\0c", 4);
    EXPECT_EQ(m_store->Exists(embeddedZero), E_INVALIDARG);
}

TEST_F(PrintScriptTest, PlainLoadsAreNewObjectsSharedLoadsAreOne)
{
    store(u"Default", design(10));
    ComPtr<IImage> first, second;
    ASSERT_EQ(m_store->Load(u"Default", first.put()), S_OK);
    ASSERT_EQ(m_store->Load(u"Default", second.put()), S_OK);
    EXPECT_NE(identityOf(first.get()), identityOf(second.get()));

    ComPtr<IPrintScript2> shared = as<IPrintScript2>(m_store);
    ComPtr<IImage> a, b, fresh;
    ASSERT_EQ(shared->Load(u"Default", 1, 0, a.put()), S_OK);
    ASSERT_EQ(shared->Load(u"Default", 1, 0, b.put()), S_OK);
    EXPECT_EQ(identityOf(a.get()), identityOf(b.get()));
    ASSERT_EQ(shared->Load(u"Default", 0, 0, fresh.put()), S_OK);
    EXPECT_NE(identityOf(fresh.get()), identityOf(a.get()));
    EXPECT_EQ(shared->Load(u"Default", 2, 0, fresh.put()), E_INVALIDARG);

    // Storing the name again lets the shared object go: the next one shows the new content.
    store(u"Default", design(12));
    ComPtr<IImage> after;
    ASSERT_EQ(shared->Load(u"Default", 1, 0, after.put()), S_OK);
    EXPECT_NE(identityOf(after.get()), identityOf(a.get()));
    EXPECT_EQ(widthOf(after.get()), 12);
    EXPECT_EQ(widthOf(a.get()), 10);
}

TEST_F(PrintScriptTest, AFailedAddKeepsTheStoredDesignAndADamagedOneLoadsNothing)
{
    store(u"Default", design(10));
    ComPtr<IImageItems> looped = design(3);
    ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    ASSERT_EQ(looped->Add(Variant(), u"", as<IImage>(hole).get()), S_OK);
    ASSERT_EQ(hole->SetPicture(imageOf(looped).get()), S_OK);
    EXPECT_EQ(m_store->Add(u"Default", imageOf(looped).get(), 0), E_UNEXPECTED);
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK);
    ComPtr<IImage> image;
    ASSERT_EQ(m_store->Load(u"Default", image.put()), S_OK);
    EXPECT_EQ(widthOf(image.get()), 10);

    ComPtr<IStream> stream;
    ASSERT_EQ(
        m_images->CreateStream(u"Broken", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()),
        S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write("HVZD\1\0\5\0\0\0", 10, &written), S_OK);
    stream = nullptr;
    ComPtr<IImage> broken;
    EXPECT_EQ(m_store->Load(u"Broken", broken.put()), HR_ERROR_INVALID_DATA);
    EXPECT_EQ(broken.get(), nullptr);
}

// The "@Bitmaps" name of a key against Python's own reading of the rule, with hashlib's MD5.
TEST_F(PrintScriptTest, BitmapStreamNamesFollowTheRule)
{
    const struct {
        const char *what;
        std::u16string key;
    } cases[] = {
        {"legal key", u"IMG_0042.jpg"},
        {"31 units", std::u16string(31, u'k')},
        {"32 units", std::u16string(32, u'k')},
        {"slash", u"2024/IMG_1.jpg"},
        {"backslash", u"C:\\photos\\1.jpg"},
        {"colon", u"a:b"},
        {"exclamation", u"wow!"},
        {"non-ASCII", u"Gr\u00f6\u00dfe \u65e5\u672c"},
        {"non-ASCII, long", std::u16string(32, u'\u00e9')},
        {"outside the BMP", u"\U0001F600 smile"},
        {"empty", u""},
    };
    QJsonArray keys;
    for (const auto &c : cases)
        keys.append(QString::fromStdU16String(c.key));
    const QJsonArray expected = QJsonDocument::fromJson(python(R"(
import hashlib, json, sys
def name(key):
    units = len(key.encode('utf-16-le')) // 2
    if 1 <= units <= 31 and not any(ch in key for ch in '/\\:!'):
        return key
    return '#' + hashlib.md5(key.encode('utf-16-le')).hexdigest()[:30]
print(json.dumps([name(k) for k in json.loads(sys.argv[1])]))
)",
                                                               {QJsonDocument(keys).toJson(QJsonDocument::Compact)}))
                                    .array();
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(QString::fromStdU16String(hvzImage::BitmapStreamName(cases[i].key)), expected[int(i)].toString());
    }
}

} // namespace

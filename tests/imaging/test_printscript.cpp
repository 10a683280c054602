/*
 * Checks the print-script store, an object that keeps designs as named streams inside one storage
 * of a compound file. The fixture creates a file with an "@Images" storage for each test and
 * attaches the store to it. The tests write through Add or AddPage, or put raw bytes in the
 * storage, and then look at the result from two sides: through the store's own calls, and through
 * Python scripts that open files without the store. Before a script opens the compound file, the
 * root storage is committed. Designs are told apart by their width, so a test can see which
 * content a name holds after a replacement or a failed write.
 */
#include "designtest.h"

#include "imaging/include/hvz/printscript.h"
#include "platform/com/bstr.h"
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
        // Exists and AddPage answer E_UNEXPECTED on a store without a storage, as the detached
        // objects in the tests show, so this comes before other use.
        ASSERT_EQ(m_store->Attach(m_images.get()), S_OK);
    }
    void TearDown() override
    {
        // References go from the inside out: the store first, then the storage it was attached to,
        // then the root. The base class tears down only after the fixture has let go of the file.
        m_store = nullptr;
        m_images = nullptr;
        m_root = nullptr;
        DesignTest::TearDown();
    }

    // Exists and AddPage take the name as a Variant, while Add, Load and Remove take plain text.
    static Variant name(const char16_t *text) { return Variant(text); }
    // The raw HRESULT is returned because three answers matter: S_OK for a stored name, S_FALSE
    // for an absent one and E_INVALIDARG for a name that can't be a stream name.
    HRESULT exists(const char16_t *text) { return m_store->Exists(name(text)); }
    // What the template code does to store an image: remove one of the name, then add.
    void store(const char16_t *text, const ComPtr<IImageItems> &design)
    {
        // The comparison is with S_OK itself: S_FALSE is also a success code, so SUCCEEDED would
        // send absent names to Remove, which answers STG_E_FILENOTFOUND for them. A failed ASSERT
        // here leaves only this helper, and the calling test goes on.
        if (exists(text) == S_OK) {
            ASSERT_EQ(m_store->Remove(text), S_OK);
        }
        ASSERT_EQ(m_store->Add(text, imageOf(design).get(), 0), S_OK);
    }
    // An absent name is no failure here, so a test can discard every version name without knowing
    // which ones were stored.
    void discard(const char16_t *text)
    {
        if (exists(text) == S_OK) {
            ASSERT_EQ(m_store->Remove(text), S_OK);
        }
    }
    // The width is the mark a test looks for after loading. A design with nothing added already
    // counts as one object in listed(), and one added hole makes it two.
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
        // The reader opens the file by its path, apart from m_root, so pending changes have to be
        // committed first.
        EXPECT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
        // The names come back sorted, so expected lists are alphabetical whatever the order of
        // storing: Preview stands between Horizontal and Vertical although it was stored last.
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
    // The storage the store works on. Tests also open and create streams here directly, to see or
    // plant bytes without going through the store.
    ComPtr<IStorage> m_images;
    ComPtr<IPrintScript> m_store;
};

TEST_F(PrintScriptTest, SavingVersionsLeavesExactlyTheirStreams)
{
    // A plain printable version.
    store(u"Default", design(10));
    // Neither name has been stored yet, so these calls must change nothing.
    discard(u"Horizontal");
    discard(u"Vertical");
    EXPECT_EQ(listed(), (QJsonArray{"Default:1"}));
    // Split into orientation versions: the plain one goes.
    ComPtr<IImageItems> horizontal = design(10);
    // The hole is the second object beside the design itself, which gives "Horizontal:2" below.
    EXPECT_EQ(horizontal->Add(Variant(), u"hole", make<IImage>(CLSID_HoleItem).get()), S_OK);
    store(u"Horizontal", horizontal);
    store(u"Vertical", design(8));
    discard(u"Default");
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Vertical:1"}));
    // A plain preview version beside them, then saved again in place.
    store(u"Preview", design(5));
    discard(u"Preview-Horizontal");
    discard(u"Preview-Vertical");
    // The name exists now, so this goes through Remove and then Add. The list must still show a
    // single Preview stream.
    store(u"Preview", design(6));
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Preview:1", "Vertical:1"}));
    // The preview discarded.
    for (const char16_t *n : {u"Preview", u"Preview-Horizontal", u"Preview-Vertical"})
        discard(n);
    EXPECT_EQ(listed(), (QJsonArray{"Horizontal:2", "Vertical:1"}));

    ComPtr<IImage> back;
    ASSERT_EQ(m_store->Load(u"Vertical", back.put()), S_OK);
    // 8 is the width given to the Vertical design, so removing its neighbours left its content
    // alone.
    EXPECT_EQ(widthOf(back.get()), 8);
}

TEST_F(PrintScriptTest, ExistsLoadAndRemoveAnswerForAbsentNames)
{
    store(u"Default", design(10));
    EXPECT_EQ(exists(u"Default"), S_OK);
    EXPECT_EQ(exists(u"Vertical"), S_FALSE);
    ComPtr<IImage> image;
    EXPECT_EQ(m_store->Load(u"Vertical", image.put()), STG_E_FILENOTFOUND);
    // A failed Load leaves the caller's pointer null.
    EXPECT_EQ(image.get(), nullptr);
    EXPECT_EQ(m_store->Remove(u"Vertical"), STG_E_FILENOTFOUND);
    // A number is refused as a name and is not turned into the text "1", which would give S_FALSE.
    EXPECT_EQ(m_store->Exists(Variant(int32_t(1))), E_INVALIDARG);
    // Name and design are acceptable here; the refusal is for the last argument, which is 0 in the
    // calls that succeed.
    EXPECT_EQ(m_store->Add(u"Default", imageOf(design(1)).get(), 1), E_INVALIDARG);
    ComPtr<IPrintScript> detached = make<IPrintScript>(CLSID_PrintScript);
    EXPECT_EQ(detached->Exists(name(u"Default")), E_UNEXPECTED);
}

TEST_F(PrintScriptTest, IllegalStreamNamesAreRefused)
{
    // Compound file element names hold at most 31 UTF-16 units, so these two lie on either side of
    // the limit.
    const std::u16string longest(31, u'a'), tooLong(32, u'a');
    EXPECT_EQ(m_store->Add(longest.c_str(), imageOf(design(1)).get(), 0), S_OK);
    EXPECT_EQ(exists(longest.c_str()), S_OK);
    // The bad names are empty, one unit too long, or contain one of the four characters a compound
    // file forbids in names. All four calls must refuse them with the same code, so an illegal
    // name is never reported as merely absent.
    for (const std::u16string &bad : {std::u16string(), tooLong, std::u16string(u"a/b"), std::u16string(u"a\\b"),
                                      std::u16string(u"a:b"), std::u16string(u"a!b")}) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        ComPtr<IImage> image;
        EXPECT_EQ(exists(bad.c_str()), E_INVALIDARG);
        EXPECT_EQ(m_store->Add(bad.c_str(), imageOf(design(1)).get(), 0), E_INVALIDARG);
        EXPECT_EQ(m_store->Load(bad.c_str(), image.put()), E_INVALIDARG);
        EXPECT_EQ(m_store->Remove(bad.c_str()), E_INVALIDARG);
    }
    // A BSTR carries its own length, so it can hold a zero in the middle: this one is the four
    // units a, b, zero, c. Code that stopped at the zero would look for "ab" and answer S_FALSE,
    // because no such stream exists. SysAllocStringLen is needed to keep the part after the zero.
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
    // Both pointers are still held, so different identities do mean two live objects.
    EXPECT_NE(identityOf(first.get()), identityOf(second.get()));

    ComPtr<IPrintScript2> shared = as<IPrintScript2>(m_store);
    ComPtr<IImage> a, b, fresh;
    // The second argument chooses the kind of load: 1 gives the shared object, 0 a new one, and 2
    // is refused below.
    ASSERT_EQ(shared->Load(u"Default", 1, 0, a.put()), S_OK);
    ASSERT_EQ(shared->Load(u"Default", 1, 0, b.put()), S_OK);
    EXPECT_EQ(identityOf(a.get()), identityOf(b.get()));
    // A plain load stays separate even while a shared object of the same name is alive.
    ASSERT_EQ(shared->Load(u"Default", 0, 0, fresh.put()), S_OK);
    EXPECT_NE(identityOf(fresh.get()), identityOf(a.get()));
    EXPECT_EQ(shared->Load(u"Default", 2, 0, fresh.put()), E_INVALIDARG);

    // Storing the name again lets the shared object go: the next one shows the new content.
    store(u"Default", design(12));
    ComPtr<IImage> after;
    ASSERT_EQ(shared->Load(u"Default", 1, 0, after.put()), S_OK);
    // The test still holds the old object, so its address can't have been reused and the
    // comparison is meaningful.
    EXPECT_NE(identityOf(after.get()), identityOf(a.get()));
    EXPECT_EQ(widthOf(after.get()), 12);
    // The earlier shared object stays usable with its old content: 10 here against 12 for the new
    // one.
    EXPECT_EQ(widthOf(a.get()), 10);
}

TEST_F(PrintScriptTest, AFailedAddKeepsTheStoredDesignAndADamagedOneLoadsNothing)
{
    store(u"Default", design(10));
    // The design contains a hole whose picture is that same design, so walking it would never end.
    // Add has to notice this and fail.
    ComPtr<IImageItems> looped = design(3);
    ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    ASSERT_EQ(looped->Add(Variant(), u"", as<IImage>(hole).get()), S_OK);
    ASSERT_EQ(hole->SetPicture(imageOf(looped).get()), S_OK);
    // The name already holds the design of width 10. The failure must not cost that stream, which
    // the Load below confirms.
    EXPECT_EQ(m_store->Add(u"Default", imageOf(looped).get(), 0), E_UNEXPECTED);
    // This cuts the loop. Objects that hold each other by reference count would otherwise never be
    // freed.
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK);
    ComPtr<IImage> image;
    ASSERT_EQ(m_store->Load(u"Default", image.put()), S_OK);
    EXPECT_EQ(widthOf(image.get()), 10);

    // The damaged stream is written straight into the storage, since Add would only produce a
    // complete one.
    ComPtr<IStream> stream;
    ASSERT_EQ(
        m_images->CreateStream(u"Broken", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()),
        S_OK);
    ULONG written = 0;
    // The length is given as 10 because the text contains zero bytes: four letters and six more
    // bytes, after which the stream ends.
    ASSERT_EQ(stream->Write("HVZD\1\0\5\0\0\0", 10, &written), S_OK);
    // The stream was opened for exclusive use, so it has to be released before Load can open the
    // same name.
    stream = nullptr;
    ComPtr<IImage> broken;
    EXPECT_EQ(m_store->Load(u"Broken", broken.put()), HR_ERROR_INVALID_DATA);
    EXPECT_EQ(broken.get(), nullptr);
}

// A print-job file as the print-job output writes it: "@Images" with one page stream per page and
// "@Bitmaps" with the final pictures the page put there (named by BitmapStreamName). Each page shows
// holders of page mode 2 (picture set, "id" and "reference"), a logo holder without "id" and one whose
// "id" is not a text. Read back by olefile, hvzd.py and PIL alone.
TEST_F(PrintScriptTest, PrintJobPagesKeepFinalPicturesApartAndCarryTheirPreviews)
{
    ComPtr<IStorage> bitmaps;
    ASSERT_EQ(
        m_root->CreateStorage(u"@Bitmaps", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, bitmaps.put()),
        S_OK);
    makeNoise(37, 23);
    makeSmooth(41, 29);
    // The first key is legal as a stream name. The second is short enough but contains a colon and
    // backslashes, so its stream gets a derived name.
    const std::u16string keys[] = {u"IMG_0001", u"C:\\photos\\IMG_0002.jpg"};
    for (const std::u16string &key : keys) {
        const std::u16string stream = hvzImage::BitmapStreamName(key);
        ComPtr<IStream> out;
        ASSERT_EQ(
            bitmaps->CreateStream(stream.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, out.put()),
            S_OK);
        ASSERT_EQ(PictureTest::loaded("noise.png")->Save(out.get(), TRUE), S_OK);
    }

    // Builds a page with four holes in a fixed order: two final holders, the logo holder and the
    // numbered one. The width is 10 plus the page number, so page 1 is 11 wide.
    const auto page = [&](int number) {
        ComPtr<IImageItems> document = design(10 + number);
        const auto show = [&](const ComPtr<IImageHolder> &holder) {
            EXPECT_EQ(document->Add(Variant(), u"hole", as<IImage>(holeShowing(holder)).get()), S_OK);
        };
        for (const std::u16string &key : keys) {
            ComPtr<IImageHolder> finalHolder = holderOf(PictureTest::loaded("noise.png"));
            setProperty(finalHolder, "id", Variant(key.c_str()));
            setProperty(finalHolder, "reference", Variant(u"/studio/2026/originals"));
            setProperty(finalHolder, "_Ostrel_IcmTransform", Variant(int32_t(2)));
            // A mask is stored as a picture of its own. It stays in the page even though the final
            // picture of its holder is left out.
            EXPECT_EQ(as<IHolderMask>(finalHolder)->SetMask(created(4, 4, 8).get()), S_OK);
            show(finalHolder);
        }
        show(holderOf(PictureTest::loaded("smooth.png")));
        ComPtr<IImageHolder> numbered = holderOf(PictureTest::loaded("smooth.png"));
        // Only a text "id" marks a picture as final, so this holder must keep its picture.
        setProperty(numbered, "id", Variant(int32_t(7)));
        show(numbered);
        return imageOf(document);
    };
    // Pages 0 and 1 with a preview, page 2 without (the print-job flags switch previews off). A
    // rendered preview keeps no file bytes; the output prepares it for the compact form.
    const ComPtr<IBitmap> preview = PictureTest::loaded("smooth.png");
    // Inverting twice brings the pixel values back, so the stored preview can still be compared
    // with smooth.png.
    ASSERT_EQ(preview->Invert(), S_OK);
    ASSERT_EQ(preview->Invert(), S_OK);
    ASSERT_EQ(preview->PrepareLoad(1, 2), S_OK);
    for (int number = 0; number < 3; ++number) {
        const std::u16string name = u"Page" + QString::number(number).toStdU16String();
        ASSERT_EQ(m_store->AddPage(Variant(name.c_str()), page(number).get(), number < 2 ? preview.get() : nullptr),
                  S_OK);
    }
    // The same page stored whole keeps every picture.
    ASSERT_EQ(m_store->Add(u"Whole", page(0).get(), 0), S_OK);

    EXPECT_EQ(m_root->Commit(STGC_DEFAULT), S_OK);
    // The script walks each "@Images" stream and reports the width, the number of picture objects
    // (code 16), the property names of each holder (code 6) and the chunks after the design. For a
    // preview it decodes the image and takes the mean absolute difference from smooth.png. If the
    // sizes differ it reports 999, which fails the limit of 2.0 below.
    const QJsonObject found =
        QJsonDocument::fromJson(python(R"(
import io, json, sys
import numpy as np
import olefile
from PIL import Image
sys.path.insert(0, sys.argv[2])
import hvzd, hvzp_reader
source = np.asarray(Image.open(sys.argv[3]).convert('RGB'), dtype=float)
ole = olefile.OleFileIO(sys.argv[1])
out = {'bitmaps': sorted(e[1] for e in ole.listdir() if e[0] == '@Bitmaps'), 'pages': {}}
for e in sorted(ole.listdir()):
    if e[0] != '@Images':
        continue
    data = ole.openstream(e).read()
    page = hvzd.walk_page(data)
    preview = page.get('preview', {}).get('pixl')
    if preview:
        chunks = dict(hvzp_reader.read_record(data, page['preview_at'])[1])
        shown = np.asarray(Image.open(io.BytesIO(chunks['PIXL'][1:])).convert('RGB'), dtype=float)
        preview['difference'] = float(np.abs(shown - source).mean()) if shown.shape == source.shape else 999
    objects = page['objects']
    holders = [o for o in objects if o['code'] == 6]
    out['pages'][e[1]] = {
        'width': objects[0]['size'][1],
        'pictures': sum(1 for o in objects if o['code'] == 16),
        'holderProperties': sorted(','.join(h['properties']) for h in holders),
        'chunks': page['chunks'],
        'preview': preview,
    }
print(json.dumps(out))
)",
                                       {path("template.tgt"), TEST_SOURCE_DIR, path("smooth.png")}))
            .object();

    // The second key's derived name starts with "#", which sorts before the "I" of IMG_0001.
    EXPECT_EQ(found["bitmaps"].toArray(),
              (QJsonArray{QString::fromStdU16String(hvzImage::BitmapStreamName(keys[1])), "IMG_0001"}));
    const QJsonObject pages = found["pages"].toObject();
    EXPECT_EQ(pages.keys(), (QStringList{"Page0", "Page1", "Page2", "Whole"}));
    // One text per holder, sorted: the logo has no properties, the two final holders have three
    // each, and the numbered one has only "id". Within a text the order is the one the walker
    // reports, not the order in which the properties were set.
    const QJsonArray holderProperties{"", "_Ostrel_IcmTransform,id,reference", "_Ostrel_IcmTransform,id,reference",
                                      "id"};
    for (int number = 0; number < 3; ++number) {
        const QString name = QString("Page%1").arg(number);
        SCOPED_TRACE(name.toStdString());
        const QJsonObject walked = pages[name].toObject();
        EXPECT_EQ(walked["width"].toDouble(), 10 + number);
        // Two masks of the final holders, the logo's picture and the numbered one's: no final pixels.
        EXPECT_EQ(walked["pictures"].toInt(), 4);
        EXPECT_EQ(walked["holderProperties"].toArray(), holderProperties);
        if (number < 2) {
            EXPECT_EQ(walked["chunks"].toArray(), QJsonArray{"PRVW"});
            const QJsonObject pixels = walked["preview"].toObject();
            EXPECT_EQ(pixels["size"].toArray(), (QJsonArray{41, 29}));
            EXPECT_EQ(pixels["format"].toString(), "JPEG");
            EXPECT_EQ(pixels["mode"].toString(), "RGB");
            EXPECT_LT(pixels["difference"].toDouble(), 2.0); // mean over the samples, of 255
        } else {
            // Passing no preview leaves out the chunk altogether; no empty one is written.
            EXPECT_EQ(walked["chunks"].toArray(), QJsonArray{});
        }
    }
    // Add keeps all four holders' pictures and the two masks, six in all; AddPage dropped the two
    // final pictures and kept four.
    EXPECT_EQ(pages["Whole"].toObject()["pictures"].toInt(), 6);

    // The page's item comes back without the final pictures, everything else as it was.
    ComPtr<IImage> back;
    ASSERT_EQ(m_store->Load(u"Page1", back.put()), S_OK);
    EXPECT_EQ(widthOf(back.get()), 11);
    ComPtr<IImageItems> items = as<IImageItems>(back);
    std::vector<bool> holdsPicture;
    for (LONG i = 0; i < 4; ++i) {
        ComPtr<IImage> hole;
        ASSERT_EQ(items->Item(Variant(int32_t(i)), hole.put()), S_OK);
        ComPtr<IImage> shown;
        ASSERT_EQ(as<IHoleItem>(hole)->GetPicture(shown.put()), S_OK);
        ComPtr<IBitmap> picture;
        // GetImage answers S_FALSE for a holder without a picture, so any success code passes here
        // and the pointer tells whether there was one.
        ASSERT_TRUE(SUCCEEDED(as<IImageHolder>(shown)->GetImage(picture.put())));
        holdsPicture.push_back(picture != nullptr);
    }
    EXPECT_EQ(holdsPicture, (std::vector<bool>{false, false, true, true}));
}

TEST_F(PrintScriptTest, PagesThatCannotBeStoredLeaveTheStreamAsItWas)
{
    // A good page is stored first under the name used by two of the failing cases, so that a
    // failed write would have something to damage.
    ASSERT_EQ(m_store->AddPage(Variant(u"Page0"), imageOf(design(10)).get(), nullptr), S_OK);
    ComPtr<IImageItems> looped = design(3);
    ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    ASSERT_EQ(looped->Add(Variant(), u"", as<IImage>(hole).get()), S_OK);
    ASSERT_EQ(hole->SetPicture(imageOf(looped).get()), S_OK);
    const ComPtr<IImage> plain = imageOf(design(4));
    // The cases hold plain pointers without a reference of their own, so looped and plain must
    // stay alive until the loop is over.
    const struct {
        const char *what;
        Variant name;
        IImage *item;
        IBitmap *preview;
        HRESULT expected;
    } cases[] = {
        {"looped design", Variant(u"Page0"), imageOf(looped).get(), nullptr, E_UNEXPECTED},
        {"no item", Variant(u"Page0"), nullptr, nullptr, E_POINTER},
        {"number as name", Variant(int32_t(0)), plain.get(), nullptr, E_INVALIDARG},
        {"illegal name", Variant(u"Page:0"), plain.get(), nullptr, E_INVALIDARG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_store->AddPage(c.name, c.item, c.preview), c.expected);
    }
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK);
    // One stream with one object: the refused names left nothing behind, and the looped design did
    // not replace Page0.
    EXPECT_EQ(listed(), (QJsonArray{"Page0:1"}));
    ComPtr<IImage> image;
    ASSERT_EQ(m_store->Load(u"Page0", image.put()), S_OK);
    // 10 is the width stored at the start; the looped design would show 3 and the plain one 4.
    EXPECT_EQ(widthOf(image.get()), 10);
    ComPtr<IPrintScript> detached = make<IPrintScript>(CLSID_PrintScript);
    EXPECT_EQ(detached->AddPage(Variant(u"Page0"), plain.get(), nullptr), E_UNEXPECTED);
}

// The golden page stream of version 1, written by AddPage from the design of every class whose first
// holder is a final one (named by "id") and an 8 x 6 preview in the compact form: the walker and PIL
// read it, Load reads its item back, and the same page gives the same bytes again.
TEST_F(PrintScriptTest, APageStreamOfVersion1StillReads)
{
    const char kGolden[] = "page-v1-preview.hvzd";
    ComPtr<IImageItems> design = everyClass();
    ComPtr<IImage> firstHolder;
    ASSERT_EQ(as<IHoleItem>(itemAt(design, 0))->GetPicture(firstHolder.put()), S_OK);
    // A text "id" makes this holder a final one, so AddPage leaves its picture out of the stream.
    setProperty(firstHolder, "id", Variant(u"IMG_0001"));
    const ComPtr<IBitmap> preview = created(8, 6);
    ASSERT_EQ(preview->PrepareLoad(1, 2), S_OK);
    ASSERT_EQ(m_store->AddPage(Variant(u"Page0"), imageOf(design).get(), preview.get()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(m_images->OpenStream(u"Page0", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()), S_OK);
    QByteArray written;
    char block[4096];
    // The count starts at 1 only to enter the loop, and a read of zero bytes ends it. Read may
    // report the end with S_FALSE, so success is tested rather than S_OK.
    for (ULONG read = 1; read > 0;) {
        ASSERT_TRUE(SUCCEEDED(stream->Read(block, sizeof block, &read)));
        written.append(block, int(read));
    }
    // The comparison is byte for byte, so any change in what AddPage writes for this page fails
    // here, even one that every reader would accept.
    EXPECT_EQ(written, fixture(kGolden));

    // The script reads the golden file itself, not the stream just written, so it checks the old
    // format even when the comparison above fails.
    const QJsonObject page =
        QJsonDocument::fromJson(python(R"(
import json, sys
sys.path.insert(0, sys.argv[1])
import hvzd
page = hvzd.walk_page(open(sys.argv[2], 'rb').read())
print(json.dumps({'codes': [o['code'] for o in page['objects']], 'chunks': page['chunks'],
                  'preview': page['preview']}))
)",
                                       {TEST_SOURCE_DIR, QString(TEST_SOURCE_DIR) + "/fixtures/" + kGolden}))
            .object();
    // The first holder without its picture; the nested document's holder still shows the shared one.
    EXPECT_EQ(page["codes"].toArray(), (QJsonArray{1, 2, 6, 3, 4, 5, 7, 17, 8, 2, 1, 6, 16}));
    EXPECT_EQ(page["chunks"].toArray(), QJsonArray{"PRVW"});
    // The size is kept twice, in the preview's head and in the JPEG data, and both must say 8 x 6.
    EXPECT_EQ(page["preview"]["head"]["width"].toInt(), 8);
    EXPECT_EQ(page["preview"]["pixl"]["format"].toString(), "JPEG");
    EXPECT_EQ(page["preview"]["pixl"]["size"].toArray(), (QJsonArray{8, 6}));

    // The golden bytes are planted as a stream without AddPage, so Load is tested on the stored
    // format alone.
    ComPtr<IStream> golden;
    ASSERT_EQ(
        m_images->CreateStream(u"Golden", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, golden.put()),
        S_OK);
    const QByteArray bytes = fixture(kGolden);
    ASSERT_EQ(golden->Write(bytes.constData(), ULONG(bytes.size()), nullptr), S_OK);
    // Load opens the same name next, and the stream is held exclusively until it is released here.
    golden = nullptr;
    ComPtr<IImage> back;
    ASSERT_EQ(m_store->Load(u"Golden", back.put()), S_OK);
    ComPtr<IImageItems> items = as<IImageItems>(back);
    ComPtr<IImage> holder;
    ASSERT_EQ(as<IHoleItem>(itemAt(items, 0))->GetPicture(holder.put()), S_OK);
    ComPtr<IBitmap> picture;
    // S_FALSE means the holder came back but shows no picture. Its "id" survives, and that text is
    // the key from which the "@Bitmaps" name is made.
    EXPECT_EQ(as<IImageHolder>(holder)->GetImage(picture.put()), S_FALSE);
    EXPECT_EQ(QString::fromStdU16String(property(holder, "id").bstrVal), "IMG_0001");
}

// The "@Bitmaps" name of a key against Python's own reading of the rule, with hashlib's MD5.
TEST_F(PrintScriptTest, BitmapStreamNamesFollowTheRule)
{
    // Four keys pass unchanged: the plain one, the one of 31 units, the short non-ASCII one and
    // the one with the emoji, which counts as two units and makes 8 with " smile". The others are
    // derived, because they are empty, have 32 units or contain a forbidden character.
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
    // The hash runs over the key's UTF-16 little-endian bytes, without byte order mark or
    // terminator. An MD5 has 32 hex digits; the first 30 after "#" make 31 units, exactly the
    // longest legal stream name.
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
    // The loop below indexes both lists together, so a script that returned too little must stop
    // the test here.
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(QString::fromStdU16String(hvzImage::BitmapStreamName(cases[i].key)), expected[int(i)].toString());
    }
}

} // namespace

// The page's pictures of job images in each page mode: the working picture of drafts, the final
// cache and shared identities of mode 2, backgrounds by name, identities against Python's MD5, the
// Abort/Retry/Ignore question for a missing file, and each final picture written once into a
// print-job storage under a legal stream name, read back with olefile.
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/images/imagestorage.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/messagebox.h"
#include "render/pages/finalimages.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderdevice.h"
#include "imaging/include/hvz/framemaths.h"
#include "tests/render/devicetesting.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>

#include <functional>
#include <string>

namespace {

// The store's insert flag that keeps an image as its own file.
constexpr UINT32 kKeepAsFile = 1;

// A page that is never drawn here: the tests call RenderImage, GetImageForName and
// LoadHolderPicture directly, so size and composition stay empty.
class ImagesPage : public CPage {
public:
    using CPage::CPage;
    hvzImage::THvzSize GetPageSize() override { return {}; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
};

class PageImages : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        RegisterImagingClasses();
    }
    CString picture(int width, int height)
    {
        return document->InsertImage(-2, -1, ImageSource(gqvtest::MakeNoisePicture(width, height).get()));
    }
    // Gives the 16 bytes as lower-case hex, the form of Python's hexdigest, so both can be
    // compared as strings.
    static std::string identity(const ComPtr<IImage> &holder)
    {
        BYTE id[16];
        EXPECT_EQ(holder->GetIdentity(id), S_OK);
        return QByteArray(reinterpret_cast<const char *>(id), 16).toHex().toStdString();
    }
    // GetProperty's result is ignored: a property that is not there leaves the Variant empty, and
    // that, like a value of another type than text, gives "(none)".
    static std::string property(const ComPtr<IImage> &holder, const char16_t *name)
    {
        Variant value;
        holder->GetProperty(name, &value);
        return value.vt == VT_BSTR ? value.toText().toUtf8() : std::string("(none)");
    }
    // Works the digest out independently of the page's own code. The expression is Python source
    // that builds the bytes; it can use struct and the helper u, which encodes text as UTF-16
    // little-endian. The script writes no line end, so the result needs no trimming.
    static std::string pythonMd5(const QString &expression)
    {
        return RunPython(QString("import hashlib, struct, sys\n"
                                 "def u(t): return t.encode('utf-16-le')\n"
                                 "sys.stdout.write(hashlib.md5(%1).hexdigest())\n")
                             .arg(expression))
            .toStdString();
    }
};

TEST_F(PageImages, ModesGiveWorkingCachedAndSharedPictures)
{
    const CString key = picture(40, 30);
    ImagesPage page(document.get());
    const ImageView image{key, CString()};

    const ComPtr<IImage> display = page.RenderImage(image, CString(), 0, true);
    ASSERT_TRUE(display);
    // The digest covers a prefix closed by a zero byte, the key in UTF-16 and four 32-bit
    // little-endian numbers: 0, 0, -1 and 0. A change in the order, width or text encoding of
    // these parts changes the identity and fails here.
    EXPECT_EQ(identity(display),
              pythonMd5(QString("b'page/image/\\0' + u('%1') + struct.pack('<i', 0) + struct.pack('<i', 0) + "
                                "struct.pack('<ii', -1, 0)")
                            .arg(key.qstring())));
    EXPECT_EQ(property(display, u"id"), "(none)");
    {
        // The scope lives for this block only, so it has ended when the mode 2 scope below begins.
        CPage::FinalImageModeScope drafts(document.get(), 1);
        const ComPtr<IImage> draft = page.RenderImage(image, CString(), 1, true);
        ASSERT_TRUE(draft);
        // A draft gives no reference to an original; that belongs to the final output of mode 2.
        EXPECT_EQ(property(draft, u"reference"), "(none)");
        EXPECT_TRUE(page.GetImageForName(key));
    }
    CPage::FinalImageModeScope final(document.get(), 2);
    const ComPtr<IImage> first = page.RenderImage(image, CString(), 2, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(property(first, u"id"), key.toUtf8());
    // The same pointer, not merely an equal picture: the second call must return the cached
    // holder.
    EXPECT_EQ(page.RenderImage(image, CString(), 2, true).get(), first.get()) << "a cache hit";
    // The background is part of the cache key but not of the identity. With "-" instead of an
    // empty name a second holder is made, yet both carry the same identity.
    const ComPtr<IImage> bare = page.RenderImage(image, CString(u"-"), 2, true);
    ASSERT_TRUE(bare);
    EXPECT_NE(bare.get(), first.get()) << "another background, another entry";
    EXPECT_EQ(identity(bare), identity(first)) << "one identity per image and view";

    // With neither an image nor a background there is nothing to make, and an unknown key gives a
    // null holder as well, not an exception.
    EXPECT_FALSE(page.RenderImage({CString(), CString()}, CString(), 2, true));
    EXPECT_FALSE(page.RenderImage({CString(u"999"), CString()}, CString(), 2, true));
}

TEST_F(PageImages, ANamedBackgroundAloneHasItsOwnIdentity)
{
    const CString background = document->AddBackground(gqvtest::MakeNoisePicture(20, 10).get(), CString(u"sky"));
    ImagesPage page(document.get());
    // The image key is empty, so the named background alone is what makes this call return a
    // holder.
    const ComPtr<IImage> holder = page.RenderImage({CString(), CString()}, background, 0, true);
    ASSERT_TRUE(holder);
    // The prefix differs from that of images, so a background and an image with equal keys still
    // get different identities.
    EXPECT_EQ(
        identity(holder),
        pythonMd5(QString("b'page/background/\\0' + u('%1') + struct.pack('<ii', -1, 0)").arg(background.qstring())));
}

TEST_F(PageImages, AMissingFileIsAskedAboutInFinalOutput)
{
    const QString file = path("outside.png").qstring();
    ASSERT_EQ(
        gqvtest::MakeNoisePicture(20, 20)->SaveFile(reinterpret_cast<LPCWSTR>(file.utf16()), BITMAP_FILE_PNG, 24, 0),
        S_OK);
    // The source carries the bitmap and the path. With the flag the job refers to the outside
    // file, which is why moving that file away later makes the picture unavailable.
    ImageSource source(gqvtest::MakeNoisePicture(20, 20).get());
    source.imageFile = CString(file);
    const CString key = document->InsertImage(-2, -1, source, kKeepAsFile);
    ASSERT_EQ(document->GetImageFilePath(key).qstring(), file);
    const QString aside = file + ".aside";
    ImagesPage page(document.get());
    CPage::FinalImageModeScope final(document.get(), 2);

    // Renaming makes the file missing while its content is kept, so it can come back in the retry
    // part.
    ASSERT_TRUE(QFile::rename(file, aside));
    prompter.answers = {IDIGNORE};
    // Ignore gives a null picture without an exception, after exactly one question.
    EXPECT_FALSE(page.GetImageForName(key)) << "ignored";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(), "Cannot find bitmap image file " + file);

    prompter.answers = {IDABORT};
    try {
        // Abort must end the call with an exception that carries this result, so that the caller
        // can stop the whole output.
        page.GetImageForName(key);
        ADD_FAILURE() << "aborted";
    } catch (const CMyException &error) {
        EXPECT_EQ(error.GetResult(), HRESULT(0x80040202u));
    }

    // Retry twice, the file restored while the second box is open.
    struct Restoring : uitest::ScriptedPrompter {
        std::function<void()> onSecond;
        int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) override
        {
            // The count is read before the base class records the current box, so 1 means that the
            // second box is opening. The first retry therefore still finds no file, and the second
            // one succeeds.
            if (boxes.size() == 1)
                onSecond();
            // The base class is called for its record of the box; its scripted answer is dropped
            // and Retry is returned each time.
            ScriptedPrompter::MessageBox(parent, text, caption, flags);
            return IDRETRY;
        }
    } restoring;
    restoring.onSecond = [&] { QFile::rename(aside, file); };
    EXPECT_TRUE(page.GetImageForName(key));
    EXPECT_EQ(restoring.boxes.size(), 2u);
}

TEST_F(PageImages, FinalPicturesAreWrittenOnceUnderLegalNames)
{
    const CString shortKey = picture(16, 12);
    const CString other = picture(12, 16);
    const QString storagePath = path("job.bzx").qstring();
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(reinterpret_cast<const WCHAR *>(storagePath.utf16()),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
              S_OK);
    {
        CPage::FinalImageModeScope final(document.get(), 2);
        // Twenty pages in turn share one storage, and each renders twice. The odd rounds use
        // shortKey and the even ones the other key, while the second call uses shortKey with "-"
        // each time. The 40 calls may leave no more than two streams, so a new page has to notice
        // what an earlier one wrote.
        for (int n = 0; n < 20; ++n) {
            ImagesPage page(document.get());
            // The storage is set on each new page before its first picture, since the page is what
            // writes into it.
            page.SetReferenceStorage(storage.get());
            ASSERT_TRUE(page.RenderImage({n % 2 ? shortKey : other, CString()}, CString(), 2, true));
            ASSERT_TRUE(page.RenderImage({shortKey, CString(u"-")}, CString(u"-"), 2, true));
        }
    }
    // The storage is committed and then let go before Python opens the file, because it was
    // created for exclusive use.
    ASSERT_EQ(storage->Commit(0), S_OK);
    storage = nullptr;
    const QByteArray listed =
        RunPython("import olefile, sys\n"
                  "f = olefile.OleFileIO(sys.argv[1] if len(sys.argv) > 1 else sys.stdin.read())\n"
                  "print(','.join(sorted('/'.join(e) for e in f.listdir())))\n",
                  storagePath.toUtf8());
    // The script sorts the names, and the keys are only known at run time, so the expected list is
    // put in order by comparing the two keys.
    EXPECT_EQ(listed.trimmed().toStdString(),
              (shortKey.toUtf8() < other.toUtf8() ? shortKey.toUtf8() + "," + other.toUtf8()
                                                  : other.toUtf8() + "," + shortKey.toUtf8()));
}

} // namespace

namespace {

// A page whose composition is a design with one hole, bound in final mode to a job image.
class DesignPage : public CPage {
public:
    // The hole is placed around the centre 1, 1 with a size of 2 by 2 and so fills the page, which
    // lets a single pixel in the middle tell what was drawn. Mode 2 in the binding makes its loads
    // final ones.
    DesignPage(CTheDocument *document, const CString &key) : CPage(document)
    {
        ComPtr<IUnknown> made;
        EXPECT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        EXPECT_EQ(made.query(design), S_OK);
        const PageSize size{3, 2, 2, 0};
        design->SetSize(&size);
        made = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        EXPECT_EQ(made.query(hole), S_OK);
        ComPtr<IImageItems> items;
        EXPECT_EQ(design.query(items), S_OK);
        const hvzImage::THvzFrame frame{3, 1, 1, 2, 2, 0};
        EXPECT_EQ(items->Add(Variant(CString(u"hole")), u"hole", &frame, nullptr, hole.get()), S_OK);
        SetImageFromHolder(hole.get(), 2, {key, CString()}, 0);
    }
    // Releases the binding while the hole is still held by its member.
    ~DesignPage() override { ReleaseImageEvents(hole.get()); }
    hvzImage::THvzSize GetPageSize() override { return {3, 2, 2, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return design; }

    ComPtr<IImage> design, hole;
};

TEST_F(PageImages, AFinalDrawAsksBeforeDrawingAndOpensNoBoxWhileItDraws)
{
    constexpr int kSide = 20;
    const QString file = path("kept.png").qstring();
    ASSERT_EQ(
        gqvtest::MakeNoisePicture(20, 20)->SaveFile(reinterpret_cast<LPCWSTR>(file.utf16()), BITMAP_FILE_PNG, 24, 0),
        S_OK);
    ImageSource source(gqvtest::MakeNoisePicture(20, 20).get());
    source.imageFile = CString(file);
    const CString key = document->InsertImage(-2, -1, source, kKeepAsFile);
    const QString aside = file + ".aside";
    CPage::FinalImageModeScope final(document.get(), 2);
    devicetest::MemoryTarget target(kSide, kSide);
    RenderContext context = MakeRenderContext(RECT{0, 0, kSide, kSide});
    hvzImage::SetFrameMapping(context.mapping, {3, 1, 1, 2, 2, 0}, RECT{0, 0, kSide, kSide});
    const DrawingRecord record{context, RECT{0, 0, kSide, kSide}, 0};
    const hvzImage::THvzFrame frame{3, 1, 1, 2, 2, 0};
    // "black" (nothing drawn), "white" (the empty holder on white) or "picture".
    auto draw = [&](DesignPage &page) {
        // The target starts black, a colour that neither the white page nor the picture gives at
        // the centre, so an untouched target can be told from an empty page.
        target.dc.PatBlt(0, 0, kSide, kSide, BLACKNESS);
        sRgbDevice device(target.hdc());
        page.DrawBackground(device, 2, &record, &frame, nullptr, 0, 0);
    };
    auto centre = [&] {
        const QColor colour(target.pixels().pixel(kSide / 2, kSide / 2));
        return colour == Qt::black ? "black" : colour == Qt::white ? "white" : "picture";
    };
    // The file is gone before the first page is drawn, so the first two draws meet a missing
    // picture.
    ASSERT_TRUE(QFile::rename(file, aside));
    {
        DesignPage page(document.get(), key);
        prompter.answers = {IDABORT};
        // The question comes before the first drawing call: the abort leaves as an exception and
        // the target is still black.
        EXPECT_THROW(draw(page), CMyException);
        EXPECT_STREQ(centre(), "black") << "aborted before drawing";
        EXPECT_EQ(prompter.boxes.size(), 1u);

        // Forgets the box of the aborted draw, so the count below belongs to the next draw alone.
        prompter.boxes.clear();
        prompter.answers = {IDIGNORE};
        // The answer given before drawing has to hold for the whole draw. The hole is loaded again
        // while it is drawn, and a second question there would raise the count to 2.
        EXPECT_NO_THROW(draw(page));
        EXPECT_STREQ(centre(), "white") << "ignored: the holder stays empty";
        EXPECT_EQ(prompter.boxes.size(), 1u) << "no box while drawing";
    }
    {
        // A new page with a new hole, so nothing of the aborted and ignored draws is carried over.
        DesignPage page(document.get(), key);
        struct Restoring : uitest::ScriptedPrompter {
            std::function<void()> restore;
            int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) override
            {
                ScriptedPrompter::MessageBox(parent, text, caption, flags);
                // The file comes back while the first box is open, so the retry that follows finds
                // it and one box is enough.
                restore();
                return IDRETRY;
            }
        } restoring;
        restoring.restore = [&] { QFile::rename(aside, file); };
        EXPECT_NO_THROW(draw(page));
        EXPECT_STREQ(centre(), "picture") << "retried after the file came back";
        EXPECT_EQ(restoring.boxes.size(), 1u);
    }
}

// The image's background whose picture is gone from the job file: inside a final draw no box opens
// and the failure is raised once the draw returns; a final load outside a draw asks.
TEST_F(PageImages, ABackgroundFailingInsideAFinalDrawIsRaisedAfterIt)
{
    const CString key = picture(20, 20);
    const CString background = document->AddBackground(gqvtest::MakeNoisePicture(20, 10).get(), CString(u"sky"));
    document->SetImageBackground(key, background);
    document->SetImageBackgroundOn(key, true);
    {
        // Removing a single element needs the store's own storage access. The reference cast
        // throws if the job is kept in another kind of store, instead of going on with a null
        // pointer.
        auto &store = dynamic_cast<CTheDocumentGQV &>(*document->GetImplementation());
        const ComPtr<IStorage> storage = store.OpenStorage(store.Root(), CString(u"@Backgrounds"), false);
        // Only the stored picture is removed. The document still knows the background and its
        // name, and the image still has it switched on, so the failure appears when the picture is
        // loaded.
        ASSERT_EQ(storage->DestroyElement(MakeKeyElementName(background)), S_OK);
    }
    CPage::FinalImageModeScope final(document.get(), 2);
    DesignPage page(document.get(), key);
    constexpr int kSide = 8;
    devicetest::MemoryTarget target(kSide, kSide);
    RenderContext context = MakeRenderContext(RECT{0, 0, kSide, kSide});
    const hvzImage::THvzFrame frame{3, 1, 1, 2, 2, 0};
    hvzImage::SetFrameMapping(context.mapping, frame, RECT{0, 0, kSide, kSide});
    const DrawingRecord record{context, RECT{0, 0, kSide, kSide}, 0};
    sRgbDevice device(target.hdc());
    try {
        // The background fails inside the access event, in the middle of the draw. The page has to
        // keep that error and raise it once the draw has returned, or the output would look
        // successful without its background.
        page.DrawBackground(device, 2, &record, &frame, nullptr, 0, 0);
        ADD_FAILURE() << "the draw reported success";
    } catch (const CMyException &error) {
        // The message gives the background's name, sky, and not its key.
        EXPECT_STREQ(error.what(), "Cannot access background image file sky");
    }
    EXPECT_TRUE(prompter.boxes.empty()) << "no box while drawing";

    // The answer is set only now: in the draw above no box was allowed, while the direct load
    // below has to ask.
    prompter.answers = {IDIGNORE};
    ComPtr<IHoleItem> hole;
    ASSERT_EQ(page.hole.query(hole), S_OK);
    // The same failing background, loaded outside a draw: the page can ask here, and Ignore lets
    // the load end without an exception.
    EXPECT_NO_THROW(page.LoadHolderPicture(hole.get(), key, PicturePlacement(), 2, 0));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(), "Cannot access background image file sky");
}

} // namespace

namespace {

TEST_F(PageImages, HoldersOfAPrintJobCarryIdAndReferenceAndTheStorageThePicture)
{
    const QString file = path("kept.png").qstring();
    ASSERT_EQ(
        gqvtest::MakeNoisePicture(12, 10)->SaveFile(reinterpret_cast<LPCWSTR>(file.utf16()), BITMAP_FILE_PNG, 24, 0),
        S_OK);
    ImageSource source(gqvtest::MakeNoisePicture(12, 10).get());
    source.imageFile = CString(file);
    // A key no compound file accepts as a name: too long and with a slash.
    source.id = CString(u"studio/2026/portraits/session-042/img-07");
    const CString key = document->InsertImage(-2, -1, source, kKeepAsFile);
    // The key is the id given in the source, unchanged, with all its 40 characters; a compound
    // file allows names of at most 31.
    ASSERT_EQ(key.GetLength(), 40);
    const QString storagePath = path("job.bzx").qstring();
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(reinterpret_cast<const WCHAR *>(storagePath.utf16()),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
              S_OK);
    {
        CPage::FinalImageModeScope final(document.get(), 2);
        ImagesPage page(document.get());
        // Has to come before the load, because the picture is written to the storage while the
        // holder is filled.
        page.SetReferenceStorage(storage.get());
        ComPtr<IUnknown> made;
        ASSERT_EQ(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        ComPtr<IHoleItem> hole;
        ASSERT_EQ(made.query(hole), S_OK);
        page.LoadHolderPicture(hole.get(), key, PicturePlacement(), 2, 0);
        ComPtr<IImage> holder;
        ASSERT_EQ(hole->GetPicture(holder.put()), S_OK);
        EXPECT_EQ(property(holder, u"id"), key.toUtf8());
        // The reference is the path of the original file, while the id is the job key under which
        // the picture can be found.
        EXPECT_EQ(property(holder, u"reference"), file.toStdString());
        ComPtr<IImageHolder> imageHolder;
        ASSERT_EQ(holder.query(imageHolder), S_OK);
        IBitmapPtr held;
        imageHolder->GetImage(held.put());
        EXPECT_FALSE(held) << "the print-job file refers to the picture by its id";
        // A second load of the same picture into the same hole must not add a second stream; the
        // listing below accepts exactly one.
        page.LoadHolderPicture(hole.get(), key, PicturePlacement(), 2, 0);
    }
    ASSERT_EQ(storage->Commit(0), S_OK);
    storage = nullptr;
    // The stream name for such a key is "#" and the first 30 hex digits of the MD5 of the key in
    // UTF-16: 31 characters, just within the limit and without a slash. Path and key reach the
    // script on separate lines of its input.
    const QByteArray listed = RunPython("import hashlib, olefile, sys\n"
                                        "path, key = sys.stdin.read().split('\\n')\n"
                                        "name = '#' + hashlib.md5(key.encode('utf-16-le')).hexdigest()[:30]\n"
                                        "f = olefile.OleFileIO(path)\n"
                                        "print(['/'.join(e) for e in f.listdir()] == [name])\n",
                                        storagePath.toUtf8() + "\n" + key.qstring().toUtf8());
    EXPECT_EQ(listed.trimmed().toStdString(), "True");
}

} // namespace

// The page base: its own answer before its children's, children kept alive while they answer, the
// content digests against MD5 of the bytes spelled out in Python, the used images of nested pages and
// the background drawn on white.
#include "render/pages/page.h"

#include "document/document.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/imaging.h"
#include "model/images/chromakey.h"
#include "model/images/colourcorrection.h"
#include "model/images/cropscale.h"
#include "render/composition/imageholderitem.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderdevice.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/foundation/python.h"
#include "tests/render/devicetesting.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <string>
#include <vector>

namespace {

using subjectstest::Field;

// A page whose composition the test gives, which may answer fields itself and may contain pages.
class TestPage : public CPage {
public:
    using CPage::CPage;
    hvzImage::THvzSize GetPageSize() override { return {3, 4, 6, 0}; }
    // The argument is ignored: each variant gets the same composition. It is null until a test
    // sets it, which is the case of a page without one.
    ComPtr<IImage> GetComposition(INT32) override { return composition; }
    // Logs before it decides, so the log also shows questions that the page then passes to its
    // children through the base. Tests that ask a field must set log first. The plain assignment
    // to value frees nothing, so the caller passes an empty one; detach gives it the text to free.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        log->push_back("page");
        if (field == CString(u"own")) {
            *value = Variant(CString(u"page")).detach();
            return true;
        }
        return CPage::GetValue(object, field, flags, value, kind);
    }
    void CollectUsedImages(ImageKeySet &images, VisitedPages &visited) override
    {
        // insert reports false for a page already seen. Marking the page before the loop is what
        // ends the walk when pages contain each other; marked afterwards, two such pages would
        // call each other without end.
        if (!visited.insert(this).second)
            return;
        CPage::CollectUsedImages(images, visited);
        for (CPage *inner : contained)
            inner->CollectUsedImages(images, visited);
    }

    ComPtr<IImage> composition;
    // Plain pointers that own nothing: the test keeps the contained pages alive. Pages may contain
    // each other, which owning pointers would turn into a leak.
    std::vector<CPage *> contained;
    // Shared with the children of the page, so that one list shows the order of all the calls.
    std::vector<std::string> *log = nullptr;
};

// A child that answers one field, records what it was asked, and may run something during its call.
class Child : public CInfoSource {
public:
    // The field name is kept as a pointer and the log as a reference, so both must outlive the
    // child. A string literal does for the name.
    Child(std::string name, const char *answers, std::vector<std::string> &log)
        : CInfoSource(nullptr), m_name(std::move(name)), m_answers(answers), m_log(log)
    {
    }
    // Writes to the log while being destroyed. Tests therefore declare the log before the page
    // that holds the children, so that it is destroyed after them.
    ~Child() override { m_log.push_back(m_name + " gone"); }
    // Notes only whether properties were given and never reads them, so a test may pass a pointer
    // that does not point at real ones.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override
    {
        m_log.push_back(m_name + (properties ? " item with properties" : " item without properties"));
        return answer(field, value);
    }
    bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int) override
    {
        m_log.push_back(m_name + " value");
        return answer(field, value);
    }
    // Empty unless a test sets it; answer() runs it in the middle of the child's call.
    std::function<void()> during;

private:
    bool answer(const CString &field, VARIANT *value)
    {
        // Runs before the answer is formed. The lines after it read m_answers and m_name, so the
        // child has to be alive still, even if the callback has removed it from its page.
        if (during)
            during();
        if (field != CString(m_answers))
            return false;
        *value = Variant(CString(m_name.c_str())).detach();
        return true;
    }

    std::string m_name;
    const char *m_answers;
    std::vector<std::string> &m_log;
};

class Page : public subjectstest::SubjectsTest {
protected:
    // The feed function gets a started context and only adds bytes to it. The digest comes back as
    // lower-case hex, the form in which hexdigest gives it.
    std::string md5(const std::function<void(MD5_CTX *)> &feed)
    {
        MD5_CTX context;
        MD5Init(&context);
        feed(&context);
        uint8_t digest[16];
        MD5Final(&context, digest);
        return QByteArray(reinterpret_cast<const char *>(digest), 16).toHex().toStdString();
    }
    // MD5 of the bytes that the Python expression (with struct and u(text) for UTF-16LE) gives.
    static std::string pythonMd5(const char *expression)
    {
        // The expression takes the place of %1 and must yield bytes. The digest is written without
        // a line end, so the output can be compared as it is.
        const QString script = QString("import hashlib, struct, sys\n"
                                       "def u(t): return t.encode('utf-16-le')\n"
                                       "sys.stdout.write(hashlib.md5(%1).hexdigest())\n")
                                   .arg(expression);
        return RunPython(script).toStdString();
    }
};

TEST_F(Page, FieldsAreAskedOfThePageThenOfEachChildInOrder)
{
    struct Case {
        const char *field;
        bool withChildren;
        const char *answer;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"name", false, "(not found)", {"page"}},
        {"own", true, "page", {"page"}},
        // The page's own GetValue (the base asks each child's GetValue) comes before each child's
        // GetItemValue with the properties; a false answer passes the question on.
        {"name", true, "second", {"page", "first value", "second value"}},
        {"missing",
         true,
         "(not found)",
         {"page", "first value", "second value", "first item with properties", "second item with properties"}},
    };
    // Stands for any pointer that is not null. The children check it against null and nothing
    // more; it must not be read as properties.
    const ItemProperties *properties = reinterpret_cast<const ItemProperties *>(this);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<std::string> log;
        TestPage page(document.get());
        page.log = &log;
        if (c.withChildren) {
            // This child answers only "other", which no case asks for, so it turns each question
            // down and the next child has its turn.
            page.AddInfoSource(std::make_shared<Child>("first", "other", log));
            page.AddInfoSource(std::make_shared<Child>("second", "name", log));
        }
        Variant value;
        const bool found = page.GetItemValue(properties, nullptr, CString(c.field), 0, &value, 0);
        EXPECT_EQ(found ? value.toText().toUtf8() : std::string("(not found)"), c.answer);
        std::vector<std::string> asked;
        // Entries of children being destroyed tell nothing about who was asked, so they are kept
        // out of the comparison.
        for (const std::string &entry : log)
            if (entry.find("gone") == std::string::npos)
                asked.push_back(entry);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(Page, AChildRemovedDuringItsCallLivesUntilItHasAnswered)
{
    std::vector<std::string> log;
    // The page drops its children when it goes; the child that ends its page answers first.
    auto page = std::make_unique<TestPage>(document.get());
    page->log = &log;
    auto child = std::make_shared<Child>("child", "name", log);
    // Ends the page from inside the child's call. The page was the only owner left at that point,
    // so the child survives only if the caller holds a reference of its own.
    child->during = [&] {
        log.push_back("page ends");
        page.reset();
    };
    // The callback empties the unique_ptr during the call, so the call goes through this plain
    // pointer. It dangles as soon as the call returns and is not used again.
    TestPage *raw = page.get();
    raw->AddInfoSource(child);
    // Gives up the test's own reference. With it the child would live on in any case and the test
    // would show nothing.
    child.reset();
    Variant value;
    EXPECT_TRUE(raw->GetValue(nullptr, CString(u"name"), 0, &value, 0));
    EXPECT_EQ(value.toText().toUtf8(), "child");
    // "child gone" must come after "page ends": the child outlives its page, finishes its answer
    // and is destroyed when the call lets go of it.
    EXPECT_EQ(log, (std::vector<std::string>{"page", "child value", "page ends", "child gone"}));
}

TEST_F(Page, TheDefaultsDescribeAPageWithoutFeatures)
{
    TestPage page(document.get());
    // Compared with a value-initialised digest, so a page that computes none has to return a
    // defined value and not whatever was in memory.
    EXPECT_EQ(page.GetDigest(), PageDigest{});
    EXPECT_TRUE(page.GetPageTypes().empty());
    EXPECT_EQ(page.GetOwnerID().type, 0);
    EXPECT_EQ(page.GetVariantCount(), 1);
    EXPECT_EQ(page.GetVariantIndex(), 0);
    EXPECT_EQ(page.GetRepeatCount(), 1);
    EXPECT_TRUE(page.IsValid());
    EXPECT_FALSE(page.FillStep(nullptr));
    EXPECT_EQ(page.GetDesigns(), document->GetDesigns());
    EXPECT_TRUE(page.GetUsedImages().empty());
}

TEST_F(Page, DigestsFeedTheSpelledOutBytes)
{
    const CString room = folder("Room 4", CString(), {{"Room", Variant(CString(u"4a"))}, {"Grade", Variant(12)}});
    const CString bare = folder("Bare");
    const CString pupil = subject("Ann", "Lee", room, {{"Colour", Variant(CString(u"red"))}});
    const CString picture = image(1);
    const CString plain = image(2);
    ColourCorrection steps;
    // Six different values with mixed signs, so that two steps changing places alter the digest.
    // In the expected bytes they run 1, -2, 3, -4, 6, 5: saturation comes before contrast there,
    // unlike the order here.
    steps.Red = 1, steps.Green = -2, steps.Blue = 3, steps.Intensity = -4, steps.Contrast = 5, steps.Saturation = 6;
    document->SetImageColourCorrection(picture, steps);
    document->SetImageCropScale(picture, CImageCropScale{0.25, -0.5, 1.5});
    ChromaKeyParameters key;
    key.Method = ChromaKeyParameters::ProfileKey;
    key.IsOn = 1;
    key.Profile = "green.ckp";
    // Each number is fed as text with a space before it, so this row becomes " 1 10 20 30 40". The
    // two garbage rows follow each other in the same way, with nothing to mark where one ends.
    key.Opaque = {{1, 10, 20, 30, 40}};
    key.Garbage = {{0, -1, 2, 3, 4}, {1, 5, 6, 7, 8}};
    document->SetImageChromaKey(picture, key);

    TestPage page(document.get());
    struct Case {
        const char *name;
        std::function<void(MD5_CTX *)> feed;
        const char *python;
    };
    // Something missing still feeds four zero bytes. A field gives its name, a comma, its value as
    // text and a semicolon, so Grade 12 ends in "12;" and an unset field in ",;", which keeps the
    // field in the digest. The image format is little-endian without padding. A plain image has
    // offsets 0, zoom 1 and all steps 0, and a single "-" where the other one has its key.
    const Case cases[] = {
        {"folder missing", [&](MD5_CTX *c) { page.HashFolderDetails(c, CString(u"999")); }, "bytes(4)"},
        {"subject missing", [&](MD5_CTX *c) { page.CollectDetails(c, CString(u"999")); }, "bytes(4)"},
        {"image missing", [&](MD5_CTX *c) { page.HashImageContent(c, CString(u"999")); }, "bytes(4)"},
        {"folder with a number", [&](MD5_CTX *c) { page.HashFolderDetails(c, room); },
         "u('Room 4') + b',' + u('Room') + b',' + u('4a') + b';' + u('Grade') + b',' + u('12') + b';'"},
        {"folder without values", [&](MD5_CTX *c) { page.HashFolderDetails(c, bare); },
         "u('Bare') + b',' + u('Room') + b',;' + u('Grade') + b',;'"},
        {"subject", [&](MD5_CTX *c) { page.CollectDetails(c, pupil); },
         "u('First') + b',' + u('Ann') + b';' + u('Last') + b',' + u('Lee') + b';' + u('Colour') + b',' + "
         "u('red') + b';' + u('Number') + b',;'"},
        {"image with a profile key", [&](MD5_CTX *c) { page.HashImageContent(c, picture); },
         "struct.pack('<iBBi3d6i', 0, 0, 0, 0, 0.25, -0.5, 1.5, 1, -2, 3, -4, 6, 5) + b'green.ckp'"
         " + b' 1 10 20 30 40' + b' 0 -1 2 3 4 1 5 6 7 8'"},
        {"plain image", [&](MD5_CTX *c) { page.HashImageContent(c, plain); },
         "struct.pack('<iBBi3d6i', 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0) + b'-'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(md5(c.feed), pythonMd5(c.python));
    }
}

TEST_F(Page, UsedImagesOfNestedPagesAreCollectedOnceThroughCycles)
{
    TestPage outer(document.get()), inner(document.get());
    outer.AddUsedImage(CString(u"10"));
    outer.AddUsedImage(CString(u"2"));
    inner.AddUsedImage(CString(u"7"));
    outer.contained = {&inner};
    // Closes the circle, so the walk comes back to the outer page and has to stop there.
    inner.contained = {&outer};
    const ImageKeySet used = outer.GetUsedImages();
    std::vector<std::string> keys;
    for (const CString &k : used)
        keys.push_back(k.toUtf8());
    // The keys are ordered as numbers; as text "10" would come before "2".
    EXPECT_EQ(keys, (std::vector<std::string>{"2", "7", "10"}));
    // Two fits the outer page's own images, 10 and 2, without the 7 of the page inside it.
    EXPECT_EQ(outer.GetInfoSourceImages().size(), 2u);
}

TEST_F(Page, TheBackgroundIsTheCompositionOnWhiteInsideTheFrame)
{
    // Needed before the picture is loaded and before the holder and the empty design are created,
    // since all of them come from the imaging classes.
    RegisterImagingClasses();
    constexpr int kSide = 40;
    devicetest::MemoryTarget target(kSide, kSide);
    RenderContext context = MakeRenderContext(RECT{0, 0, kSide, kSide});
    // The frame of 4 x 4 around the point (2, 2) fills the 40 x 40 pixels, so one unit is 10
    // pixels. The page's frame below is 2 wide around x = 1 and so reaches from pixel 0 to pixel
    // 20 across.
    hvzImage::SetFrameMapping(context.mapping, {3, 2, 2, 4, 4, 0}, RECT{0, 0, kSide, kSide});
    DrawingRecord record{context, RECT{0, 0, kSide, kSide}, 0};
    // The left half of the page: 20 x 40 pixels.
    const hvzImage::THvzFrame frame{3, 1, 2, 2, 4, 0};
    // 10 x 20 has the same shape as the 2 x 4 frame, so the picture covers the frame without a
    // margin.
    QImage red(10, 20, QImage::Format_RGB888);
    red.fill(Qt::red);
    const ComPtr<IBitmap> picture = devicetest::LoadPicture(red, path("red.png").qstring());
    struct Case {
        const char *name;
        ComPtr<IImage> composition;
        QColor inside;
    };
    // Three outcomes at the same pixel: without a composition nothing is painted and the black
    // stays, an empty design lets the white ground show, and a picture covers the white.
    const Case cases[] = {
        {"none", nullptr, Qt::black},
        {"empty design", nullptr, Qt::white},
        {"picture", CreateImageHolderItem(picture.get(), nullptr, nullptr, PicturePlacement()), Qt::red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The target is shared by the cases. Blackening it removes the previous drawing, so black
        // afterwards means that nothing was painted there.
        target.dc.PatBlt(0, 0, kSide, kSide, BLACKNESS);
        TestPage page(document.get());
        page.composition = c.composition;
        // This case needs a real but empty design, which is made here because the table holds null
        // for it. Its size is set to the 2 x 4 of the frame.
        if (std::string(c.name) == "empty design") {
            ComPtr<IUnknown> design;
            ASSERT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                       reinterpret_cast<void **>(design.put())),
                      S_OK);
            ASSERT_EQ(design.query(page.composition), S_OK);
            const PageSize size{3, 2, 4, 0};
            page.composition->SetSize(&size);
        }
        sRgbDevice device(target.hdc());
        page.DrawBackground(device, 2, &record, &frame, nullptr, 0, 0);
        const QImage pixels = target.pixels();
        // The middle of the left half, well away from the edge at pixel 20, so rounding at the
        // border cannot change the result.
        EXPECT_EQ(QColor(pixels.pixel(10, 20)), c.inside);
        // The middle of the right half lies outside the frame and must stay black in each case,
        // including the one that paints white.
        EXPECT_EQ(QColor(pixels.pixel(30, 20)), QColor(Qt::black));
    }
}

} // namespace

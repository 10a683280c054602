// Holder items bound to job images: binding rules, the page's answers to the access events, the
// trim by the picture's orientation, one image holder per holder item across loads, and the picture
// loads and releases of a drawn design, and the mask and background each level leaves in.
#include "document/document.h"
#include "document/documentimpl.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "imaging/include/hvz/framemaths.h"
#include "render/pages/page.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderdevice.h"
#include "tests/render/devicetesting.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/filestore/noisepicture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <string>
#include <vector>

namespace {

// A page without size or composition: the tests raise its access events themselves, so nothing has
// to be drawn to load a picture.
class HolderPage : public CPage {
public:
    using CPage::CPage;
    hvzImage::THvzSize GetPageSize() override { return {}; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
};

class PageImageHolder : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        // The tests create their holes through CoCreateInstance, so the classes are registered
        // before any test body runs.
        RegisterImagingClasses();
    }
    static ComPtr<IImage> newHole()
    {
        ComPtr<IUnknown> made;
        EXPECT_EQ(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        ComPtr<IImage> hole;
        EXPECT_EQ(made.query(hole), S_OK);
        return hole;
    }
    static ComPtr<IHoleItem> asHole(const ComPtr<IImage> &item)
    {
        ComPtr<IHoleItem> hole;
        EXPECT_EQ(item.query(hole), S_OK);
        return hole;
    }
    // "empty", "holder without picture" or the holder's size as "WxH".
    static std::string content(const ComPtr<IImage> &item)
    {
        ComPtr<IImage> picture;
        // The result is not checked, because an item without a picture is one of the expected
        // states; the null pointer tells it apart from a holder that has lost its bitmap.
        asHole(item)->GetPicture(picture.put());
        if (!picture)
            return "empty";
        ComPtr<IImageHolder> holder;
        EXPECT_EQ(picture.query(holder), S_OK);
        IBitmapPtr held;
        holder->GetImage(held.put());
        if (!held)
            return "holder without picture";
        // The size is asked of the holder, not of the bitmap, so it is the size a design would
        // see, after any trim.
        PageSize size;
        EXPECT_EQ(picture->GetSize(&size), S_OK);
        return std::to_string(int(size.width)) + "x" + std::to_string(int(size.height));
    }
    LONG request(HolderPage &page, const ComPtr<IImage> &item)
    {
        // Starts at 7, which is neither of the two answers (-1 handled, 0 not handled), so an
        // event that leaves the answer untouched fails the comparison.
        LONG answer = 7;
        EXPECT_EQ(page.GetImageAccessEvents()->OnRequestPicture(asHole(item).get(), &answer), S_OK);
        return answer;
    }
    CString picture(int width, int height)
    {
        return document->InsertImage(-2, -1, ImageSource(gqvtest::MakeNoisePicture(width, height).get()));
    }
};

TEST_F(PageImageHolder, BindingsAnswerTheEventsOfTheirHoldersOnly)
{
    HolderPage page(document.get());
    const CString key = picture(30, 20);
    const ComPtr<IImage> bound = newHole(), other = newHole(), empty = newHole();

    // An empty key is accepted without an exception, but the page does not answer for the hole
    // afterwards.
    page.SetImageFromHolder(empty.get(), 0, {CString(), CString()}, 0);
    EXPECT_EQ(request(page, empty), 0) << "an empty key binds nothing";
    EXPECT_EQ(content(empty), "empty");

    page.SetImageFromHolder(bound.get(), 0, {key, CString()}, 0);
    try {
        // A second binding of the same hole must be refused even with the same key. The first
        // binding has to survive the refusal, since the request further down still loads the
        // picture through it.
        page.SetImageFromHolder(bound.get(), 0, {key, CString()}, 0);
        ADD_FAILURE() << "bound twice";
    } catch (const CMyException &error) {
        EXPECT_EQ(error.GetResult(), E_UNEXPECTED);
    }
    EXPECT_EQ(request(page, other), 0) << "an unknown holder";
    EXPECT_EQ(content(other), "empty");
    // Starts at 0 so that the -1 must come from the event, which grants access even without an
    // item.
    LONG answer = 0;
    EXPECT_EQ(page.GetImageAccessEvents()->OnQueryAccess(nullptr, &answer), S_OK);
    EXPECT_EQ(answer, -1);

    EXPECT_EQ(request(page, bound), -1);
    EXPECT_EQ(content(bound), "30x20");
    // Releasing ends the page's answers for this hole and frees it for a new binding, here with
    // another mode and level. Without the release the new binding would fail like the second one
    // above.
    page.ReleaseImageEvents(bound.get());
    EXPECT_EQ(request(page, bound), 0) << "released";
    page.SetImageFromHolder(bound.get(), 1, {key, CString()}, 2);
    EXPECT_EQ(request(page, bound), -1) << "bound again after release";
}

TEST_F(PageImageHolder, LoadsKeepOneHolderAndTrimByOrientation)
{
    struct Case {
        int width, height;
        const char *trimmed;
    };
    // The trim of 10 by 8 is turned to the picture's orientation, and the largest part of that
    // shape is kept. 300x200 is wide, so the width becomes 200 * 10 / 8 = 250. 200x300 is tall, so
    // the height becomes 250. A square counts as tall: the height stays 200 and the width becomes
    // 200 * 8 / 10 = 160.
    const Case cases[] = {{300, 200, "250x200"}, {200, 300, "200x250"}, {200, 200, "160x200"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HolderPage page(document.get());
        const CString key = picture(c.width, c.height);
        const ComPtr<IImage> item = newHole();
        PicturePlacement placement;
        placement.trimOn = true;
        placement.trimX = 10;
        placement.trimY = 8;
        page.SetImageFromHolderWithCrop(item.get(), 1, {key, CString()}, placement, 0);
        EXPECT_EQ(request(page, item), -1);
        EXPECT_EQ(content(item), c.trimmed);
        ComPtr<IImage> first, second;
        asHole(item)->GetPicture(first.put());
        // The identity is taken while the trimmed picture is loaded, to be compared with the one
        // after an unload and a reload.
        BYTE before[16], after[16];
        ASSERT_EQ(first->GetIdentity(before), S_OK);

        // The release event takes the bitmap out of the holder but leaves the holder in the item.
        // The next request must fill that same object, so whoever keeps a pointer to it sees the
        // reloaded picture.
        ASSERT_EQ(page.GetImageAccessEvents()->OnReleasePicture(asHole(item).get()), S_OK);
        EXPECT_EQ(content(item), "holder without picture") << "unloading keeps the holder";
        EXPECT_EQ(request(page, item), -1);
        asHole(item)->GetPicture(second.put());
        EXPECT_EQ(first.get(), second.get());
        ASSERT_EQ(second->GetIdentity(after), S_OK);
        // The identity is raw bytes that may contain zeros, so the strings are built from both
        // ends of the array and not from a terminated text.
        EXPECT_EQ(std::string(before, before + 16), std::string(after, after + 16));
        page.ReleaseImageEvents(item.get());
    }
}

TEST_F(PageImageHolder, AFailedLoadAnswersNotHandledAndAPageThatEndsDisconnects)
{
    const ComPtr<IImage> item = newHole();
    {
        HolderPage page(document.get());
        // Binding does not look the key up: an unknown key is accepted here and shows only at the
        // request, as the answer 0 and an item left empty.
        page.SetImageFromHolder(item.get(), 0, {CString(u"999"), CString()}, 0);
        EXPECT_EQ(request(page, item), 0) << "no such image";
        EXPECT_EQ(content(item), "empty");
    }
    // The page is gone without releasing: a new page can bind the same holder, and nothing reaches
    // the old one.
    HolderPage page(document.get());
    const CString key = picture(20, 20);
    page.SetImageFromHolder(item.get(), 0, {key, CString()}, 0);
    EXPECT_EQ(request(page, item), -1);
}

} // namespace

namespace {

// A design of holes in a row (50 unless told), each bound in mode 0 to the same job image.
class HolesPage : public CPage {
public:
    static constexpr int kHoles = 50;
    // Builds the design and binds the holes at once, so the page can be drawn right after
    // construction. All holes share one key, and the level is passed on to each binding.
    HolesPage(CTheDocument *document, const CString &key, int count = kHoles, INT32 level = 0)
        : CPage(document), count(count)
    {
        ComPtr<IUnknown> made;
        EXPECT_EQ(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                   reinterpret_cast<void **>(made.put())),
                  S_OK);
        EXPECT_EQ(made.query(design), S_OK);
        // The page is count units wide and one high, which gives each hole a square of one unit.
        const PageSize size{3, double(count), 1, 0};
        design->SetSize(&size);
        ComPtr<IImageItems> items;
        EXPECT_EQ(design.query(items), S_OK);
        for (int i = 0; i < count; ++i) {
            // Lets go of the previous object before the pointer is filled again; the design or the
            // holes vector keeps its own reference where one is needed.
            made = nullptr;
            EXPECT_EQ(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                       reinterpret_cast<void **>(made.put())),
                      S_OK);
            ComPtr<IImage> hole;
            EXPECT_EQ(made.query(hole), S_OK);
            // Frames are placed by their centre: hole 3 has its centre at 3.5 and covers 3 to 4,
            // so neighbours touch without overlapping.
            const hvzImage::THvzFrame frame{3, i + 0.5, 0.5, 1, 1, 0};
            const CString name = CString(u"hole") + CString(std::to_string(i).c_str());
            EXPECT_EQ(items->Add(Variant(name), name.GetString(), &frame, nullptr, hole.get()), S_OK);
            SetImageFromHolder(hole.get(), 0, {key, CString()}, level);
            holes.push_back(hole);
        }
    }
    // The bindings are released while the base page and the holes still exist; the base destructor
    // runs only after this body and after the members are gone.
    ~HolesPage() override
    {
        for (const auto &hole : holes)
            ReleaseImageEvents(hole.get());
    }
    hvzImage::THvzSize GetPageSize() override { return {3, double(count), 1, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return design; }

    // Draws the page in mode 0 at 4 pixels a hole.
    QImage draw()
    {
        const int width = count * kPixelsPerHole;
        devicetest::MemoryTarget target(width, kPixelsPerHole);
        RenderContext context = MakeRenderContext(RECT{0, 0, width, kPixelsPerHole});
        // The frame is the whole page: for 50 holes its centre is 25, 0.5 and its width 50, mapped
        // onto 200 by 4 pixels. The mapping and the drawing call must use the same frame, or the
        // holes would not fall on their pixels.
        const hvzImage::THvzFrame frame{3, count / 2.0, 0.5, double(count), 1, 0};
        hvzImage::SetFrameMapping(context.mapping, frame, RECT{0, 0, width, kPixelsPerHole});
        const DrawingRecord record{context, RECT{0, 0, width, kPixelsPerHole}, 0};
        sRgbDevice device(target.hdc());
        DrawBackground(device, 0, &record, &frame, nullptr, 0, 0);
        return target.pixels();
    }

    static constexpr int kPixelsPerHole = 4;
    const int count;
    ComPtr<IImage> design;
    std::vector<ComPtr<IImage>> holes;
};

TEST_F(PageImageHolder, ADrawnDesignLoadsEachHoleOnceAndReleasesIt)
{
    const CString key = picture(8, 8);
    HolesPage page(document.get(), key);
    const QImage pixels = page.draw();
    // A holder shows that the draw requested a picture, and its missing bitmap that the draw
    // released it again.
    for (const auto &hole : page.holes)
        EXPECT_EQ(content(hole), "holder without picture") << "loaded, then released";
    EXPECT_NE(QColor(pixels.pixel(2, 2)), QColor(Qt::white)) << "drawn";
    // With 200 pixels this is x 198, inside the last hole, which covers 196 to 199; together with
    // the first hole it shows that the whole row was drawn.
    EXPECT_NE(QColor(pixels.pixel(pixels.width() - 2, 2)), QColor(Qt::white)) << "drawn";
}

// An image whose mask leaves nothing of it and whose background is green, drawn at each level: the
// background shows at level 0, the page's white at level 1 (mask, no background), the picture at
// level 2 (neither); the full request takes both whatever the binding's level.
TEST_F(PageImageHolder, LevelsLeaveOutTheBackgroundThenTheMask)
{
    constexpr QRgb kGreen = qRgb(0, 200, 0);
    const auto seen = [](const QImage &pixels) {
        // The middle of the only hole, pixel 2, 2 of 4 by 4, away from edges where colours could
        // mix.
        const QColor colour(pixels.pixel(HolesPage::kPixelsPerHole / 2, HolesPage::kPixelsPerHole / 2));
        if (colour == Qt::white)
            return "white";
        // Limits instead of an exact match with the green of 0, 200, 0 allow for small colour
        // changes on the way through the device. Whatever is neither white nor this green counts
        // as the picture.
        return colour.green() > 150 && colour.red() < 60 && colour.blue() < 60 ? "background" : "picture";
    };
    struct Case {
        INT32 level;
        bool fullRequest;
        const char *shown;
    };
    const Case cases[] = {
        {0, false, "background"}, {1, false, "white"}, {2, false, "picture"}, {2, true, "background"}};
    CTheDocumentImpl &store = *document->GetImplementation();
    const CString mask = store.AddMask(gqvtest::MakeSolidPicture(16, 16, qRgb(255, 255, 255)).get(), CString(u"all"));
    const CString background =
        document->AddBackground(gqvtest::MakeSolidPicture(16, 16, kGreen).get(), CString(u"sky"));
    for (const Case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.fullRequest ? ", full request" : ""));
        // Each case inserts its own job image, so mask and background settings do not carry over
        // from the case before.
        const CString key = picture(16, 16);
        document->SetImageMask(key, mask);
        // Choosing a mask and switching it on are separate settings, and so it is with the
        // background; both are made before the page loads the picture.
        document->SetImageMaskOn(key, true);
        document->SetImageBackground(key, background);
        document->SetImageBackgroundOn(key, true);
        HolesPage page(document.get(), key, 1, c.level);
        if (c.fullRequest) {
            // The holder keeps what the full request put into it once the events are released.
            LONG answer = 0;
            ASSERT_EQ(page.GetImageAccessEvents()->OnRequestFullPicture(asHole(page.holes[0]).get(), &answer), S_OK);
            EXPECT_EQ(answer, -1);
            // Without the binding the draw cannot ask the page for the picture at level 2, so what
            // it shows is the result of the full request. The page's destructor releases the same
            // hole again, so a second release has to be accepted.
            page.ReleaseImageEvents(page.holes[0].get());
        }
        EXPECT_STREQ(seen(page.draw()), c.shown);
    }
}

} // namespace

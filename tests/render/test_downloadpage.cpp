// The download page: the inner page's answers, its composition with the symbol measured in a
// render, none on sized pack plates, one picture per mode built once, and an inner page without a
// picture asked again.
#include "render/composition/downloadpage.h"

#include "render/devices/renderbitmap.h"
#include "tests/render/fillpage.h"
#include "tests/render/rendertest.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace rendertest;

// An inner page with answers of its own.
class InnerPage : public FillPage {
public:
    CString GetDescription() override { return CString("Class photo"); }
    bool HasSelectedVariant() override { return selected; }
    // Answers the opposite of HasSelectedVariant, so a download page that merely forwarded this
    // question would fail the cacheable checks in QuestionsGoToTheInnerPage.
    bool IsCacheable() override { return !selected; }
    void SelectVariant(INT32 index) override { variant = index; }
    INT32 GetVariantIndex() override { return variant; }
    INT32 GetPackDesignType() override { return packType; }
    bool selected = false;
    INT32 variant = 0;
    INT32 packType = 0;
};

class DownloadPage : public RenderTest {
public:
    static std::shared_ptr<InnerPage> inner6x4()
    {
        // The page size and the design agree at 6 x 4, and the design has no items. Whatever a
        // render shows on the white page therefore comes from the symbol.
        auto page = std::make_shared<InnerPage>();
        page->size = {3, 6, 4, 0};
        page->design = as<IImage>(newDesign({3, 6, 4, 0}));
        return page;
    }
    static LONG countOf(const ComPtr<IImage> &design)
    {
        LONG count = 0;
        EXPECT_EQ(as<IImageItems>(design)->GetCount(&count), S_OK);
        return count;
    }
    // Positions count from 0: the inner page's picture is at 0 and the symbol, when there is one,
    // at 1.
    static THvzFrame frameAt(const ComPtr<IImage> &design, int32_t position)
    {
        THvzFrame frame;
        EXPECT_EQ(as<IImageItems>(design)->GetItemFrame(Variant(position), &frame), S_OK);
        return frame;
    }
};

TEST_F(DownloadPage, TheSymbolSitsInTheBottomRightCorner)
{
    const auto inner = inner6x4();
    CDownloadPage page(nullptr, inner);
    const ComPtr<IImage> design = page.GetComposition(2);
    ASSERT_TRUE(design);
    ASSERT_EQ(countOf(design), 2);
    const THvzFrame whole = frameAt(design, 0);
    EXPECT_EQ(whole.cx, 3);
    EXPECT_EQ(whole.w, 6);
    // The symbol is 1.2 wide and high, so it ends at 5.28 + 0.6 = 5.88 across and 3.16 + 0.6 =
    // 3.76 down, leaving 0.12 free at the right and 0.24 at the bottom of the 6 x 4 page.
    const THvzFrame symbol = frameAt(design, 1);
    EXPECT_EQ(symbol.units, 3);
    EXPECT_NEAR(symbol.cx, 5.28, 1e-12);
    EXPECT_NEAR(symbol.cy, 3.16, 1e-12);
    EXPECT_NEAR(symbol.w, 1.2, 1e-12);
    EXPECT_NEAR(symbol.h, 1.2, 1e-12);

    // Measured in a render at 100 pixels an inch: the symbol's drawn part is centred there.
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(nullptr, design.get(), 600, 400);
    ASSERT_TRUE(bitmap);
    QTemporaryDir dir;
    const QString file = dir.filePath("download.png");
    ASSERT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
    const QImage pixels(file);
    ASSERT_EQ(pixels.size(), QSize(600, 400));
    // Starts as a null rectangle, which the first union replaces, so the result is the bounding
    // box of the pixels that are not white.
    QRect drawn;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.pixel(x, y) != qRgb(255, 255, 255))
                drawn |= QRect(x, y, 1, 1);
    // QRect::right() is the last column inside the rectangle, hence the + 1. Halving gives the
    // centre and dividing by 100 gives inches, together 200. The tolerance of 0.03 is 3 pixels.
    EXPECT_NEAR((drawn.left() + drawn.right() + 1) / 200.0, 5.28, 0.03);
    EXPECT_NEAR((drawn.top() + drawn.bottom() + 1) / 200.0, 3.16, 0.03);
    // The frame is 1.2 * 100 = 120 pixels wide and ends at row 376. The drawn part may be
    // narrower, since a white margin of the symbol is not counted, but below 70 pixels it would be
    // drawn too small.
    EXPECT_LE(drawn.width(), 120);
    EXPECT_GE(drawn.width(), 70);
    EXPECT_LE(drawn.bottom(), 376);
}

TEST_F(DownloadPage, SizedPackPlatesCarryNoSymbol)
{
    const auto inner = inner6x4();
    // The pack type is set before the first GetComposition, as a composition is kept once built.
    // The one item left is the inner picture, and the design keeps its 6 x 4 size.
    inner->packType = CDownloadPage::kSizedPackPlate;
    CDownloadPage page(nullptr, inner);
    const ComPtr<IImage> design = page.GetComposition(0);
    ASSERT_TRUE(design);
    EXPECT_EQ(countOf(design), 1);
    PageSize size;
    ASSERT_EQ(design->GetSize(&size), S_OK);
    EXPECT_EQ(size.width, 6);
    EXPECT_EQ(size.height, 4);
}

TEST_F(DownloadPage, EachModeIsBuiltOnce)
{
    const auto inner = inner6x4();
    CDownloadPage page(nullptr, inner);
    const ComPtr<IImage> display = page.GetComposition(0);
    EXPECT_EQ(page.GetComposition(0).get(), display.get());
    EXPECT_NE(page.GetComposition(1).get(), display.get());
    // The inner page notes each mode it is asked for. Mode 0 was requested twice but appears once,
    // so the second answer came from the kept composition.
    EXPECT_EQ(inner->modes, (std::vector<INT32>{0, 1}));
    // Modes outside the range get null without troubling the inner page, whose list stays at two
    // entries.
    EXPECT_FALSE(page.GetComposition(3));
    EXPECT_FALSE(page.GetComposition(-1));
    EXPECT_EQ(inner->modes.size(), 2u);
    // One symbol holder serves every mode.
    ComPtr<IImage> symbol0, symbol1;
    ASSERT_EQ(as<IImageItems>(display)->Item(Variant(int32_t(1)), symbol0.put()), S_OK);
    ASSERT_EQ(as<IImageItems>(page.GetComposition(1))->Item(Variant(int32_t(1)), symbol1.put()), S_OK);
    EXPECT_EQ(symbol0.get(), symbol1.get());
}

TEST_F(DownloadPage, AnInnerPageWithoutPictureIsAskedAgain)
{
    const auto inner = inner6x4();
    const ComPtr<IImage> design = inner->design;
    // The design is taken away and later put back to imitate a picture that is not available at
    // the first request.
    inner->design = nullptr;
    CDownloadPage page(nullptr, inner);
    EXPECT_FALSE(page.GetComposition(2));
    inner->design = design;
    EXPECT_TRUE(page.GetComposition(2));
    // Two entries for the same mode show that a null answer is not kept. If it were, the page
    // would stay empty after the picture had arrived.
    EXPECT_EQ(inner->modes, (std::vector<INT32>{2, 2}));
}

TEST_F(DownloadPage, TheSymbolIsTheBuiltInPicture)
{
    CDownloadPage page(nullptr, inner6x4());
    const ComPtr<IImage> symbol = page.GetDownloadSymbol();
    ASSERT_TRUE(symbol);
    // The same pointer comes back, so callers share one holder and a change made to it would show
    // wherever the symbol is used.
    EXPECT_EQ(page.GetDownloadSymbol().get(), symbol.get());
    ComPtr<IBitmap> picture;
    ASSERT_EQ(as<IImageHolder>(symbol)->GetImage(picture.put()), S_OK);
    LONG w = 0, h = 0;
    picture->GetWidth(&w);
    picture->GetHeight(&h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
}

TEST_F(DownloadPage, QuestionsGoToTheInnerPage)
{
    const auto inner = inner6x4();
    inner->texts["name"] = "Inner";
    CDownloadPage page(nullptr, inner);
    EXPECT_EQ(page.GetDescription(), "Class photo");
    EXPECT_EQ(page.GetPageSize().w, 6);
    page.SelectVariant(3);
    EXPECT_EQ(inner->variant, 3);
    EXPECT_EQ(page.GetVariantIndex(), 3);
    // Cacheable exactly when the inner page has chosen its variant.
    EXPECT_FALSE(page.IsCacheable());
    // From here the inner page's own IsCacheable answers false while the download page answers
    // true, so the answer follows HasSelectedVariant.
    inner->selected = true;
    EXPECT_TRUE(page.IsCacheable());

    // Child sources go to the inner page; the download page's own list stays empty.
    class Child : public CInfoSource {
    public:
        Child() : CInfoSource(nullptr) {}
        // Leaves the value untouched and answers false for other fields.
        bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int) override
        {
            if (field != CString("child"))
                return false;
            *value = Variant(CString("answer")).detach();
            return true;
        }
    };
    page.AddInfoSource(std::make_shared<Child>());
    Variant value;
    EXPECT_FALSE(page.GetValue(nullptr, CString("child"), 0, &value, 0));
    // The qualified name calls CPage's version directly, past overrides in the inner page's
    // classes, so the answer can only come through the sources added to that page. The false
    // answer above shows that the download page did not keep the child itself.
    EXPECT_TRUE(static_cast<CPage &>(*inner).CPage::GetValue(nullptr, CString("child"), 0, &value, 0));
}

} // namespace

/*
 * Checks a device context that draws into its own bitmap: the header it reports, the colour it
 * starts with, and the handover of the picture to a CBitmap. Create or CreateForScreen must
 * succeed before anything is drawn, and Release then moves the result into a CBitmap whose QImage
 * is inspected pixel by pixel. After Release, or after a failed Create, the context has no handle.
 */
#include "foundation/graphics/bitmapdc.h"

#include <gtest/gtest.h>

namespace {

class FilledBitmapDC : public CBitmapDC {
public:
    explicit FilledBitmapDC(COLORREF background) { m_background = background; }
};

} // namespace

TEST(BitmapDC, HeaderAndResolution)
{
    // Pixels per metre are dpi / 0.0254 rounded to nearest: 96 / 0.0254 = 3779.5 gives 3780, and 0
    // stays 0.
    struct Case {
        int dpi;
        LONG pixelsPerMetre;
    } cases[] = {{300, 11811}, {96, 3780}, {72, 2835}, {600, 23622}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "dpi " << c.dpi);
        CBitmapDC dc;
        ASSERT_TRUE(dc.Create(nullptr, c.dpi, 2 * c.dpi, 7, 5)) << c.dpi;
        const BITMAPINFOHEADER &header = dc.GetBitmapInfo();
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 7);
        EXPECT_EQ(header.biHeight, 5) << "positive: rows run bottom-up";
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(header.biCompression, BI_RGB);
        EXPECT_EQ(header.biSizeImage, 0u);
        EXPECT_EQ(header.biXPelsPerMeter, c.pixelsPerMetre) << c.dpi;
        EXPECT_EQ(header.biClrUsed, 0u);
        EXPECT_EQ(dc.GetXDpi(), c.dpi);
        EXPECT_EQ(dc.GetYDpi(), 2 * c.dpi);
    }
}

TEST(BitmapDC, BackgroundFills)
{
    // 0xFFFFFFFF is no colour but leaves the pixels black. COLORREF keeps red in the low byte and
    // QRgb keeps it in the high one, so RGB(10, 20, 30) must read back as 0x0A141E.
    struct Case {
        COLORREF background;
        QRgb expected;
    } cases[] = {{0xFFFFFFFF, 0x000000}, {RGB(255, 255, 255), 0xFFFFFF}, {RGB(10, 20, 30), 0x0A141E}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "background " << std::hex << c.background);
        FilledBitmapDC dc(c.background);
        ASSERT_TRUE(dc.CreateForScreen(300, 300, 6, 4));
        CBitmap kept;
        dc.Release(&kept);
        const QImage &image = kept.GetImage();
        ASSERT_EQ(image.size(), QSize(6, 4));
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, c.expected) << std::hex << c.background;
    }
}

TEST(BitmapDC, ReleaseHandsTheDrawnBitmapOn)
{
    CBitmap kept;
    {
        CBitmapDC dc;
        ASSERT_TRUE(dc.Create(nullptr, 300, 150, 10, 10));
        // Right and bottom are exclusive: columns 2 to 3 and rows 3 to 4 are filled, so (3, 4) is
        // the last coloured pixel and (4, 4) is still black.
        dc.FillSolidRect(CRect(2, 3, 4, 5), RGB(0, 128, 255));
        dc.Release(&kept);
        EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    }
    ASSERT_FALSE(kept.IsNull());
    EXPECT_EQ(kept.GetImage().pixel(3, 4) & 0xFFFFFF, 0x0080FFu);
    EXPECT_EQ(kept.GetImage().pixel(4, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(kept.GetImage().dotsPerMeterX(), 11811);
    EXPECT_EQ(kept.GetImage().dotsPerMeterY(), 5906);
}

TEST(BitmapDC, FailedCreateLeavesNothing)
{
    CBitmapDC dc;
    EXPECT_FALSE(dc.Create(nullptr, 300, 300, 0, 10));
    EXPECT_FALSE(dc.Create(nullptr, 300, 300, 1 << 20, 1 << 20));
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    CBitmap target;
    dc.Release(&target);
    EXPECT_TRUE(target.IsNull());
}

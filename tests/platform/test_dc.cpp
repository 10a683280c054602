/*
 * Drives memory device contexts through CDC and checks the outcome by reading pixels back from the
 * bitmap selected into them. The tests that draw create a context, create a bitmap compatible with
 * it, select the bitmap and only then paint, because drawing lands in whichever bitmap is selected
 * at that moment. Coordinates passed to the context are logical: the window origin is subtracted
 * to reach the device pixel that the test reads. The remaining tests cover the selection rules,
 * which let a bitmap sit in one context at a time, and the calls that must be refused.
 */
#include "platform/graphics/dc.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// QImage::pixel sets the top byte to 0xFF for formats without alpha, so it is masked off to
// compare plain colours. The result is 0xRRGGBB, while RGB() builds a COLORREF with red in the low
// byte: a fill with RGB(255, 0, 0) reads here as 0xFF0000.
QRgb pixel(const CBitmap &bitmap, int x, int y)
{
    return bitmap.GetImage().pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(DeviceContext, SelectingBitmaps)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap first, second, empty;
    ASSERT_TRUE(first.CreateCompatibleBitmap(&dc, 4, 4));
    ASSERT_TRUE(second.CreateCompatibleBitmap(&dc, 4, 4));

    // The stock bitmap is kept because selecting it again later is the way to take a bitmap out of
    // the context.
    CBitmap *stock = dc.SelectObject(&first);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(dc.SelectObject(&second), &first);
    // A bitmap without an image is refused and the selection stays as it was, which is why the
    // stock bitmap later replaces second.
    EXPECT_EQ(dc.SelectObject(&empty), nullptr);

    CDC other;
    ASSERT_TRUE(other.CreateCompatibleDC(&dc));
    EXPECT_EQ(other.SelectObject(&second), nullptr) << "selected in another context";
    EXPECT_FALSE(second.DeleteObject()) << "in use";
    // This releases second, so the selection that other refused above now succeeds.
    EXPECT_EQ(dc.SelectObject(stock), &second);
    EXPECT_NE(other.SelectObject(&second), nullptr);
    // first left the context when second replaced it, so it can be deleted while dc still exists.
    EXPECT_TRUE(first.DeleteObject());
}

TEST(DeviceContext, DestroyingASelectedBitmapLeavesTheStockBitmap)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 4, 4));
        dc.SelectObject(&bitmap);
    }
    // The selected bitmap was destroyed at the end of the block above. The fill must find the
    // stock bitmap in its place and not the freed picture.
    dc.FillSolidRect(0, 0, 4, 4, RGB(1, 2, 3));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 2, 2));
    EXPECT_NE(dc.SelectObject(&bitmap), nullptr);
}

TEST(DeviceContext, WindowOriginShiftsLogicalCoordinates)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 20));
    dc.SelectObject(&bitmap);
    // The answer is the previous origin, which is (0, 0) in a new context.
    EXPECT_EQ(dc.SetWindowOrg(5, 3), CPoint(0, 0));
    EXPECT_EQ(dc.GetWindowOrg(), CPoint(5, 3));
    // Columns 5 and 6 of row 3, less the origin (5, 3), are device pixels (0, 0) and (1, 0).
    dc.FillSolidRect(CRect(5, 3, 7, 4), RGB(255, 0, 0));
    EXPECT_EQ(pixel(bitmap, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(bitmap, 1, 0), 0xFF0000u);
    EXPECT_EQ(pixel(bitmap, 2, 0), 0u) << "right edge lies outside";
    EXPECT_EQ(pixel(bitmap, 0, 1), 0u) << "bottom edge lies outside";
}

TEST(DeviceContext, PainterDrawsInLogicalCoordinates)
{
    EXPECT_EQ(GetDCPainter(nullptr), nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 20, 20));
    dc.SelectObject(&bitmap);
    dc.SetWindowOrg(5, 3);
    QPainter *painter = GetDCPainter(dc.GetSafeHdc());
    ASSERT_NE(painter, nullptr);
    // The rectangle goes straight to Qt, so the painter itself must already carry the shift by the
    // window origin.
    painter->fillRect(QRect(5, 3, 1, 1), Qt::red);
    EXPECT_EQ(pixel(bitmap, 0, 0), 0xFF0000u) << "logical (5, 3) is the first pixel";
}

TEST(DeviceContext, BitBltCopiesBetweenLogicalPositions)
{
    CDC source, target;
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    CBitmap sourceBitmap, targetBitmap;
    ASSERT_TRUE(sourceBitmap.CreateCompatibleBitmap(&source, 10, 10));
    ASSERT_TRUE(targetBitmap.CreateCompatibleBitmap(&target, 10, 10));
    source.SelectObject(&sourceBitmap);
    target.SelectObject(&targetBitmap);
    source.SetWindowOrg(-2, 0);
    target.SetWindowOrg(1, 1);
    source.FillSolidRect(0, 0, 1, 1, RGB(0, 0, 255)); // device (2, 0)

    EXPECT_TRUE(target.BitBlt(3, 3, 2, 2, &source, 0, 0, SRCCOPY)); // to device (2, 2)
    EXPECT_EQ(pixel(targetBitmap, 2, 2), 0x0000FFu);
    // The 2 by 2 block also takes source device (3, 0), which was not painted, so its neighbour
    // stays black.
    EXPECT_EQ(pixel(targetBitmap, 3, 2), 0u);

    EXPECT_TRUE(target.PatBlt(1, 1, 1, 1, WHITENESS)); // device (0, 0)
    EXPECT_EQ(pixel(targetBitmap, 0, 0), 0xFFFFFFu);
    // SRCCOPY needs a source: PatBlt has none to offer, and BitBlt is given a null one.
    EXPECT_FALSE(target.PatBlt(1, 1, 1, 1, SRCCOPY));
    EXPECT_FALSE(target.BitBlt(0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(DeviceContext, OverlappingCopyWithinOneContext)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 4, 1));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 1, 1, RGB(255, 0, 0));
    dc.FillSolidRect(1, 0, 1, 1, RGB(0, 255, 0));
    // Red and green in columns 0 and 1 move to columns 1 and 2. Copying left to right in place
    // would overwrite the green with red before it was read, and column 2 would come out red.
    ASSERT_TRUE(dc.BitBlt(1, 0, 2, 1, &dc, 0, 0, SRCCOPY));
    EXPECT_EQ(pixel(bitmap, 1, 0), 0xFF0000u);
    EXPECT_EQ(pixel(bitmap, 2, 0), 0x00FF00u);
}

TEST(DeviceContext, CompatibleBitmapsFollowTheContextsPicture)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap screenLike;
    ASSERT_TRUE(screenLike.CreateCompatibleBitmap(&dc, 2, 2));
    EXPECT_EQ(screenLike.GetImage().format(), QImage::Format_RGB32);
    EXPECT_FALSE(screenLike.CreateCompatibleBitmap(&dc, 0, 2));

    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = 3;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    CBitmap dib;
    ASSERT_TRUE(dib.CreateDIBSection(header));
    // Until here the stock bitmap was selected and gave Format_RGB32. With the 24-bit picture
    // selected, a compatible bitmap takes that picture's format instead.
    dc.SelectObject(&dib);
    CBitmap compatible;
    ASSERT_TRUE(compatible.CreateCompatibleBitmap(&dc, 2, 2));
    EXPECT_EQ(compatible.GetImage().format(), QImage::Format_RGB888);

    header.biBitCount = 8;
    EXPECT_FALSE(CBitmap().CreateDIBSection(header));
}

// A polygon is filled by the winding rule without outline: the inside of a star's overlapping
// points and its middle alike, nothing outside.
TEST(DeviceContext, PolygonsFillByTheWindingRule)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 40, 40));
    dc.SelectObject(&bitmap);
    dc.SetWindowOrg(-10, 0);
    const CBrush brush(RGB(250, 250, 250));
    // A five-pointed star drawn in one stroke crosses itself: its pentagon winds twice.
    const CPoint star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    // The origin of -10 adds 10 to x, so the star's middle at logical (10, 11) is device (20, 11).
    // An odd-even fill would leave that pentagon empty.
    dc.FillPolygon(star, 5, &brush);
    EXPECT_EQ(pixel(bitmap, 20, 11), 0xFAFAFAu) << "the middle, wound twice";
    EXPECT_EQ(pixel(bitmap, 20, 2), 0xFAFAFAu) << "a point";
    EXPECT_EQ(pixel(bitmap, 10, 30), 0u);
    EXPECT_EQ(pixel(bitmap, 11, 1), 0u);
    const CPoint line[] = {{0, 0}, {5, 5}};
    // Two points enclose no area and a null brush has nothing to paint with; both calls only have
    // to return.
    dc.FillPolygon(line, 2, &brush);
    dc.FillPolygon(star, 5, nullptr);
}

TEST(DeviceContext, HatchBrushesDrawLinesOverWhatLiesBelow)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 16, 16));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(CRect(0, 0, 16, 16), 0xFFFFFF);
    CBrush hatch;
    EXPECT_FALSE(hatch.CreateHatchBrush(HS_DIAGCROSS + 1, 0x0000FF));
    ASSERT_TRUE(hatch.CreateHatchBrush(HS_DIAGCROSS, 0x0000FF));
    dc.FillRect(CRect(0, 0, 16, 16), &hatch);
    int red = 0, white = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            red += pixel(bitmap, x, y) == 0xFF0000;
            white += pixel(bitmap, x, y) == 0xFFFFFF;
        }
    EXPECT_GT(red, 16) << "the crossing lines";
    EXPECT_GT(white, 64) << "the white below shows between them";
    // 16 by 16 pixels make 256, so each one must be pure red or pure white, with no blended edge
    // pixels.
    EXPECT_EQ(red + white, 256);
}

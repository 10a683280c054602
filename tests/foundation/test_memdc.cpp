/*
 * Checks buffered drawing and bitmap copies by comparing pixels of small in-memory targets. The
 * buffered context collects drawing and transfers it to its target on Flush; several tests give it
 * a scope of its own so that the target is also examined after its destruction. The copy functions
 * are checked by taking a rectangle out of one target and drawing it into another.
 */
#include "foundation/graphics/bitmapcopy.h"
#include "foundation/graphics/memdc.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

// A window-like target: a memory context over a grey 40 x 30 bitmap.
class Target {
public:
    explicit Target(CPoint origin = CPoint())
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 40, 30);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 40, 30, RGB(128, 128, 128));
        // Set last, so that the grey fill above still covers the whole bitmap from (0, 0). From
        // here on logical (x, y) lands on pixel (x - origin.x, y - origin.y): with origin (7, -3),
        // logical (15, 8) is pixel (8, 11).
        dc.SetWindowOrg(origin.x, origin.y);
    }
    // The copy has its own pixels, so a snapshot taken before drawing does not change with the
    // bitmap.
    QImage pixels() const { return bitmap.GetImage().copy(); }

    CDC dc;
    CBitmap bitmap;
};

} // namespace

TEST(MemDC, DrawsAtTheTargetsLogicalCoordinates)
{
    for (CPoint origin : {CPoint(0, 0), CPoint(7, -3)}) {
        Target direct(origin), buffered(origin);
        const CRect client(5, 4, 35, 26);
        direct.dc.FillSolidRect(CRect(15, 8, 25, 12), Red);
        {
            // The last argument has the target's pixels copied into the buffer first. Without it,
            // the area around the red would be black after Flush, whereas the directly drawn
            // target keeps its grey there.
            CMemDC dc(&buffered.dc, client, true);
            EXPECT_NE(dc.GetSafeHdc(), buffered.dc.GetSafeHdc()) << "draws into a buffer";
            dc.FillSolidRect(CRect(15, 8, 25, 12), Red);
            EXPECT_EQ(buffered.pixels(), Target(origin).pixels()) << "nothing shows before Flush";
            EXPECT_TRUE(dc.Flush());
        }
        EXPECT_EQ(buffered.pixels(), direct.pixels()) << origin.x;
    }
}

TEST(MemDC, BufferCoversOnlyItsRectangle)
{
    Target target(CPoint(2, 2));
    const CRect client(10, 10, 20, 20);
    {
        CMemDC dc(target.dc.GetSafeHdc(), client);
        dc.FillSolidRect(CRect(-100, -100, 100, 100), Blue);
        dc.Flush();
    }
    const QImage image = target.pixels();
    EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(19, 19) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image.pixel(9, 10) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(image.pixel(20, 19) & 0xFFFFFF, 0x808080u);
}

TEST(MemDC, WithoutCopyTheBufferStartsBlack)
{
    Target target;
    {
        CMemDC dc(&target.dc, CRect(0, 0, 4, 4));
        // Nothing was drawn, so what Flush transfers is the buffer's starting content. The right
        // and bottom edges are exclusive: pixel (3, 3) is the last one covered and (4, 4) stays
        // grey.
        dc.Flush();
    }
    EXPECT_EQ(target.pixels().pixel(3, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(target.pixels().pixel(4, 4) & 0xFFFFFF, 0x808080u);
}

TEST(MemDC, DestroyedWithoutFlushLeavesTheTargetUnchanged)
{
    Target target;
    const QImage before = target.pixels();
    {
        CMemDC dc(&target.dc, CRect(0, 0, 40, 30));
        dc.FillSolidRect(CRect(0, 0, 40, 30), Red);
    }
    EXPECT_EQ(target.pixels(), before);
    EXPECT_NE(target.dc.GetSafeHdc(), nullptr) << "the target's context stays alive";
}

TEST(MemDC, EmptyRectangleDrawsStraightToTheTarget)
{
    Target target;
    {
        // The rectangle is 4 high but has no width, which is enough to count as empty. The context
        // then works on the target's own handle, so a fill outside the rectangle shows, and Flush
        // reports success.
        CMemDC dc(&target.dc, CRect(5, 5, 5, 9));
        EXPECT_EQ(dc.GetSafeHdc(), target.dc.GetSafeHdc());
        dc.FillSolidRect(CRect(0, 0, 1, 1), Red);
        EXPECT_TRUE(dc.Flush());
    }
    EXPECT_EQ(target.pixels().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    // The handle is only borrowed in this case, and destroying the buffered context must not
    // delete it.
    EXPECT_NE(target.dc.GetSafeHdc(), nullptr);
}

TEST(BitmapCopy, RectangleRoundTrip)
{
    Target source(CPoint(1, 1));
    source.dc.FillSolidRect(CRect(11, 11, 13, 12), Red); // device (10, 10) and (11, 10)
    CBitmap saved;
    // Logical 11 to 14 by 11 to 13 gives 3 x 2 pixels: red, red, grey in the top row and grey
    // below.
    ASSERT_TRUE(CopyRectToBitmap(saved, source.dc, CRect(11, 11, 14, 13)));
    ASSERT_EQ(saved.GetImage().size(), QSize(3, 2));
    EXPECT_EQ(saved.GetImage().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(saved.GetImage().pixel(2, 0) & 0xFFFFFF, 0x808080u);

    // This target has its origin at (0, 0), so the bitmap's position does not depend on where it
    // was taken from.
    Target target;
    ASSERT_TRUE(DrawBitmapToRect(saved, target.dc, CRect(0, 0, 3, 2)));
    EXPECT_EQ(target.pixels().copy(0, 0, 3, 2), saved.GetImage().copy());
    EXPECT_EQ(target.pixels().pixel(3, 0) & 0xFFFFFF, 0x808080u);
}

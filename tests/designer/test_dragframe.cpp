// The drag frame: its merged segment lists against a rebuild from the remaining rectangles after
// seeded random changes, one drawing inverting exactly the union of the outlines (computed by python
// from the rectangles) and a second restoring every pixel, the handles and the zones.
#include "designer/dragframe.h"

#include "tests/foundation/python.h"
#include "tests/foundation/widgetapplication.h"

#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <random>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace {

using Segment = CDragFrame::Segment;

// A frame made afresh from the rectangles, in order.
CDragFrame rebuilt(const std::vector<CRect> &rects)
{
    // Style 0 is enough here because the callers compare only rows, columns and bounds, never
    // handles.
    CDragFrame frame(0);
    for (const CRect &r : rects)
        frame.AddRect(r);
    return frame;
}

// The reference frame is built by insertion alone from the rectangles the frame itself reports.
// Any difference therefore comes from how earlier additions and removals updated the lists. A
// rectangle missing from Rects() would be missing on both sides, so callers must check that list
// separately.
void expectSameSegments(const CDragFrame &frame)
{
    const CDragFrame fresh = rebuilt(frame.Rects());
    EXPECT_EQ(frame.Rows(), fresh.Rows());
    EXPECT_EQ(frame.Columns(), fresh.Columns());
    EXPECT_EQ(frame.Bounds(), fresh.Bounds());
}

// No two segments of a row or column touch, and each list is sorted.
void expectMergedAndSorted(const std::vector<Segment> &list)
{
    // Starting at 1 lets an empty list or a single segment pass without comparing anything.
    for (std::size_t i = 1; i < list.size(); ++i) {
        const Segment &a = list[i - 1];
        const Segment &b = list[i];
        // The end of a segment is exclusive, so the comparison has to be strict: 0-10 and 10-20 on
        // one line cover adjacent pixels and should already be one segment 0-20.
        EXPECT_TRUE(a.line < b.line || (a.line == b.line && a.to < b.from))
            << "segments " << a.line << ":" << a.from << "-" << a.to << " and " << b.line << ":" << b.from << "-"
            << b.to;
    }
}

// Sizes start at 1 because AddRect ignores empty rectangles, which would make the count checks of
// the callers fail. The largest right or bottom edge is 60 + 25 = 85, inside the 100 x 100 test
// picture.
CRect randomRect(std::mt19937 &random)
{
    std::uniform_int_distribution<int> position(0, 60);
    std::uniform_int_distribution<int> size(1, 25);
    const int left = position(random);
    const int top = position(random);
    // A braced list is evaluated from left to right, so the width is drawn before the height and a
    // seed repeats the same rectangles with a given standard library.
    return {left, top, left + size(random), top + size(random)};
}

// A picture whose every pixel differs from its neighbours' inverse, filled with a pattern.
QImage patterned(int width, int height)
{
    // This format keeps the alpha byte at 0xFF, so only the lower 24 bits carry the pattern, and
    // whole images can be compared after a second drawing.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 13) & 0xFF, (x + y) & 0x7F));
    return image;
}

// Both pictures must have the same size. A pixel inverted twice looks unchanged and is left out of
// the result, so double drawing shows up as a pixel missing from the set.
std::set<std::pair<int, int>> invertedPixels(const QImage &before, const QImage &after)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb b = before.pixel(x, y);
            const QRgb a = after.pixel(x, y);
            if (a == b)
                continue;
            // The mask drops the alpha byte, which ~b would turn to zero. The check is an EXPECT
            // because ASSERT cannot be used in a function that returns a value; a wrongly coloured
            // pixel is still added to the set.
            EXPECT_EQ(a & 0xFFFFFF, ~b & 0xFFFFFF) << "pixel " << x << "," << y << " changed but not inverted";
            pixels.insert({x, y});
        }
    return pixels;
}

// Every pixel of the edges of the rectangles and of their bounding rectangle, from python.
const char *const kOutlineScript = R"(
import json, sys
rects = json.load(sys.stdin)
pixels = set()
if rects:
    rects.append([min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects), max(r[3] for r in rects)])
for l, t, r, b in rects:
    for x in range(l, r):
        pixels.add((x, t)); pixels.add((x, b - 1))
    for y in range(t, b):
        pixels.add((l, y)); pixels.add((r - 1, y))
print(json.dumps(sorted(pixels)))
)";

// Right and bottom are sent as exclusive edges, and the script marks r - 1 and b - 1. Sets absorb
// pixels shared by several outlines, which gives the union. For one rectangle the added bounding
// rectangle is the same one and changes nothing.
std::set<std::pair<int, int>> pythonOutline(const std::vector<CRect> &rects)
{
    QJsonArray input;
    for (const CRect &r : rects)
        input.append(QJsonArray{r.left, r.top, r.right, r.bottom});
    std::set<std::pair<int, int>> pixels;
    for (const QJsonValue &p : RunPythonJson(kOutlineScript, QJsonDocument(input)).array())
        pixels.insert({p.toArray()[0].toInt(), p.toArray()[1].toInt()});
    return pixels;
}

// The painter ends when the function returns, so the picture can be read, compared or painted
// again straight afterwards.
void draw(const CDragFrame &frame, QImage &image)
{
    QPainter painter(&image);
    frame.Draw(painter);
}

} // namespace

TEST(DragFrame, RandomChangesKeepTheListsOfARebuild)
{
    for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CDragFrame frame(CDragFrame::kSolidHandles);
        std::vector<CRect> added;
        for (int step = 0; step < 300; ++step) {
            // The empty check comes first, so the modulo below never divides by zero. Removing
            // about one time in three leaves a net gain of roughly one rectangle every three
            // steps, near 100 after 300 steps.
            const bool remove = !added.empty() && random() % 3 == 0;
            if (remove) {
                const std::size_t i = random() % added.size();
                // The frame must be told before the erase, since added[i] names another element,
                // or none, afterwards. Removal goes by value, so with equal rectangles in the list
                // exactly one may disappear.
                frame.RemoveRect(added[i]);
                added.erase(added.begin() + std::ptrdiff_t(i));
            } else {
                added.push_back(randomRect(random));
                frame.AddRect(added.back());
            }
            // Needed beside the rebuild, which starts from the frame's own list and would not
            // notice a rectangle that was lost or kept too long.
            ASSERT_EQ(frame.Rects().size(), added.size());
            expectSameSegments(frame);
            expectMergedAndSorted(frame.Rows());
            expectMergedAndSorted(frame.Columns());
            // The helpers use EXPECT and do not stop the test, so without this one broken list
            // would be reported again at each later step.
            if (HasFailure())
                return;
        }
    }
}

TEST(DragFrame, OneDrawingInvertsTheOutlinesUnionOnceAndASecondRestores)
{
    ASSERT_TRUE(EnsureWidgetApplication());
    std::mt19937 random(5);
    CDragFrame frame(0);
    // The fixed rectangles cover the awkward cases: the first two share column 29, the third
    // starts at column 50 where the second ends, and the fourth lies inside the first.
    std::vector<CRect> rects = {{10, 10, 30, 20}, {29, 10, 50, 20}, {50, 15, 60, 40}, {15, 15, 20, 18}};
    for (int i = 0; i < 12; ++i)
        rects.push_back(randomRect(random));
    for (const CRect &r : rects)
        frame.AddRect(r);
    // Removals leave lists made by rebuilding rows and columns, not only by insertion.
    for (const std::size_t i : {5u, 2u}) {
        // The higher index goes first, so index 2 still means the third fixed rectangle. Of 4 + 12
        // = 16 rectangles, 14 remain.
        frame.RemoveRect(rects[i]);
        rects.erase(rects.begin() + std::ptrdiff_t(i));
    }
    // The picture holds every possible outline, so no expected pixel is clipped away; the script
    // does no clipping.
    const QImage original = patterned(100, 100);
    QImage image = original.copy();
    draw(frame, image);
    EXPECT_EQ(invertedPixels(original, image), pythonOutline(rects));
    draw(frame, image);
    EXPECT_EQ(image, original);
}

TEST(DragFrame, HandlesInvertSolidOrHollowAndTheCentreNever)
{
    ASSERT_TRUE(EnsureWidgetApplication());
    // The handles reach three pixels past the outline, to columns 17-63 and rows 17-53, which fits
    // the 90 x 80 picture. At this size the squares do not overlap each other, only the outline.
    const CRect rect(20, 20, 61, 51);
    for (const int style : {CDragFrame::kSolidHandles, CDragFrame::kHollowHandles}) {
        SCOPED_TRACE(style);
        CDragFrame frame(style);
        frame.AddRect(rect);
        std::set<std::pair<int, int>> expected = pythonOutline({rect});
        // Code 0 means no handle, so the loop starts at 1.
        for (int code = 1; code < CDragFrame::kHandleCount; ++code) {
            const CRect &h = frame.Handle(code);
            EXPECT_EQ(h.Width(), 7);
            EXPECT_EQ(h.Height(), 7);
            for (int y = h.top; y < h.bottom; ++y)
                for (int x = h.left; x < h.right; ++x) {
                    // A 7 x 7 square has 24 border pixels and 25 inner ones. The corner pixel (20,
                    // 20) is the middle of handle 1: a solid handle inverts it back, while a
                    // hollow one leaves it to the outline.
                    const bool border = x == h.left || x == h.right - 1 || y == h.top || y == h.bottom - 1;
                    if (style == CDragFrame::kHollowHandles && !border)
                        continue;
                    // Inverted on top of the outline: a pixel of both is inverted twice.
                    if (!expected.erase({x, y}))
                        expected.insert({x, y});
                }
        }
        const QImage original = patterned(90, 80);
        QImage image = original.copy();
        draw(frame, image);
        EXPECT_EQ(invertedPixels(original, image), expected);
        draw(frame, image);
        EXPECT_EQ(image, original);
    }
}

TEST(DragFrame, SharedAndTouchingEdgesMergeIntoOneSegment)
{
    // Side by side sharing column 9.
    CDragFrame shared(0);
    shared.AddRect({0, 0, 10, 10});
    shared.AddRect({9, 0, 20, 10});
    // The parts 0-10 and 9-20 overlap and become 0-20 on the top row 0 and the last row 9. The
    // bounding rectangle lies on the same rows and adds nothing.
    EXPECT_EQ(shared.Rows(), (std::vector<Segment>{{0, 0, 20}, {9, 0, 20}}));
    EXPECT_EQ(shared.Columns(), (std::vector<Segment>{{0, 0, 10}, {9, 0, 10}, {19, 0, 10}}));

    // End to end on one row, one row below the other.
    CDragFrame touching(0);
    touching.AddRect({0, 0, 10, 5});
    touching.AddRect({10, 4, 20, 9});
    EXPECT_EQ(touching.Bounds(), CRect(0, 0, 20, 9));
    // Row 4 is the last row of the first rectangle and the top row of the second, and 0-10 meets
    // 10-20 there. Rows 0 and 8 are full width because of the bounding rectangle's edges.
    EXPECT_EQ(touching.Rows(), (std::vector<Segment>{{0, 0, 20}, {4, 0, 20}, {8, 0, 20}}));
}

TEST(DragFrame, InnerRectangleAddsOnlyItsEdgesAndOuterOneWidens)
{
    CDragFrame frame(CDragFrame::kSolidHandles);
    frame.AddRect({0, 0, 100, 100});
    // Taken as a copy, so the comparison after the next AddRect is against the old position.
    const CRect handle1 = frame.Handle(1);
    frame.AddRect({20, 20, 30, 30});
    EXPECT_EQ(frame.Bounds(), CRect(0, 0, 100, 100));
    EXPECT_EQ(frame.Handle(1), handle1);
    EXPECT_EQ(frame.Rows(), (std::vector<Segment>{{0, 0, 100}, {20, 20, 30}, {29, 20, 30}, {99, 0, 100}}));

    // Two apart, then one reaching out to the left: the old left column keeps only the first's edge.
    CDragFrame wide(CDragFrame::kSolidHandles);
    wide.AddRect({0, 0, 50, 50});
    wide.AddRect({60, 60, 100, 100});
    // The left edge of the bounds runs over column 0 from 0 to 100 and swallows the first
    // rectangle's own 0-50.
    EXPECT_EQ(wide.Columns().front(), (Segment{0, 0, 100}));
    wide.AddRect({-10, 20, 5, 30});
    EXPECT_EQ(wide.Bounds(), CRect(-10, 0, 100, 100));
    // The square is centred on the new corner (-10, 0), three pixels to each side, with an
    // exclusive end at -6 and 4.
    EXPECT_EQ(wide.Handle(1), CRect(-13, -3, -6, 4));
    EXPECT_EQ(wide.Handle(8), CRect(-13, 47, -6, 54));
    const std::vector<Segment> columns = wide.Columns();
    EXPECT_EQ(columns.front(), (Segment{-10, 0, 100}));
    // The match is exact, so a 0-100 segment left over from the old bounds would fail here.
    EXPECT_NE(std::find(columns.begin(), columns.end(), Segment{0, 0, 50}), columns.end());
    expectSameSegments(wide);

    // Removing the rectangle on the left side shrinks the bounds to the others'.
    wide.RemoveRect({-10, 20, 5, 30});
    EXPECT_EQ(wide.Bounds(), CRect(0, 0, 100, 100));
    EXPECT_EQ(wide.Handle(1), CRect(-3, -3, 4, 4));
    expectSameSegments(wide);
}

TEST(DragFrame, RemovingTheOnlyOrAnAbsentRectangle)
{
    CDragFrame frame(CDragFrame::kSolidHandles);
    frame.AddRect({5, 5, 15, 15});
    // Only an exact match is removed; here the bottom differs by one.
    frame.RemoveRect({5, 5, 15, 16});
    EXPECT_EQ(frame.Rects().size(), 1u);
    frame.AddRect({30, 30, 40, 40});
    const std::vector<Segment> rows = frame.Rows();
    frame.RemoveRect({6, 6, 8, 8});
    frame.RemoveRect({5, 5, 16, 15});
    EXPECT_EQ(frame.Rows(), rows);
    EXPECT_EQ(frame.Rects().size(), 2u);
    frame.RemoveRect({30, 30, 40, 40});
    frame.RemoveRect({5, 5, 15, 15});
    EXPECT_TRUE(frame.Rects().empty());
    EXPECT_TRUE(frame.Rows().empty());
    EXPECT_TRUE(frame.Columns().empty());
    EXPECT_TRUE(frame.Bounds().IsRectEmpty());
    // The point was the corner of the first rectangle, but a frame without rectangles has no
    // handle to hit.
    EXPECT_EQ(frame.HitHandle({5, 5}), 0);

    // Empty rectangles are not taken.
    frame.AddRect({10, 10, 10, 20});
    // A bottom above the top counts as empty, like the zero width before it.
    frame.AddRect({10, 10, 20, 9});
    EXPECT_TRUE(frame.Rects().empty());
}

TEST(DragFrame, HandlesPointsAndZones)
{
    CDragFrame frame(CDragFrame::kSolidHandles);
    frame.AddRect({10, 20, 20, 29});
    // mx = 15, my = 24; the right and bottom handles mark the last column and row.
    EXPECT_EQ(frame.Handle(3), CRect(16, 17, 23, 24));
    EXPECT_EQ(frame.Handle(5), CRect(16, 25, 23, 32));
    EXPECT_EQ(frame.Handle(9), CRect(12, 21, 19, 28));
    // The points use the exclusive edges 20 and 29 themselves, one past the pixel on which the
    // right and bottom squares are centred. Codes outside 1 to 9 give (0, 0).
    const std::pair<int, CPoint> points[] = {{1, {10, 20}}, {2, {15, 20}}, {3, {20, 20}}, {4, {20, 24}},
                                             {5, {20, 29}}, {6, {15, 29}}, {7, {10, 29}}, {8, {10, 24}},
                                             {9, {15, 24}}, {0, {0, 0}},   {10, {0, 0}}};
    for (const auto &[code, point] : points)
        EXPECT_EQ(frame.HandlePoint(code), point) << "handle " << code;

    // In a rectangle this small the squares overlap: the lower code answers.
    EXPECT_EQ(frame.HitHandle({10, 20}), 1);
    // Column 13 lies in handle 1 (7-13) and in handle 2 (12-18).
    EXPECT_EQ(frame.HitHandle({13, 20}), 1);
    EXPECT_EQ(frame.HitHandle({15, 20}), 2);
    EXPECT_EQ(frame.HitHandle({18, 20}), 2);
    EXPECT_EQ(frame.HitHandle({22, 22}), 3);
    // Row 24 is just past handle 3, whose rows end at 23, so handle 4 answers.
    EXPECT_EQ(frame.HitHandle({22, 24}), 4);
    EXPECT_EQ(frame.HitHandle({23, 24}), 0);
    EXPECT_TRUE(frame.Contains({10, 20}));
    // The right and bottom edges are exclusive, so column 20 and row 29 are already outside.
    EXPECT_FALSE(frame.Contains({20, 25}));
    EXPECT_FALSE(frame.Contains({15, 29}));

    // Ten pixels wide: columns of 3, 4 and 3; nine high: rows of 3, 3 and 3.
    const std::pair<CPoint, int> zones[] = {{{10, 20}, 1}, {{12, 22}, 1}, {{13, 20}, 2}, {{16, 20}, 2}, {{17, 20}, 3},
                                            {{19, 22}, 3}, {{10, 23}, 8}, {{13, 25}, 9}, {{17, 23}, 4}, {{10, 26}, 7},
                                            {{16, 28}, 6}, {{19, 28}, 5}, {{40, 40}, 5}, {{0, 0}, 1}};
    // The last two points lie outside the rectangle and get the nearest zone: beyond the bottom
    // right is 5, before the top left is 1.
    for (const auto &[point, zone] : zones)
        EXPECT_EQ(frame.ZoneOf(point), zone) << point.x << "," << point.y;
    // Eleven wide: 4, 3 and 4.
    CDragFrame eleven(0);
    eleven.AddRect({0, 0, 11, 11});
    // The outer columns are a third rounded to the nearest pixel and the middle takes the rest: 11
    // / 3 gives 4, so the zones are 0-3, 4-6 and 7-10.
    EXPECT_EQ(eleven.ZoneOf({3, 0}), 1);
    EXPECT_EQ(eleven.ZoneOf({4, 0}), 2);
    EXPECT_EQ(eleven.ZoneOf({6, 0}), 2);
    EXPECT_EQ(eleven.ZoneOf({7, 0}), 3);
}

// The render context's starting values and the renderer's frame helpers: overlaps of frames in
// their units and rotations, sizes rounded to the precision of their units, frames of rectangles.
#include "render/devices/rendercontext.h"

#include "imaging/include/hvz/framemaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using hvzImage::THvzFrame;

// Checks the render context's starting state and three frame helpers against hand-worked tables.
// Each table test feeds its cases to one helper and compares the result with the expected frame as
// text, so a failure prints both frames in full. The text comes from std::to_string, which writes
// doubles with six decimals, so smaller differences pass unseen. The cases share no state.
std::string text(const THvzFrame &f)
{
    return "{" + std::to_string(f.units) + ", " + std::to_string(f.cx) + ", " + std::to_string(f.cy) + ", " +
           std::to_string(f.w) + " x " + std::to_string(f.h) + ", " + std::to_string(f.rotation) + "}";
}

TEST(RenderContext, StartsFromTheDeviceRectangleWithTheMappingNeverSet)
{
    const RECT device{10, 20, 310, 420};
    const RenderContext context = MakeRenderContext(device);
    EXPECT_EQ(context.deviceRect.left, 10);
    EXPECT_EQ(context.deviceRect.bottom, 420);
    EXPECT_EQ(text(context.frame), text(THvzFrame{1, 0, 0, 1.0, 1.0, 0}));
    // The comparison is of raw bytes, so the mapping has to be a copy of the constant and not
    // merely an equal-looking value.
    EXPECT_EQ(std::memcmp(&context.mapping, &hvzImage::kNeverSetFrameMapping, sizeof context.mapping), 0);
    for (const uint8_t byte : context.reserved)
        EXPECT_EQ(byte, 0);
}

TEST(RenderContext, FrameFromRect)
{
    struct Case {
        const char *what;
        RECT rect;
        double rotation;
        THvzFrame expected;
    };
    constexpr LONG kMin = std::numeric_limits<LONG>::min(), kMax = std::numeric_limits<LONG>::max();
    // The centre is the mean of opposite edges and the size is right minus left and bottom minus
    // top, with the sign kept: 10 to 0 gives centre 5 and width -10. In the last case the width is
    // 2147483647 + 2147483648 = 4294967295, which overflows a 32-bit LONG, so the arithmetic must
    // be done in a wider type.
    const Case cases[] = {
        {"a plain rectangle", {10, 20, 110, 70}, 0, {0, 60, 45, 100, 50, 0}},
        {"an odd width centres on a half", {0, 0, 5, 3}, 0.25, {0, 2.5, 1.5, 5, 3, 0.25}},
        {"a rectangle drawn backwards", {10, 10, 0, 0}, 0, {0, 5, 5, -10, -10, 0}},
        {"edges at the ends of the 32-bit range", {kMin, 0, kMax, 2}, 0, {0, -0.5, 1, 4294967295.0, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(FrameFromRect(c.rect, c.rotation)), text(c.expected));
    }
}

TEST(RenderContext, IntersectFrames)
{
    struct Case {
        const char *what;
        THvzFrame a, b, expected;
    };
    // The result takes a's units and rotation 0. In the first case a spans 0 to 20 and b 10 to 30,
    // so the overlap is 10 to 20: centre 15, size 10. For inches into millimetres, b's 2 and 2
    // become 50.8 and 50.8, spanning 25.4 to 76.2 against a's 0 to 50.8, which leaves centre 38.1
    // and size 25.4. A rotation of 1.0 is handled like 0.125, not like 0.
    const Case cases[] = {
        {"overlapping", {4, 10, 10, 20, 20, 0}, {4, 20, 20, 20, 20, 0}, {4, 15, 15, 10, 10, 0}},
        {"one inside the other", {0, 50, 50, 100, 100, 0}, {0, 40, 60, 10, 20, 0}, {0, 40, 60, 10, 20, 0}},
        {"touching frames give the zero frame", {4, 10, 10, 20, 20, 0}, {4, 30, 10, 20, 20, 0}, {4, 0, 0, 0, 0, 0}},
        {"apart", {0, 0, 0, 2, 2, 0}, {0, 10, 10, 2, 2, 0}, {0, 0, 0, 0, 0, 0}},
        {"a turn of 0.125 gives the relative unit frame",
         {0, 0, 0, 10, 10, 0.125},
         {0, 0, 0, 10, 10, 0},
         {2, 0, 0, 1, 1, 0}},
        {"so does one of b", {4, 0, 0, 10, 10, 0}, {4, 0, 0, 10, 10, 1.0}, {2, 0, 0, 1, 1, 0}},
        {"a quarter turn swaps the extents", {0, 0, 0, 40, 10, 0.25}, {0, 0, 0, 100, 100, 0}, {0, 0, 0, 10, 40, 0}},
        {"three quarters too, of b", {0, 0, 0, 100, 100, 0}, {0, 0, 0, 40, 10, 0.75}, {0, 0, 0, 10, 40, 0}},
        {"a half turn keeps them", {0, 0, 0, 40, 10, 0.5}, {0, 0, 0, 100, 100, 0}, {0, 0, 0, 40, 10, 0}},
        {"b in inches becomes millimetres",
         {4, 25.4, 25.4, 50.8, 50.8, 0},
         {3, 2, 2, 2, 2, 0},
         {4, 38.1, 38.1, 25.4, 25.4, 0}},
        {"b in millimetres becomes inches", {3, 1, 1, 2, 2, 0}, {4, 50.8, 25.4, 50.8, 50.8, 0}, {3, 1.5, 1, 1, 2, 0}},
        {"a relative a takes b as it stands",
         {2, 0.5, 0.5, 1, 1, 0},
         {4, 0.5, 0.5, 0.5, 0.5, 0},
         {2, 0.5, 0.5, 0.5, 0.5, 0}},
        {"device units take b as it stands", {0, 50, 50, 100, 100, 0}, {3, 1, 1, 2, 2, 0}, {0, 1, 1, 2, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(IntersectFrames(c.a, c.b)), text(c.expected));
    }
}

TEST(RenderContext, RoundFrameSize)
{
    struct Case {
        const char *what;
        THvzFrame frame, expected;
    };
    // The sizes are rounded while the centre and rotation pass through. The half cases use binary
    // fractions that a double holds exactly: 0.0625 is 62.5 thousandths and becomes 63, where
    // rounding halves to even would give 62.
    const Case cases[] = {
        {"inches to thousandths", {3, 1.23456, 2.5, 8.49951, 11.0004, 0.25}, {3, 1.23456, 2.5, 8.5, 11.0, 0.25}},
        {"a half thousandth rounds up", {3, 0, 0, 0.0625, 0.1875, 0}, {3, 0, 0, 0.063, 0.188, 0}},
        {"a half hundredth too", {4, 0, 0, 0.125, 0.375, 0}, {4, 0, 0, 0.13, 0.38, 0}},
        {"millimetres to hundredths", {4, 0.123, 0, 210.004, 296.996, 0}, {4, 0.123, 0, 210.0, 297.0, 0}},
        {"device units stay", {0, 0, 0, 10.123456, 3.3333, 0}, {0, 0, 0, 10.123456, 3.3333, 0}},
        {"twips stay", {5, 0, 0, 1.23456, 1.5, 0}, {5, 0, 0, 1.23456, 1.5, 0}},
        {"relative units stay", {2, 0.5, 0.5, 0.33333, 0.66666, 0}, {2, 0.5, 0.5, 0.33333, 0.66666, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const THvzFrame rounded = RoundFrameSize(c.frame);
        EXPECT_EQ(text(rounded), text(c.expected));
        // The text shows six decimals only, so the sizes are compared again as doubles to catch a
        // smaller rounding error.
        EXPECT_DOUBLE_EQ(rounded.w, c.expected.w);
        EXPECT_DOUBLE_EQ(rounded.h, c.expected.h);
    }
}

} // namespace

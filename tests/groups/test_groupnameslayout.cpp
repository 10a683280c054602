// The names view's proportional layout, worked by hand from a template of three panes (80, 160
// and 100 wide, gaps of 6) with two controls in the upper half of the "Add name" box, one in its
// lower half, the check box under the panes and a label elsewhere.
#include "groups/names/groupnameslayout.h"

#include <gtest/gtest.h>

#include <map>

namespace {

enum : UINT { kRows = 1, kNames = 2, kBox = 3, kVia = 4, kFind = 5, kPick = 6, kCheck = 7, kLabel = 8 };

// Rectangles are x, y, width, height. The panes end at 7 + 80 = 87, 93 + 160 = 253 and 259 + 100 =
// 359, which gives the gaps of 6 and a margin of 7 up to the width of 366. The controls inside the
// box are given no role here, so they have to be recognised by their rectangles.
GroupNamesLayout Template()
{
    GroupNamesLayout layout;
    layout.controls = {{kRows, {7, 7, 80, 150}},    {kNames, {93, 7, 160, 150}}, {kBox, {259, 7, 100, 150}},
                       {kVia, {266, 20, 86, 12}},   {kFind, {266, 40, 86, 14}},  {kPick, {266, 60, 86, 90}},
                       {kCheck, {7, 162, 200, 10}}, {kLabel, {300, 164, 40, 8}}};
    layout.templateSize = {366, 180};
    layout.rowsGrid = kRows;
    layout.namesGrid = kNames;
    layout.addBox = kBox;
    layout.autoCopy = kCheck;
    return layout;
}

TEST(GroupNamesLayout, TooSmallBelowTheWidthOrThreeQuartersOfTheHeight)
{
    // Three quarters of 180 is 135, so a height of 134 is too small and 135 is not. The width has
    // no such allowance: 365 fails however high the client is.
    struct Case {
        QSize client;
        bool tooSmall;
    } const cases[] = {
        {{366, 180}, false}, {{365, 400}, true}, {{800, 134}, true}, {{800, 135}, false}, {{0, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
        const GroupNamesArrangement arranged = ArrangeGroupNames(Template(), c.client);
        EXPECT_EQ(arranged.tooSmall, c.tooSmall);
        // When the client is too small the template's rectangles come back unchanged, not
        // squeezed.
        if (c.tooSmall)
            EXPECT_EQ(arranged.controls, Template().controls);
    }
}

TEST(GroupNamesLayout, PanesShareTheExtraSpace)
{
    using Rects = std::map<UINT, QRect>;
    const GroupNamesLayout layout = Template();
    // At 706 the extra 340 equals the panes' total of 340, so each doubles and the box moves from
    // 259 to 499. Its upper controls move by the same 240 and keep their size, while the pick list
    // also grows by 100 x 20. At 367 the shares are 80.2, 160.5 and 100.3, rounded down, so the
    // spare pixel stays unused. The check box follows the height, 162 - 45 = 117, and the label
    // stays put.
    struct Case {
        const char *what;
        QSize client;
        Rects expected;
    } const cases[] = {
        {"the template's own size", {366, 180}, Rects(layout.controls.begin(), layout.controls.end())},
        {"twice the panes' width, 20 higher",
         {706, 200},
         {{kRows, {7, 7, 160, 170}},
          {kNames, {173, 7, 320, 170}},
          {kBox, {499, 7, 200, 170}},
          {kVia, {506, 20, 86, 12}},
          {kFind, {506, 40, 86, 14}},
          {kPick, {506, 60, 186, 110}},
          {kCheck, {7, 182, 200, 10}},
          {kLabel, {300, 164, 40, 8}}}},
        {"one pixel wider rounds every pane down, 45 lower",
         {367, 135},
         {{kRows, {7, 7, 80, 105}},
          {kNames, {93, 7, 160, 105}},
          {kBox, {259, 7, 100, 105}},
          {kVia, {266, 20, 86, 12}},
          {kFind, {266, 40, 86, 14}},
          {kPick, {266, 60, 86, 45}},
          {kCheck, {7, 117, 200, 10}},
          {kLabel, {300, 164, 40, 8}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GroupNamesArrangement arranged = ArrangeGroupNames(layout, c.client);
        EXPECT_FALSE(arranged.tooSmall);
        // Both sides are maps by control id, so the order in which the controls are returned does
        // not matter here.
        EXPECT_EQ(Rects(arranged.controls.begin(), arranged.controls.end()), c.expected);
    }
}

} // namespace

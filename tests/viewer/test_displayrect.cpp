// Where the picture lands for each display mode, the odd pixel falling on the left and top.
#include "viewer/displayrect.h"

#include "viewer/viewersettings.h"

#include <gtest/gtest.h>

namespace {

// Calls DisplayRect directly, so no window is needed. In the clip case the height fills the
// client's 200 pixels and the width becomes 400 * 200 / 300, rounded to 267. Of the 67 pixels too
// many, 34 hang over on the left and 33 on the right, which gives -34 to 233.
TEST(DisplayRect, Modes)
{
    struct Case {
        const char *what;
        CRect client;
        long width, height;
        int mode;
        // Right and bottom are exclusive. A picture without pixels has no proportions to keep, so
        // the whole client is expected.
        CRect expected;
    } cases[] = {
        {"fit", CRect(0, 0, 200, 200), 400, 300, kDisplayFit, CRect(0, 25, 200, 175)},
        {"clip", CRect(0, 0, 200, 200), 400, 300, kDisplayClip, CRect(-34, 0, 233, 200)},
        {"stretch", CRect(0, 0, 200, 200), 400, 300, kDisplayStretch, CRect(0, 0, 200, 200)},
        {"odd difference on the left", CRect(0, 0, 101, 100), 100, 100, kDisplayFit, CRect(1, 0, 101, 100)},
        {"offset client", CRect(10, 20, 210, 220), 400, 300, kDisplayFit, CRect(10, 45, 210, 195)},
        {"tall picture fit", CRect(0, 0, 300, 100), 50, 100, kDisplayFit, CRect(125, 0, 175, 100)},
        {"grown picture", CRect(0, 0, 300, 300), 10, 20, kDisplayFit, CRect(75, 0, 225, 300)},
        {"no pixels", CRect(0, 0, 200, 100), 0, 300, kDisplayFit, CRect(0, 0, 200, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DisplayRect(c.client, c.width, c.height, c.mode), c.expected);
    }
}

} // namespace

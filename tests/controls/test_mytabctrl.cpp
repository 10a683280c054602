#include "controls/widgets/mytabctrl.h"

#include "platform/graphics/dc.h"
#include "tests/controls/controlshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

namespace {

QRgb sys(int index)
{
    return ColorRefToQColor(GetSysColor(index)).rgb();
}

// Where the flat paint puts the face and the border colour, read from the painted control.
TEST(MyTabCtrl, FlatTabsOpenIntoThePage)
{
    uitest::AppReady app;
    ASSERT_NE(sys(COLOR_BTNFACE), sys(COLOR_ACTIVEBORDER)) << "the palette must tell them apart";
    struct Case {
        const char *what;
        QStringList tabs;
        int current;
    };
    const Case cases[] = {
        {"second selected", {"First", "Second", "A tab text longer than thirty-one characters"}, 1},
        {"first selected", {"First", "Second"}, 0},
        {"no tabs", {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMyTabCtrl tabs;
        for (const QString &text : c.tabs)
            tabs.addTab(text);
        if (c.current >= 0)
            tabs.setCurrentIndex(c.current);
        tabs.resize(420, 120);
        const QImage shot = tabs.grab().toImage();
        const int bottom = c.tabs.isEmpty() ? 0 : tabs.tabRect(0).bottom() + 1;
        // The page frame: its left, right and bottom edges in the border colour, inside the face.
        EXPECT_EQ(shot.pixel(0, 100), sys(COLOR_ACTIVEBORDER));
        EXPECT_EQ(shot.pixel(419, 100), sys(COLOR_ACTIVEBORDER));
        EXPECT_EQ(shot.pixel(200, 119), sys(COLOR_ACTIVEBORDER));
        EXPECT_EQ(shot.pixel(200, 100), sys(COLOR_BTNFACE));
        if (c.tabs.isEmpty())
            continue;
        // The strip right of the last tab is face above the frame's top line.
        EXPECT_EQ(shot.pixel(418, 1), sys(COLOR_BTNFACE));
        EXPECT_EQ(shot.pixel(418, bottom - 1), sys(COLOR_ACTIVEBORDER));
        EXPECT_GT(tabs.tabRect(0).height(), 10);
        EXPECT_LT(bottom, 60) << "tabs keep their height in a taller control";
        for (int i = 0; i < c.tabs.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect r = tabs.tabRect(i);
            EXPECT_EQ(shot.pixel(r.left(), r.center().y()), sys(COLOR_ACTIVEBORDER)) << "outline";
            EXPECT_EQ(shot.pixel(r.left() + 2, r.top() + 1), sys(COLOR_BTNFACE)) << "face";
            // The selected tab has no line between it and the page.
            EXPECT_EQ(shot.pixel(r.left() + 3, bottom - 1), sys(i == c.current ? COLOR_BTNFACE : COLOR_ACTIVEBORDER));
        }
    }
}

TEST_F(ToolbarTabsXvfb, FlatTabs)
{
    CMyTabCtrl tabs;
    for (const char *text : {"Pictures", "Sizes", "Colour", "A tab text longer than thirty-one characters"})
        tabs.addTab(text);
    tabs.setCurrentIndex(1);
    tabs.resize(520, 160);
    tabs.show();
    ASSERT_TRUE(uitest::WaitExposed(&tabs));
    const QImage shot = grab(tabs, "flat-tabs.png");
    // The flat outline and the face of the current page.
    EXPECT_EQ(shot.pixel(0, 100), sys(COLOR_ACTIVEBORDER));
    EXPECT_EQ(shot.pixel(200, 100), sys(COLOR_BTNFACE));
}

} // namespace

/*
 * Checks a flat tool button: how its pictures get their transparency, how they load from
 * resources, how its menu reports a choice and how it looks in its three states. Small pictures
 * built in memory give exact pixel values to compare, and resource pictures then cover loading and
 * failure. A menu choice travels from the action's data to the parent window as a command. The
 * final test compares the drawn buttons on a real screen.
 */
#include "controls/widgets/flatbutton.h"

#include "platform/ui/resources.h"
#include "tests/controls/controlshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Brings both sides of a comparison into one format, since the picture from an icon's pixmap may
// come in another format than the one the button keeps. It also removes any colour hidden under
// fully transparent pixels.
QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A 4 x 1 picture: key colour, red, a near-key colour, white.
QImage sample(QRgb second = qRgb(255, 0, 0))
{
    // This format has no alpha channel, so transparency found later was added by the button.
    QImage image(4, 1, QImage::Format_RGB32);
    // The key colour has blue 254. Its neighbour with blue 255 must stay opaque, which shows that
    // the match is exact.
    image.setPixel(0, 0, qRgb(255, 0, 254));
    image.setPixel(1, 0, second);
    image.setPixel(2, 0, qRgb(255, 0, 255));
    image.setPixel(3, 0, qRgb(255, 255, 255));
    return image;
}

TEST(FlatButton, KeyColourAndGreyCopy)
{
    uitest::AppReady app;
    FlatButton button;
    button.SetImages(sample(), sample(qRgb(0, 0, 255)), QImage());
    // Red gives 0.299 * 255 = 76.2, hence 76. With full blue added it is (0.299 + 0.114) * 255 =
    // 105.3, hence 105.
    const QImage grey = FlatButton::GreyCopy(button.GetNormalImage());
    struct Case {
        const char *what;
        const QImage &image;
        std::vector<QRgb> pixels;
    };
    // The leading 0 is a fully transparent black pixel: the key colour is cleared together with
    // its alpha.
    const Case cases[] = {
        {"normal", button.GetNormalImage(), {0, qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(255, 255, 255)}},
        {"hot", button.GetHotImage(), {0, qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(255, 255, 255)}},
        // Rec. 601 luma of red is 76, of RGB(255,0,255) 105; transparency is kept.
        {"grey copy", grey, {0, qRgb(76, 76, 76), qRgb(105, 105, 105), qRgb(255, 255, 255)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.image.pixel(x, 0), c.pixels[size_t(x)]) << x;
    }
    // What the button shows under the pointer and when disabled.
    EXPECT_EQ(premultiplied(button.icon().pixmap(4, 1, QIcon::Active).toImage()), premultiplied(button.GetHotImage()));
    EXPECT_TRUE(button.GetDisabledImage().isNull()) << "Qt greys it";
    EXPECT_TRUE(button.autoRaise()) << "the frame shows only under the pointer";
}

TEST(FlatButton, BitmapsByResourceId)
{
    uitest::AppReady app;
    FlatButton button;
    // 103 and 102: arrows on the key colour.
    ASSERT_TRUE(button.SetBitmaps(103, 102, FlatButton::kGreyCopy));
    const QImage up = ui::Resources::Bitmap(103).toImage();
    EXPECT_EQ(button.GetNormalImage().size(), up.size());
    EXPECT_EQ(button.iconSize(), up.size());
    EXPECT_EQ(qAlpha(button.GetNormalImage().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(button.GetDisabledImage().pixel(0, 0)), 0) << "the grey copy keeps the transparency";
    EXPECT_EQ(button.GetDisabledImage(), FlatButton::GreyCopy(button.GetNormalImage()));
    // Picture 103 exists, but the call is all or nothing: when one of the two is missing it
    // returns false and keeps the pictures of the earlier call.
    EXPECT_FALSE(button.SetBitmaps(103, 64999)) << "a missing hot picture";
    EXPECT_EQ(button.GetHotImage().size(), up.size()) << "pictures unchanged";
    // An id of 0 means no hot picture, which is no error, unlike an id that cannot be found.
    // Without the grey flag the earlier disabled picture is dropped too.
    ASSERT_TRUE(button.SetBitmaps(103, 0, 0));
    EXPECT_TRUE(button.GetHotImage().isNull());
    EXPECT_TRUE(button.GetDisabledImage().isNull());
}

TEST(FlatButton, MenuChoiceIsACommandOfTheParent)
{
    uitest::AppReady app;
    // Records the command ids it receives, so the test sees both which command arrived and how
    // often.
    struct Parent : ui::Wnd {
        Parent()
        {
            OnCommand(32811, [this] { commands.push_back(32811); });
            OnCommand(32812, [this] { commands.push_back(32812); });
        }
        std::vector<UINT> commands;
    } parent;
    FlatButton button(&parent);
    // Created on the heap because the button takes it over and deletes it.
    auto *menu = new QMenu;
    // The action's data holds the command id that the parent gets; the text plays no part in the
    // routing.
    menu->addAction("First")->setData(32811);
    menu->addAction("Second")->setData(32812);
    button.SetMenu(menu);
    button.SetTooltipText(CString(u"Choose"));
    EXPECT_EQ(button.toolTip(), "Choose");
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    // Stands for the user's choice without opening the menu.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(parent.commands, std::vector<UINT>{32812});
    QPointer<QMenu> owned = menu;
    // The old menu is gone as soon as this returns. No event loop runs before the check, so a
    // deferred deletion would fail it.
    button.SetMenu(nullptr);
    EXPECT_TRUE(owned.isNull()) << "the button owns its menu";
}

// Three flat buttons: normal, under the pointer (hot picture and frame) and disabled (grey copy).
TEST_F(SmallControlsXvfb, FlatButtons)
{
    QWidget window;
    window.resize(200, 60);
    // Declared after the window, so the buttons leave it before it is destroyed and it does not
    // delete them.
    FlatButton normal(&window), hot(&window), disabled(&window);
    int x = 10;
    for (FlatButton *button : {&normal, &hot, &disabled}) {
        ASSERT_TRUE(button->SetBitmaps(103, 102, FlatButton::kGreyCopy));
        button->setGeometry(x, 10, 40, 40);
        x += 60;
    }
    disabled.setEnabled(false);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    QApplication::setActiveWindow(&window);
    // The pointer can only be placed once the window is exposed, and it must still be there when
    // the picture is taken.
    EXPECT_TRUE(hover(hot));
    const QImage shot = shown(window, "flat-buttons-normal-hot-disabled.png");
    // Each button shows its picture; the hot one with its frame, so other than normal. (The grey
    // copy of the black arrow is black too.)
    for (FlatButton *button : {&normal, &hot, &disabled})
        uitest::ExpectAreaShows(shot, button->geometry());
    // Both areas are 40 x 40 pixels, so a difference comes from the content and not from the size.
    EXPECT_TRUE(shot.copy(normal.geometry()) != shot.copy(hot.geometry())) << "the hot button looks normal";
}

} // namespace

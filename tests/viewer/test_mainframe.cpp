// The viewer's frame and About box: placement in and out, always on top without moving, the menu
// with its grey commands, Enter routed to the view, and the About box's texts.
#include "viewer/mainframe.h"

#include "imaging/include/hvz/imaging.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/menus.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"
#include "viewer/aboutbox.h"
#include "viewer/proofimageview.h"
#include "viewer/viewerresources.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

// Each test sets the shared viewer settings first, then creates the frame, which reads them, and
// ends it with DestroyWindow.
class ViewerFrame : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        RegisterImagingClasses();
        RegisterViewerResources();
        // The settings are one object shared by the whole process, so a placement or an
        // always-on-top flag left by another test would change the next frame.
        GetViewerSettings() = ViewerSettings();
    }
    void TearDown() override
    {
        GetViewerSettings() = ViewerSettings();
        SettingsTest::TearDown();
    }
    // Members are constructed before SetUp runs, so both helpers exist before a test creates its
    // first widget.
    uitest::AppReady m_app;
    uitest::ScriptedPrompter m_prompter;
};

// The placement holds corners while Qt's geometry holds a size: 40 to 640 and 50 to 450 become 600
// by 400.
TEST_F(ViewerFrame, OpensAtTheStoredPlacementAndNotesItsOwnWhenDestroyed)
{
    WINDOWPLACEMENT placement;
    placement.length = WINDOWPLACEMENT::kSize;
    placement.showCmd = SW_SHOWNORMAL;
    placement.left = 40;
    placement.top = 50;
    placement.right = 640;
    placement.bottom = 450;
    GetViewerSettings().placement = placement;
    auto *frame = new CMainFrame;
    // The rectangle passed in is empty, so the geometry checked next can only come from the stored
    // placement.
    ASSERT_TRUE(frame->Create(nullptr, CRect(), 0));
    EXPECT_EQ(frame->geometry(), QRect(40, 50, 600, 400));
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    // Moving the frame away from the stored placement shows that DestroyWindow writes the current
    // geometry; otherwise the old 40, 50 would still be read back.
    frame->setGeometry(60, 70, 500, 300);
    frame->DestroyWindow();
    EXPECT_EQ(GetViewerSettings().placement.Normal(), QRect(60, 70, 500, 300));
    EXPECT_EQ(GetViewerSettings().placement.length, 44u);
}

TEST_F(ViewerFrame, WithoutAPlacementItOpensAtItsDefaultSize)
{
    auto *frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, CRect(), 0));
    EXPECT_EQ(frame->size(), QSize(800, 600));
    // Qt sets WA_Moved once a widget has been given a position. Its absence means that only the
    // size was chosen and the window system may place the frame.
    EXPECT_FALSE(frame->testAttribute(Qt::WA_Moved));
    frame->DestroyWindow();
}

TEST_F(ViewerFrame, AlwaysOnTopChangesWithoutMovingTheFrame)
{
    GetViewerSettings().alwaysOnTop = true;
    auto *frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, CRect(), 0));
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    frame->setGeometry(30, 40, 400, 300);
    // The frame has to be visible before the switch, because Qt hides a widget whose window flags
    // change. The visibility check in the loop would otherwise prove nothing.
    frame->show();
    // The frame starts on top, so going to false and then to true makes both passes a real change.
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        // ApplyAlwaysOnTop takes no argument and goes by the settings, so they must be changed
        // before the call.
        GetViewerSettings().alwaysOnTop = onTop;
        frame->ApplyAlwaysOnTop();
        EXPECT_EQ(bool(frame->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(frame->geometry(), QRect(30, 40, 400, 300));
        EXPECT_TRUE(frame->isVisible());
    }
    frame->DestroyWindow();
}

TEST_F(ViewerFrame, MenuAndCommands)
{
    auto *frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, CRect(), 0));
    QStringList titles;
    for (QAction *popup : frame->menuBar()->actions())
        titles << popup->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Help"}));
    QStringList file;
    for (QAction *item : frame->menuBar()->actions().front()->menu()->actions())
        file << item->text();
    // The text after the tab is the shortcut column, and the empty string is the separator, which
    // is an action without text.
    EXPECT_EQ(file, QStringList({"&Load...\tEnter", "&Setup...", "&Color Management...", "", "E&xit"}));
    // Load is the view's; the dialogs are not there yet, so their commands are grey.
    EXPECT_TRUE(ui::HasCommandHandler(*frame, ID_VIEWER_LOAD));
    // Asking the view itself shows where the handler lives; the frame's answer above comes through
    // command routing.
    EXPECT_TRUE(frame->GetView()->HasCommandHandler(ID_VIEWER_LOAD));
    for (UINT grey : {ID_VIEWER_SETUP, ID_VIEWER_COLOR_MANAGEMENT}) {
        ui::CmdUI state(grey);
        ui::UpdateCommand(*frame, state, true);
        EXPECT_FALSE(state.enabled) << grey;
    }
    const ui::AcceleratorTable *keys = ui::FindAccelerators(IDR_VIEWER_MAINFRAME);
    ASSERT_TRUE(keys);
    // Key_Return is the main Enter key; Qt reports the one on the keypad as Key_Enter.
    EXPECT_EQ(keys->front().key, QKeySequence(Qt::Key_Return));
    EXPECT_EQ(keys->front().id, ID_VIEWER_LOAD);
    frame->DestroyWindow();
}

TEST_F(ViewerFrame, AboutBoxTexts)
{
    CViewerAboutDlg about;
    // Builds the controls without running the dialog, so its labels can be searched at once.
    about.EnsureBuilt();
    EXPECT_EQ(about.windowTitle(), QString("About Zintaro"));
    QStringList texts;
    bool icon = false;
    for (QLabel *label : about.findChildren<QLabel *>()) {
        texts << label->text();
        // Labels that hold text give a null pixmap, so one label with a picture is enough to set
        // the flag.
        icon = icon || !label->pixmap(Qt::ReturnByValue).isNull();
    }
    EXPECT_TRUE(texts.contains("Pelmora Version 1.1.0")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Copyright (C) Quorvane")) << texts.join("|").toStdString();
    EXPECT_TRUE(icon);
}

} // namespace

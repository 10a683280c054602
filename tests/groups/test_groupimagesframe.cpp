// The images mode frame over a job file store: its toolbar, the docked correction bar and the
// floated import panel, the import commands with their check marks, the tree's choices reaching the
// images view, the command route, and the bar state kept across frames.
#include "groups/images/groupimagesframe.h"

#include "controls/widgets/mysplitterwnd.h"
#include "controls/widgets/mytreectrl.h"
#include "app/mainwindowstate.h"
#include "groups/images/groupimagesview.h"
#include "images/hotsource/imagesfromhotdlg.h"
#include "images/hotsource/imagesimportpaneldlg.h"
#include "images/imagecorrectdlg.h"
#include "platform/settings/profile.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/groups/groupimagestest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QEvent>
#include <QToolBar>

#include <gtest/gtest.h>

namespace groupimagestest {
namespace {

using F = CGroupImagesFrame;
using V = CGroupImagesView;

// The main window state is global, so the placement is saved and put back around each test. Tests
// make the frame themselves, after they have filled the document or changed the placement.
class GroupImagesFrameTest : public GroupImagesTest {
protected:
    void SetUp() override
    {
        GroupImagesTest::SetUp();
        // Comes before make(), which asks MakeModeFrame for mode 3 and casts the result to this
        // frame type.
        RegisterGroupImagesFrame();
        m_savedPlacement = GetMainWindowState().placement;
        // Fixes the corner from which the floated panel's position is worked out, so the test can
        // compute the same point.
        GetMainWindowState().placement.right = 1000;
        GetMainWindowState().placement.bottom = 700;
    }
    void TearDown() override
    {
        // The frame goes first, while the document it was made with still exists.
        destroy();
        GetMainWindowState().placement = m_savedPlacement;
        GroupImagesTest::TearDown();
    }
    // Overwrites the plain pointer, so an earlier frame has to be ended with destroy() first or
    // nothing would destroy it.
    F &make()
    {
        frame = static_cast<F *>(MakeModeFrame(3, document.get(), nullptr));
        frame->resize(900, 600);
        frame->show();
        return *frame;
    }
    // Does nothing without a frame, so a test may call it and TearDown may follow.
    void destroy()
    {
        if (!frame)
            return;
        frame->DestroyWindow();
        // Carries out deletions that Qt has put off until an event loop runs. Without this the
        // frame's dialogs could still exist when a test checks that they are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame = nullptr;
    }
    // Sends the update call through the frame's command route, as a menu would, and returns what
    // the handlers set: enabled, check and handled.
    ui::CmdUI update(UINT id)
    {
        ui::CmdUI cmd(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        frame->OnCmdMsg(id, call);
        return cmd;
    }

    F *frame = nullptr;

private:
    WINDOWPLACEMENT m_savedPlacement;
};

TEST_F(GroupImagesFrameTest, MakesTheToolbarTheDockedBarAndTheFloatedPanel)
{
    F &f = make();
    ASSERT_NE(f.GetToolBar(), nullptr);
    EXPECT_EQ(f.GetToolBar()->windowTitle(), QString("Control Bar"));
    std::vector<UINT> commands;
    // Separators are written as 0, so the one list checks the commands, their order and their
    // grouping.
    for (QAction *action : f.GetToolBar()->actions())
        commands.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    EXPECT_EQ(commands, (std::vector<UINT>{57600, 57601, 57603, 0, 33501, 0, 33001, 0, 33003, 0, 33004, 33005, 33025}));

    QDockWidget *bar = f.CorrectionBar().GetDock();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QString("Image Corrections"));
    EXPECT_EQ(f.dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_EQ(bar->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(bar->isHidden());

    QDockWidget *panel = f.ImportPanel().GetDock();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QString("Images Import Options Panel"));
    // The panel floats from the start but stays hidden until its command is given.
    EXPECT_TRUE(panel->isFloating());
    EXPECT_TRUE(panel->isHidden());
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    // The panel's corner lies 140 by 50 dialog units up and left of the main window's corner at
    // 1000, 700. The units are turned into pixels by DialogUnits, so the offset is not a fixed
    // pixel count.
    EXPECT_EQ(panel->pos(), QPoint(1000 - units.X(140), 700 - units.Y(50)));

    // The two import dialogs differ: the hot one exists, hidden, as soon as the frame does, while
    // the disk one is made by its first command.
    ASSERT_NE(f.HotDialog(), nullptr);
    EXPECT_TRUE(f.HotDialog()->isHidden());
    EXPECT_EQ(f.DiskDialog(), nullptr);
    EXPECT_EQ(f.Splitter().GetPane(0, 0), &f.FoldersView());
    EXPECT_EQ(f.Splitter().GetPane(0, 1), &f.ImagesView());
    EXPECT_EQ(f.GetMenuId(), 511u);
}

TEST_F(GroupImagesFrameTest, ImportCommandsShowAndHideTheirWindowsWithCheckMarks)
{
    F &f = make();
    struct Case {
        UINT id;
        // Looked up anew each time, since the disk dialog is still null when the table is built.
        std::function<QWidget *()> window;
        // False for the options panel: its command shows and hides it, but the command carries no
        // check mark even while the panel is visible.
        bool checks;
    };
    const Case cases[] = {
        {F::ID_IMPORT_FROM_DISK, [&f] { return f.DiskDialog(); }, true},
        {F::ID_IMPORT_FROM_HOT, [&f] { return f.HotDialog(); }, true},
        {F::ID_IMPORT_OPTIONS_PANEL, [&f] { return f.ImportPanel().GetDock(); }, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(update(c.id).check, 0) << c.id;
        ui::ExecuteCommand(f, c.id);
        ASSERT_NE(c.window(), nullptr) << c.id;
        EXPECT_TRUE(c.window()->isVisible()) << c.id;
        EXPECT_EQ(update(c.id).check, c.checks ? 1 : 0) << c.id;
        // The same command serves as a switch, so the second call hides what the first one showed.
        ui::ExecuteCommand(f, c.id);
        EXPECT_FALSE(c.window()->isVisible()) << c.id;
        EXPECT_EQ(update(c.id).check, 0) << c.id;
    }
    // The dialog has been shown and hidden by now. Showing it again must reuse it, so the pointer
    // has to stay the same.
    ui::Dialog *disk = f.DiskDialog();
    ui::ExecuteCommand(f, F::ID_IMPORT_FROM_DISK);
    EXPECT_EQ(f.DiskDialog(), disk) << "the disk dialog is made once";
}

TEST_F(GroupImagesFrameTest, TheTreesChoicesSetWhatTheViewShows)
{
    const auto ids = addImages(3);
    const CString grouped = addFolder("Class A");
    const CString empty = addFolder("Class B");
    // The group lists i2 before i0, the reverse of the order they were added in, so the cells
    // below prove that the view keeps the group's own order. Only i1 is left unallocated.
    const CString group = addGroup(grouped, {ids[2], ids[0]});
    F &f = make();
    f.ActivateMode();
    CMyTreeCtrl &tree = f.FoldersView().Tree();
    struct Case {
        std::function<QTreeWidgetItem *()> item;
        int mode;
        std::vector<std::string> cells;
    };
    // Each choice replaces what the last one showed. Class A comes twice, the second time after
    // "Folders" has emptied the view, to show that the group comes back. Class B has no group, so
    // it shows nothing, just as "Folders" does.
    const Case cases[] = {
        {[&f] { return f.FoldersView().AllItem(); }, V::ModeAll, {"i0", "i1", "i2"}},
        {[&f] { return f.FoldersView().UnallocatedItem(); }, V::ModeUnallocated, {"i1"}},
        {[&f, grouped] { return f.FoldersView().FolderItem(grouped); }, V::ModeGroup, {"i2", "i0"}},
        {[&f] { return f.FoldersView().FoldersItem(); }, V::ModeNothing, {}},
        {[&f, grouped] { return f.FoldersView().FolderItem(grouped); }, V::ModeGroup, {"i2", "i0"}},
        {[&f, empty] { return f.FoldersView().FolderItem(empty); }, V::ModeNothing, {}},
    };
    for (const Case &c : cases) {
        tree.SelectItem(c.item());
        EXPECT_EQ(f.ImagesView().GetMode(), c.mode) << c.item()->text(0).toStdString();
        // Compares names in cell order, so a wrong order fails as well as a wrong set.
        EXPECT_EQ(named(f.ImagesView().GetCellIds()), c.cells) << c.item()->text(0).toStdString();
    }
    tree.SelectItem(f.FoldersView().FolderItem(grouped));
    EXPECT_EQ(f.ImagesView().GetGroup(), group);
}

// A job opened (or made) shows its images at once: the tree's first selection is "All".
TEST_F(GroupImagesFrameTest, AnOpenedJobShowsAllItsImages)
{
    addImages(3);
    F &f = make();
    f.ActivateMode();
    // The job is saved first so that there is something at its path to open again; the path is
    // read before closing.
    ASSERT_TRUE(document->SaveJob());
    const CString job = document->GetJobPath();
    ASSERT_TRUE(document->CloseJob());
    // Closing must leave the view showing nothing, so the "All" checked further down can only come
    // from the opening.
    EXPECT_EQ(f.ImagesView().GetMode(), V::ModeNothing);
    ASSERT_TRUE(document->OpenJob(job, 0));
    EXPECT_EQ(f.FoldersView().Tree().GetSelectedItem(), f.FoldersView().AllItem());
    EXPECT_EQ(f.ImagesView().GetMode(), V::ModeAll);
    EXPECT_EQ(named(f.ImagesView().GetCellIds()), (std::vector<std::string>{"i0", "i1", "i2"}));
}

TEST_F(GroupImagesFrameTest, CommandsReachTheTreeAndTheView)
{
    F &f = make();
    // The tree's new folder is enabled with a job; the view's primary command is not outside a group.
    EXPECT_TRUE(update(CGroupImagesFoldersView::ID_NEW_FOLDER).enabled);
    const ui::CmdUI primary = update(V::ID_MAKE_PRIMARY);
    // Being handled yet disabled shows that the view received the command and turned it down. A
    // command nobody takes would leave handled unset.
    EXPECT_TRUE(primary.handled);
    EXPECT_FALSE(primary.enabled);
    ui::ExecuteCommand(f, CGroupImagesFoldersView::ID_NEW_FOLDER);
    // The test has selected no item, so the new folder has to land at the top level.
    EXPECT_EQ(document->GetTopLevelFolders().size(), 1);
    // The correction bar's own commands are reached after the views.
    ui::CmdCall query{ui::CN_COMMAND, nullptr, true};
    EXPECT_TRUE(f.OnCmdMsg(CImageCorrectDlg::ID_CROP_REST, query));
}

TEST_F(GroupImagesFrameTest, BarStateIsKeptAndTheDialogsGoWithTheFrame)
{
    F &first = make();
    ui::ExecuteCommand(first, F::ID_IMPORT_OPTIONS_PANEL);
    ui::ExecuteCommand(first, F::ID_IMPORT_FROM_DISK);
    // A QPointer becomes null when its object is deleted, so it can be checked after the frame is
    // gone, where a plain pointer would dangle.
    QPointer<QWidget> disk = first.DiskDialog();
    QPointer<QWidget> hot = first.HotDialog();
    destroy();
    EXPECT_TRUE(disk.isNull());
    EXPECT_TRUE(hot.isNull());

    // The second frame knows of the panel only through the stored state, so finding it shown
    // proves that the first frame wrote that state and this one read it.
    F &second = make();
    EXPECT_FALSE(second.ImportPanel().GetDock()->isHidden()) << "the shown panel is shown again";
    destroy();

    const BYTE garbage[] = {1, 2, 3, 4, 5};
    // Written after the second frame is gone, so its own saving cannot replace these bytes, and
    // before the third frame reads them. That frame then falls back to the default, with the panel
    // hidden, although it was last shown.
    WriteProfileBinary(u"Images Frame\\Bars", u"State", garbage, sizeof garbage);
    F &third = make();
    EXPECT_TRUE(third.ImportPanel().GetDock()->isHidden()) << "an unreadable state is ignored";
}

} // namespace
} // namespace groupimagestest

namespace groupimagestest {
namespace {

// Pictures of the images mode for a person to look at (ctest GroupsDialogsUnderXvfb writes them to
// build/screenshots/groups): the folder tree, a group's images and the correction bar; the import
// options panel floated near the main window's bottom right corner.
class ScreenshotsOfImagesMode : public GroupImagesFrameTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R GroupsDialogsUnderXvfb";
        GroupImagesFrameTest::SetUp();
        folderPath = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folderPath);
    }
    QString folderPath;
};

TEST_F(ScreenshotsOfImagesMode, TreeViewBarAndFloatedPanel)
{
    const auto ids = addImages(4);
    const CString classA = addFolder("Class A");
    addFolder("Class B");
    addFolder("Row 1", classA);
    // An order unlike that of the ids, so the check on the cells also proves the group's order.
    addGroup(classA, {ids[2], ids[0], ids[1]});
    const QRect place(60, 60, 1100, 760);
    // QRect::right() is left + width - 1, hence the + 1: 60 + 1100 gives a right edge of 1160, and
    // 60 + 760 a bottom edge of 820. Both are set before make(), because the panel gets its
    // position while the frame is being made.
    GetMainWindowState().placement.right = place.right() + 1;
    GetMainWindowState().placement.bottom = place.bottom() + 1;
    F &f = make();
    f.setGeometry(place);
    f.ActivateMode();
    ASSERT_TRUE(uitest::WaitExposed(&f));
    f.FoldersView().Tree().expandAll();
    f.FoldersView().Tree().SelectItem(f.FoldersView().FolderItem(classA));
    // Being exposed does not mean that everything has been painted, so the window gets a little
    // time before it is grabbed.
    QTest::qWait(300);
    uitest::ExpectGrabbed(f, folderPath + "/images-mode.png");
    EXPECT_EQ(named(f.ImagesView().GetCellIds()), (std::vector<std::string>{"i2", "i0", "i1"}));
    // The bar docks at the left, the tree beside it, the view on the right.
    EXPECT_LT(f.CorrectionBar().GetDock()->geometry().right(), f.FoldersView().mapTo(&f, QPoint(0, 0)).x());
    // The views sit inside the splitter, so their left edges are mapped to the frame before they
    // are compared.
    EXPECT_LT(f.FoldersView().mapTo(&f, QPoint(0, 0)).x(), f.ImagesView().mapTo(&f, QPoint(0, 0)).x());

    ui::ExecuteCommand(f, F::ID_IMPORT_OPTIONS_PANEL);
    QDockWidget *panel = f.ImportPanel().GetDock();
    ASSERT_TRUE(uitest::WaitExposed(panel));
    QTest::qWait(300);
    // The floated panel is a window of its own and would be missing from a grab of the frame, so
    // the whole screen is taken.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    uitest::ExpectSaved(screen, folderPath + "/images-import-panel.png");
    const QRect shown = panel->frameGeometry();
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    // The same rule as for the 1000 by 700 corner, now measured from 1160, 820.
    EXPECT_EQ(panel->pos(), QPoint(place.right() + 1 - units.X(140), place.bottom() + 1 - units.Y(50)));
    // Cut to the screen, as a part of the panel beyond its edge has no pixels in the picture to
    // check.
    uitest::ExpectAreaShows(screen, shown.intersected(screen.rect()));
}

} // namespace
} // namespace groupimagestest

// The Names mode frame over a job file store: choosing groups writes the names pane's edits first,
// the mode hooks, the group commands with their dialogs answered by a script, the face wizard
// through a fake, and the photograph pane's images.
#include "groups/names/groupnamesframe.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "foundation/events/events.h"
#include "groups/form/groupcopiesdlg.h"
#include "groups/names/groupnamesdataview.h"
#include "groups/names/groupnamesfaceswizard.h"
#include "groups/names/groupnamesviews.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/groups/grouplisttest.h"

#include <QToolBar>

#include <gtest/gtest.h>

namespace grouppagetest {
namespace {

using POSITION = CGroupNames::POSITION;
using F = CGroupNamesFrame;
using I = CGroupNamesImageView;

// Replaces the frame's dialog loop, so that commands which open a dialog can run in a test without
// a user.
class ScriptedNamesFrame : public CGroupNamesFrame {
public:
    using CGroupNamesFrame::CGroupNamesFrame;
    std::function<int(ui::Dialog &)> script;

protected:
    int RunDialog(ui::Dialog &dialog) override
    {
        // The dialog is created before the script runs, so a script can work on its controls. No
        // modal loop is entered; the script's return value becomes the dialog's result, and
        // without a script the result is IDCANCEL.
        dialog.Create(nullptr);
        const int result = script ? script(dialog) : IDCANCEL;
        dialog.EndDialog(result);
        return result;
    }
};

// Returns the outcome and the rows fixed when it was made, so the frame's wizard command runs
// without a window or a real detector.
class FakeWizard : public GroupNamesFacesWizard {
public:
    FakeWizard(bool accept, std::vector<Row> rows) : m_accept(accept), m_rows(std::move(rows)) {}
    bool DoModal() override { return m_accept; }
    std::vector<Row> GetArrangement() const override { return m_rows; }

private:
    bool m_accept;
    std::vector<Row> m_rows;
};

// The first group has two images and three rows: a subject with a typed name, an empty row, and
// another subject. The empty row in the middle shows whether rows keep their index; the second
// group gives the frame something to switch to.
class GroupNamesFrameTest : public grouplisttest::GroupListTest {
protected:
    void SetUp() override
    {
        GroupListTest::SetUp();
        uitest::App();
        RegisterGroupNamesFrame();
        previousWizard = RegisterGroupNamesFacesWizard(nullptr);
        ann = subject("Ann", "Cole", room);
        ben = subject("Ben", "Cole", room);
        first = group(room, "First", base(""), {image(1), image(2)},
                      rows({{"Front", {person(ann), typed("Guest")}}, {"Middle", {}}, {"Back", {person(ben)}}}));
        second = group(folder("Room 2"), "Second", base(""), {}, rows({{"Only", {}}}));
        frame = std::make_unique<ScriptedNamesFrame>(document.get(), nullptr);
    }
    void TearDown() override
    {
        // The frame was built on a raw pointer to the document, so it is destroyed before the base
        // class tears down. As a plain member it would otherwise live until the fixture's
        // destructor.
        frame.reset();
        RegisterGroupNamesFacesWizard(previousWizard);
        GroupListTest::TearDown();
    }
    bool enabled(UINT id)
    {
        // Asks through the frame's command routing, as a menu or button would, so the answer also
        // covers commands that a pane handles.
        ui::CmdUI state(id);
        ui::UpdateCommand(*frame, state);
        return state.enabled;
    }

    gqvtest::IsolatedSettings isolated;
    GroupNamesFacesWizardFactory previousWizard;
    CString ann, ben, first, second;
    std::unique_ptr<ScriptedNamesFrame> frame;
};

TEST_F(GroupNamesFrameTest, PickingAnotherGroupWritesThePendingEditFirst)
{
    EXPECT_FALSE(enabled(F::ID_APPLY_ROW_NAMES)) << "no group chosen";
    frame->SelectGroup(first);
    EXPECT_TRUE(enabled(F::ID_APPLY_ROW_NAMES));
    CGroupNamesDataView &view = frame->DataView();
    CGridCtrl &rows = view.RowsGrid();
    // Row 0 of the grid is the heading, so grid row 2 is stored row 1, "Middle".
    rows.SetItemText(2, 0, CString("Centre"));
    // Setting the text from code is not an edit by the user; this message stands in for the end of
    // one and leaves the view with a change to write.
    rows.SendMessageToParent(2, 0, GVN_ENDLABELEDIT);
    frame->SelectGroup(second);
    // Nothing asked for a save: choosing the second group was enough to write the edit, and it
    // went to the first group, not to the one just chosen.
    EXPECT_EQ(document->GetGroupPageNames(first).GetRow(1).Description, CString("Centre"));
    EXPECT_EQ(view.RowsGrid().GetItemText(1, 0), CString("Only"));
}

TEST_F(GroupNamesFrameTest, ModeHooksSetTheScanFlagAndCommandsReachTheNamesPane)
{
    frame->SelectGroup(first);
    frame->ActivateMode();
    EXPECT_TRUE(frame->DataView().IsActive());
    frame->DataView().RowsGrid().SetFocusCell(1, 0);
    frame->DataView().RowsGrid().SetSelectedRows(1, 1);
    // The focus and selection were set from code, so the view is told of them by the message the
    // grid sends its parent.
    frame->DataView().RowsGrid().SendMessageToParent(1, 0, GVN_SELCHANGED);
    // The command belongs to the names pane but is asked of the frame, so it is enabled only if
    // the frame passes it on.
    EXPECT_TRUE(enabled(CGroupNamesDataView::ID_FILL_WITH_MISSING)) << "routed to the names pane";
    frame->DeactivateMode();
    EXPECT_FALSE(frame->DataView().IsActive());
    ASSERT_NE(frame->GetToolBar(), nullptr);
    // QToolBar counts separators among its actions, hence 9 + 2 = 11.
    EXPECT_EQ(frame->GetToolBar()->actions().size(), 11) << "nine buttons, two separators";
}

// The rows are applied with nothing edited, so what is stored must come back the same: subjects
// stay linked by id, typed text stays text, and the empty middle row is not dropped, which leaves
// Ben in row 2.
TEST_F(GroupNamesFrameTest, ApplyRowNamesKeepsEveryPlace)
{
    frame->SelectGroup(first);
    ASSERT_TRUE(ui::ExecuteCommand(*frame, F::ID_APPLY_ROW_NAMES));
    const CGroupNames stored = document->GetGroupPageNames(first);
    ASSERT_EQ(stored.GetRowCount(), 3u);
    EXPECT_EQ(stored.GetRow(0).Positions.size(), 2u);
    EXPECT_EQ(stored.GetRow(0).Positions[0].SubjectKey, ann);
    EXPECT_EQ(stored.GetRow(0).Positions[1].Text, CString("Guest"));
    EXPECT_EQ(stored.GetRow(2).Positions[0].SubjectKey, ben);
}

TEST_F(GroupNamesFrameTest, FaceWizard)
{
    frame->SelectGroup(first);
    EXPECT_FALSE(enabled(F::ID_DETECT_FACES)) << "no wizard registered";
    bool accept = false;
    const std::vector<GroupNamesFacesWizard::Row> arranged = {
        {CString("Row 1"), {document->GetItemKey(ben), CString()}}};
    // The lambda captures by reference, so changing accept below changes the outcome of the next
    // wizard without registering again. It refers to locals of this test, and TearDown puts the
    // previous factory back.
    RegisterGroupNamesFacesWizard([&](CTheDocument &, const CString &, const CString &, QWidget *) {
        return std::make_unique<FakeWizard>(accept, arranged);
    });
    ASSERT_TRUE(enabled(F::ID_DETECT_FACES));
    ui::ExecuteCommand(*frame, F::ID_DETECT_FACES);
    // The arrangement has one row, so a count of three shows that it was not stored.
    EXPECT_EQ(document->GetGroupPageNames(first).GetRowCount(), 3u) << "cancelled";
    accept = true;
    ui::ExecuteCommand(*frame, F::ID_DETECT_FACES);
    const CGroupNames stored = document->GetGroupPageNames(first);
    ASSERT_EQ(stored.GetRowCount(), 1u);
    EXPECT_EQ(stored.GetRow(0).Positions[0].SubjectKey, ben);
    EXPECT_EQ(stored.GetRow(0).Positions[1].Type, POSITION::TypeEmpty) << "an unnamed face";
    EXPECT_EQ(frame->DataView().RowsGrid().GetItemText(1, 0), CString("Row 1")) << "the pane reloads";
}

TEST_F(GroupNamesFrameTest, CopiesDialog)
{
    frame->SelectGroup(first);
    // The script accepts the dialog without touching it, so OK has to write back the value that
    // was loaded.
    frame->script = [](ui::Dialog &) { return IDOK; };
    const CGroupCopies before = document->GetGroupPageCopies(first);
    ui::ExecuteCommand(*frame, F::ID_GROUP_COPIES);
    EXPECT_EQ(document->GetGroupPageCopies(first).CopiesFrom, before.CopiesFrom);
    // With no script RunDialog answers IDCANCEL, so the page details dialog is cancelled and the
    // description must stay.
    frame->script = nullptr;
    ui::ExecuteCommand(*frame, F::ID_PAGE_DETAILS);
    EXPECT_EQ(document->GetGroupPageDescription(first).first, CString("First"));
}

// The group has two images, so index 0 is the first and 1 the last, and the previous and next
// commands are disabled at those ends instead of wrapping round.
TEST_F(GroupNamesFrameTest, ImagePane)
{
    frame->SelectGroup(first);
    I &images = frame->ImageView();
    EXPECT_EQ(images.GetImageIndex(), 0);
    EXPECT_FALSE(enabled(I::ID_PREVIOUS_IMAGE));
    ASSERT_TRUE(enabled(I::ID_NEXT_IMAGE));
    ui::ExecuteCommand(*frame, I::ID_NEXT_IMAGE);
    EXPECT_EQ(images.GetImageIndex(), 1);
    EXPECT_FALSE(enabled(I::ID_NEXT_IMAGE));
    // A write of the rows leaves the images alone: the second photograph stays.
    document->SetGroupPageRow(first, rows({{"New", {}}}));
    // The event is raised by hand and its effect is checked on the next line, so the frame has to
    // react before RaiseEvent returns.
    document->RaiseEvent(GroupChangedEvent(first));
    EXPECT_EQ(images.GetImageIndex(), 1);
    // Only the event is raised; the test does not delete the group from the document. The frame
    // must let go of its group on the event alone, which leaves no image, index -1.
    document->RaiseEvent(RemoveGroupEvent(first));
    EXPECT_EQ(images.GetImageIndex(), -1);
    EXPECT_TRUE(frame->GetGroup().IsEmpty());
}

} // namespace
} // namespace grouppagetest

namespace grouppagetest {
namespace {

TEST_F(GroupNamesFrameTest, FirstShowDividesTheFrame)
{
    // The size is set before the first show because the division is worked out from the space the
    // frame has then. With a central widget 1200 wide the list gets about 200.
    frame->resize(1200, 900);
    frame->show();
    frame->ActivateMode();
    const QWidget &list = frame->ListView();
    const QWidget &image = frame->ImageView();
    const QWidget &names = frame->DataView();
    EXPECT_NEAR(list.width(), frame->centralWidget()->width() / 6, 10);
    // The two heights are added instead of using the frame's height, which leaves out the bars and
    // the splitter handle: panes of 840 together would give the photograph 560. The tolerance of
    // 10 absorbs handles and rounding.
    EXPECT_NEAR(image.height(), (image.height() + names.height()) * 2 / 3, 10);
    EXPECT_EQ(image.x(), names.x()) << "one above the other, right of the list";
    // x() is relative to the parent widget, so the photograph's left edge is mapped to the frame
    // before it is compared with the list's width.
    EXPECT_GT(image.mapTo(frame.get(), QPoint()).x(), list.width() - 1);
}

} // namespace
} // namespace grouppagetest

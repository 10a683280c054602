// The images view of the images mode over a job file store: what each mode lists and in which
// order, what deleting does in each mode, the primary command with its enabling, and the events
// that refresh or empty the view.
#include "groups/images/groupimagesview.h"

#include "foundation/events/events.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/groups/groupimagestest.h"

#include <gtest/gtest.h>

namespace groupimagestest {
namespace {

using V = CGroupImagesView;
using Names = std::vector<std::string>;

// Each test fills the store first and only then calls makeGroupView, so the view meets images and
// groups that already exist. Images are compared by the names i0, i1 and so on, in the order
// addImages made them, which keeps the expected lists independent of the real ids.
class GroupImagesViewTest : public GroupImagesTest {
protected:
    void TearDown() override
    {
        // A test that stops before makeGroupView leaves the pointer null.
        if (groupView)
            groupView->DestroyWindow();
        // The view was built on the document's raw pointer, so it goes before the base fixture
        // tears down.
        groupView.reset();
        GroupImagesTest::TearDown();
    }
    // Builds the view, gives it a size, activates it and tells it that a job is open. No mode is
    // chosen here: the caller picks one with SetMode or ShowGroup.
    V &makeGroupView()
    {
        groupView = std::make_unique<V>(document.get());
        EXPECT_TRUE(groupView->Create(nullptr, CRect(0, 0, 640, 480), 0));
        groupView->resize(640, 480);
        groupView->SetActive(true);
        // The job was open before the view existed, so the notice is given by hand.
        groupView->OnJobOpened();
        return *groupView;
    }
    Names cells() { return named(groupView->GetCellIds()); }
    // Asks for the command's state through an update message carrying a CmdUI. The check on
    // OnCmdMsg matters: if the view did not handle the message, enabled would only hold the value
    // CmdUI started with.
    bool primaryEnabled()
    {
        ui::CmdUI cmd(V::ID_MAKE_PRIMARY);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        EXPECT_TRUE(groupView->OnCmdMsg(V::ID_MAKE_PRIMARY, call));
        return cmd.enabled;
    }

    std::unique_ptr<V> groupView;
};

TEST_F(GroupImagesViewTest, EachModeListsItsImagesWithThePrimaryFirst)
{
    const auto ids = addImages(5);
    // i3 is the group's primary image though its number is higher than i1's.
    const CString group = addGroup(addFolder("Class A"), {ids[3], ids[1]});
    // i1 is in both groups.
    addGroup(addFolder("Class B"), {ids[4], ids[1]});
    V &view = makeGroupView();
    EXPECT_EQ(cells(), Names{}) << "a new view shows nothing";

    struct Case {
        int mode;
        Names shown;
    };
    // The groups hold i3, i1 and i4, i1, which leaves i0 and i2 unallocated. ModeNothing comes
    // last, after cells have been shown, so its empty list proves that they were cleared.
    const Case cases[] = {
        {V::ModeAll, {"i0", "i1", "i2", "i3", "i4"}},
        {V::ModeUnallocated, {"i0", "i2"}},
        {V::ModeGroup, {"i3", "i1"}},
        {V::ModeNothing, {}},
    };
    for (const Case &c : cases) {
        if (c.mode == V::ModeGroup) {
            view.ShowGroup(group);
        } else {
            // A mode set this way is followed by an explicit RefreshList before the cells are
            // read; ShowGroup needs no such call here.
            view.SetMode(c.mode);
            view.RefreshList();
        }
        EXPECT_EQ(cells(), c.shown) << "mode " << c.mode;
    }
    // The loop ended in ModeNothing, so the group has to be shown again.
    view.ShowGroup(group);
    EXPECT_EQ(named(std::vector<CString>{view.GetPrimaryImage()}), Names{"i3"});
    EXPECT_EQ(view.GetDragSource(), group);
    view.SetMode(V::ModeAll);
    EXPECT_EQ(view.GetDragSource(), CString());
}

// Ids read from a file have storage of their own: the groups' copies of the images' ids still take
// those images out of the unallocated list, and an id only one character longer does not.
TEST_F(GroupImagesViewTest, UnallocatedMatchesGroupedIdsByTheirText)
{
    const auto ids = addImages(4);
    // Building a QString from a character pointer and a length copies the characters, while
    // copying a QString would share its buffer.
    const auto copyOf = [](const CString &id) { return CString(QString(id.qstring().constData(), id.GetLength())); };
    const CString copied = copyOf(ids[1]);
    // Guards the test itself: with a shared buffer, a comparison by address would pass too.
    ASSERT_NE(copied.qstring().constData(), ids[1].qstring().constData());
    addGroup(addFolder("Class A"), {copied, copyOf(ids[3]), ids[2] + CString("x")});
    V &view = makeGroupView();
    view.SetMode(V::ModeUnallocated);
    EXPECT_EQ(named(view.GetImageIds()), (Names{"i0", "i2"}));
}

TEST_F(GroupImagesViewTest, IncludesImageFollowsTheMode)
{
    const auto ids = addImages(2);
    addGroup(addFolder("Class A"), {ids[0]});
    V &view = makeGroupView();
    struct Case {
        int mode;
        bool grouped, loose;
    };
    // ModeGroup is set without naming a group, so even the grouped image i0 is not included.
    for (const Case &c : {Case{V::ModeNothing, false, false}, Case{V::ModeAll, true, true},
                          Case{V::ModeUnallocated, false, true}, Case{V::ModeGroup, false, false}}) {
        view.SetMode(c.mode);
        EXPECT_EQ(view.IncludesImage(ids[0]), c.grouped) << "mode " << c.mode;
        EXPECT_EQ(view.IncludesImage(ids[1]), c.loose) << "mode " << c.mode;
    }
}

TEST_F(GroupImagesViewTest, RemovingImagesDependsOnTheMode)
{
    const auto ids = addImages(3);
    // i0 stands twice in the list: one removal takes only its first entry.
    const CString group = addGroup(addFolder("Class A"), {ids[0], ids[1], ids[0], ids[2]});
    V &view = makeGroupView();
    struct Case {
        int mode;
        bool handled;
        Names left;
    };
    for (const Case &c : {Case{V::ModeAll, false, {"i0", "i1", "i0", "i2"}},
                          Case{V::ModeUnallocated, true, {"i0", "i1", "i0", "i2"}},
                          Case{V::ModeNothing, true, {"i0", "i1", "i0", "i2"}}}) {
        view.SetMode(c.mode);
        // Only ModeAll reports the removal as not handled. The other two modes report it as
        // handled, yet the stored group list stays as it was.
        EXPECT_EQ(view.RemoveImages(IdList{ids[0], ids[2]}), c.handled) << "mode " << c.mode;
        EXPECT_EQ(listOf(group), c.left) << "mode " << c.mode;
    }
    view.ShowGroup(group);
    ASSERT_EQ(named(std::vector<CString>{view.GetPrimaryImage()}), Names{"i0"});
    // From i0, i1, i0, i2 the first i0 and the i2 go, which leaves i1, i0.
    EXPECT_TRUE(view.RemoveImages(IdList{ids[0], ids[2]}));
    EXPECT_EQ(listOf(group), (Names{"i1", "i0"}));
    // The store's event refreshed the view: i1 heads the list now and sorts first.
    EXPECT_EQ(cells(), (Names{"i1", "i0"}));
    EXPECT_EQ(view.GetPrimaryImage(), ids[1]);
}

// The stored list and the cells differ in order. The command moves i2 ahead of i1, i3, i0, which
// keep their order; swapping it with the first entry would give i2, i3, i0, i1 instead. The cells
// show i2 and then the rest by number.
TEST_F(GroupImagesViewTest, MakePrimaryMovesExactlyTheSelectedImageToTheFront)
{
    const auto ids = addImages(4);
    const CString group = addGroup(addFolder("Class A"), {ids[1], ids[3], ids[0], ids[2]});
    V &view = makeGroupView();
    view.ShowGroup(group);
    // Cells: the primary, then by number.
    ASSERT_EQ(cells(), (Names{"i1", "i0", "i2", "i3"}));
    view.SelectImages(IdList{ids[2]});
    ASSERT_TRUE(primaryEnabled());
    ui::ExecuteCommand(view, V::ID_MAKE_PRIMARY);
    EXPECT_EQ(listOf(group), (Names{"i2", "i1", "i3", "i0"}));
    EXPECT_EQ(cells(), (Names{"i2", "i0", "i1", "i3"}));
    EXPECT_EQ(named(view.GetSelectedIds()), Names{"i2"}) << "the first cell is selected";
}

TEST_F(GroupImagesViewTest, MakePrimaryIsEnabledOnlyForOneSelectedImageNotFirst)
{
    const auto ids = addImages(3);
    const CString group = addGroup(addFolder("Class A"), {ids[0], ids[1], ids[2]});
    const CString single = addGroup(addFolder("Class B"), {ids[1]});
    V &view = makeGroupView();
    struct Case {
        const char *what;
        CString group; // empty: all images
        IdList selected;
        bool enabled;
    };
    // Each disabled case breaks one condition: exactly one image selected, not the group's first,
    // and a group shown.
    const Case cases[] = {
        {"the second cell", group, {ids[1]}, true},
        {"two images", group, {ids[1], ids[2]}, false},
        {"the first cell", group, {ids[0]}, false},
        {"nothing", group, {}, false},
        {"a group of one", single, {ids[1]}, false},
        {"all images", CString(), {ids[1]}, false},
    };
    for (const Case &c : cases) {
        if (c.group.IsEmpty()) {
            view.SetMode(V::ModeAll);
            view.RefreshList();
        } else {
            view.ShowGroup(c.group);
        }
        // Clears what the previous case selected, so that no case depends on the one before.
        view.SelectImages(IdList());
        view.SelectImages(c.selected);
        EXPECT_EQ(primaryEnabled(), c.enabled) << c.what;
    }
}

TEST_F(GroupImagesViewTest, AnyGroupChangeRefreshesTheUnallocatedImages)
{
    const auto ids = addImages(3);
    const CString group = addGroup(addFolder("Class A"), {ids[0]});
    V &view = makeGroupView();
    view.SetMode(V::ModeUnallocated);
    view.RefreshList();
    ASSERT_EQ(cells(), (Names{"i1", "i2"}));
    CGroupImages images = document->GetGroupPageImages(group);
    CGroupImages::IMAGE entry;
    entry.ImageID = ids[2];
    // Index 1 puts i2 behind i0, so i1 alone stays unallocated.
    images.Insert(1, entry);
    document->SetGroupPageImage(group, images);
    // RefreshList is not called after the store changes; the new cells come from the store's
    // events.
    EXPECT_EQ(cells(), Names{"i1"});
    document->DeleteGroupPage(group);
    EXPECT_EQ(cells(), (Names{"i0", "i1", "i2"})) << "a deleted group leaves its images unallocated";
}

TEST_F(GroupImagesViewTest, RemovingTheShownGroupShowsNothing)
{
    const auto ids = addImages(2);
    const CString shown = addGroup(addFolder("Class A"), {ids[0]});
    const CString other = addGroup(addFolder("Class B"), {ids[1]});
    V &view = makeGroupView();
    view.ShowGroup(shown);
    // Deleting the other group first shows that the view tells the groups apart and does not empty
    // itself on every deletion.
    document->DeleteGroupPage(other);
    EXPECT_EQ(view.GetMode(), V::ModeGroup);
    EXPECT_EQ(cells(), Names{"i0"});
    document->DeleteGroupPage(shown);
    EXPECT_EQ(view.GetMode(), V::ModeNothing);
    EXPECT_EQ(cells(), Names{});
}

TEST_F(GroupImagesViewTest, ClosingTheJobReturnsToNothing)
{
    const auto ids = addImages(1);
    const CString group = addGroup(addFolder("Class A"), {ids[0]});
    V &view = makeGroupView();
    view.ShowGroup(group);
    // Only the document is told to close; the view has to follow by itself.
    document->CloseJob();
    EXPECT_EQ(view.GetMode(), V::ModeNothing);
    EXPECT_EQ(view.GetList().GetCellCount(), 0);
}

} // namespace
} // namespace groupimagestest

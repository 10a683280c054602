// The images mode's folder tree over a job file store: the items and state pictures it builds, the
// choices it reports, making and deleting groups from the state picture, folders made, renamed,
// deleted and moved, the job's folder and group events, and images dropped from the images view
// (their drag data written by python), each checked through the document and the tree's icons.
#include "groups/images/groupimagesfoldersview.h"

#include "controls/widgets/mytreectrl.h"
#include "foundation/events/events.h"
#include "model/groups/pagedefaults.h"
#include "platform/com/dragdrop.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/groups/groupimagestest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QMimeData>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace groupimagestest {
namespace {

using T = CGroupImagesFoldersView;
using Names = std::vector<std::string>;

// Tests fill the document first and then call makeTree, so the tree is built from folders and
// groups that already exist. The owner records the choices the tree reports.
class FoldersViewTest : public GroupImagesTest {
protected:
    void TearDown() override
    {
        // The tree was given the document and the owner as plain pointers, so it is destroyed
        // before the base class tears down. It is null if makeTree was not reached.
        if (tree)
            tree->DestroyWindow();
        tree.reset();
        GroupImagesTest::TearDown();
    }
    // May be called again within a test. The new tree is then constructed before the assignment
    // deletes the earlier one, and references returned by earlier calls become invalid.
    T &makeTree()
    {
        tree = std::make_unique<T>(document.get(), &owner);
        tree->resize(300, 400);
        tree->show();
        tree->Rebuild();
        return *tree;
    }
    CMyTreeCtrl &ctl() { return tree->Tree(); }
    // An empty id stands for the root, so state(CString()) reads the picture of the "Folders"
    // item.
    int state(const CString &folderId) { return ctl().GetItemStateImage(tree->FolderItem(folderId)); }
    // The centre of the item's row in the view's coordinates (the tree fills the view).
    CPoint pointOf(QTreeWidgetItem *item)
    {
        const QPoint p = ctl().viewport()->mapTo(tree.get(), ctl().visualItemRect(item).center());
        return CPoint(p.x(), p.y());
    }
    // A point below the last item.
    CPoint blank()
    {
        const QPoint p = ctl().viewport()->mapTo(tree.get(), QPoint(5, ctl().viewport()->height() - 3));
        return CPoint(p.x(), p.y());
    }
    // Follows the order of a real drag: the hover must offer a move before the drop is made. The
    // hover is accepted for damaged bytes too, so only the returned value tells whether OnDrop
    // took the data.
    bool drop(const QByteArray &bytes, CPoint at)
    {
        QMimeData data;
        data.setData(QString::fromLatin1(CImagesView::kImageIdsFormat), bytes);
        EXPECT_EQ(tree->OnDragOver(tree.get(), &data, 0, at), DROPEFFECT_MOVE);
        return tree->OnDrop(tree.get(), &data, DROPEFFECT_MOVE, at);
    }
    // Lists one level only, in shown order; a null parent means the top-level items.
    std::vector<std::string> texts(QTreeWidgetItem *parent)
    {
        std::vector<std::string> out;
        for (int i = 0; i < (parent ? parent->childCount() : ctl().topLevelItemCount()); ++i)
            out.push_back((parent ? parent->child(i) : ctl().topLevelItem(i))->text(0).toStdString());
        return out;
    }

    // Declared before the tree, so it would also outlive the tree if members alone decided the
    // order of destruction.
    RecordingOwner owner;
    std::unique_ptr<T> tree;
};

TEST_F(FoldersViewTest, BuildsTheTopItemsAndSortedFoldersWithTheirStatePictures)
{
    // The folders are added against the expected order, "beta" before "Alpha" and "Zed" before
    // "Ant", so a tree that kept the order of creation would fail.
    const CString b = addFolder("beta");
    const CString a = addFolder("Alpha");
    const CString child = addFolder("Zed", a);
    addFolder("Ant", a);
    addGroup(b, {});
    T &view = makeTree();
    EXPECT_EQ(texts(nullptr), (Names{"All", "Unallocated", "Folders"}));
    EXPECT_EQ(texts(view.FoldersItem()), (Names{"Alpha", "beta"}));
    EXPECT_EQ(texts(view.FolderItem(a)), (Names{"Ant", "Zed"}));
    EXPECT_EQ(state(b), T::StateGroup);
    EXPECT_EQ(state(a), T::StateNoGroup);
    EXPECT_EQ(state(child), T::StateNoGroup);
    EXPECT_EQ(ctl().GetItemStateImage(view.AllItem()), T::StateNone);
    EXPECT_EQ(ctl().GetItemImage(view.FolderItem(a)), T::ImageFolder);
    EXPECT_EQ(ctl().GetItemSelectedImage(view.FolderItem(a)), T::ImageOpenFolder);
    // Building the tree selects nothing, so no choice is reported for it.
    EXPECT_EQ(ctl().GetSelectedItem(), nullptr);
    EXPECT_TRUE(view.MapsMatchTree());
    // Only "Folders" and the folder items stand for folders.
    EXPECT_EQ(view.ItemFolder(view.AllItem()), nullptr);
    EXPECT_EQ(view.ItemFolder(view.UnallocatedItem()), nullptr);
    EXPECT_EQ(view.ItemFolder(nullptr), nullptr);
    // "Folders" gives a pointer to an empty id, meaning the root folder, while the other top items
    // give a null pointer. Callers must test the pointer before they read the id, and must not
    // take an empty id for "no folder".
    ASSERT_NE(view.ItemFolder(view.FoldersItem()), nullptr);
    EXPECT_EQ(*view.ItemFolder(view.FoldersItem()), CString());
    EXPECT_TRUE(view.MapsMatchTree()) << "looking items up adds nothing";

    // The tree is not called here: it has to empty itself and drop its item maps when the document
    // reports the closing. A stale entry would leave FolderItem returning a deleted item.
    document->CloseJob();
    EXPECT_EQ(ctl().topLevelItemCount(), 0);
    EXPECT_EQ(view.FolderItem(a), nullptr);
    EXPECT_TRUE(view.MapsMatchTree());
}

TEST_F(FoldersViewTest, ChoosingAnItemTellsTheOwner)
{
    const CString a = addFolder("Alpha");
    T &view = makeTree();
    // Selecting from code counts as a choice just as a click does, and each selection is reported
    // once, in order.
    for (QTreeWidgetItem *item : {view.AllItem(), view.UnallocatedItem(), view.FoldersItem(), view.FolderItem(a)})
        ctl().SelectItem(item);
    EXPECT_EQ(owner.choices, (std::vector<std::string>{"all", "unallocated", "root", "folder:" + a.toUtf8()}));
}

TEST_F(FoldersViewTest, TogglingAsksOnlyForAGroupThatHoldsSomething)
{
    const auto ids = addImages(1);
    // Each case makes its own folder and group, puts something into the group with fill, and
    // toggles it once. The question is expected only when fill stored something.
    struct Case {
        const char *what;
        std::function<void(const CString &group)> fill;
        int answer; // 0: no question expected
        bool kept;
    };
    // Rows, images and versions each count as contents on their own, so each must bring up the
    // question. No keeps the group and its picture, Yes removes both, and an empty group goes at
    // once.
    const Case cases[] = {
        {"an empty group", [](const CString &) {}, 0, false},
        {"rows, No",
         [this](const CString &g) {
             CGroupNames rows;
             // AddRow's result names the row whose position count is then set, which gives a
             // single row with one position.
             rows.SetPositionCount(rows.AddRow(CString("Front"), 0), 1);
             document->SetGroupPageRow(g, rows);
         },
         IDNO, true},
        {"images, No", [this, &ids](const CString &g) { document->SetGroupPageImage(g, listFor({ids[0]})); }, IDNO,
         true},
        {"versions, Yes",
         [this](const CString &g) {
             CGroupVersions versions;
             // A default version is enough: the number of versions counts, not what they hold.
             versions.AddVersion(CGroupVersion());
             document->SetGroupPageVersion(g, versions);
         },
         IDYES, false},
    };
    for (const Case &c : cases) {
        const CString folder = addFolder(c.what);
        const CString group = addGroup(folder, {});
        c.fill(group);
        // A fresh tree has nothing selected, so the selection checked below must come from
        // ToggleGroup itself.
        T &view = makeTree();
        prompter.boxes.clear();
        // An answer is queued only where a question is expected, so none is left over to answer
        // the question of a later case.
        if (c.answer)
            prompter.answers.push_back(c.answer);
        view.ToggleGroup(folder);
        ASSERT_EQ(prompter.boxes.size(), c.answer ? 1u : 0u) << c.what;
        if (c.answer) {
            EXPECT_EQ(prompter.boxes[0].text, CString("Are you sure you want to delete this group?")) << c.what;
            // The folder is selected along with the question, so the user can see which group the
            // question is about.
            EXPECT_EQ(ctl().GetSelectedItem(), view.FolderItem(folder)) << c.what;
        }
        EXPECT_EQ(document->FolderHasGroupPage(folder), c.kept) << c.what;
        EXPECT_EQ(state(folder), c.kept ? T::StateGroup : T::StateNoGroup) << c.what;
    }
}

TEST_F(FoldersViewTest, ClickOnTheStatePictureOrSpaceMakesTheGroup)
{
    const CString a = addFolder("Alpha");
    const CString b = addFolder("Beta");
    T &view = makeTree();
    ASSERT_TRUE(uitest::WaitExposed(tree.get()));
    QTreeWidgetItem *item = view.FolderItem(a);
    // The state picture is the first part of the item's decoration.
    QStyleOptionViewItem option;
    // Asks the style for the decoration's rectangle with the same features, icon size and text as
    // the item. The click point then follows the style and the icon size instead of fixed pixels.
    option.initFrom(&ctl());
    option.rect = ctl().visualItemRect(item);
    option.features = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = ctl().iconSize();
    option.text = item->text(0);
    const QRect decoration = ctl().style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &ctl());
    // The decoration holds two pictures side by side. Four pixels in from its left edge lies on
    // the state picture, while two pixels in from its right edge lies on the folder picture.
    const QPoint onState(decoration.left() + 4, decoration.center().y());
    EXPECT_EQ(ctl().HitTestStateImage(onState), item);
    EXPECT_EQ(ctl().HitTestStateImage(QPoint(decoration.right() - 2, decoration.center().y())), nullptr)
        << "the folder picture is not the state picture";
    // Sent to the viewport because the item rectangles are in its coordinates.
    QTest::mouseClick(ctl().viewport(), Qt::LeftButton, {}, onState);
    EXPECT_TRUE(document->FolderHasGroupPage(a));
    EXPECT_EQ(state(a), T::StateGroup);
    // A group made from the tree starts with the default page copies.
    EXPECT_EQ(document->GetGroupPageCopies(document->GetFolderGroupPage(a)).CopiesFrom,
              PageDefaultsCopies().CopiesFrom);

    ctl().SelectItem(view.FolderItem(b));
    ctl().setFocus();
    // Space acts on the selected item and works as a switch: the first press makes the group, the
    // second deletes it.
    QTest::keyClick(&ctl(), Qt::Key_Space);
    EXPECT_TRUE(document->FolderHasGroupPage(b));
    QTest::keyClick(&ctl(), Qt::Key_Space);
    EXPECT_FALSE(document->FolderHasGroupPage(b)) << "an empty group goes without a question";
    EXPECT_EQ(state(b), T::StateNoGroup);
    // "Folders" stands for the root, which can hold a group when images are dropped on it, so the
    // key handler has to leave this item out explicitly.
    ctl().SelectItem(view.FoldersItem());
    QTest::keyClick(&ctl(), Qt::Key_Space);
    EXPECT_FALSE(document->FolderHasGroupPage(CString())) << "Space on a top item does nothing";
}

TEST_F(FoldersViewTest, AGroupDeletedElsewhereClearsTheFoldersIcon)
{
    const CString a = addFolder("Alpha");
    const CString group = addGroup(a, {});
    makeTree();
    ASSERT_EQ(state(a), T::StateGroup);
    // The change goes through the document only. The picture can follow only if the tree listens
    // to the group events, here for the deletion and below for the new group.
    document->DeleteGroupPage(group);
    EXPECT_EQ(state(a), T::StateNoGroup);
    addGroup(a, {});
    EXPECT_EQ(state(a), T::StateGroup) << "a group made elsewhere shows too";
}

TEST_F(FoldersViewTest, NewFolderOpensItsLabelAndRenamingStoresTheName)
{
    const CString a = addFolder("Alpha");
    T &view = makeTree();
    ctl().SelectItem(view.FolderItem(a));
    // Selecting Alpha was itself reported, so the record is emptied to show only what the command
    // causes.
    owner.choices.clear();
    // The new folder goes below the selected one: with Alpha selected it becomes Alpha's child.
    ui::ExecuteCommand(view, T::ID_NEW_FOLDER);
    const IdList children = document->GetChildFolders(a);
    // Must stop the test on failure, as front() on an empty list is undefined.
    ASSERT_EQ(children.size(), 1);
    QTreeWidgetItem *added = view.FolderItem(children.front());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), view.FolderItem(a));
    EXPECT_TRUE(ctl().IsEditingLabel());
    EXPECT_EQ(state(children.front()), T::StateNoGroup);
    EXPECT_TRUE(owner.choices.empty()) << "the new item's selection is no choice";
    const QString name("Class 4");
    // Ends the edit as if "Class 4" had been typed and accepted. The name must reach both the
    // document and the item.
    ASSERT_TRUE(ctl().endLabelEdit(added, &name));
    EXPECT_EQ(document->GetFolderName(children.front()), CString("Class 4"));
    EXPECT_EQ(added->text(0), QString("Class 4"));
    EXPECT_EQ(ctl().GetSelectedItem(), view.FolderItem(a)) << "the item current before comes back";

    EXPECT_FALSE(ctl().EditLabel(view.AllItem())) << "top items keep their labels";
    EXPECT_FALSE(ctl().EditLabel(view.FoldersItem()));
}

TEST_F(FoldersViewTest, DeleteAsksForFoldersAndIgnoresTopItems)
{
    const CString a = addFolder("Alpha");
    const CString child = addFolder("Child", a);
    T &view = makeTree();
    ASSERT_TRUE(uitest::WaitExposed(tree.get()));
    ctl().setFocus();
    // Both ways to delete are tried on each top item: the key must do nothing and the command must
    // be shown disabled. "Folders" matters most here, since its id is the empty root id and not a
    // null pointer.
    for (QTreeWidgetItem *top : {view.AllItem(), view.UnallocatedItem(), view.FoldersItem()}) {
        ctl().SelectItem(top);
        QTest::keyClick(&ctl(), Qt::Key_Delete);
        ui::CmdUI cmd(T::ID_DELETE);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        view.OnCmdMsg(T::ID_DELETE, call);
        EXPECT_FALSE(cmd.enabled);
    }
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(document->FolderExists(a));

    ctl().SelectItem(view.FolderItem(a));
    // Each key press uses up one answer, so No is tried first and must leave the folder in place
    // for Yes. The record of boxes is not cleared between them, which is why two are expected and
    // the second is read at index 1.
    prompter.answers = {IDNO};
    QTest::keyClick(&ctl(), Qt::Key_Delete);
    EXPECT_TRUE(document->FolderExists(a));
    prompter.answers = {IDYES};
    QTest::keyClick(&ctl(), Qt::Key_Delete);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, CString("Are you sure you want to delete this folder?"));
    EXPECT_FALSE(document->FolderExists(a));
    EXPECT_EQ(view.FolderItem(a), nullptr);
    EXPECT_EQ(view.FolderItem(child), nullptr) << "the items below go with it";
    // No neighbour is selected in place of the deleted folder.
    EXPECT_EQ(ctl().GetSelectedItem(), nullptr);
    EXPECT_TRUE(view.MapsMatchTree());
}

TEST_F(FoldersViewTest, DraggingAFolderMovesItOnlyToAnotherFolder)
{
    const CString a = addFolder("Alpha");
    const CString b = addFolder("Beta");
    const CString inner = addFolder("Inner", a);
    const CString deep = addFolder("Deep", inner);
    T &view = makeTree();
    ctl().expandAll();
    // The cases run on one job without a reset, so each starts from the folder tree the last one
    // left. Keep their order when adding one.
    struct Case {
        const char *what;
        CString dragged;
        // A function and not a point, because moves between the cases shift the rows; the place is
        // worked out only when the drop happens.
        std::function<QPoint()> at; // viewport point
        CString parentAfter;
        int beeps;
    };
    const auto over = [this](const CString &folder) {
        return [this, folder] { return ctl().visualItemRect(tree->FolderItem(folder)).center(); };
    };
    // An empty parentAfter means top level. Alpha stays there through the first four cases, goes
    // below Beta in the fifth, and returns to the top in the sixth when dropped onto "Folders".
    // Only the drop onto its own descendant beeps, since that would put a folder inside itself;
    // drops that change nothing stay silent.
    const Case cases[] = {
        {"onto itself", a, over(a), CString(), 0},
        {"onto its own parent", inner, over(a), a, 0},
        {"a top folder onto blank space", a, [this] { return QPoint(5, ctl().viewport()->height() - 3); }, CString(), 0},
        {"onto a descendant", a, over(deep), CString(), 1},
        {"onto another folder", a, over(b), b, 0},
        {"onto Folders", a, [this] { return ctl().visualItemRect(tree->FoldersItem()).center(); }, CString(), 0},
    };
    for (const Case &c : cases) {
        prompter.beeps = 0;
        // A row inside a collapsed folder has no rectangle to drop on, so the tree is opened again
        // whatever the last move left.
        ctl().expandAll();
        ctl().beginDrag(view.FolderItem(c.dragged));
        ASSERT_TRUE(ctl().IsDragging()) << c.what;
        ctl().dragEnd(c.at());
        EXPECT_FALSE(ctl().IsDragging()) << c.what;
        EXPECT_EQ(document->GetFolderParent(c.dragged), c.parentAfter) << c.what;
        EXPECT_EQ(prompter.beeps, c.beeps) << c.what;
        // For an empty id FolderItem gives the "Folders" item, so the one comparison serves
        // top-level and nested folders alike.
        EXPECT_EQ(view.FolderItem(c.dragged)->parent(), view.FolderItem(c.parentAfter)) << c.what;
        // The dragged folder ends up selected whether or not it moved.
        EXPECT_EQ(ctl().GetSelectedItem(), view.FolderItem(c.dragged)) << c.what;
        EXPECT_TRUE(view.MapsMatchTree()) << c.what;
    }
    // The moved folder took its subtree along.
    EXPECT_EQ(view.FolderItem(deep)->parent(), view.FolderItem(inner));
    ctl().beginDrag(view.AllItem());
    EXPECT_FALSE(ctl().IsDragging()) << "top items are not dragged";
}

// The images dropped on the tree, as tables of drops onto a job of three groups.
class DropTest : public FoldersViewTest {
protected:
    // Images i0 to i5: A holds i0, i1 and i2, B holds i3 and i4, and i5 is in no group. Folder C
    // has no group, so a drop there has to make one. The tree is made last so that it shows all of
    // this.
    void SetUp() override
    {
        FoldersViewTest::SetUp();
        ids = addImages(6);
        folderA = addFolder("A");
        folderB = addFolder("B");
        folderC = addFolder("C");
        groupA = addGroup(folderA, {ids[0], ids[1], ids[2]});
        groupB = addGroup(folderB, {ids[3], ids[4]});
        makeTree();
    }
    std::vector<CString> ids;
    CString folderA, folderB, folderC, groupA, groupB;
};

TEST_F(DropTest, DropsChangeTheGroupsAsTheTargetSays)
{
    struct Case {
        const char *what;
        // Decides whether the images leave a list: those dragged out of A's group are removed from
        // it, those from the all-images view stay in the groups that hold them.
        bool fromA;                  // else from the all-images view
        std::vector<int> dropped;    // image indexes
        std::function<CPoint()> at;
        bool taken;
        Names listA, listB, listC, listRoot; // "-" alone: no group
    };
    // Turns an item getter into a drop point that is worked out at drop time, from the row's
    // position then.
    const auto on = [this](std::function<QTreeWidgetItem *()> item) { return [this, item] { return pointOf(item()); }; };
    // Dropped images go to the front of the target's list in the order dragged: 2, 0 onto B gives
    // i2, i0, i3, i4. Repeats count once and images already held move up, so 4, 5, 4 onto B gives
    // i4, i5, i3. All, Unallocated and blank space take the images out of the source group.
    // "Folders" gives the root a group of its own. A drop onto the source's own folder is refused
    // and keeps the order.
    const Case cases[] = {
        {"A's images onto A's folder", true, {0, 1}, on([this] { return tree->FolderItem(folderA); }), false,
         {"i0", "i1", "i2"}, {"i3", "i4"}, {"-"}, {"-"}},
        {"A's images onto B", true, {2, 0}, on([this] { return tree->FolderItem(folderB); }), true,
         {"i1"}, {"i2", "i0", "i3", "i4"}, {"-"}, {"-"}},
        {"from all images onto a folder without a group", false, {5, 1}, on([this] { return tree->FolderItem(folderC); }),
         true, {"i0", "i1", "i2"}, {"i3", "i4"}, {"i5", "i1"}, {"-"}},
        {"images B holds, onto B, once each", false, {4, 5, 4}, on([this] { return tree->FolderItem(folderB); }), true,
         {"i0", "i1", "i2"}, {"i4", "i5", "i3"}, {"-"}, {"-"}},
        {"A's images onto All", true, {1}, on([this] { return tree->AllItem(); }), true,
         {"i0", "i2"}, {"i3", "i4"}, {"-"}, {"-"}},
        {"A's images onto Unallocated", true, {0, 2}, on([this] { return tree->UnallocatedItem(); }), true,
         {"i1"}, {"i3", "i4"}, {"-"}, {"-"}},
        {"A's images onto blank space", true, {0}, [this] { return blank(); }, true,
         {"i1", "i2"}, {"i3", "i4"}, {"-"}, {"-"}},
        {"A's images onto Folders", true, {1, 2}, on([this] { return tree->FoldersItem(); }), true,
         {"i0"}, {"i3", "i4"}, {"-"}, {"i1", "i2"}},
    };
    for (const Case &c : cases) {
        // Each case starts from the same job.
        for (const CString &folder : {folderC, CString()})
            if (document->FolderHasGroupPage(folder))
                document->DeleteGroupPage(document->GetFolderGroupPage(folder));
        // A's and B's groups get their lists back instead of being made anew, so the ids groupA
        // and groupB stay valid through the table.
        document->SetGroupPageImage(groupA, listFor({ids[0], ids[1], ids[2]}));
        document->SetGroupPageImage(groupB, listFor({ids[3], ids[4]}));
        std::vector<CString> dropped;
        for (int i : c.dropped)
            dropped.push_back(ids[size_t(i)]);
        // An empty group id in the drag data means the images come from the all-images view.
        EXPECT_EQ(drop(DropBytes(c.fromA ? groupA : CString(), dropped), c.at()), c.taken) << c.what;
        const auto list = [this](const CString &folder) {
            // "-" tells a folder without a group from one whose group has an empty list.
            return document->FolderHasGroupPage(folder) ? listOf(document->GetFolderGroupPage(folder)) : Names{"-"};
        };
        EXPECT_EQ(listOf(groupA), c.listA) << c.what;
        EXPECT_EQ(listOf(groupB), c.listB) << c.what;
        EXPECT_EQ(list(folderC), c.listC) << c.what;
        EXPECT_EQ(list(CString()), c.listRoot) << c.what;
        EXPECT_EQ(state(folderC), c.listC == Names{"-"} ? T::StateNoGroup : T::StateGroup) << c.what;
        // The root differs from other folders here: without a group it has no state picture at
        // all, where C shows the one for no group.
        EXPECT_EQ(state(CString()), c.listRoot == Names{"-"} ? T::StateNone : T::StateGroup) << c.what;
        // The hover inside drop() may have lit an item, and the drop has to clear it.
        EXPECT_EQ(ctl().GetDropHilightItem(), nullptr) << c.what;
        EXPECT_TRUE(prompter.boxes.empty()) << c.what;
    }
}

TEST_F(DropTest, TheHighlightFollowsThePointerWithUnallocatedForAll)
{
    QMimeData data;
    data.setData(QString::fromLatin1(CImagesView::kImageIdsFormat), DropBytes(CString(), {ids[0]}));
    struct Case {
        const char *what;
        std::function<CPoint()> at;
        std::function<QTreeWidgetItem *()> lit;
    };
    // Over "All" the highlight goes to "Unallocated", since a drop on either takes the images out
    // of their group. Blank space offers a move as well but has no item to light.
    const Case cases[] = {
        {"All", [this] { return pointOf(tree->AllItem()); }, [this] { return tree->UnallocatedItem(); }},
        {"Unallocated", [this] { return pointOf(tree->UnallocatedItem()); }, [this] { return tree->UnallocatedItem(); }},
        {"Folders", [this] { return pointOf(tree->FoldersItem()); }, [this] { return tree->FoldersItem(); }},
        {"a folder", [this] { return pointOf(tree->FolderItem(folderB)); }, [this] { return tree->FolderItem(folderB); }},
        {"blank space", [this] { return blank(); }, [] { return nullptr; }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tree->OnDragEnter(tree.get(), &data, 0, c.at()), DROPEFFECT_MOVE) << c.what;
        EXPECT_EQ(ctl().GetDropHilightItem(), c.lit()) << c.what;
    }
    tree->OnDragLeave(tree.get());
    EXPECT_EQ(ctl().GetDropHilightItem(), nullptr);

    QMimeData text;
    // Plain text that happens to look like an image name is not the view's own format, so both the
    // hover and the drop refuse it, and folder C gets no group.
    text.setText("i0");
    EXPECT_EQ(tree->OnDragOver(tree.get(), &text, 0, pointOf(tree->FolderItem(folderC))), DROPEFFECT_NONE);
    EXPECT_FALSE(tree->OnDrop(tree.get(), &text, DROPEFFECT_MOVE, pointOf(tree->FolderItem(folderC))));
    EXPECT_FALSE(document->FolderHasGroupPage(folderC));
}

TEST_F(DropTest, DamagedDragDataChangesNothing)
{
    // The good data names A as its source, so a handler that changed things before reading to the
    // end would show up as a shorter list in A or a new group in C. Even one missing byte at the
    // end must reject the whole drop.
    const QByteArray good = DropBytes(groupA, {ids[0], ids[1]});
    for (const QByteArray &bytes : {QByteArray(), good.left(good.size() - 1), good.left(5),
                                    QByteArray::fromHex("0001004000000000")}) {
        EXPECT_FALSE(drop(bytes, pointOf(tree->FolderItem(folderC))));
        EXPECT_FALSE(document->FolderHasGroupPage(folderC));
        EXPECT_EQ(listOf(groupA), (Names{"i0", "i1", "i2"}));
    }
}

TEST_F(DropTest, AFailureAfterTheTargetIsStoredLosesNoImageAndIsReportedOnce)
{
    // The source group is gone: its list cannot be read once the images are in the target.
    const QByteArray bytes = DropBytes(groupB, {ids[3], ids[4]});
    document->DeleteGroupPage(groupB);
    // The drop still counts as taken, because the target was stored before the source was read. In
    // that order a failure can leave an image in two places but never in none.
    EXPECT_TRUE(drop(bytes, pointOf(tree->FolderItem(folderA))));
    EXPECT_EQ(listOf(groupA), (Names{"i3", "i4", "i0", "i1", "i2"}));
    EXPECT_TRUE(prompter.boxes.empty()) << "nothing is shown while the drop runs";
    // The message comes only after the drop has returned, so the event loop has to run before it
    // can be seen.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.boxes.empty(); }));
    // Leaves time for a second message to turn up, which the count below would catch.
    QTest::qWait(50);
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

} // namespace
} // namespace groupimagestest

// The details folders tree over a job file: built equal to the job's structure, then changed only
// by the document's events (a table of them), creating with reselection after the label edit, the
// Ctrl+New family answered by a data page, the delete questions, the folder drag with the mouse,
// and a long run of random changes after which the tree and its maps equal a fresh build.
#include "controls/widgets/mytreectrl.h"
#include "details/folders/detailsfoldersview.h"
#include "tests/details/detailsmodetest.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidgetItem>
#include <QtTest/qtestspontaneevent.h>

namespace {

using namespace detailsmodetest;

// The tree as lines of text, two spaces of indent per level, bold items marked with "*".
QStringList dump(const CMyTreeCtrl &tree)
{
    // Rows are gathered depth first, a parent before its children, which is the order they show in
    // when the tree is fully expanded. Collapsed branches are listed too, so expansion never
    // changes the result.
    QStringList lines;
    // A std::function rather than auto, because the lambda calls itself by name and so must
    // capture a variable whose type is already known.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        // The star comes after the indent. "alf" under Alpha under Folders has depth 2 and gives
        // four spaces and the name; a bold item at depth 0 gives "*Folders".
        lines << QString(depth * 2, ' ') + (tree.IsItemBold(item) ? "*" : "") + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    // Each top-level item starts at depth 0. The family sets are such items, siblings of Families
    // and not its children, so they print without indent.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return lines;
}

// Delivers an event as if the window system had sent it. QApplication::notify takes the current
// modifier state from spontaneous events alone, so a plain sendEvent would reach the widget but
// leave QApplication::keyboardModifiers() as it was.
void send(QWidget *to, QEvent &event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(to, &event);
}
// `button` is the one that changed and `buttons` are those still down after the event: a press
// passes left and left, a move none and left, a release left and none.
void mouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The event carries no modifiers, and through send() it also resets the state set by
    // holdKeys(), so Ctrl would have to be held again after a mouse event.
    QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier);
    send(to, event);
}
// The modifier state the program reads from now on.
void holdKeys(Qt::KeyboardModifiers keys)
{
    // The widget merely receives the event, so no control under test sees a key. Being static and
    // local, it is made at the first call, when the application object already exists.
    static QWidget sink;
    // A release of an unknown key has no meaning of its own; just its modifiers matter. The state
    // lasts until the next spontaneous event, so a test that holds Ctrl must call this again with
    // NoModifier.
    QKeyEvent event(QEvent::KeyRelease, Qt::Key_unknown, keys);
    send(&sink, event);
}

// Gives each test the same small job, reopened from disk, and the helpers to act on it as a user
// would. The names mix upper and lower case on purpose of sorting: folders and families order
// without regard to case, sets with it.
class FoldersTreeTest : public DetailsModeTest {
protected:
    void SetUp() override
    {
        makeFrame();
        // An empty parent id means the top level. Parents are made before their children because
        // the child needs the parent's id.
        a = folder("Alpha", CString());
        b = folder("beta", CString());
        a1 = folder("Zed", a);
        a2 = folder("alf", a);
        a11 = folder("Deep", a1);
        // The first argument is the set. An empty one leaves the family outside the sets, so its
        // item hangs directly under Families.
        lone = document->AddFamily(CString(), CString(), CString("Single"), CDetailsValues());
        // The sets and the families of "b set" are added against their name order, so a tree that
        // kept the order of creation would fail the first test.
        setB = document->AddFamilySet(CString("b set"));
        setA = document->AddFamilySet(CString("B set"));
        famB1 = document->AddFamily(setB, CString(), CString("Young"), CDetailsValues());
        famB2 = document->AddFamily(setB, CString(), CString("adams"), CDetailsValues());
        ann = document->AddItem(a, CString("Ann"), CDetailsValues());
        // Must come before reopen(), which closes the job and reads it back from its file. A fatal
        // failure in SetUp makes googletest skip the test body.
        ASSERT_TRUE(document->SaveJob());
        // Built from the stored job.
        reopen();
        // Drops what the pages were told while the job was built and opened, so a test finds just
        // the entries it causes itself.
        log.clear();
    }

    CString folder(const char *name, const CString &parent)
    {
        return document->AddFolder(parent, CString(name), CDetailsValues());
    }
    // The ids gathered in SetUp are used after this call as well, so the tests count on ids
    // staying the same through saving and opening.
    void reopen()
    {
        // Kept in a local before the job is closed, since OpenJob needs the path afterwards.
        const CString file = document->GetJobPath();
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(file, 0));
    }
    CDetailsFoldersView &view() { return frame->FoldersView(); }
    CMyTreeCtrl &tree() { return view().Tree(); }
    // Writes `name` into the open label editor and presses Enter.
    void typeLabel(const char *name)
    {
        auto *editor = OpenLabelEditor(tree());
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // label unchanged.
        ASSERT_TRUE(editor);
        // Replaces the whole text, so the name offered at the start of the edit does not mix with
        // the new one.
        editor->setText(QString::fromUtf8(name));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // In viewport coordinates. An item inside a collapsed branch has no visible rectangle, so
    // callers expand the tree before they aim at nested items.
    QPoint centre(QTreeWidgetItem *item) { return tree().visualItemRect(item).center(); }
    // A drag of `item` to `to` (viewport coordinates) with the left button.
    void drag(QTreeWidgetItem *item, QPoint to)
    {
        // Qt's scroll areas get their mouse events on the viewport, and the item rectangles are
        // relative to it too.
        QWidget *port = tree().viewport();
        const QPoint from = centre(item);
        mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Two pixels more than the distance at which Qt counts a drag: with the usual distance of
        // 10 the first move is 12 pixels down.
        const QPoint step(0, QApplication::startDragDistance() + 2);
        mouse(port, QEvent::MouseMove, from + step, Qt::NoButton, Qt::LeftButton);
        // A separate move to the target, so the tree sees the pointer over it before the button is
        // released there.
        mouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Ids of the stored job: a1 and a2 lie in a, a11 in a1, and b is at the top; famB1 and famB2
    // belong to setB, setA is empty, lone has no set, and ann is an item in a.
    CString a, b, a1, a2, a11, lone, setA, setB, famB1, famB2, ann;
};

TEST_F(FoldersTreeTest, BuiltEqualToTheJob)
{
    // Shows both orders: "alf" precedes "Zed" and "adams" precedes "Young" without regard to case,
    // while "B set" precedes "b set" because capitals sort first when case counts.
    EXPECT_EQ(dump(tree()), (QStringList{"*All", "*Folders", "  Alpha", "    alf", "    Zed", "      Deep", "  beta",
                                         "*Families", "  Single", "*B set", "*b set", "  adams", "  Young"}))
        << dump(tree()).join('\n').toStdString();
    EXPECT_TRUE(view().MapsMatchTree());
    // The empty id stands for the root, as it does in the document's calls, so a parent id can be
    // looked up without a special case.
    EXPECT_EQ(view().FolderItem(CString()), view().FoldersRoot());
    EXPECT_EQ(view().FamilySetItem(CString()), view().FamiliesRoot());
    EXPECT_EQ(tree().GetSelectedItem(), view().AllRoot()) << "a job opened shows all its rows";
    EXPECT_TRUE(view().FoldersRoot()->isExpanded());
    EXPECT_EQ(tree().GetItemImage(view().FolderItem(a)), CDetailsFoldersView::ImageFolder);
    EXPECT_EQ(tree().GetItemSelectedImage(view().FolderItem(a)), CDetailsFoldersView::ImageOpenFolder);
    EXPECT_EQ(tree().GetItemSelectedImage(view().FamilyItem(lone)), CDetailsFoldersView::ImageSelectedFamily);
}

TEST_F(FoldersTreeTest, TheDocumentsEventsChangeTheTree)
{
    // One change and the whole tree expected after it.
    struct Case {
        const char *name;
        std::function<void()> change;
        QStringList expected;
    };
    // The rows build on each other: each change starts from the tree the one before left, so they
    // cannot be reordered or dropped singly. "Gamma" in the second row, for example, comes from
    // the rename in the first.
    const Case cases[] = {
        {"rename", [this] { document->SetFolderName(b, CString("Gamma")); },
         {"*All", "*Folders", "  Alpha", "    alf", "    Zed", "      Deep", "  Gamma", "*Families", "  Single",
          "*B set", "*b set", "  adams", "  Young"}},
        {"subtree move", [this] { document->SetFolderParent(a1, b); },
         {"*All", "*Folders", "  Alpha", "    alf", "  Gamma", "    Zed", "      Deep", "*Families", "  Single",
          "*B set", "*b set", "  adams", "  Young"}},
        {"remove: the sub-folders the job keeps come back at the top", [this] { document->DeleteFolder(b); },
         {"*All", "*Folders", "  Alpha", "    alf", "  Zed", "    Deep", "*Families", "  Single", "*B set", "*b set",
          "  adams", "  Young"}},
        {"add under a parent without item",
         [this] {
             // The events are raised by hand, so the items go while the job keeps its folders.
             // "Lost" is then added to a parent that has no item and must not appear anywhere in
             // the tree.
             document->RaiseEvent(RemoveFolderEvent(a1));
             document->RaiseEvent(RemoveFolderEvent(a));
             folder("Lost", a);
         },
         {"*All", "*Folders", "*Families", "  Single", "*B set", "*b set", "  adams", "  Young"}},
        {"a set added goes last", [this] { document->AddFamilySet(CString("A set")); },
         {"*All", "*Folders", "*Families", "  Single", "*B set", "*b set", "  adams", "  Young",
          "*A set"}},
        {"family renamed and sorted on add",
         [this] {
             // "Young" becomes "Zimmer" and "Moss" is added later, yet it must land between
             // "adams" and "Zimmer".
             document->SetFamilyName(famB1, CString("Zimmer"));
             document->AddFamily(setB, CString(), CString("Moss"), CDetailsValues());
         },
         {"*All", "*Folders", "*Families", "  Single", "*B set", "*b set", "  adams", "  Moss",
          "  Zimmer", "*A set"}},
        {"set removed with its families", [this] { document->DeleteFamilySet(setB); },
         {"*All", "*Folders", "*Families", "  Single", "*B set", "*A set"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The full dump is compared, so a change that disturbs an unrelated branch fails as well.
        EXPECT_EQ(dump(tree()), c.expected) << dump(tree()).join('\n').toStdString();
        EXPECT_TRUE(view().MapsMatchTree());
    }
    // After reopening the sets come in name order, with case.
    ASSERT_TRUE(document->SaveJob());
    // The tree is now built from the job alone. Alpha and Zed, whose items were removed by hand,
    // return with their children, "Lost" shows under Alpha, and "A set" moves from last place to
    // before "B set".
    reopen();
    EXPECT_EQ(dump(tree()), (QStringList{"*All", "*Folders", "  Alpha", "    alf", "    Lost", "  Zed", "    Deep",
                                         "*Families", "  Single", "*A set", "*B set"}))
        << dump(tree()).join('\n').toStdString();
}

TEST_F(FoldersTreeTest, NewFolderIsNamedThenThePreviousItemComesBack)
{
    frame->ActivateMode();
    tree().SelectItem(view().FolderItem(a));
    // Cleared after the selection of Alpha, which may itself be logged, so the emptiness checked
    // below speaks for the new folder alone.
    log.clear();
    view().OnNewFolder();
    QTreeWidgetItem *added = tree().GetSelectedItem();
    ASSERT_TRUE(added && added->parent() == view().FolderItem(a));
    EXPECT_TRUE(tree().IsEditingLabel());
    EXPECT_TRUE(log.empty()) << "the new folder's selection is not told";
    typeLabel("Mid");
    // "alf", "Zed" and the new one.
    ASSERT_EQ(document->GetChildFolders(a).size(), 3);
    // Relies on the document listing child folders in order of creation. In name order the last
    // would be "Zed", not "Mid".
    const CString created = document->GetChildFolders(a).back();
    EXPECT_EQ(document->GetFolderName(created), CString("Mid"));
    EXPECT_EQ(added->text(0), "Mid");
    EXPECT_EQ(tree().GetSelectedItem(), view().FolderItem(a)) << "selected again";
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "0:folder " + text(a) + " (other 2)");

    // A new root folder stays selected, and the pages keep what they listed.
    log.clear();
    view().OnNewRootFolder();
    typeLabel("Top");
    EXPECT_EQ(tree().GetSelectedItem()->text(0), "Top");
    EXPECT_EQ(tree().GetSelectedItem()->parent(), view().FoldersRoot());
    EXPECT_TRUE(log.empty());
    // An edit ended without a text is refused; the name stays.
    view().OnRename();
    typeLabel("");
    EXPECT_EQ(tree().GetSelectedItem()->text(0), "Top");
}

// A renamed folder or family moves to its sorted place at once, its branch as it was: two new
// classes named the later first come out in name order, and the selection stays without a word to
// the pages.
TEST_F(FoldersTreeTest, RenamedItemsTakeTheirSortedPlace)
{
    frame->ActivateMode();
    // The first new folder is named before the second is asked for, so two finished edits follow
    // each other and "Class A" ends up selected.
    view().OnNewRootFolder();
    typeLabel("Class B");
    view().OnNewRootFolder();
    typeLabel("Class A");
    EXPECT_EQ(tree().GetSelectedItem()->text(0), "Class A");
    // Both levels are opened while a2 stays closed, so the checks below can tell a branch that
    // kept its state from one that was opened or closed as a whole.
    view().FolderItem(a1)->setExpanded(true);
    view().FolderItem(a)->setExpanded(true);
    log.clear();
    // Moves Alpha from first to last among the top folders: "omega" follows "Class B" when case is
    // ignored. "Zoe", formerly "adams", likewise passes "Young".
    document->SetFolderName(a, CString("omega"));
    document->SetFamilyName(famB2, CString("Zoe"));
    EXPECT_EQ(dump(tree()),
              (QStringList{"*All", "*Folders", "  beta", "  Class A", "  Class B", "  omega", "    alf", "    Zed",
                           "      Deep", "*Families", "  Single", "*B set", "*b set", "  Young", "  Zoe"}))
        << dump(tree()).join('\n').toStdString();
    EXPECT_TRUE(view().MapsMatchTree());
    EXPECT_TRUE(view().FolderItem(a)->isExpanded());
    EXPECT_TRUE(view().FolderItem(a1)->isExpanded());
    EXPECT_FALSE(view().FolderItem(a2)->isExpanded());
    EXPECT_EQ(tree().GetSelectedItem()->text(0), "Class A");
    // Qt keeps the current item apart from the selection, and moving items could part the two;
    // keyboard use starts from the current one.
    EXPECT_EQ(tree().currentItem(), tree().GetSelectedItem());
    EXPECT_TRUE(log.empty());
}

TEST_F(FoldersTreeTest, ADocumentErrorLeavesTheTreeListening)
{
    // The page answers with a subject the job does not have: the new family fails half way.
    frame->ActivateMode();
    // With Ctrl held the new family takes its members from this answer, as the next test shows for
    // valid ids.
    pages[0]->answer = {CString("no such subject")};
    tree().SelectItem(view().FamiliesRoot());
    holdKeys(Qt::ControlModifier);
    EXPECT_ANY_THROW(view().OnNewFamily());
    // The modifier state belongs to the whole application, so it is released here before the
    // following selection and the tests that run later.
    holdKeys(Qt::NoModifier);
    log.clear();
    tree().SelectItem(view().FolderItem(a));
    ASSERT_FALSE(log.empty()) << "selections are told again";
    EXPECT_EQ(log.front(), "0:folder " + text(a) + " (other 0)");
    // The exception must not leave repainting switched off, or the tree would stop showing
    // changes.
    EXPECT_TRUE(tree().updatesEnabled());
}

TEST_F(FoldersTreeTest, NewFamilyWithCtrlTakesThePagesSubjects)
{
    frame->ActivateMode();
    const CString ben = document->AddItem(CString(), CString("Ben"), CDetailsValues());
    // One subject inside a folder and one at the top level, to show that the family takes both.
    pages[0]->answer = {ann, ben};
    tree().SelectItem(view().FamilySetItem(setB));
    holdKeys(Qt::ControlModifier);
    view().OnNewFamily();
    holdKeys(Qt::NoModifier);
    typeLabel("Both");
    const IdList inSet = document->GetFamiliesInSet(setB);
    // "Young", "adams" and the new family. The loop finds the new one by leaving out the two known
    // ids, so it does not depend on their order.
    ASSERT_EQ(inSet.size(), 3);
    CString made;
    for (const CString &id : inSet)
        if (id != famB1 && id != famB2)
            made = id;
    // Compares the order too: the members come as the page gave them.
    EXPECT_EQ(document->GetFamilyMembers(made), (IdList{ann, ben}));
    EXPECT_EQ(document->GetFamilyName(made), CString("Both"));
    // Without Ctrl: "New Family", and the pages show it while it is named.
    tree().SelectItem(view().FamiliesRoot());
    log.clear();
    view().OnNewFamily();
    ASSERT_FALSE(log.empty());
    // The id after the prefix is not known beforehand, so just the nine characters of "0:family "
    // are compared.
    EXPECT_EQ(log.front().substr(0, 9), "0:family ");
    EXPECT_EQ(tree().GetSelectedItem()->text(0), "New Family");
}

// A new item while another's name is still being edited: the open edit ends with its text first,
// then the new item is named.
TEST_F(FoldersTreeTest, NewFamilyWhileANewFolderIsNamedKeepsTheFolderAndNamesTheFamily)
{
    frame->ActivateMode();
    tree().SelectItem(view().FolderItem(a));
    view().OnNewFolder();
    ASSERT_TRUE(tree().IsEditingLabel());
    // Text is set without Enter, so the edit is still open when the next command arrives.
    OpenLabelEditor(tree())->setText(QStringLiteral("Aardvark"));
    view().OnNewFamily();
    // The unfinished folder must survive under the typed name; losing the edit would leave it with
    // its initial name, and cancelling the folder would leave two children.
    ASSERT_EQ(document->GetChildFolders(a).size(), 3);
    EXPECT_EQ(document->GetFolderName(document->GetChildFolders(a).back()), CString("Aardvark"));
    EXPECT_TRUE(tree().IsEditingLabel());
    typeLabel("Smiths");
    CString smiths;
    // The selected item was a folder, so the new family is looked for among those without a set.
    for (const CString &id : document->GetFamiliesInSet(CString()))
        if (document->GetFamilyName(id) == CString("Smiths"))
            smiths = id;
    EXPECT_FALSE(smiths.IsEmpty());
    EXPECT_TRUE(view().MapsMatchTree());
}

TEST_F(FoldersTreeTest, DeleteAsksByKind)
{
    // Holds item pointers taken when the table is built. They stay valid because a refusal for an
    // item comes before the consent that deletes it, and no later row uses a deleted item.
    struct Case {
        QTreeWidgetItem *item;
        const char *question;
        int answer;
        std::function<bool()> gone;
    };
    const Case cases[] = {
        {view().FolderItem(b), "Are you sure you want to delete this folder?", IDNO,
         [this] { return !document->FolderExists(b); }},
        {view().FolderItem(b), "Are you sure you want to delete this folder?", IDYES,
         [this] { return !document->FolderExists(b); }},
        {view().FamilyItem(lone), "Are you sure you want to delete this family?", IDYES,
         [this] { return !document->FamilyExists(lone); }},
        {view().FamilySetItem(setA), "Are you sure you want to delete this family set?", IDNO,
         [this] { return !document->GetFamilySets().contains(setA); }},
        {view().FamilySetItem(setA), "Are you sure you want to delete this family set?", IDYES,
         [this] { return !document->GetFamilySets().contains(setA); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question);
        tree().SelectItem(c.item);
        prompter.boxes.clear();
        // A single answer per round, matched by the check that exactly one box was shown.
        prompter.answers = {c.answer};
        view().OnDelete();
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString(c.question));
        // The mask keeps the bits that choose the buttons, so an icon or default button in the
        // flags does not matter.
        EXPECT_EQ(prompter.boxes[0].flags & MB_TYPEMASK, UINT(MB_YESNO));
        // Covers both directions: the object must be gone after IDYES and still there after IDNO.
        EXPECT_EQ(c.gone(), c.answer == IDYES);
        EXPECT_TRUE(view().MapsMatchTree());
    }
    // Roots: no question.
    prompter.boxes.clear();
    tree().SelectItem(view().AllRoot());
    view().OnDelete();
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(FoldersTreeTest, FolderDragWithTheMouse)
{
    frame->ActivateMode();
    tree().expandAll();
    struct Case {
        const char *name;
        CString folder;
        // A function, because rows shift after each drag and the point has to be worked out just
        // before the next one.
        std::function<QPoint()> target;
        CString parent; // afterwards
        int beeps;
    };
    // These rows also build on each other: a2 goes into b and then to the top. Dropping a on a11,
    // which lies inside it, is refused with one beep, so its empty parent means unchanged. The
    // last point is 3 pixels above the lower edge and is empty space only while the 13 rows end
    // higher up.
    const Case cases[] = {
        {"onto a folder", a2, [this] { return centre(view().FolderItem(b)); }, b, 0},
        {"onto All", a2, [this] { return centre(view().AllRoot()); }, CString(), 0},
        {"onto a descendant", a, [this] { return centre(view().FolderItem(a11)); }, CString(), 1},
        {"onto empty space", a11, [this] { return QPoint(5, tree().viewport()->height() - 3); }, CString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated in each round, since a folder that has just gained a child may be collapsed and
        // the child would have no place on screen.
        tree().expandAll();
        prompter.beeps = 0;
        drag(view().FolderItem(c.folder), c.target());
        EXPECT_FALSE(tree().IsDragging());
        EXPECT_EQ(tree().GetDropHilightItem(), nullptr);
        EXPECT_EQ(document->GetFolderParent(c.folder), c.parent);
        EXPECT_EQ(prompter.beeps, c.beeps);
        // Holds for the refused drop as well: the dragged folder is selected, not the target.
        EXPECT_EQ(tree().GetSelectedItem(), view().FolderItem(c.folder));
        EXPECT_TRUE(view().MapsMatchTree());
    }
    // Escape ends a drag without a move; families cannot be dragged.
    QWidget *port = tree().viewport();
    // Pressed and moved by hand instead of through drag(), because Escape has to come between the
    // moves and the release.
    const QPoint from = centre(view().FolderItem(b));
    mouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint step(0, QApplication::startDragDistance() + 2);
    mouse(port, QEvent::MouseMove, from + step, Qt::NoButton, Qt::LeftButton);
    mouse(port, QEvent::MouseMove, from + step * 2, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tree().IsDragging());
    mouse(port, QEvent::MouseMove, centre(view().FolderItem(a)), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(tree().GetDropHilightItem(), view().FolderItem(a));
    QTest::keyClick(&tree(), Qt::Key_Escape);
    EXPECT_FALSE(tree().IsDragging());
    // The button is still down after Escape, so its release over Alpha follows; it must not
    // complete the move.
    mouse(port, QEvent::MouseButtonRelease, centre(view().FolderItem(a)), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(document->GetFolderParent(b), CString());
    drag(view().FamilyItem(lone), centre(view().FolderItem(a)));
    EXPECT_FALSE(tree().IsDragging());
}

TEST_F(FoldersTreeTest, AfterManyRandomChangesTheTreeEqualsAFreshBuild)
{
    // The fixed seed repeats the same sequence in each run, so a failing step number can be
    // reproduced.
    QRandomGenerator random(2000);
    // These lists hold the ids still usable in the job and must be kept in step with each
    // deletion, or a later pick would name something that is gone.
    std::vector<CString> folders{a, b, a1, a2, a11};
    std::vector<CString> sets{setA, setB};
    std::vector<CString> families{lone, famB1, famB2};
    // Needs a non-empty list; the callers check that first. It returns a copy, so the id stays
    // good when the list changes.
    const auto pick = [&](std::vector<CString> &ids) { return ids[size_t(random.bounded(int(ids.size())))]; };
    // Fifty names, "n0" to "n49", over 2000 steps make equal names common, so sorting among equals
    // is exercised too.
    const auto name = [&] { return CString(QString("n%1").arg(random.bounded(50))); };
    for (int step = 0; step < 2000; ++step) {
        // Yields 0 to 8, so the default branch below is the ninth case and is as likely as the
        // others.
        switch (random.bounded(9)) {
        case 0:
            // About one folder in four goes to the top; the rest get a random parent, which makes
            // deep branches likely. The emptiness test stands before pick() and guards it.
            folders.push_back(folder("f", random.bounded(4) == 0 || folders.empty() ? CString() : pick(folders)));
            break;
        case 1:
            if (!folders.empty())
                document->SetFolderName(pick(folders), name());
            break;
        case 2:
            if (!folders.empty()) {
                const CString moved = pick(folders);
                const CString target = random.bounded(3) == 0 ? CString() : pick(folders);
                // Two picks may give the same folder, or a folder and one of its descendants, so
                // the document is asked before the move.
                if (document->CanSetFolderParent(moved, target))
                    document->SetFolderParent(moved, target);
            }
            break;
        case 3:
            if (folders.size() > 3 && random.bounded(3) == 0) {
                document->DeleteFolder(pick(folders));
                // Read back from the document because it decides what becomes of the sub-folders;
                // erasing the one id would be a guess.
                const IdList left = document->GetFolders();
                folders.assign(left.begin(), left.end());
            }
            break;
        case 4:
            families.push_back(document->AddFamily(sets.empty() || random.bounded(3) == 0 ? CString() : pick(sets),
                                                   CString(), name(), CDetailsValues()));
            break;
        case 5:
            if (!families.empty())
                document->SetFamilyName(pick(families), name());
            break;
        case 6:
            if (families.size() > 3) {
                // One index serves both the deletion in the job and the erasure from the list, so
                // the two stay matched.
                const size_t i = size_t(random.bounded(int(families.size())));
                document->DeleteFamily(families[i]);
                families.erase(families.begin() + long(i));
            }
            break;
        case 7:
            if (random.bounded(4) == 0)
                sets.push_back(document->AddFamilySet(name()));
            else if (!sets.empty())
                document->RenameFamilySet(pick(sets), name());
            break;
        default:
            // Sets go more rarely than they come: one step in 54 tries a deletion, against one in
            // 36 that adds a set, so their number tends to grow.
            if (sets.size() > 2 && random.bounded(6) == 0) {
                const size_t i = size_t(random.bounded(int(sets.size())));
                document->DeleteFamilySet(sets[i]);
                sets.erase(sets.begin() + long(i));
                // Deleting a set may take families out of the job, so the list keeps those that
                // still exist there.
                std::vector<CString> kept;
                for (const CString &id : families)
                    if (document->FamilyExists(id))
                        kept.push_back(id);
                families = kept;
            }
            break;
        }
        // Checked after each step and fatal, so the number printed is that of the first change
        // that broke the maps.
        ASSERT_TRUE(view().MapsMatchTree()) << "step " << step;
    }
    // A fresh tree of the same job: every folder, set and family has an item of the same text
    // under the same parent (renamed sets keep their places, so the order may differ).
    CDetailsFoldersView fresh(document.get(), nullptr);
    // A view builds its items when told that a job was opened; the event is handed to the fresh
    // view alone, which leaves the tested one untouched.
    FileOpenEvent opened;
    fresh.OnEvent(document.get(), opened);
    EXPECT_TRUE(fresh.MapsMatchTree());
    // The comparison by id below cannot notice surplus rows, such as an item left behind by a
    // deletion; the row count does.
    EXPECT_EQ(dump(tree()).size(), dump(fresh.Tree()).size());
    const auto same = [&](QTreeWidgetItem *x, QTreeWidgetItem *y) {
        // Families of a deleted set are in the job but in no tree.
        ASSERT_EQ(!x, !y);
        if (!x)
            return;
        EXPECT_EQ(x->text(0), y->text(0));
        ASSERT_EQ(!x->parent(), !y->parent());
        if (x->parent()) {
            EXPECT_EQ(x->parent()->text(0), y->parent()->text(0));
        }
    };
    // Just the direct parent is compared for each id; as the folders are gone through one by one,
    // the levels above get their own comparison.
    for (const CString &id : document->GetFolders())
        same(view().FolderItem(id), fresh.FolderItem(id));
    for (const CString &id : document->GetFamilySets())
        same(view().FamilySetItem(id), fresh.FamilySetItem(id));
    for (const CString &id : families)
        same(view().FamilyItem(id), fresh.FamilyItem(id));
}

} // namespace

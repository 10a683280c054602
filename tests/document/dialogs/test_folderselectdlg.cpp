// The folder select dialog: its controls, the tree built from the root down and sorted by name,
// "[none]" with the offer-none flag, the initial selection and focus, OK only with a selection, a
// double click as OK, and a parent cycle that neither hangs the walk nor shows a folder twice.
#include "document/dialogs/folderselectdlg.h"

#include "dialogstest.h"

#include <QTreeWidget>

namespace {

using namespace dialogtest;
using SelectDlg = CFolderSelectDlg;

// The tree as text: each item as its text, children in brackets after it.
QString treeText(QTreeWidgetItem *item)
{
    // A leaf is just its text; brackets appear only where there are children, so "a[b,c]" shows
    // nesting and order in one comparison.
    QString text = item->text(0);
    if (item->childCount()) {
        QStringList children;
        for (int i = 0; i < item->childCount(); ++i)
            children << treeText(item->child(i));
        text += "[" + children.join(",") + "]";
    }
    return text;
}

// Joins the top-level items in display order; an empty tree gives an empty text.
QString treeText(QTreeWidget &tree)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << treeText(tree.topLevelItem(i));
    return top.join(",");
}

// Needs the dialog's controls to be built, so the tests call it from inside run().
QTreeWidget &treeOf(SelectDlg &d)
{
    return *dynamic_cast<QTreeWidget *>(d.GetDlgItem(SelectDlg::IDC_FOLDERS));
}

// Qt::MatchRecursive is what reaches nested folders such as "Pupils"; the exact match keeps case.
// The first hit is returned, so names have to be unique in the tree, and no hit gives null.
QTreeWidgetItem *find(QTreeWidget &tree, const char *text)
{
    const auto items = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

class FolderSelect : public DialogTest {
protected:
    // Returns the id of the new folder, which the caller passes as the parent of the next level.
    // An empty parent puts the folder at the top.
    CString add(const CString &parent, const char *name)
    {
        return store().AddFolder(parent, CString(name), CDetailsValues());
    }
    // Folders added out of order, with names that differ in case.
    void makeFolders()
    {
        // Parents are added before their children because each child needs its parent's id.
        school = add(CString(), "school");
        const CString hall = add(CString(), "Hall");
        classB = add(school, "Class b");
        add(school, "class A");
        add(classB, "Pupils");
        add(CString(), "annex");
        (void)hall;
    }
    // Empty until makeFolders() runs; tests that compare ids must call it first.
    CString school, classB;
};

TEST_F(FolderSelect, ControlsOfTheTemplate)
{
    SelectDlg dlg(*document, CString());
    run<SelectDlg>(dlg, [](SelectDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Select Folder");
        ExpectControls(d, SelectDlg::Template(),
                       {{SelectDlg::IDC_FOLDERS, is<QTreeWidget>(), nullptr},
                        {3017, is<QLabel>(), "&Folders"},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        // The label's mnemonic moves the focus to the tree only through this buddy link.
        EXPECT_EQ(qobject_cast<QLabel *>(d.GetDlgItem(3017))->buddy(), d.GetDlgItem(SelectDlg::IDC_FOLDERS));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(FolderSelect, TreeFromTheRootSortedWithTheFolderImage)
{
    makeFolders();
    struct Case {
        const char *what;
        bool offerNone;
        QString tree;
    };
    // The expected order ignores case: a plain comparison of character codes would put "Hall"
    // before "annex" and "Class b" before "class A". "[none]" stays in front of the sorted names.
    const Case cases[] = {
        {"folders only", false, "annex,Hall,school[class A,Class b[Pupils]]"},
        {"[none] first", true, "[none],annex,Hall,school[class A,Class b[Pupils]]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The initial folder is a nested one, so finding it means going below the top level.
        SelectDlg dlg(*document, classB, nullptr, c.offerNone);
        run<SelectDlg>(dlg, [&](SelectDlg &d) {
            QTreeWidget &tree = treeOf(d);
            EXPECT_EQ(treeText(tree), c.tree);
            EXPECT_FALSE(find(tree, "Pupils")->icon(0).isNull());
            if (c.offerNone) {
                EXPECT_TRUE(tree.topLevelItem(0)->icon(0).isNull()) << "[none] has no image";
            }
            EXPECT_EQ(tree.currentItem(), find(tree, "Class b"));
            EXPECT_EQ(d.focusWidget(), &tree);
            EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
            d.EndDialog(IDCANCEL);
        });
        // The folder passed in was also the selected one, so this shows only that closing with
        // Cancel doesn't clear or replace it.
        EXPECT_EQ(dlg.GetFolderId(), classB) << "Cancel keeps the folder given";
    }
}

TEST_F(FolderSelect, OkTakesTheSelectedFolderAndNoneGivesTheRoot)
{
    makeFolders();
    struct Case {
        const char *what;
        const char *pick;
        bool doubleClick;
        CString *expected;
    };
    // A default-constructed id stands for the root, which is what picking "[none]" has to return.
    CString root;
    // A null `expected` means the result is compared by folder name, because makeFolders() doesn't
    // keep the id of "Pupils".
    const Case cases[] = {
        {"OK on a folder", "Pupils", false, nullptr},
        {"double click on a folder", "school", true, &school},
        {"[none]", "[none]", false, &root},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SelectDlg dlg(*document, classB, nullptr, true);
        const int result = run<SelectDlg>(dlg, [&](SelectDlg &d) {
            QTreeWidget &tree = treeOf(d);
            QTreeWidgetItem *item = find(tree, c.pick);
            ASSERT_NE(item, nullptr);
            // visualItemRect() answers in viewport coordinates, which is why the clicks below go
            // to tree.viewport() and not to the tree itself.
            const QRect place = tree.visualItemRect(item);
            if (c.doubleClick) {
                // The single click selects the item before the double click arrives, as with a
                // real mouse. No OK click follows: the double click itself has to close the dialog
                // with IDOK.
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, place.center());
                QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, place.center());
            } else {
                tree.setCurrentItem(item);
                click(d.GetDlgItem(IDOK));
            }
        });
        EXPECT_EQ(result, IDOK);
        if (c.expected) {
            EXPECT_EQ(dlg.GetFolderId(), *c.expected);
        } else {
            EXPECT_EQ(store().GetFolderName(dlg.GetFolderId()), CString("Pupils"));
        }
    }
}

TEST_F(FolderSelect, WithoutFoldersTheTreeIsEmptyAndOkDoesNothing)
{
    // The initial id matches no folder, so there is nothing to select and the dialog must still
    // open.
    SelectDlg dlg(*document, CString("missing"));
    const int result = run<SelectDlg>(dlg, [](SelectDlg &d) {
        EXPECT_EQ(treeOf(d).topLevelItemCount(), 0);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDCANCEL));
        // Sends the command directly, past the disabled button, so the dialog's own handler has to
        // refuse OK when nothing is selected.
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(d.isVisible());
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(FolderSelect, OkFollowsTheSelection)
{
    makeFolders();
    SelectDlg dlg(*document, CString());
    run<SelectDlg>(dlg, [](SelectDlg &d) {
        QTreeWidget &tree = treeOf(d);
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled()) << "the root has no item without [none]";
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(IDCANCEL));
        tree.setCurrentItem(find(tree, "Hall"));
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        // clearSelection() leaves Qt's current item in place, so OK must follow the selection and
        // not the current item.
        tree.clearSelection();
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        d.EndDialog(IDCANCEL);
    });
}

// A job file store whose folder tree answers like a damaged older file: "B" lists its own parent
// "A" and itself among its children, and "A" lists "B" twice.
class CyclicStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // The answers form a loop: the root leads to A, A to B twice, and B back to A, to itself and
    // on to C. C has no children, so it is the one place where the walk ends by itself.
    IdList GetChildFolders(const CString &parentId) override
    {
        if (parentId == CString("A"))
            return {CString("B"), CString("B")};
        if (parentId == CString("B"))
            return {CString("A"), CString("B"), CString("C")};
        if (parentId.IsEmpty())
            return {CString("A")};
        return {};
    }
    CString GetFolderName(const CString &folderId) override { return CString("Folder ") + folderId; }
};

TEST_F(FolderSelect, AParentCycleShowsEachFolderOnce)
{
    // Store kind 2 is replaced only while `cyclic` is constructed, and the previous registration
    // is put back straight after, so later tests get the usual store.
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<CyclicStore>(owner); }, {}});
    CTheDocument cyclic(2);
    CTheDocument::RegisterStoreKind(2, previous);
    SelectDlg dlg(cyclic, CString("C"));
    run<SelectDlg>(dlg, [](SelectDlg &d) {
        // Under A the second B is dropped; under B both A and B have already been seen, so only C
        // is added.
        EXPECT_EQ(treeText(treeOf(d)), "Folder A[Folder B[Folder C]]");
        // C can be reached only through the loop, so selecting it shows that skipping repeated
        // folders doesn't cut off the branch behind them.
        EXPECT_EQ(treeOf(d).currentItem()->text(0), "Folder C");
        d.EndDialog(IDCANCEL);
    });
}

} // namespace

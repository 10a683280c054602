// The enabling of a folders tree's item commands: Rename on any selected item but a fixed top, and
// Delete the same while the tree has the focus, else routed on and not run; and the redraw guard
// that puts the tree's drawing back as it was.
#include "controls/widgets/mytreectrl.h"
#include "controls/widgets/treeitemcommands.h"
#include "controls/widgets/treeredrawoff.h"
#include "tests/platform/ui/uitest.h"

#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// A shown window with the tree and an edit beside it to take the focus away.
struct TreePane {
    uitest::AppReady app;
    QWidget window;
    CMyTreeCtrl *tree = new CMyTreeCtrl(&window);
    QLineEdit *beside = new QLineEdit(&window);
    QTreeWidgetItem *top = tree->InsertItem("All", 0, -1, nullptr, false);
    QTreeWidgetItem *folder = tree->InsertItem("Folder", 0, -1, top, false);
    FixedTreeItem isFixed = [this](QTreeWidgetItem *item) { return item == top; };

    TreePane()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(beside);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

TEST(TreeItemCommands, EnabledOnAnyItemButTheFixedOnesAndDeleteOnlyWithTheFocus)
{
    enum Selected { None, Fixed, Folder };
    enum Delete { Disabled, Enabled, RoutedOn };
    struct Case {
        const char *what;
        Selected selected;
        bool treeFocused;
        bool renameEnabled;
        Delete remove;
    };
    const Case cases[] = {
        {"nothing selected", None, true, false, Disabled},
        {"a fixed top", Fixed, true, false, Disabled},
        {"a folder", Folder, true, true, Enabled},
        {"a folder, the focus elsewhere", Folder, false, true, RoutedOn},
        {"a fixed top, the focus elsewhere", Fixed, false, false, RoutedOn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TreePane pane;
        pane.tree->SelectItem(c.selected == None ? nullptr : c.selected == Fixed ? pane.top : pane.folder);
        (c.treeFocused ? static_cast<QWidget *>(pane.tree) : pane.beside)->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(pane.tree->hasFocus(), c.treeFocused);

        ui::CmdUI rename(1);
        EnableOnSelectedItem(rename, *pane.tree, pane.isFixed);
        EXPECT_EQ(rename.enabled, c.renameEnabled);
        ui::CmdUI remove(2);
        EnableOnFocusedItem(remove, *pane.tree, pane.isFixed);
        EXPECT_EQ(remove.m_continueRouting, c.remove == RoutedOn);
        if (c.remove != RoutedOn) {
            EXPECT_EQ(remove.enabled, c.remove == Enabled);
        }

        int runs = 0;
        EXPECT_EQ(RunOnFocusedTree(*pane.tree, [&runs] { ++runs; }), c.treeFocused);
        EXPECT_EQ(runs, c.treeFocused ? 1 : 0);
    }
}

TEST(TreeRedrawOff, PutsTheDrawingBackAsItWas)
{
    TreePane pane;
    for (const bool wasOn : {true, false}) {
        SCOPED_TRACE(wasOn);
        pane.tree->setUpdatesEnabled(wasOn);
        {
            TreeRedrawOff quiet(*pane.tree);
            EXPECT_FALSE(pane.tree->updatesEnabled());
        }
        EXPECT_EQ(pane.tree->updatesEnabled(), wasOn);
    }
}

} // namespace

/*
 * Decides whether a tree's commands are enabled and run, from its selection and focus; without a
 * selected item the command is disabled and isFixed is not called.
 */
#include "controls/widgets/treeitemcommands.h"

#include "controls/widgets/mytreectrl.h"

void EnableOnSelectedItem(ui::CmdUI &cmd, const CMyTreeCtrl &tree, const FixedTreeItem &isFixed)
{
    QTreeWidgetItem *item = tree.GetSelectedItem();
    cmd.Enable(item && !isFixed(item));
}

void EnableOnFocusedItem(ui::CmdUI &cmd, const CMyTreeCtrl &tree, const FixedTreeItem &isFixed)
{
    if (!tree.hasFocus()) {
        cmd.ContinueRouting();
        return;
    }
    EnableOnSelectedItem(cmd, tree, isFixed);
}

bool RunOnFocusedTree(const CMyTreeCtrl &tree, const std::function<void()> &command)
{
    if (!tree.hasFocus())
        return false;
    command();
    return true;
}

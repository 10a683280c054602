#pragma once
// The enabling of the commands a folders tree runs on its selected item (Rename, Delete): they act
// on any item but the tree's fixed tops, and Delete is the tree's only while it has the focus;
// otherwise the pane beside it decides, and the command and its update route on.
#include "platform/ui/window/cmdtarget.h"

#include <functional>

class CMyTreeCtrl;
class QTreeWidgetItem;

// Answers whether an item is one of the tree's fixed tops.
using FixedTreeItem = std::function<bool(QTreeWidgetItem *item)>;

// Enabled while an item other than a fixed one is selected.
void EnableOnSelectedItem(ui::CmdUI &cmd, const CMyTreeCtrl &tree, const FixedTreeItem &isFixed);
// As EnableOnSelectedItem while the tree has the focus; else the update routes on.
void EnableOnFocusedItem(ui::CmdUI &cmd, const CMyTreeCtrl &tree, const FixedTreeItem &isFixed);
// Runs `command` and answers true while the tree has the focus; else false: not the tree's.
bool RunOnFocusedTree(const CMyTreeCtrl &tree, const std::function<void()> &command);

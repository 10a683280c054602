#pragma once
// Holds a tree's drawing off while its items are changed in bulk, and puts the previous state back
// on every way out, an error's included.
#include "controls/widgets/mytreectrl.h"

class TreeRedrawOff {
public:
    explicit TreeRedrawOff(CMyTreeCtrl &tree) : m_tree(tree), m_wasOn(tree.updatesEnabled())
    {
        tree.setUpdatesEnabled(false);
    }
    ~TreeRedrawOff() { m_tree.setUpdatesEnabled(m_wasOn); }
    TreeRedrawOff(const TreeRedrawOff &) = delete;
    TreeRedrawOff &operator=(const TreeRedrawOff &) = delete;

private:
    CMyTreeCtrl &m_tree;
    bool m_wasOn;
};

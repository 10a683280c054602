#pragma once
// Scope guards of the details windows' grids: drawing stopped for a bulk change, and the previous
// drawing state put back on every way out, an error's included.
#include "app/controls/gridctrl.h"

class GridDrawingStopped {
public:
    explicit GridDrawingStopped(CGridCtrl &grid) : m_grid(grid), m_was(grid.IsRedrawOn()) { grid.SetRedraw(false); }
    ~GridDrawingStopped() { m_grid.SetRedraw(m_was, true); }
    GridDrawingStopped(const GridDrawingStopped &) = delete;
    GridDrawingStopped &operator=(const GridDrawingStopped &) = delete;

private:
    CGridCtrl &m_grid;
    bool m_was;
};

#pragma once
// Holds a grid's drawing and scroll-bar upkeep off while rows are written in bulk, and puts the
// previous state back on every way out, an error's included.
#include "controls/grid/gridctrl.h"

class GridRedrawOff {
public:
    explicit GridRedrawOff(CGridCtrl &grid) : m_grid(grid), m_wasOn(grid.IsRedrawOn()) { grid.SetRedraw(false); }
    ~GridRedrawOff() { m_grid.SetRedraw(m_wasOn, m_wasOn); }
    GridRedrawOff(const GridRedrawOff &) = delete;
    GridRedrawOff &operator=(const GridRedrawOff &) = delete;

private:
    CGridCtrl &m_grid;
    bool m_wasOn;
};

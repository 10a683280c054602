#pragma once
// What the grid tests share: an owner window that logs every notification the grid sends it, a
// grid that also logs the cell hooks it runs, and small helpers to fill a grid with texts.
#include "controls/grid/gridctrl.h"
#include "tests/platform/ui/uitest.h"

#include <QString>
#include <ostream>
#include <string>
#include <vector>

namespace gridtest {

struct Note {
    int code;
    int row;
    int col;
    int third;
    bool operator==(const Note &o) const { return code == o.code && row == o.row && col == o.col && third == o.third; }
};

inline std::ostream &operator<<(std::ostream &out, const Note &n)
{
    return out << "{" << n.code << ", " << n.row << ", " << n.col << ", " << n.third << "}";
}

class Owner : public ui::Wnd {
public:
    std::vector<Note> notes;
    std::vector<CRect> drawnRects; // GVN_DRAWCELL rectangles

protected:
    bool OnNotify(NMHDR &record, LRESULT &) override
    {
        if (record.code == GVN_DRAWCELL) {
            const auto &draw = reinterpret_cast<const NM_GRIDDRAW &>(record);
            notes.push_back({record.code, draw.iRow, draw.iColumn, -1});
            drawnRects.push_back(draw.rect);
            return true;
        }
        const auto &grid = reinterpret_cast<const NM_GRIDVIEW &>(record);
        notes.push_back({record.code, grid.iRow, grid.iColumn, grid.iParam3});
        return true;
    }
};

// A grid whose focus can be set directly (the interaction code sets it in the program).
class TestGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    void SetFocusForTest(int row, int col)
    {
        m_focusRow = row;
        m_focusCol = col;
    }
    void SelectRowForTest(int row) { m_selectedRows.insert(row); }
    void SetPreviousForTest(std::set<std::pair<int, int>> cells, std::set<int> rows)
    {
        m_prevSelectedCells = std::move(cells);
        m_prevSelectedRows = std::move(rows);
    }
    const std::set<std::pair<int, int>> &PreviousCells() const { return m_prevSelectedCells; }
    const std::set<int> &PreviousRows() const { return m_prevSelectedRows; }
    bool filterAll = false; // FilterNotification keeps every record from the owner
    std::vector<int> filtered;
    std::vector<CPoint> presses; // left-button presses, client points
    std::vector<UINT> keys;      // keys pressed
    int drawCalls = 0, fixedDrawCalls = 0, drawAlls = 0;

protected:
    BOOL FilterNotification(NMHDR *record, LRESULT *result) override
    {
        filtered.push_back(record->code);
        *result = 77;
        return filterAll ? FALSE : TRUE;
    }
    void OnLButtonDown(UINT, CPoint point) override { presses.push_back(point); }
    void OnKeyDown(UINT vk, UINT, UINT) override { keys.push_back(vk); }
    BOOL DrawCell(CDC *dc, int row, int col, CRect rect, bool erase) override
    {
        ++drawCalls;
        return CGridCtrl::DrawCell(dc, row, col, rect, erase);
    }
    BOOL DrawFixedCell(CDC *dc, int row, int col, CRect rect, bool erase) override
    {
        ++fixedDrawCalls;
        return CGridCtrl::DrawFixedCell(dc, row, col, rect, erase);
    }
    void OnDraw(CDC *dc) override
    {
        ++drawAlls;
        CGridCtrl::OnDraw(dc);
    }
};

// An owner with a grid child of `rows` x `cols` and `fixed` fixed rows and columns; row r column c
// holds "r,c".
struct GridWindow {
    uitest::AppReady app;
    Owner owner;
    TestGrid *grid = new TestGrid(&owner);

    GridWindow(int rows = 0, int cols = 0, int fixed = 0, int width = 400, int height = 300)
    {
        owner.resize(width + 20, height + 20);
        grid->Create(CRect(0, 0, width, height), &owner, 42);
        owner.show();
        grid->SetColumnCount(cols);
        grid->SetRowCount(rows);
        grid->SetFixedRowCount(fixed);
        grid->SetFixedColumnCount(fixed);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid->SetItemText(r, c, CString(QString("%1,%2").arg(r).arg(c)));
        owner.notes.clear();
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Note &n : owner.notes)
            out.push_back(n.code);
        return out;
    }
};

inline std::string text(const CString &s)
{
    return s.toUtf8();
}

} // namespace gridtest

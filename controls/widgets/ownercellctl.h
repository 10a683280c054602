#pragma once
// COwnerCellCtl: an owner-drawn page of columns x rows equal cells over one ordered list of
// cells, shown a page at a time from the top index and scrolled cell by cell (a strip, WS_HSCROLL)
// or row by row (a grid, WS_VSCROLL). Cells carry owner data, a VARIANT value and an id that is
// never reused; any number can be marked, with a focus cell and an anchor for ranges.
// Drawing may be deferred: a first pass can leave a cell unfinished and the control completes one
// such cell per idle-time event on the application channel. Single cells can be redrawn now or
// after a delay. Input becomes cell operations through COwnerCellCtlOwner or the own hooks.
#include "controls/widgets/ownerctl.h"
#include "platform/com/variant.h"

#include <map>
#include <set>
#include <vector>

class COwnerCellCtl;

// Styles of the cell control (fixed at construction).
constexpr UINT OCS_DEFERRED = 0x1;    // a first pass may leave a cell for idle time
constexpr UINT OCS_MULTIMARK = 0x2;   // Ctrl toggles and Shift extends marks
constexpr UINT OCS_HIDESCROLL = 0x4;  // the bar disappears when not needed (else disabled)
constexpr UINT OCS_REPORTNOSEL = 0x8; // a selection ending with no cell is reported too

// Drawing passes.
constexpr int CELLPASS_FULL = 0;
constexpr int CELLPASS_FIRST = 1;
constexpr int CELLPASS_COMPLETE = 2;

// The owner interface of the cell control: the plain owner operations plus the cell ones. Each
// default calls the control's hook of the same meaning and answers its result, except the right
// click and right double click, which call the owner's own left-button operation.
class COwnerCellCtlOwner : public COwnerCtlOwner {
public:
    // Never called by the control (it calls its own CellInserted hook).
    virtual void OwnerCellInserted(COwnerCellCtl *ctl, int index, void *data);
    virtual void OwnerReleaseCellData(COwnerCellCtl *ctl, void *data);
    // True when the cell is finished (pass 1 only).
    virtual bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass);
    virtual int OwnerCompareCells(COwnerCellCtl *ctl, int index1, void *data1, int index2, void *data2);
    virtual void OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellLButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellLButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellRButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellRButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellRButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellMouseMove(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point);
    virtual void OwnerCellMouseWheel(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, short delta,
                                     CPoint point);
    virtual void OwnerCellKeyDown(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OwnerCellKeyUp(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OwnerCellChar(COwnerCellCtl *ctl, UINT ch, UINT repeat, UINT flags);
    virtual void OwnerCellClicked(COwnerCellCtl *ctl, UINT flags, int index);
    virtual void OwnerCellRClicked(COwnerCellCtl *ctl, UINT flags, int index);
    virtual void OwnerCellDblClicked(COwnerCellCtl *ctl, int index);
    virtual void OwnerCellRDblClicked(COwnerCellCtl *ctl, int index);
    virtual void OwnerSelectionChanged(COwnerCellCtl *ctl, int index);
    virtual void OwnerCellHovered(COwnerCellCtl *ctl, int index);
    virtual void OwnerTopChanged(COwnerCellCtl *ctl);
    virtual void OwnerUpdateScrollBars(COwnerCellCtl *ctl);
};

class COwnerCellCtl : public ownerctl::Control<ui::ScrollWnd> {
public:
    // A cell named by index (kind 0) or by the id the control gave it (kind 1).
    struct CELLREF {
        int kind = 0;
        int index = 0;
        int id = 0;
        CELLREF(int index) : kind(0), index(index) {} // NOLINT: indexes pass as references
        static CELLREF ById(int id)
        {
            CELLREF ref(0);
            ref.kind = 1;
            ref.id = id;
            return ref;
        }
    };
    // What the control answers for a cell; the null handle is {-1, 0}.
    struct CELLHANDLE {
        int index = -1;
        int id = 0;
        bool operator==(const CELLHANDLE &o) const { return index == o.index && id == o.id; }
    };
    struct CELL {
        int id = 0;
        void *data = nullptr;
        Variant value;
    };

    // `columns` and `rows` at least 1; `owner` may be null (the own hooks then do everything).
    COwnerCellCtl(int columns, int rows, UINT style, COwnerCellCtlOwner *owner = nullptr);
    // Releases values, not the cells' data: owners whose data must be freed call RemoveAllCells.
    ~COwnerCellCtl() override;

    // Reading.
    int GetCellCount() const { return int(m_cells.size()); }
    int GetTopIndex() const { return m_top; }
    int GetFocusIndex() const { return m_focus; }
    int GetAnchorIndex() const { return m_anchor; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetPageSize() const { return m_columns * m_rows; }
    int GetMarkedCount() const { return int(m_marks.size()); }
    // The index of `ref`, -1 for an unknown id or kind; an index is not checked against the count.
    int ResolveIndex(const CELLREF &ref) const;
    // Raises CMyException E_INVALIDARG for an index outside the cells, an unknown id or kind.
    const CELL &GetCell(const CELLREF &ref) const;
    // Null, an empty VARIANT and 0 for a reference to no cell.
    void *GetCellData(const CELLREF &ref) const;
    Variant GetCellValue(const CELLREF &ref) const;
    int GetCellMark(const CELLREF &ref) const;
    // The first marked cell at or after `ref`; the null handle when none.
    CELLHANDLE GetNextMarkedCell(const CELLREF &ref) const;
    CELLHANDLE GetFirstMarkedCell() const;
    bool IsCellVisible(const CELLREF &ref) const;
    bool CanPageUp() const { return m_top > 0; }
    bool CanPageDown() const { return m_top + GetPageSize() < GetCellCount(); }
    // The rectangle of page position `position` (also below the page for positions past it).
    CRect GetCellRect(int position) const;

    // Changing cells. Positions and indexes outside the cells raise E_INVALIDARG (nothing changes).
    CELLHANDLE InsertCell(const CELLREF &position, void *data, const VARIANT &value);
    // The place the comparison gives a new cell carrying `data` in sorted cells, found by halving:
    // after the cells that compare below it (the new cell is the second of each comparison, with the
    // cell count as its index), at a cell that compares equal. The owner's exceptions pass through.
    int FindSortedPosition(void *data);
    // Inserted at FindSortedPosition; the null handle when anything failed.
    CELLHANDLE InsertCellSorted(void *data, const VARIANT &value);
    // Replaces all cells by `n` new ones (data and values from the arrays when given, else null
    // and VT_INT 0); ids continue. Answers how many were inserted.
    int SetCells(int n, void *const *data, const VARIANT *values);
    // Nothing for a reference to no cell.
    void RemoveCell(const CELLREF &ref);
    void RemoveAllCells();
    void SwapCells(int i, int j);
    // Sorts the cells by the comparison: a cell goes after another when comparing the first with
    // the second answers 1 or more; cells that do not compare so keep their order. Marks and ids
    // travel with their cells; focus, anchor and top stay at their indexes. The comparison sees each
    // cell at its index before the sort; when it throws, the cells stay as they were.
    void SortCells();
    // Puts the cells in `order` (order[k]: the index of the cell that goes to k, a permutation of
    // the indexes; E_INVALIDARG otherwise, nothing changed). Marks and ids travel with their cells;
    // focus, anchor and top stay at their indexes; the visible places whose cell changed are redrawn.
    void ReorderCells(const std::vector<int> &order);

    // Marks, focus and scrolling. SelectCell takes an existing cell or -1 (E_INVALIDARG otherwise).
    void SelectCell(const CELLREF &ref, bool ensureVisible);
    void SetCellMark(const CELLREF &ref, bool marked);
    void SelectCellRange(const CELLREF &ref);
    void SetTopIndex(const CELLREF &ref);
    void ScrollToCell(const CELLREF &ref);
    void PageUp();
    void PageDown();
    void EnsureCellVisible(const CELLREF &ref);
    void SetLayout(int columns, int rows);
    // Answers the previous value; switching on redraws and sets up the scroll bar.
    bool EnableRedraw(bool on);

    // Drawing requests.
    void InvalidateCell(const CELLREF &ref);
    void RedrawCellNow(const CELLREF &ref);
    void RedrawCellAfter(const CELLREF &ref, UINT ms);
    bool IsCellPending(int index) const { return m_pending.count(index) != 0; }
    bool HasPendingCells() const { return !m_pending.empty(); }
    // A one-pixel frame: 0xC4C4C4 when not active, else 0x808080 marked and 0xA0A0A0 unmarked.
    static void DrawCellFrame(CDC *dc, const CRect *rect, bool active, bool marked);

    // Overrides of the base control's redraw requests: each first forgets pending and scheduled cells.
    void RedrawCtl() override;
    void RedrawCtlNow() override;
    void RedrawCtlAfter(UINT ms) override;

    // Hooks (what the control does without an owner, and what the owner's defaults call).
    virtual void CellInserted(int index, void *data);
    virtual void ReleaseCellData(void *data);
    virtual bool DrawCell(CDC *dc, int index, const CRect &cell, const CRect &clip, int pass);
    virtual int CompareCells(int index1, void *data1, int index2, void *data2);
    virtual void CellLButtonDown(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellLButtonUp(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellLButtonDblClk(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellRButtonDown(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellRButtonUp(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellRButtonDblClk(int index, const CRect &cell, UINT flags, CPoint point);
    virtual void CellMouseMove(int index, const CRect &cell, UINT flags, CPoint point);
    // Scrolls |delta / 120| steps (cells in a strip, rows in a grid).
    virtual void CellMouseWheel(int index, const CRect &cell, UINT flags, short delta, CPoint point);
    // Page Up/Down, Home, End and the arrows move the selection and scroll to it.
    virtual void CellKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void CellKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void CellChar(UINT ch, UINT repeat, UINT flags);
    // Click selection by the multiple-marks style and the Ctrl and Shift flags.
    virtual void CellClicked(UINT flags, int index);
    virtual void CellRClicked(UINT flags, int index);
    virtual void CellDblClicked(int index);
    virtual void CellRDblClicked(int index);
    virtual void CellHovered(int index);
    virtual void SelectionChanged(int index);
    virtual void TopChanged();
    // Sets up the scroll bar for the cells, the page and the top.
    virtual void UpdateScrollBars();

    void DrawCtl(CDC *dc, const CRect &client, const CRect &update) override;
    void CtlLButtonDown(UINT flags, CPoint point) override;
    void CtlLButtonUp(UINT flags, CPoint point) override;
    void CtlLButtonDblClk(UINT flags, CPoint point) override;
    void CtlRButtonDown(UINT flags, CPoint point) override;
    void CtlRButtonUp(UINT flags, CPoint point) override;
    void CtlRButtonDblClk(UINT flags, CPoint point) override;
    void CtlMouseMove(UINT flags, CPoint point) override;
    void CtlMouseWheel(UINT flags, short delta, CPoint point) override;
    void CtlKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void CtlKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void CtlChar(UINT ch, UINT repeat, UINT flags) override;
    void InitCtl() override;

    // Completes one deferred cell per idle-time event and asks for more while cells remain.
    int OnEvent(EventSource *source, Event &event) override;

    // Timer id of the timed cell redraws.
    static constexpr UINT_PTR kCellTimer = 0x7FFF0002;
    // Period between timed cell redraws after the first.
    static constexpr UINT kCellTimerPeriod = 10;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, QScrollBar *) override { onScroll(code, pos); }
    void OnVScroll(UINT code, UINT pos, QScrollBar *) override { onScroll(code, pos); }
    void HandleTimer(UINT_PTR id) override;

private:
    enum class Button { LDown, LUp, LDbl, RDown, RUp, RDbl, Move };
    int checkedIndex(const CELLREF &ref) const;
    bool strip() const { return (GetStyle() & WS_HSCROLL) != 0; }
    void dropDrawingState();
    void notifyUpdateScrollBars();
    void notifyTopChanged();
    void notifySelectionChanged(int index);
    void notifyReleaseCellData(void *data);
    int compare(int index1, void *data1, int index2, void *data2);
    void invalidateFrom(int first, int last);
    void drawCellNow(int index);
    int hitTest(CPoint point, CRect &cell) const;
    void dispatchButton(Button button, UINT flags, CPoint point);
    void stepTop(bool back);
    void onScroll(UINT code, UINT pos);

    COwnerCellCtlOwner *m_cellOwner;
    int m_columns;
    int m_rows;
    UINT m_cellStyle;
    std::vector<CELL> m_cells;
    int m_lastId = 0;
    std::map<int, int> m_ids;   // id -> index
    std::map<int, int> m_marks; // index -> mark number
    int m_lastMark = 0;
    int m_top = 0;
    int m_anchor = -1;
    int m_focus = -1;
    bool m_redraw = true;
    int m_rememberedBar = -1;
    std::map<int, CRect> m_pending; // index -> area still to complete
    std::set<int> m_scheduled;      // indexes of timed redraws
    UINT_PTR m_cellTimer = 0;
};

// Registers the window class "hvzOwnerCellCtl" (a placeholder until a COwnerCellCtl subclasses
// the item). True when it exists or was registered.
bool RegisterOwnerCellCtlClass();

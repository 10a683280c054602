#pragma once
// CGridCtrl: the program's grid window, a scroll window that paints itself. It keeps rows of cells
// (fixed rows and columns at the top and left, an optional empty new-entry row at the bottom), row
// and column records, the selected-cells and selected-rows sets with their previous copies, and
// tells its owner what happens through WM_NOTIFY records in a fixed order. This header holds the
// data and the programming interface; the parts are implemented by gridctrl.cpp (cells, records,
// notifications, window), gridstructure.cpp (counts, insert, delete, swap, sizes, font),
// gridsort.cpp (sorting) and griddraw.cpp (geometry, scroll bars, painting).
// Interaction (focus, selection, mouse, keys, scroll bars, wheel) is gridmouse.cpp and gridkeys.cpp,
// the in-place editing protocol gridedit.cpp, clipboard and drops gridclipboard.cpp, printing
// gridprint.cpp; the editors themselves are inplaceedit.h and inplacelist.h.
#include "controls/grid/gridcell.h"
#include "platform/com/dragdrop.h"
#include "platform/ui/window/printinfo.h"
#include "platform/ui/window/wnd.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class CTitleTip;
class QMimeData;
namespace ui {
class CmdUI;
class DataExchange;
} // namespace ui

// Notification codes (WM_NOTIFY from the grid to its owner).
constexpr int GVN_CLICK = -2;
constexpr int GVN_DBLCLICK = -3;
constexpr int GVN_SELCHANGING = -100;
constexpr int GVN_SELCHANGED = -101;
constexpr int GVN_DELETEITEM = -103;
constexpr int GVN_BEGINLABELEDIT = -105;
constexpr int GVN_ENDLABELEDIT = -106;
constexpr int GVN_BEGINDRAG = -109;
constexpr int GVN_KEYDOWN = -120;
constexpr int GVN_ROWSCHANGING = -123;
constexpr int GVN_ROWSCHANGED = -124;
constexpr int GVN_SELECTIONCHANGED = -126;
constexpr int GVN_DELETEROW = -128;
constexpr int GVN_DRAWCELL = -129;
constexpr int GVN_SORTSTART = -130;
constexpr int GVN_SORTEND = -131;

// Most notifications: the header and four numbers (their meaning per code: row, column, then the
// other row and column, -1 where unused).
struct NM_GRIDVIEW {
    NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
    int iParam3 = -1;
    int iParam4 = -1;
};
// GVN_KEYDOWN: the virtual key and the key message flags.
#pragma pack(push, 1)
struct NM_GRIDKEY {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
#pragma pack(pop)
// GVN_DRAWCELL: a parent-drawn cell was drawn; the owner may draw over its text rectangle.
struct NM_GRIDDRAW {
    NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
    CDC *pDC = nullptr;
    CRect rect;
};

// The control id of the in-place editor a grid opens, and the record it sends when it closes
// (WM_NOTIFY code GVN_ENDLABELEDIT): item.row and item.col name the cell, item.mask says what it
// carries (GVIF_TEXT text, GVIF_VALUE value) and item.nUserValue holds the key that closed it.
constexpr UINT IDC_INPLACE_CONTROL = 8;
struct GRIDEDITNOTIFY {
    NMHDR hdr;
    int reserved = 0;
    GRIDITEM item;
};


// Column flags.
constexpr BYTE GVCF_NOSORT = 0x1;     // a header click does not sort by the column
constexpr BYTE GVCF_NOTIEBREAK = 0x2; // skipped when rows equal on the sort keys are compared further
constexpr BYTE GVCF_NUMPREFIX = 0x4;  // texts compare by their leading number first

// The images cells refer to by index (the grid does not own them).
using GridImageList = std::vector<QImage>;

class CGridCtrl : public ui::ScrollWnd {
public:
    // An owner's own cut, copy and paste; the grid owns it once attached.
    class CClipboardOps {
    public:
        virtual ~CClipboardOps() = default;
        virtual void Cut(CGridCtrl &grid) = 0;
        virtual void Copy(CGridCtrl &grid) = 0;
        virtual void Paste(CGridCtrl &grid) = 0;
        virtual bool UpdateCopy(CGridCtrl &grid) = 0;
        virtual bool UpdateCut(CGridCtrl &grid) = 0;
        virtual bool UpdatePaste(CGridCtrl &grid) = 0;
    };

    explicit CGridCtrl(QWidget *parent = nullptr);
    // Frees cells and records without notifications: an owner being destroyed cannot take them
    // (DestroyWindow sends them while the owner still lives).
    ~CGridCtrl() override;

    // Registers the window class "jzbGridCtl" with the control factory unless it is registered.
    static bool RegisterWindowClass();
    // Creates the window (child of `parent`, id `id`), its title tip when title tips are on, and
    // computes the scroll bars. WS_DISABLED in `style` disables it, WS_BORDER frames it.
    BOOL Create(const CRect &rect, QWidget *parent, UINT id, DWORD style = 0);
    BOOL CreateEx(DWORD exStyle, const CRect &rect, QWidget *parent, UINT id, DWORD style = 0);
    // For a grid put in the place of a dialog's control: takes the parent's font, makes the title
    // tip when title tips are on and computes the scroll bars.
    virtual void PreSubclassWindow();

    // Options (plain members the owner or a derived class sets).
    int m_nGridLines = 3; // 0 none, 1 horizontal, 2 vertical, 3 both
    bool m_bEditable = true;
    bool m_bAllowDragAndDrop = false;
    bool m_bListMode = false; // whole-row selection
    bool m_bSingleRowSelection = false;
    bool m_bEnableSelection = true;
    bool m_bFixedRowClicks = true; // header clicks and sort markers
    bool m_bTabMoves = true;
    bool m_bDoubleBuffer = true;
    bool m_bTitleTips = true;
    bool m_bNoFocusRect = false;
    bool m_bNoSelectionHighlight = false;
    bool m_bEditByTyping = true;
    bool m_bEditOnClick = false;
    bool m_bAllowRowResize = false;
    bool m_bAllowColumnResize = false;
    int m_nAutoScrollInterval = 25; // ms
    int m_nResizeCaptureRange = 3;  // pixels
    UINT m_nWheelLines = 3;

    // Colours (COLORREF), set from the system colours when made and when they change.
    COLORREF m_crTextColour, m_crTextColourDisabled, m_crBkColour, m_crBkColourDisabled, m_crBeyondColour,
        m_crFixedTextColour, m_crFixedTextColourDisabled, m_crFixedBkColour, m_crGridColour;
    // Resets the colours to the system colours and repaints (done on a palette change).
    void ResetColours();

    // Cells (gridctrl.cpp). Bad cells: getters answer empty or default values, setters FALSE.
    CGridCell *GetCell(int row, int col);
    const CGridCell *GetCell(int row, int col) const;
    // Copies the masked parts into the cell (text with pilcrows; state without selection upkeep).
    BOOL SetItem(const GRIDITEM &item);
    // Fills the masked parts of the cell at item.row, item.col; with `restoreLineBreaks` the text
    // has carriage returns.
    BOOL GetItem(GRIDITEM &item, bool restoreLineBreaks = false) const;
    virtual CString GetItemText(int row, int col) const;
    virtual Variant GetItemValue(int row, int col) const;
    virtual CString GetItemSortText(int row, int col) const;
    // Stores the text (null: absent); types 2 to 6 also take the value read from it, 10 and above
    // lose their value. Redraws the cell.
    virtual BOOL SetItemText(int row, int col, const char16_t *text);
    BOOL SetItemText(int row, int col, const CString &text) { return SetItemText(row, col, text.GetString()); }
    // Stores the value; types 1 to 6 also make their text from it, 10 and above lose their text.
    // Redraws the cell unless it is plain text.
    virtual BOOL SetItemValue(int row, int col, const VARIANT &value);
    UINT GetItemState(int row, int col) const;
    // Keeps the selected-cells set in step with GVIS_SELECTED; redraws the cell.
    BOOL SetItemState(int row, int col, UINT state);
    BOOL IsItemReadOnly(int row, int col) const;
    BOOL SetItemReadOnly(int row, int col, bool readOnly = true);
    BOOL SetItemNoHighlight(int row, int col, bool on = true);
    BOOL SetItemBkColour(int row, int col, COLORREF colour = CLR_DEFAULT);
    BOOL SetItemFgColour(int row, int col, COLORREF colour = CLR_DEFAULT);
    BOOL SetItemImage(int row, int col, int image);
    int GetItemImage(int row, int col) const;
    BOOL SetItemType(int row, int col, int type);
    int GetItemType(int row, int col) const;
    BOOL SetItemFont(int row, int col, const LOGFONT &font);
    // The grid font for a bad cell.
    LOGFONT GetItemFont(int row, int col) const;
    BOOL SetItemFormat(int row, int col, UINT format);
    UINT GetItemFormat(int row, int col) const;
    BOOL SetItemEllipsis(int row, int col, int mode);
    BOOL SetItemUserValue(int row, int col, int value);
    int GetItemUserValue(int row, int col) const;
    // Row or column 0 or less: the grid's flag; else the cell's GVIS_MODIFIED.
    void SetModified(bool modified = true, int row = -1, int col = -1);
    BOOL IsModified(int row = -1, int col = -1) const;
    BOOL IsCellEditable(int row, int col) const;
    BOOL IsValid(int row, int col) const { return IsValidCell(row, col); }

    Variant GetRowData(int row) const;
    void SetRowData(int row, const VARIANT &data);
    Variant GetColumnData(int col) const;
    void SetColumnData(int col, const VARIANT &data);
    // Cells made later in the column take the masked parts; sorting takes the column's type from it
    // (mask GVIF_TYPE).
    BOOL SetColumnDefaults(int col, const GRIDITEM &defaults);
    GridValueListPtr GetColumnValues(int col) const;
    BOOL SetColumnValues(int col, GridValueListPtr values);
    BYTE GetColumnFlags(int col) const;
    BOOL SetColumnFlags(int col, BYTE flags);

    void SetImageList(const GridImageList *images) { m_pImageList = images; }
    const GridImageList *GetImageList() const { return m_pImageList; }
    // Takes ownership of the handler (null detaches).
    void SetClipboardOps(CClipboardOps *ops) { m_clipboardOps.reset(ops); }
    CClipboardOps *GetClipboardOps() const { return m_clipboardOps.get(); }

    // Structure (gridstructure.cpp): index errors answer FALSE or -1 and change nothing.
    int GetRowCount(bool includeNewRow = true) const;
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    // n rows besides the new-entry row.
    BOOL SetRowCount(int rows);
    BOOL SetColumnCount(int cols);
    BOOL SetFixedRowCount(int rows);
    BOOL SetFixedColumnCount(int cols);
    BOOL ShowNewRow(bool show);
    bool IsNewRowShown() const { return m_bNewRow; }
    // Inserts before `index` (-1: before the new-entry row); the new row's index or -1.
    int InsertRow(const char16_t *heading, int index = -1);
    BOOL DeleteRow(int row);
    void DeleteNonFixedRows();
    // DeleteNonFixedRows and then `rows` new rows, each filled by `fill(row)` as soon as it is made,
    // in row order. A row there before is deleted (notified as DeleteRow does) just before a new row
    // takes its place and its memory, so a refill reuses what it frees while that is still at hand
    // instead of freeing every row before making any. A new row's cells are made as SetRowCount's
    // are, with the format of the cell above. When `fill` throws, the rows after the one it threw on
    // are deleted and the exception passes on. The new-entry row, when shown, stays last.
    void RefillNonFixedRows(int rows, const std::function<void(int row)> &fill);
    void DeleteAllItems();
    BOOL SwapRows(int a, int b);
    BOOL SwapColumns(int a, int b);
    int GetRowHeight(int row) const;
    BOOL SetRowHeight(int row, int height);
    int GetColumnWidth(int col) const;
    BOOL SetColumnWidth(int col, int width);
    int GetDefaultRowHeight() const { return m_nDefRowHeight; }
    void SetDefaultRowHeight(int height) { m_nDefRowHeight = height; }
    int GetDefaultColumnWidth() const { return m_nDefColWidth; }
    int GetMargin() const { return m_nMargin; }
    BOOL AutoSizeColumn(int col, int minWidth = 0);
    void AutoSizeColumns();
    BOOL AutoSizeRow(int row, int minHeight = 0);
    BOOL SetStretchColumn(int col);
    void SetStretchAllColumns();
    int GetSizingMode() const { return m_nSizingMode; }
    void SetRedraw(bool allow, bool resetScrollBars = false);
    bool IsRedrawOn() const { return m_bAllowDraw; }
    // WM_SETFONT / WM_GETFONT.
    void SetFont(const LOGFONT &font, bool redraw = true);
    const LOGFONT &GetFont() const { return m_logFont; }

    // Sorting (gridsort.cpp).
    using PFNGRIDCOMPARE = int (*)(int row1, int row2, LPARAM data);
    void SortRows(PFNGRIDCOMPARE compare, bool ascending, LPARAM data);
    void SortByColumn(int col, bool ascending = true);
    void ApplySortOrder();
    struct SortPair {
        int column;
        bool ascending;
    };
    // The type a column sorts by: the type of its defaults when they name one, else plain text.
    int ColumnSortType(int col) const;
    const std::vector<SortPair> &GetSortOrder() const { return m_sortOrder; }
    void SetSortOrder(std::vector<SortPair> order) { m_sortOrder = std::move(order); }

    // Selection sets, kept in step by structure changes.
    const std::set<std::pair<int, int>> &GetSelectedCells() const { return m_selectedCells; }
    const std::set<int> &GetSelectedRows() const { return m_selectedRows; }
    int GetFocusRow() const { return m_focusRow; }
    int GetFocusColumn() const { return m_focusCol; }

    // Geometry (griddraw.cpp).
    int GetFixedRowsHeight() const;
    int GetFixedColumnsWidth() const;
    int GetTotalHeight() const;
    int GetTotalWidth() const;
    // Row and column of the top-left visible non-fixed cell.
    CPoint GetFirstScrolledCell() const; // x column, y row
    BOOL GetCellOrigin(int row, int col, CPoint &origin) const;
    BOOL GetCellRect(int row, int col, CRect &rect) const;
    BOOL GetCellTextRect(int row, int col, CRect &rect) const;
    // The cell (x column, y row) under a client point; -1 for an index not hit.
    CPoint HitTestCell(CPoint point, bool allowFixed = false) const;
    struct CellRange {
        int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
    };
    CellRange GetVisibleRange(CRect *covered = nullptr) const;
    BOOL IsCellVisible(int row, int col) const;
    BOOL IsValidCell(int row, int col) const;
    void ResetScrollBars();
    void InvalidateCell(int row, int col);
    void InvalidateCellNoErase(int row, int col);
    void InvalidateRow(int row);
    // Draws one cell at once (a synchronous paint of its rectangle); while the owner hears of an
    // ended edit, the cell only waits to be drawn (see OnEndEdit).
    BOOL RedrawCell(int row, int col, CDC *dc = nullptr);
    // The focus cell drawn into a picture whose cell-background pixels are transparent; the cell's
    // size through `size`. A null picture when there is no focus cell rectangle.
    virtual QImage CreateDragImage(CSize *size);
    // Box size of check boxes and expand buttons.
    static CSize CheckBoxSize();

    // Scroll bars: the grid reaches them only through these, so a derived class can redirect them.
    virtual int SetScrollPos(int bar, int pos, bool redraw = true);
    virtual void SetScrollRange(int bar, int min, int max, bool redraw = true);
    virtual int SetScrollInfo(int bar, const ui::SCROLLINFO &info, bool redraw = true);
    virtual int GetScrollPos(int bar) const;
    virtual void GetScrollRange(int bar, int *min, int *max) const;
    virtual bool GetScrollInfo(int bar, ui::SCROLLINFO &info) const;
    virtual void ShowScrollBar(int bar, bool show = true);

    // Focus and selection (gridmouse.cpp). The selection operations do nothing while
    // m_bEnableSelection is off.
    // Moves the focus (-1 for none) with GVN_SELCHANGING / GVN_SELCHANGED; answers the previous
    // focus (x column, y row).
    CPoint SetFocusCell(int row, int col);
    // Focus on (row, -1), then the row selected as by a click; nothing when it is the focus row.
    void SetFocusRow(int row, bool thisRowOnly = false);
    // Opens the focus cell's editor with start code 0; FALSE without a focus cell.
    BOOL EditFocusCell();
    // Selects the cells of the range (an invalid range selects none) besides the previous-selection
    // cells; GVN_SELECTIONCHANGED when any cell changed. With `drawNow` changed cells are drawn at
    // once, else invalidated.
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool drawNow = false);
    // Selects the rows (non-fixed, height above 0) besides the previous-selection rows.
    void SetSelectedRows(int firstRow, int lastRow, bool drawNow = false);
    BOOL SetRowSelected(int row, bool selected = true);
    bool IsRowSelected(int row) const { return m_selectedRows.count(row) != 0; }
    // The smallest selected row above `row` (-1 for the first), -1 when none.
    int GetNextSelectedRow(int row) const;
    // Bounds of the selected cells; none: (row count, column count, -1, -1).
    CellRange GetSelectedCellRange() const;
    // First and last selected rows (columns -1); all -1 when none.
    CellRange GetSelectedRowRange() const;
    void SelectAllCells();
    // FALSE clears the cell and row selections and the focus.
    void SetAllRowsSelected(bool select);
    virtual void OnEditSelectAll();
    // Scrolls line by line until the cell is in view.
    void EnsureVisible(int row, int col);
    // The mouse state machine (see gridmouse.cpp).
    enum MouseMode {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_OVER_ROW_DIVIDE = 6,
        MOUSE_SIZING_ROW = 7,
        MOUSE_OVER_COL_DIVIDE = 8,
        MOUSE_SIZING_COL = 9,
        MOUSE_PREPARE_EDIT = 10,
        MOUSE_PREPARE_DRAG = 11,
    };
    int GetMouseMode() const { return m_nMouseMode; }
    // The auto-scroll timer's id.
    static constexpr UINT_PTR kAutoScrollTimer = 513;

    // In-place editing (gridedit.cpp).
    // Opens the editor the cell's type asks for (check boxes and expand buttons toggle in place);
    // `startCode` says how editing began (0, VK_LBUTTON, VK_F2 as 32, a character, or the key that
    // closed the previous editor). Nothing over cells that are not editable or not visible.
    virtual void OnEditCell(int row, int col, UINT startCode);
    // Closes the focused editor of this grid, which reports as it closes.
    virtual void EndEditing();
    // Whether the focus window is an editor of this grid (owned by it or its child).
    virtual bool IsEditorFocused() const;
    // Store what an editor reports when it differs from the cell, marking the cell modified.
    virtual void OnEndEditText(int row, int col, const CString &text);
    virtual void OnEndEditValue(int row, int col, const VARIANT &value);

    // Clipboard and drops (gridclipboard.cpp). Clipboard text: cells joined by Tab, rows by LF.
    // The clipboard text of the selected cells (or of the focus cell); null without a valid range.
    virtual std::unique_ptr<QMimeData> CopyTextFromGrid();
    // Writes the text of `data` into the editable cells from (row, col) on; FALSE when the start
    // cell is not editable or `data` has no text.
    virtual BOOL PasteTextToGrid(int row, int col, const QMimeData *data);
    virtual void ClearSelectedCells();
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnUpdateEditCopy(ui::CmdUI *cmdUI);
    virtual void OnUpdateEditCut(ui::CmdUI *cmdUI);
    virtual void OnUpdateEditPaste(ui::CmdUI *cmdUI);
    // Drop target: each answers DROPEFFECT_NONE unless drag and drop is on and the cell under
    // `point` (client) may be edited; then COPY with Ctrl, else MOVE. A drop pastes the text.
    DWORD OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers keys, CPoint point);
    DWORD OnDragOver(const QMimeData *data, Qt::KeyboardModifiers keys, CPoint point);
    void OnDragLeave();
    DWORD OnDragScroll(Qt::KeyboardModifiers keys) const;
    BOOL OnDrop(const QMimeData *data, CPoint point);

    // Printing (gridprint.cpp): OnBeginPrinting once (sets the page count), OnPrint per page,
    // OnEndPrinting once. The grid's pixels are scaled to the paper width.
    virtual void OnBeginPrinting(CDC *dc, CPrintInfo *info);
    virtual void OnPrint(CDC *dc, CPrintInfo *info);
    virtual void OnEndPrinting(CDC *dc, CPrintInfo *info);
    virtual void PrintColumnHeadings(CDC *dc, CPrintInfo *info);
    virtual void PrintHeader(CDC *dc, CPrintInfo *info);
    virtual void PrintFooter(CDC *dc, CPrintInfo *info);

    // Offers the title tip the cell (the hover of the interaction code).
    void ShowTitleTip(int row, int col);
    // A key pressed while the title tip shows hides it and goes on to the grid.
    bool PreTranslateMessage(const ui::Msg &msg) override;
    CTitleTip *GetTitleTip() const;

    // Draws into `dc` (a paint or a picture): background, fixed cells, cells, grid lines.
    virtual void OnDraw(CDC *dc);
    virtual BOOL DrawFixedCell(CDC *dc, int row, int col, CRect rect, bool erase = false);
    virtual BOOL DrawCell(CDC *dc, int row, int col, CRect rect, bool erase = false);
    // Size a cell needs for its text, box and image.
    virtual CSize GetCellExtent(int row, int col, CDC *dc);

    // Sends notification `code` with four numbers through FilterNotification.
    LRESULT SendMessageToParent(int row, int col, int code, int param3 = -1, int param4 = -1);

protected:
    // Initialises the cell of a new position (row, col) in place: defaults, the grid font, the
    // format of the cell above, then the column defaults.
    virtual void CreateCell(CGridCell &cell, int row, int col);
    // Sends GVN_DELETEITEM and clears the cell, which is then removed.
    virtual void DestroyCell(CGridCell &cell, int row, int col);
    // State 0 (selection sets in step) and empty text.
    virtual void ClearCell(CGridCell &cell, int row, int col);
    virtual void OnRowDeleting(int) {}
    // TRUE lets the record go to the owner; FALSE answers `*result` instead.
    virtual BOOL FilterNotification(NMHDR *record, LRESULT *result);
    // Sends a record past the filter (key-down and parent-drawn records).
    LRESULT SendToOwner(NMHDR &record);

    // Header clicks: select rows, columns or everything; with whole-row selection they sort.
    virtual void OnFixedRowClick(CPoint cell, bool ctrl, bool shift);
    virtual void OnFixedColumnClick(CPoint cell);

    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    bool OnSetCursor(QWidget *window, UINT hitTest, UINT message) override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;
    void OnEnable(bool enabled) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnHScroll(UINT code, UINT pos, QScrollBar *bar) override;
    void OnVScroll(UINT code, UINT pos, QScrollBar *bar) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override;
    bool OnNotify(NMHDR &record, LRESULT &result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void changeEvent(QEvent *event) override;
    // Tab moves between cells while the Tab option is on and Ctrl is up.
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The keyboard table for `vk` (the closing key of an editor too, 10 for Ctrl+Enter); false when
    // the key is none of the grid's (the caller runs the default handling).
    bool HandleKey(UINT vk, UINT flags);
    // The selection step of a press, a drag or a key for the cell, as mouse mode `mode` selects.
    void SelectionStep(int mode, int row, int col);
    // Selecting rows by a click, a key or SetFocusRow.
    void SelectRows(int row, bool thisRowOnly);
    // Moves the focus to the cell under a press or drag: -1 stands for the parts of fixed cells.
    void FocusPressedCell(CPoint cell);
    // The ending of an editor (GVN_ENDLABELEDIT from IDC_INPLACE_CONTROL).
    void OnEndEdit(const GRIDEDITNOTIFY &record);

    struct Row {
        std::vector<CGridCell> cells;
        int height = 0;
        Variant data;
    };
    struct Column {
        int width = 0;
        int weight = 0;
        Variant data;
        GRIDITEM defaults;
        GridValueListPtr values;
        BYTE flags = 0;
    };

    // Copies the parts `item.mask` names into `cell` (text with pilcrows, the state as it is).
    void CopyItemToCell(const GRIDITEM &item, CGridCell &cell);
    BOOL SetItemStateBit(int row, int col, UINT bit, bool on);
    // Font table: cells keep an index; the same record is kept once.
    unsigned short FontIndex(const LOGFONT &font);
    const LOGFONT &FontAt(unsigned short index) const { return m_fonts[index].log; }
    CFont &CFontAt(unsigned short index);

    // Selection-set and focus upkeep for structure changes: every row r moves to map(r) (-1 drops it).
    void RemapRows(const std::function<int(int)> &map);
    void RedrawIfOn();
    // Orders the rows from the first non-fixed one up to the new-entry row (see gridsort.cpp).
    void SortRowsBy(const std::function<bool(int, int)> &outOfOrder);
    void ApplySizingMode();
    void DestroyRowCells(int row);
    // Gives the row its height, no data and new cells from the column defaults.
    void MakeRow(int row);
    // Ends an edit and drops focus and selection before the non-fixed rows are deleted.
    void ForgetNonFixedRows();
    void ResetMetrics();
    CRect ClientRect() const;
    // Forgets the first scrolled row found last and the total height, after a change of the rows'
    // heights, number or order.
    void rowsChanged()
    {
        m_firstRow = FirstRow();
        m_totalHeight = -1;
    }

    // A change of the rows' heights, number or order calls rowsChanged().
    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    int m_nFixedRows = 0, m_nFixedCols = 0;
    bool m_bNewRow = false;
    bool m_bModified = false;
    bool m_bAllowDraw = true;
    int m_nSizingMode = 0;
    int m_nStretchColumn = -1;
    int m_nDefRowHeight = 0, m_nDefColWidth = 0, m_nMargin = 0;
    LOGFONT m_logFont{};
    unsigned short m_gridFont = 0; // index of m_logFont in the font table
    int m_focusRow = -1, m_focusCol = -1;
    int m_selStartRow = -1, m_selStartCol = -1;
    int m_lastDropRow = -1, m_lastDropCol = -1;
    std::set<std::pair<int, int>> m_selectedCells, m_prevSelectedCells;
    std::set<int> m_selectedRows, m_prevSelectedRows;
    std::vector<SortPair> m_sortOrder;
    const GridImageList *m_pImageList = nullptr;
    std::unique_ptr<CClipboardOps> m_clipboardOps;
    QPointer<CTitleTip> m_titleTip;
    // Interaction state.
    int m_nMouseMode = MOUSE_NOTHING;
    CPoint m_pressPoint, m_lastPoint;
    CPoint m_pressCell{-1, -1}; // x column, y row
    bool m_bCapture = false;    // the grid holds the mouse since a press
    int m_sizingIndex = -1;     // the column or row being resized
    int m_resizeLine = -1;      // x (columns) or y (rows) of the inverted line; -1 none
    // Printing state.
    std::unique_ptr<CFont> m_printFont;
    int m_printCharWidth = 0, m_printCharHeight = 0;
    int m_printPageWidth = 0, m_printPageHeight = 0; // logical
    int m_printBodyHeight = 0;
    CSize m_printPaper; // HORZRES, VERTRES

private:
    struct FontEntry {
        LOGFONT log;
        std::unique_ptr<CFont> font; // made on first drawing use
    };
    std::vector<FontEntry> m_fonts;
    // The cell RedrawCell paints alone (row -1: a whole paint).
    int m_redrawRow = -1, m_redrawCol = -1;
    // The first scrolled row found last, and the height of the scrolled rows above it: the next
    // search walks on from it, so that a scroll costs the rows it passes, not those above.
    struct FirstRow {
        int row = -1; // none found
        int above = 0;
        int fixedRows = 0;
    };
    mutable FirstRow m_firstRow;
    mutable int m_totalHeight = -1; // -1: not summed since the rows changed
    int firstScrolledRow() const;
    // RedrawCell invalidates instead of painting: set while the owner stores an ended edit.
    bool m_deferCellPaints = false;
    bool m_inSize = false;
    void paintOneCell(CDC *dc, int row, int col);
    // Whether any of the cell is drawn in the window, the last row and column in view in part
    // too: a cell changed there must be drawn again, or a scroll of the drawn pixels shows it stale.
    bool isCellInView(int row, int col) const;
    void paintResizeLine(CDC *dc);
    // Border tests: the column (row) whose border the point is over, and whether it is that
    // column's left (row's top) edge; -1 when over none.
    int columnBorderAt(CPoint point, bool *leftEdge) const;
    int rowBorderAt(CPoint point, bool *topEdge) const;
    void moveResizeLine(int to);
    // One scroll line or page of the scroll handlers; `vertical` picks rows or columns.
    void scrollBy(bool vertical, UINT code);
    // Moves the drawn contents below (right of) the fixed strip by `delta` pixels, after the scroll
    // position moved by -delta; the strip uncovered is painted.
    void scrollContents(bool vertical, int delta);
    // The first row of each printed page (page breaking by the body height).
    std::vector<int> printPageStarts() const;
    void printCells(CDC *dc, int firstRow, int lastRow, bool fixed);
};

// Puts the grid in the place of control `id` of the dialog the first time (throws
// std::invalid_argument when the dialog has no such control), takes the dialog's font and makes
// its title tip.
void DDX_GridControl(ui::DataExchange &dx, UINT id, CGridCtrl &grid);

// LOGFONT of a Qt font (face, pixel height, weight, italic, underline, strike-out).
LOGFONT LogFontFromQFont(const QFont &font);

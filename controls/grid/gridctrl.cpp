// CGridCtrl, part 1: the window, cells, row and column records, fonts and notifications.
#include "controls/grid/gridctrl.h"

#include "controls/grid/gridtitletip.h"
#include "platform/ui/dialogs/controlclass.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {


// Colours the grid takes from the program's start, not from later palette changes.
struct StartColours {
    COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
};
const StartColours &startColours()
{
    // The first call reads the colour and every later call returns the same object. The colour is
    // therefore fixed when the first grid runs ResetColours, and a later palette change cannot
    // alter it.
    static const StartColours colours;
    return colours;
}

int roundUpOdd(int n)
{
    // An odd size has a middle pixel. 8 becomes 9, while 9 stays 9.
    return n % 2 ? n : n + 1;
}

} // namespace

LOGFONT LogFontFromQFont(const QFont &font)
{
    LOGFONT log;
    // Qt gives a pixel size of -1 for a font set in points; QFontInfo then supplies the size of
    // the font actually used.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // In a LOGFONT a negative height means the height of the characters, a positive one that of
    // the whole line cell. 11 pixels are stored as -11.
    log.lfHeight = -pixels;
    // Three steps are kept: anything from bold up becomes FW_BOLD, anything from demi-bold up to
    // bold becomes 600, and all lighter weights become FW_NORMAL.
    log.lfWeight = font.weight() >= QFont::Bold ? FW_BOLD : font.weight() >= QFont::DemiBold ? 600 : FW_NORMAL;
    log.lfItalic = font.italic();
    log.lfUnderline = font.underline();
    log.lfStrikeOut = font.strikeOut();
    // Cuts the name to one character less than the array holds, so the loop below cannot write
    // past it or into its last element.
    const QString face = font.family().left(int(std::size(log.lfFaceName)) - 1);
    for (int i = 0; i < face.size(); ++i)
        log.lfFaceName[i] = face.at(i).unicode();
    return log;
}

CSize CGridCtrl::CheckBoxSize()
{
    // Worked out once, at the first call, from the standard dialog units. With a base of 8 by 16,
    // both 1.2 * 8 and 0.6 * 16 give 9.6, cut to 9, which is odd already.
    static const CSize size = [] {
        const ui::DialogUnits &units = ui::DialogUnits::Standard();
        return CSize(roundUpOdd(int(1.2 * units.BaseX())), roundUpOdd(int(0.6 * units.BaseY())));
    }();
    return size;
}

bool CGridCtrl::RegisterWindowClass()
{
    return ui::RegisterControlClassOnce(CString("jzbGridCtl"), [](QWidget *parent) -> QWidget * {
        auto *grid = new CGridCtrl(parent);
        grid->SetClassStyle(CS_DBLCLKS);
        return grid;
    });
}

CGridCtrl::CGridCtrl(QWidget *parent) : ui::ScrollWnd(parent)
{
    // A grid made directly in code registers the class too, so dialog templates can name it
    // afterwards; repeated calls register nothing new.
    RegisterWindowClass();
    SetClassStyle(CS_DBLCLKS);
    // Qt does not clear the viewport before a paint with these two attributes, which avoids
    // flicker but obliges the drawing code to cover the whole exposed area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering over
    // cells or borders would go unnoticed.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    m_nWheelLines = UINT(QApplication::wheelScrollLines());
    ResetColours();
    // The font table needs an entry before anything else uses it: m_gridFont starts as index 0 and
    // FontAt does not check its index.
    m_fonts.push_back({LogFontFromQFont(ui::DialogFont(ui::GetDialogFontName(), 8, ui::LogicalDpi())), nullptr});
    SetFont(m_fonts.front().log, false);
}

CGridCtrl::~CGridCtrl()
{
    // m_titleTip is a QPointer, so it reads as null when the tip has already been deleted
    // elsewhere.
    if (m_titleTip)
        m_titleTip->DestroyWindow();
}

void CGridCtrl::ResetColours()
{
    // Overwrites all nine colours, including those an owner has set, and draws nothing itself;
    // changeEvent invalidates afterwards. After a palette change the texts, the cell background
    // and the fixed cells take the new colours, while the disabled background, the area beyond the
    // cells and the grid lines keep the start colour.
    m_crTextColour = GetSysColor(COLOR_WINDOWTEXT);
    m_crTextColourDisabled = GetSysColor(COLOR_GRAYTEXT);
    m_crBkColour = GetSysColor(COLOR_WINDOW);
    m_crBkColourDisabled = startColours().buttonFace;
    m_crBeyondColour = startColours().buttonFace;
    m_crFixedTextColour = GetSysColor(COLOR_WINDOWTEXT);
    m_crFixedTextColourDisabled = GetSysColor(COLOR_GRAYTEXT);
    m_crFixedBkColour = GetSysColor(COLOR_BTNFACE);
    m_crGridColour = startColours().buttonFace;
}

BOOL CGridCtrl::Create(const CRect &rect, QWidget *parent, UINT id, DWORD style)
{
    return CreateEx(0, rect, parent, id, style);
}

BOOL CGridCtrl::CreateEx(DWORD, const CRect &rect, QWidget *parent, UINT id, DWORD style)
{
    // WS_BORDER and WS_DISABLED are the style bits read here; the extended style is ignored.
    if (style & WS_BORDER)
        setFrameShape(QFrame::Box);
    if (!ui::WndCore::Create(parent, rect, id, CS_DBLCLKS))
        return FALSE;
    if (style & WS_DISABLED)
        EnableWindow(false);
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::OnCreate()
{
    // The grid's drop target: text dropped on cells (see gridclipboard.cpp).
    viewport()->setAcceptDrops(true);
    // Testing for an existing tip keeps a second run from making another one. m_bTitleTips has to
    // be set before this runs, as setting the member later creates nothing by itself.
    if (m_bTitleTips && !m_titleTip) {
        m_titleTip = new CTitleTip;
        m_titleTip->Create(this);
    }
    return 0;
}

CTitleTip *CGridCtrl::GetTitleTip() const
{
    return m_titleTip.data();
}

void DDX_GridControl(ui::DataExchange &dx, UINT id, CGridCtrl &grid)
{
    // Data exchange runs many times in a dialog's life. Once the grid is a child of the dialog it
    // is in place, and the later runs have nothing to do.
    if (grid.parentWidget() == dx.m_pDlgWnd)
        return;
    if (!ui::Subclass(dx.m_pDlgWnd, id, &grid))
        throw std::invalid_argument("the dialog has no grid control of this id");
    // The id goes into idFrom of the notification records, so it is set before PreSubclassWindow
    // starts the grid's own set-up.
    grid.SetDlgCtrlID(id);
    grid.PreSubclassWindow();
}

void CGridCtrl::PreSubclassWindow()
{
    // The font comes first because the scroll bars computed at the end depend on sizes that follow
    // from it.
    if (parentWidget())
        SetFont(LogFontFromQFont(parentWidget()->font()));
    OnCreate();
    ResetScrollBars();
}

void CGridCtrl::OnDestroy()
{
    // The order matters. Drawing is switched off first, then the editor closes while its cell
    // still exists, then each row is announced and cleared. The rows leave m_rows only after the
    // loop, so row numbers in the notifications stay valid throughout.
    m_bAllowDraw = false;
    EndEditing();
    for (int row = 0; row < int(m_rows.size()); ++row)
        DestroyRowCells(row);
    m_rows.clear();
    // The cached first scrolled row and total height describe rows that are now gone.
    rowsChanged();
    m_nFixedRows = 0;
    m_focusRow = m_focusCol = -1;
    m_selectedCells.clear();
    m_prevSelectedCells.clear();
    m_selectedRows.clear();
    m_prevSelectedRows.clear();
    if (m_titleTip)
        m_titleTip->DestroyWindow();
}

void CGridCtrl::DestroyRowCells(int row)
{
    // The owner hears GVN_DELETEROW first, then the derived class gets its hook, then
    // GVN_DELETEITEM follows for each cell from left to right. The row itself stays for the caller
    // to remove. Handlers must not add or remove rows meanwhile, because `cells` refers into
    // m_rows. The row index is not checked.
    SendMessageToParent(row, -1, GVN_DELETEROW);
    OnRowDeleting(row);
    std::vector<CGridCell> &cells = m_rows[size_t(row)].cells;
    for (int col = 0; col < int(cells.size()); ++col)
        DestroyCell(cells[size_t(col)], row, col);
}

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT:
        // Here lParam is the address of a LOGFONT, not a font handle; null leaves the font as it
        // is.
        if (lParam)
            SetFont(*reinterpret_cast<const LOGFONT *>(lParam));
        return 0;
    case WM_GETFONT:
        // Answers the address of the grid's own record, so what it points to changes with the next
        // SetFont and ends with the grid.
        return LRESULT(&m_logFont);
    case WM_VSCROLL:
        // The low word is the scroll code and the high word the position: 0x00050004 gives code 4
        // and position 5. Positions above 65535 do not fit this message.
        OnVScroll(UINT(wParam & 0xFFFF), UINT(wParam >> 16), nullptr);
        return 0;
    case WM_HSCROLL:
        OnHScroll(UINT(wParam & 0xFFFF), UINT(wParam >> 16), nullptr);
        return 0;
    default:
        return ScrollWnd::WindowProc(message, wParam, lParam);
    }
}

void CGridCtrl::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The colours are replaced before the repaint is asked for, so that the paint uses the new
        // ones.
        ResetColours();
        Invalidate();
    }
    ScrollWnd::changeEvent(event);
}

// Notifications ---------------------------------------------------------------------------------

BOOL CGridCtrl::FilterNotification(NMHDR *, LRESULT *)
{
    return TRUE;
}

LRESULT CGridCtrl::SendToOwner(NMHDR &record)
{
    return NotifyParent(record);
}

LRESULT CGridCtrl::SendMessageToParent(int row, int col, int code, int param3, int param4)
{
    // The record lives on the stack, so the owner may use it only during the call. The header is
    // its first member, which lets the owner go from the NMHDR to the whole record once it knows
    // the code.
    NM_GRIDVIEW record;
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = GetDlgCtrlID();
    record.hdr.code = code;
    record.iRow = row;
    record.iColumn = col;
    record.iParam3 = param3;
    record.iParam4 = param4;
    // A filter that holds a record back without setting a result makes the answer 0.
    LRESULT result = 0;
    if (!FilterNotification(&record.hdr, &result))
        return result;
    return SendToOwner(record.hdr);
}

// Fonts -----------------------------------------------------------------------------------------

namespace {
bool sameFont(const LOGFONT &a, const LOGFONT &b)
{
    // Compares every byte, including those after the end of the face name. Records that differ
    // only there count as two fonts.
    return std::memcmp(&a, &b, sizeof(LOGFONT)) == 0;
}
} // namespace

unsigned short CGridCtrl::FontIndex(const LOGFONT &font)
{
    // A linear search, cheap while a grid uses few fonts. Cells store the index found, so an entry
    // must keep its place in the table.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (sameFont(m_fonts[i].log, font))
            return static_cast<unsigned short>(i);
    // The table holds the fonts in use; a grid that runs out shares the grid font.
    if (m_fonts.size() >= 0xFFFF)
        return FontIndex(m_logFont);
    // At most 65534 entries exist at this point, so the new index still fits an unsigned short.
    // Appending may move the table, which invalidates references obtained from FontAt.
    m_fonts.push_back({font, nullptr});
    return static_cast<unsigned short>(m_fonts.size() - 1);
}

CFont &CGridCtrl::CFontAt(unsigned short index)
{
    // The drawing font is made at the first request and then kept. It is held by pointer, so the
    // returned reference stays good when the table grows; the index must be valid.
    FontEntry &entry = m_fonts[index];
    if (!entry.font) {
        entry.font = std::make_unique<CFont>();
        entry.font->CreateFontIndirect(&entry.log);
    }
    return *entry.font;
}

// Cells -----------------------------------------------------------------------------------------

namespace {

// Whether (row, col) lies inside a grid of that many rows and columns. The cell look-ups test it
// here rather than through IsValidCell: position-independent code calls an exported member
// function out of line, and look-ups run once per cell of a grid's bulk work.
inline bool insideGrid(int row, int col, size_t rows, size_t cols)
{
    return row >= 0 && size_t(row) < rows && col >= 0 && size_t(col) < cols;
}

} // namespace

BOOL CGridCtrl::IsValidCell(int row, int col) const
{
    return insideGrid(row, col, m_rows.size(), m_columns.size());
}

CGridCell *CGridCtrl::GetCell(int row, int col)
{
    // The column is tested against m_columns, not against the row's own vector, so code that
    // changes the structure must keep every row as long as m_columns. The pointer is good only
    // until rows or columns are added, removed or moved.
    return insideGrid(row, col, m_rows.size(), m_columns.size()) ? &m_rows[size_t(row)].cells[size_t(col)] : nullptr;
}

const CGridCell *CGridCtrl::GetCell(int row, int col) const
{
    return insideGrid(row, col, m_rows.size(), m_columns.size()) ? &m_rows[size_t(row)].cells[size_t(col)] : nullptr;
}

void CGridCtrl::CreateCell(CGridCell &cell, int row, int col)
{
    // Later steps override earlier ones: plain defaults, the grid font, the format of the cell
    // above, then whatever the column defaults name in their mask.
    cell = CGridCell();
    cell.font = m_gridFont;
    // Row 0 has nothing above it. The size tests cover a row above that does not have this column
    // yet.
    if (row > 0 && row - 1 < int(m_rows.size()) && col < int(m_rows[size_t(row - 1)].cells.size()))
        cell.format = m_rows[size_t(row - 1)].cells[size_t(col)].format;
    if (col >= int(m_columns.size()) || m_columns[size_t(col)].defaults.mask == 0)
        return;
    const GRIDITEM &defaults = m_columns[size_t(col)].defaults;
    constexpr int kSetsOnly = GVIS_FOCUSED | GVIS_SELECTED;
    // CopyItemToCell writes the state as it is, so a default with GVIS_SELECTED would mark the
    // cell without an entry in m_selectedCells. The defaults are copied only when such a bit has
    // to be removed.
    if ((defaults.mask & GVIF_STATE) && (defaults.nState & kSetsOnly)) {
        // A new cell is neither the focus cell nor selected: the sets say so.
        GRIDITEM without = defaults;
        without.nState &= ~kSetsOnly;
        CopyItemToCell(without, cell);
    } else {
        CopyItemToCell(defaults, cell);
    }
}

void CGridCtrl::DestroyCell(CGridCell &cell, int row, int col)
{
    // Sent before clearing, so the owner can still read the cell's text and state while it handles
    // the notification.
    SendMessageToParent(row, col, GVN_DELETEITEM);
    ClearCell(cell, row, col);
}

void CGridCtrl::ClearCell(CGridCell &cell, int row, int col)
{
    // Relies on the state bit and the set agreeing. The value, font, colours and user data of the
    // cell are left alone, as is m_prevSelectedCells.
    if (cell.state & GVIS_SELECTED)
        m_selectedCells.erase({row, col});
    cell.state = 0;
    cell.text.Empty();
}

BOOL CGridCtrl::SetItem(const GRIDITEM &item)
{
    CGridCell *cell = GetCell(item.row, item.col);
    if (!cell)
        return FALSE;
    // Nothing is redrawn, which suits filling many cells; the caller asks for the repaint.
    CopyItemToCell(item, *cell);
    return TRUE;
}

void CGridCtrl::CopyItemToCell(const GRIDITEM &item, CGridCell &cell)
{
    // Text and value are copied independently: neither is derived from the other here, unlike in
    // SetItemText and SetItemValue. Type, image, state and ellipsis are narrowed to the cell's
    // smaller fields, so a type of 300 would be stored as 44.
    const int mask = item.mask;
    if (mask & GVIF_TEXT) {
        cell.text = ToStoredText(item.strText);
        cell.textAbsent = item.bTextAbsent;
    }
    if (mask & GVIF_VALUE)
        cell.value = item.varValue;
    if (mask & GVIF_TYPE) {
        cell.type = static_cast<unsigned char>(item.nType);
        cell.typeParam = static_cast<short>(item.nTypeParam);
    }
    if (mask & GVIF_IMAGE)
        cell.image = static_cast<short>(item.iImage);
    if (mask & GVIF_STATE)
        cell.state = static_cast<unsigned short>(item.nState);
    if (mask & GVIF_BKCLR)
        cell.bkColour = item.crBkClr;
    if (mask & GVIF_FGCLR)
        cell.fgColour = item.crFgClr;
    if (mask & GVIF_FORMAT)
        cell.format = item.nFormat;
    if (mask & GVIF_FONT)
        cell.font = FontIndex(item.lfFont);
    if (mask & GVIF_ELLIPSIS)
        cell.ellipsis = static_cast<signed char>(item.nEllipsis);
    if (mask & GVIF_USERVALUE)
        cell.userValue = item.nUserValue;
    if (mask & GVIF_USERDATA)
        cell.SetUserData(item.varUserData);
}

BOOL CGridCtrl::GetItem(GRIDITEM &item, bool restoreLineBreaks) const
{
    const CGridCell *cell = GetCell(item.row, item.col);
    if (!cell)
        return FALSE;
    // Fields whose bit is not in the mask keep what the caller had in them.
    const int mask = item.mask;
    if (mask & GVIF_TEXT) {
        item.strText = restoreLineBreaks ? FromStoredText(cell->text) : cell->text;
        item.bTextAbsent = cell->textAbsent;
    }
    if (mask & GVIF_VALUE)
        item.varValue = cell->value;
    if (mask & GVIF_TYPE) {
        item.nType = cell->type;
        item.nTypeParam = cell->typeParam;
    }
    if (mask & GVIF_IMAGE)
        item.iImage = cell->image;
    if (mask & GVIF_STATE)
        item.nState = cell->state;
    if (mask & GVIF_BKCLR)
        item.crBkClr = cell->bkColour;
    if (mask & GVIF_FGCLR)
        item.crFgClr = cell->fgColour;
    if (mask & GVIF_FORMAT)
        item.nFormat = cell->format;
    if (mask & GVIF_FONT)
        item.lfFont = FontAt(cell->font);
    if (mask & GVIF_ELLIPSIS)
        item.nEllipsis = cell->ellipsis;
    if (mask & GVIF_USERVALUE)
        item.nUserValue = cell->userValue;
    if (mask & GVIF_USERDATA)
        item.varUserData = cell->UserData();
    return TRUE;
}

CString CGridCtrl::GetItemText(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? FromStoredText(cell->text) : CString();
}

Variant CGridCtrl::GetItemValue(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? cell->value : Variant();
}

CString CGridCtrl::GetItemSortText(int row, int col) const
{
    // Upper case makes sorting ignore case. The text comes through the virtual GetItemText, so a
    // derived class that supplies its own texts is sorted by them.
    return GetItemText(row, col).MakeUpper();
}

BOOL CGridCtrl::SetItemText(int row, int col, const char16_t *text)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // A null pointer marks the text absent, while a pointer to an empty string stores a text that
    // is present but empty.
    cell->textAbsent = text == nullptr;
    cell->text = ToStoredText(CString(text));
    // The value is read from the stored form of the text. A type in neither group keeps its old
    // value beside the new text.
    if (ValueFollowsText(cell->type))
        cell->value = GridValueFromText(cell->type, cell->text);
    else if (cell->type >= GVT_BUTTON)
        cell->value.clear();
    RedrawCell(row, col);
    return TRUE;
}

BOOL CGridCtrl::SetItemValue(int row, int col, const VARIANT &value)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->value = value;
    if (TextFollowsValue(cell->type)) {
        // GetCell has already proved the column valid. The pointer is null when the column has no
        // value list, and the cell's present text is handed over as well.
        const GridValueList *values = m_columns[size_t(col)].values.get();
        cell->text = GridTextFromValue(cell->type, cell->typeParam, cell->value, values, cell->text);
        cell->textAbsent = false;
    } else if (cell->type >= GVT_BUTTON) {
        cell->text.Empty();
    }
    if (cell->type != GVT_TEXT)
        RedrawCell(row, col);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? cell->state : 0;
}

BOOL CGridCtrl::SetItemState(int row, int col, UINT state)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // Replaces the whole state instead of adding to it: passing GVIS_SELECTED alone also drops
    // GVIS_READONLY. To change one bit, start from GetItemState. GVIS_FOCUSED given here does not
    // move the focus.
    if (state & GVIS_SELECTED)
        m_selectedCells.insert({row, col});
    else
        m_selectedCells.erase({row, col});
    cell->state = static_cast<unsigned short>(state);
    RedrawCell(row, col);
    return TRUE;
}

BOOL CGridCtrl::IsItemReadOnly(int row, int col) const
{
    return (GetItemState(row, col) & GVIS_READONLY) != 0;
}

BOOL CGridCtrl::SetItemStateBit(int row, int col, UINT bit, bool on)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // Leaves the selection set alone and does not redraw, so it suits flags such as read-only but
    // not GVIS_SELECTED, which belongs to SetItemState.
    cell->state = static_cast<unsigned short>(on ? cell->state | bit : cell->state & ~bit);
    return TRUE;
}

BOOL CGridCtrl::SetItemReadOnly(int row, int col, bool readOnly)
{
    return SetItemStateBit(row, col, GVIS_READONLY, readOnly);
}

BOOL CGridCtrl::SetItemNoHighlight(int row, int col, bool on)
{
    return SetItemStateBit(row, col, GVIS_NOHIGHLIGHT, on);
}

BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF colour)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->bkColour = colour;
    RedrawCell(row, col);
    return TRUE;
}

BOOL CGridCtrl::SetItemFgColour(int row, int col, COLORREF colour)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->fgColour = colour;
    RedrawCell(row, col);
    return TRUE;
}

BOOL CGridCtrl::SetItemImage(int row, int col, int image)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->image = static_cast<short>(image);
    RedrawCell(row, col);
    return TRUE;
}

int CGridCtrl::GetItemImage(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? cell->image : -1;
}

BOOL CGridCtrl::SetItemType(int row, int col, int type)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // Changes only the type: text and value stay as they were and no redraw follows. Setting the
    // type before the text or value lets those setters derive the other part.
    cell->type = static_cast<unsigned char>(type);
    return TRUE;
}

int CGridCtrl::GetItemType(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? cell->type : GVT_TEXT;
}

BOOL CGridCtrl::SetItemFont(int row, int col, const LOGFONT &font)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->font = FontIndex(font);
    RedrawCell(row, col);
    return TRUE;
}

LOGFONT CGridCtrl::GetItemFont(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? FontAt(cell->font) : m_logFont;
}

BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->format = int(format);
    RedrawCell(row, col);
    return TRUE;
}

UINT CGridCtrl::GetItemFormat(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? UINT(cell->format) : UINT(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

BOOL CGridCtrl::SetItemEllipsis(int row, int col, int mode)
{
    CGridCell *cell = GetCell(row, col);
    // A mode outside GVE_NONE to GVE_WORD is refused and the cell keeps its old one.
    if (!cell || mode < GVE_NONE || mode > GVE_WORD)
        return FALSE;
    cell->ellipsis = static_cast<signed char>(mode);
    RedrawCell(row, col);
    return TRUE;
}

BOOL CGridCtrl::SetItemUserValue(int row, int col, int value)
{
    CGridCell *cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    cell->userValue = value;
    return TRUE;
}

int CGridCtrl::GetItemUserValue(int row, int col) const
{
    const CGridCell *cell = GetCell(row, col);
    return cell ? cell->userValue : 0;
}

void CGridCtrl::SetModified(bool modified, int row, int col)
{
    // Row 0 and column 0 count as the whole grid here, so a heading cell cannot be marked on its
    // own.
    if (row > 0 && col > 0) {
        CGridCell *cell = GetCell(row, col);
        if (!cell)
            return;
        if (modified) {
            cell->state |= GVIS_MODIFIED;
            m_bModified = true;
            return;
        }
        // Clearing one cell leaves the grid's flag alone: after SetModified(true, 2, 3) and
        // SetModified(false, 2, 3) the cell is unmarked but IsModified() still answers true. Only
        // when the grid's flag is already off does control go on to the loop below.
        cell->state &= ~GVIS_MODIFIED;
        if (m_bModified)
            return;
    } else {
        // Setting the grid's flag marks no cell; clearing it goes on to unmark them all.
        m_bModified = modified;
        if (modified)
            return;
    }
    // Reached only with m_bModified off, and then no cell may stay marked.
    for (Row &r : m_rows)
        for (CGridCell &cell : r.cells)
            cell.state &= ~GVIS_MODIFIED;
}

BOOL CGridCtrl::IsModified(int row, int col) const
{
    if (row <= 0 || col <= 0)
        return m_bModified;
    return (GetItemState(row, col) & GVIS_MODIFIED) != 0;
}

BOOL CGridCtrl::IsCellEditable(int row, int col) const
{
    // A bad cell has state 0 and so does not count as read-only; this answers true for it while
    // the grid is editable. Callers check the position themselves.
    return m_bEditable && !IsItemReadOnly(row, col);
}

Variant CGridCtrl::GetRowData(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].data : Variant();
}

void CGridCtrl::SetRowData(int row, const VARIANT &data)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)].data = data;
}

Variant CGridCtrl::GetColumnData(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].data : Variant();
}

void CGridCtrl::SetColumnData(int col, const VARIANT &data)
{
    if (col >= 0 && col < GetColumnCount())
        m_columns[size_t(col)].data = data;
}

BOOL CGridCtrl::SetColumnDefaults(int col, const GRIDITEM &defaults)
{
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    m_columns[size_t(col)].defaults = defaults;
    return TRUE;
}

GridValueListPtr CGridCtrl::GetColumnValues(int col) const
{
    // One shared empty list stands in for a bad column or one without a list, so callers can use
    // the result without a null test.
    static const GridValueListPtr empty = std::make_shared<const GridValueList>();
    if (col < 0 || col >= GetColumnCount() || !m_columns[size_t(col)].values)
        return empty;
    return m_columns[size_t(col)].values;
}

BOOL CGridCtrl::SetColumnValues(int col, GridValueListPtr values)
{
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    // Texts already made from the old list are not recomputed. A null pointer takes the list away.
    m_columns[size_t(col)].values = std::move(values);
    return TRUE;
}

BYTE CGridCtrl::GetColumnFlags(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].flags : 0;
}

BOOL CGridCtrl::SetColumnFlags(int col, BYTE flags)
{
    if (col < 0 || col >= GetColumnCount())
        return FALSE;
    m_columns[size_t(col)].flags = flags;
    return TRUE;
}

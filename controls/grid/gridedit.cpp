// CGridCtrl, part 7: the in-place editing protocol. The grid opens the editor a cell's type asks
// for, hears its GRIDEDITNOTIFY record when it closes, stores what changed, turns an edited
// new-entry row into a real row, and moves on with the key that closed the editor.
#include "controls/grid/gridctrl.h"

#include "controls/grid/inplaceedit.h"
#include "controls/grid/inplacelist.h"
#include "platform/ui/window/keys.h"

#include <QApplication>
#include <QScopeGuard>

namespace {

bool clickOrF2(UINT code)
{
    return code == VK_LBUTTON || code == VK_SPACE;
}

// A value read as a boolean; `unreadable` when it cannot be read as one.
bool readBool(const VARIANT &value, bool unreadable)
{
    Variant flag;
    if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL)))
        return unreadable;
    return flag.boolVal != VARIANT_FALSE;
}

} // namespace

void CGridCtrl::OnEditCell(int row, int col, UINT startCode)
{
    EnsureVisible(row, col);
    if (!IsValidCell(row, col) || row < m_nFixedRows || col < m_nFixedCols || !IsCellEditable(row, col) ||
        !IsCellVisible(row, col) || GetRowHeight(row) == 0 || GetColumnWidth(col) == 0)
        return;
    CRect rect;
    if (!GetCellRect(row, col, rect))
        return;
    if (m_nGridLines == 0 || m_nGridLines == 1)
        rect.right += 1;
    if (m_nGridLines == 0 || m_nGridLines == 2)
        rect.bottom += 1;
    const CString text = GetItemText(row, col);
    const Variant value = GetItemValue(row, col);
    const UINT format = GetItemFormat(row, col);
    const int type = GetItemType(row, col);

    auto storeFlag = [&](bool on) {
        SendMessageToParent(row, col, GVN_BEGINLABELEDIT);
        SetItemValue(row, col, Variant(on));
        SetModified(true, row, col);
        SendMessageToParent(row, col, GVN_ENDLABELEDIT);
        RedrawCell(row, col);
    };
    switch (type) {
    case GVT_PARENTDRAWN:
        if (clickOrF2(startCode))
            SendMessageToParent(row, col, GVN_BEGINLABELEDIT);
        return;
    case GVT_CHECKBOX:
        if (!value.isEmpty() && clickOrF2(startCode))
            storeFlag(!readBool(value, false));
        return;
    case GVT_EXPAND: {
        if (value.isEmpty())
            return;
        const bool current = readBool(value, true);
        bool wanted;
        if (clickOrF2(startCode))
            wanted = !current;
        else if (startCode == '+')
            wanted = true;
        else if (startCode == '-')
            wanted = false;
        else
            return;
        if (wanted != current)
            storeFlag(wanted);
        return;
    }
    default:
        break;
    }

    SendMessageToParent(row, col, GVN_BEGINLABELEDIT);
    const DWORD style = format & DT_RIGHT ? ES_RIGHT : format & DT_CENTER ? ES_CENTER : ES_LEFT;
    // Each editor owns itself once made: it deletes itself after it has reported.
    switch (type) {
    case GVT_LIST:
        if (clickOrF2(startCode))
            new CInPlaceList(this, rect, 0, IDC_INPLACE_CONTROL, row, col, *GetColumnValues(col), value, startCode);
        return;
    case GVT_DATE: {
        std::optional<DATE> date;
        Variant asDate;
        if (!value.isEmpty() && SUCCEEDED(VariantChangeType(&asDate, &value, 0, VT_DATE)))
            date = asDate.date;
        new CInPlaceDate(this, rect, style, IDC_INPLACE_CONTROL, row, col, date, startCode);
        return;
    }
    case GVT_CURRENCY:
        new CInPlaceCurrency(this, rect, style, IDC_INPLACE_CONTROL, row, col,
                             value.isEmpty() ? COleCurrency::Null() : COleCurrency(value), startCode);
        return;
    default:
        break;
    }
    const GridValueListPtr values = GetColumnValues(col);
    if (clickOrF2(startCode) && !values->empty() && ui::GetKeyState(VK_CONTROL) < 0) {
        std::vector<CString> texts;
        for (const auto &entry : *values)
            texts.push_back(entry.second);
        new CInPlaceList(this, rect, 0, IDC_INPLACE_CONTROL, row, col, texts, text, startCode);
        return;
    }
    const int mode = type == GVT_INTEGER   ? CInPlaceEdit::kInteger
                     : type == GVT_DECIMAL ? CInPlaceEdit::kDecimal
                                           : CInPlaceEdit::kAnyText;
    const bool lineBreaks = type != GVT_TEXT && type != GVT_INTEGER && type != GVT_DECIMAL;
    new CInPlaceEdit(this, rect, style, IDC_INPLACE_CONTROL, row, col, text, startCode, mode, lineBreaks);
}

bool CGridCtrl::IsEditorFocused() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this)
        return false;
    const ui::WndCore *window = ui::WndCore::FromWidget(focus);
    if (window && window->GetOwner())
        return window->GetOwner() == this;
    return focus->parentWidget() == this || focus->parentWidget() == viewport();
}

void CGridCtrl::EndEditing()
{
    if (!IsEditorFocused())
        return;
    if (ui::WndCore *editor = ui::WndCore::FromWidget(QApplication::focusWidget()))
        editor->DestroyWindow();
}

void CGridCtrl::OnEndEditText(int row, int col, const CString &text)
{
    if (text == GetItemText(row, col))
        return;
    SetModified(true, row, col);
    if (!SetItemText(row, col, text))
        throw std::invalid_argument("the edited cell does not exist");
}

void CGridCtrl::OnEndEditValue(int row, int col, const VARIANT &value)
{
    if (GetItemValue(row, col) == value)
        return;
    SetModified(true, row, col);
    if (!SetItemValue(row, col, value))
        throw std::invalid_argument("the edited cell does not exist");
}

bool CGridCtrl::OnNotify(NMHDR &record, LRESULT &result)
{
    if (record.code == GVN_ENDLABELEDIT && record.idFrom == IDC_INPLACE_CONTROL) {
        OnEndEdit(reinterpret_cast<const GRIDEDITNOTIFY &>(record));
        result = 0;
        return true;
    }
    return ScrollWnd::OnNotify(record, result);
}

void CGridCtrl::OnEndEdit(const GRIDEDITNOTIFY &record)
{
    if (IsDestroyed())
        return;
    const GRIDITEM &item = record.item;
    const int row = item.row, col = item.col;
    bool changed = false;
    {
        // The cell is drawn once, below, however many of its parts the edit stores.
        const bool drawing = m_bAllowDraw;
        m_bAllowDraw = false;
        const auto drawAgain = qScopeGuard([this, drawing] { m_bAllowDraw = drawing; });
        if (item.mask & GVIF_VALUE) {
            changed = !(GetItemValue(row, col) == item.varValue);
            OnEndEditValue(row, col, item.varValue);
        }
        if (item.mask & GVIF_TEXT) {
            changed = changed || item.strText != GetItemText(row, col);
            OnEndEditText(row, col, item.strText);
        }
    }
    {
        // The cells the owner redraws while it stores the edit (often the whole row) wait, and are
        // drawn in one paint with this cell, which the closed editor left to be drawn, below.
        const bool deferring = m_deferCellPaints;
        m_deferCellPaints = true;
        const auto paintAgain = qScopeGuard([this, deferring] { m_deferCellPaints = deferring; });
        SendMessageToParent(row, col, GVN_ENDLABELEDIT);
    }
    RedrawCell(row, col);
    if (changed && m_bNewRow && row == GetRowCount() - 1)
        SetRowCount(GetRowCount(false) + 1);

    const UINT key = UINT(item.nUserValue);
    const bool movesOn = key == VK_TAB || key == 10 || (key >= VK_PRIOR && key <= VK_DOWN);
    if (!movesOn)
        return;
    HandleKey(key, 0);
    // Read-only cells are passed over: Tab, Left and Right repeat, Ctrl+Enter and End go on as
    // Right, Home as Left; the vertical keys do not repeat.
    const UINT repeatKey = key == 10 || key == VK_END ? VK_RIGHT : key == VK_HOME ? VK_LEFT : key;
    const bool repeats =
        key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == 10 || key == VK_END || key == VK_HOME;
    while (repeats && IsItemReadOnly(m_focusRow, m_focusCol)) {
        const CPoint before(m_focusCol, m_focusRow);
        HandleKey(repeatKey, 0);
        if (before == CPoint(m_focusCol, m_focusRow))
            break;
    }
    if (!IsItemReadOnly(m_focusRow, m_focusCol))
        OnEditCell(m_focusRow, m_focusCol, key);
}

/*
 * Opens a pick list as a pop-up under a grid cell and reports the chosen item once. Both public
 * constructors measure their entries, open the window at that width, fill it and select the
 * starting item. Every item carries a Variant, so one routine can read the choice for values and
 * for texts. Clicks, closing keys, focus loss, hiding and destruction all lead to end, where
 * m_ended lets only the first through. The closing key it passes on is 0 when no key or item click
 * ended the list.
 */
#include "controls/grid/inplacelist.h"

#include "controls/grid/inplacefont.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/keys.h"

#include <QFontMetrics>
#include <QStyle>

CInPlaceList::CInPlaceList(CGridCtrl *grid, Kind kind, int row, int col)
    : CPickList(grid), m_grid(grid), m_kind(kind), m_row(row), m_col(col)
{
    // A pop-up window is closed by a click outside it; the Hide event this causes is what ends the
    // edit in event().
    setWindowFlags(Qt::Popup);
    SetOwner(grid);
    setFont(gridFont(grid));
}

CInPlaceList::CInPlaceList(CGridCtrl *grid, const CRect &cellRect, DWORD, UINT id, int row, int col,
                           const GridValueList &values, const VARIANT &value, UINT)
    : CInPlaceList(grid, kValues, row, col)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const auto &entry : values)
        widest = std::max(widest, metrics.horizontalAdvance(entry.second.qstring()));
    // The width must be known before the window is made, so the entries are walked twice: once to
    // measure and once to add them.
    open(cellRect, id, widest);
    const Variant current(value);
    for (const auto &[itemValue, text] : values) {
        const int index = AddItem(text);
        SetItemValue(index, itemValue);
        // The test for a negative m_start keeps the first match when several entries are equal.
        // With no match it stays -1 and nothing is selected.
        if (m_start < 0 && current == itemValue)
            m_start = index;
    }
    SetCurSel(m_start);
}

CInPlaceList::CInPlaceList(CGridCtrl *grid, const CRect &cellRect, DWORD, UINT id, int row, int col,
                           const std::vector<CString> &texts, const CString &current, UINT)
    : CInPlaceList(grid, kTexts, row, col)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const CString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text.qstring()));
    open(cellRect, id, widest);
    for (const CString &text : texts) {
        const int index = AddItem(text);
        // The text is stored as the item's value too, because end reads the choice through
        // GetItemValue for both kinds.
        SetItemValue(index, Variant(text));
        if (m_start < 0 && text == current)
            m_start = index;
    }
    SetCurSel(m_start);
}

void CInPlaceList::open(const CRect &cellRect, UINT id, int widest)
{
    const QFontMetrics metrics(font());
    // Room for the widest entry, a space on each side and a scroll bar. For a cell 50 to 110 wide
    // and 20 to 40 high, with entries of 80, spaces of 4 and a bar of 16, the width is 104: the
    // list spans 50 to 154 and, at four cell heights, 40 to 120.
    const int width = widest + 2 * metrics.horizontalAdvance(' ') + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int cellHeight = cellRect.Height();
    const CRect rect(cellRect.left, cellRect.bottom, std::max(cellRect.right, cellRect.left + width),
                     cellRect.bottom + 4 * cellHeight);
    const QPoint origin = m_grid->viewport()->mapToGlobal(QPoint(rect.left, rect.top));
    const CRect screen(origin.x(), origin.y(), origin.x() + rect.Width(), origin.y() + rect.Height());
    if (!Create(0, WS_BORDER | PLS_HOTTRACK, screen, nullptr, id))
        return;
    show();
    setFocus(Qt::PopupFocusReason);
}

void CInPlaceList::OnItemClicked(int)
{
    end(VK_RETURN);
}

void CInPlaceList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const bool ctrl = ui::GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
        end(vk);
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // Without Ctrl these keys go to the pick list for its own handling; with Ctrl they leave
        // the cell, as Left and Right do in either case.
        if (ctrl) {
            end(vk);
            return;
        }
        break;
    default:
        break;
    }
    CPickList::OnKeyDown(vk, repeat, flags);
}

void CInPlaceList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_RETURN && ui::GetKeyState(VK_CONTROL) < 0)
        ch = 10;
    switch (ch) {
    case VK_ESCAPE:
        // The starting choice again, also when there was none.
        RestoreCurSel(m_start);
        end(VK_ESCAPE);
        return;
    case VK_TAB:
    case 10:
    case VK_RETURN:
        end(ch);
        return;
    default:
        CPickList::OnChar(ch, repeat, flags);
    }
}

void CInPlaceList::OnSetFocus(QWidget *oldFocus)
{
    // Calls ScrollWnd directly, past CPickList, and so does OnKillFocus; routing either through
    // CPickList would bring its focus notification back.
    ScrollWnd::OnSetFocus(oldFocus);
}

void CInPlaceList::OnKillFocus(QWidget *newFocus)
{
    ScrollWnd::OnKillFocus(newFocus);
    end(0);
}

void CInPlaceList::OnDestroy()
{
    end(0);
    CPickList::OnDestroy();
}

bool CInPlaceList::event(QEvent *e)
{
    // A click outside closes the pop-up: the edit ends with the current item.
    if (e->type() == QEvent::Hide)
        end(0);
    return CPickList::event(e);
}

void CInPlaceList::end(UINT key)
{
    if (m_ended)
        return;
    // Set before hiding and before the focus moves, since both come back here through event and
    // OnKillFocus and would send a second record with key 0.
    m_ended = true;
    m_closingKey = key;
    hide();
    GRIDEDITNOTIFY record;
    record.hdr.code = GVN_ENDLABELEDIT;
    record.item.row = m_row;
    record.item.col = m_col;
    record.item.nUserValue = int(key);
    const Variant chosen(GetItemValue(GetCurSel()));
    if (m_kind == kValues) {
        record.item.mask = GVIF_VALUE | GVIF_USERVALUE;
        record.item.varValue = chosen;
    } else {
        record.item.mask = GVIF_TEXT | GVIF_USERVALUE;
        Variant text;
        // A value that cannot be turned into text is reported as absent, which differs from an
        // empty text: strText is then left unset.
        record.item.bTextAbsent = FAILED(VariantChangeType(&text, &chosen, 0, VT_BSTR));
        if (!record.item.bTextAbsent)
            record.item.strText = text.toText();
    }
    if (m_grid) {
        // The grid has the focus back before it hears of the end, so an editor it opens next keeps it.
        m_grid->setFocus(Qt::OtherFocusReason);
        NotifyParent(record.hdr);
    }
    PostMessage(WM_CLOSE);
}

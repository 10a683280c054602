/*
 * Keeps a list of value and text pairs and lets the user choose one from a pop-up menu built
 * afresh for each click. Both the menu and MLM_SETSEL make their choice through SelectValue, which
 * looks the value up in the list and copies the item into m_current, the one thing OnPaint shows.
 * Dialogs reach the control by its window class and two messages, so DDX_MenuListSel needs no
 * CMenuList pointer. Only a choice from the menu notifies the parent.
 */
#include "controls/widgets/menulist.h"

#include "controls/grid/gridctrl.h"
#include "controls/widgets/messagefont.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/controlclass.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/paintdc.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace {

constexpr COLORREF kFrameColour = 0x404040;
constexpr COLORREF kFaceColour = 0xFFFFFF;
constexpr COLORREF kDisabledFaceColour = 0xC2C2C2;
constexpr COLORREF kTextColour = 0x000000;

} // namespace

CMenuList::CMenuList(QWidget *parent) : ui::Wnd(parent)
{
    RegisterMenuListClass();
    // OnPaint fills the whole client area, so Qt need not erase it first; a part left unpainted
    // there would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

bool CMenuList::RegisterMenuListClass()
{
    return ui::RegisterControlClassOnce(CString("jzbMenuListCtl"),
                                        [](QWidget *parent) -> QWidget * { return new CMenuList(parent); });
}

// Items ------------------------------------------------------------------------------------------

void CMenuList::AddItem(const VARIANT &value, const char16_t *text, bool select)
{
    InsertItem(int(m_items.size()), value, text, select);
}

void CMenuList::InsertItem(int position, const VARIANT &value, const char16_t *text, bool select)
{
    // Value and text are copied before the list is touched, so a copy that raises leaves both the
    // items and the choice as they were.
    Item item{Variant(value), CString(text)};
    const auto at = m_items.begin() + std::clamp(position, 0, int(m_items.size()));
    // insert() may reallocate and leave `at` invalid, so the new item is reached through the
    // iterator it returns.
    const auto inserted = m_items.insert(at, std::move(item));
    if (select)
        m_current = *inserted;
}

void CMenuList::RemoveAllItems()
{
    m_items.clear();
    m_current.reset();
    Invalidate();
}

void CMenuList::SortItems()
{
    std::sort(m_items.begin(), m_items.end(),
              [](const Item &a, const Item &b) { return a.text.CompareNoCase(b.text) < 0; });
}

Variant CMenuList::GetSelectedValue() const
{
    return m_current ? m_current->value : Variant();
}

int CMenuList::GetSelectedInt() const
{
    if (m_current && m_current->value.vt == VT_INT)
        return m_current->value.intVal;
    // A copy is converted, so m_current keeps its type and still equals its item in later
    // comparisons.
    Variant value = GetSelectedValue();
    value.changeType(VT_INT);
    return value.intVal;
}

CString CMenuList::GetItemText(const VARIANT &value) const
{
    for (const Item &item : m_items)
        if (item.value == value)
            return item.text;
    return CString();
}

void CMenuList::SelectValue(const VARIANT &value)
{
    for (const Item &item : m_items)
        if (item.value == value) {
            m_current = item;
            Invalidate();
            return;
        }
    if (value.vt == VT_EMPTY) {
        m_current.reset();
        Invalidate();
    }
}

LRESULT CMenuList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MLM_GETSEL:
        return GetSelectedInt();
    case MLM_SETSEL:
        // The integer becomes a VT_INT, and equality needs the same type: 5 finds an item added as
        // VT_INT 5, but not one added as VT_I4 5.
        SelectValue(MenuListInt(int(wParam)));
        return LRESULT(wParam);
    case WM_SETFONT:
        ApplyMessageFont(*this, lParam);
        return 0;
    default:
        return ui::Wnd::WindowProc(message, wParam, lParam);
    }
}

// Menu -------------------------------------------------------------------------------------------

void CMenuList::OnLButtonDown(UINT, CPoint)
{
    openMenu();
}

void CMenuList::openMenu()
{
    // A single item that is not current yet still gets a menu, as the user could not choose it
    // otherwise.
    if (m_items.size() == 1 && m_current)
        return;
    const Variant current = GetSelectedValue();
    QMenu menu(this);
    for (size_t i = 0; i < m_items.size(); ++i) {
        QAction *action = menu.addAction(m_items[i].text.qstring());
        // The data is the index plus 1: the third item carries 3 and comes back as index 2.
        // Missing data would read as 0, turn into a huge size_t and fail the range check below.
        action->setData(int(i) + 1);
        action->setCheckable(true);
        action->setChecked(m_items[i].value == current);
    }
    // exec() runs its own event loop, so the list may have changed by the time it returns; the
    // index is therefore checked against the size it has then.
    const QAction *chosen = menu.exec(mapToGlobal(QPoint(1, 1)));
    if (!chosen)
        return;
    const size_t index = size_t(chosen->data().toInt() - 1);
    if (index >= m_items.size())
        return;
    // The choice goes by value: of two items with equal values the first becomes current,
    // whichever was clicked.
    SelectValue(m_items[index].value);
    if (parentWidget() || GetOwner())
        NotifyParent(MLN_SELCHANGE);
}

// Input and painting -----------------------------------------------------------------------------

void CMenuList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_UP || vk == VK_DOWN)
        return;
    ui::Wnd::OnKeyDown(vk, repeat, flags);
}

// OnPaint draws the focus rectangle from hasFocus(), so gaining and losing the focus both need a
// repaint.
void CMenuList::OnSetFocus(QWidget *oldFocus)
{
    ui::Wnd::OnSetFocus(oldFocus);
    Invalidate();
}

void CMenuList::OnKillFocus(QWidget *newFocus)
{
    ui::Wnd::OnKillFocus(newFocus);
    Invalidate();
}

void CMenuList::OnEnable(bool enabled)
{
    ui::Wnd::OnEnable(enabled);
    // The face colour depends on the enabled state.
    Invalidate();
}

bool CMenuList::OnMouseWheel(UINT, short, CPoint)
{
    return true;
}

void CMenuList::OnPaint()
{
    ui::PaintDC dc(*this);
    CRect rect = GetClientRect();
    dc.FillSolidRect(rect, kFrameColour);
    // What the second fill leaves uncovered is the frame, 1 pixel at left and top and 2 at right
    // and bottom: a 100 x 20 client keeps a face from (1, 1) up to, not including, (98, 18).
    rect.left += 1;
    rect.top += 1;
    rect.right -= 2;
    rect.bottom -= 2;
    dc.FillSolidRect(rect, IsWindowEnabled() ? kFaceColour : kDisabledFaceColour);
    if (hasFocus())
        dc.DrawFocusRect(rect);
    if (m_current) {
        CFont font;
        // Taken from the widget's Qt font on each paint, so a font set by WM_SETFONT shows here.
        const LOGFONT log = LogFontFromQFont(this->font());
        font.CreateFontIndirect(&log);
        CFont *old = dc.SelectObject(&font);
        dc.SetTextColor(kTextColour);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(m_current->text, rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(old);
    }
}

Variant MenuListInt(int value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_INT;
    v.intVal = value;
    return Variant::attach(v);
}

void DDX_MenuListSel(ui::DataExchange &dx, UINT id, int &value)
{
    auto *list = ui::WndCore::FromWidget(dx.PrepareCtrl(id));
    if (!list)
        throw std::invalid_argument("the control is no window");
    // Loading a `value` that no item holds leaves the earlier choice in place, and the next save
    // then returns that choice, not `value`.
    if (dx.m_bSaveAndValidate)
        value = int(list->SendMessage(MLM_GETSEL));
    else
        list->SendMessage(MLM_SETSEL, WPARAM(value));
}

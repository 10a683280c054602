#pragma once
// CMenuList: a compact value chooser. A flat box shows the text of the chosen item; a click opens
// a pop-up menu of every item with a check mark at the chosen one. Items pair a VARIANT value with
// a text; the choice is read and set by value (VARIANT equality: same type and equal contents).
// The control keeps its own copy of the chosen item, so removing or sorting items never changes
// what it shows. Dialogs place it as a custom control of window class "jzbMenuListCtl" and
// exchange its value as an integer through WM_USER / WM_USER+1 (DDX_MenuListSel).
#include "platform/text/cstring.h"
#include "platform/com/variant.h"
#include "platform/ui/window/wnd.h"

#include <optional>
#include <vector>

class QMenu;
namespace ui {
class DataExchange;
}

// Notification (WM_NOTIFY code) after the user chose an item from the menu.
constexpr int MLN_SELCHANGE = 1;
// Messages: the current value as an integer; select the integer in wParam (answers wParam).
constexpr UINT MLM_GETSEL = WM_USER;
constexpr UINT MLM_SETSEL = WM_USER + 1;

class CMenuList : public ui::Wnd {
public:
    explicit CMenuList(QWidget *parent = nullptr);

    // Registers "jzbMenuListCtl" with the control factory; true also when it is registered.
    static bool RegisterMenuListClass();

    // Appends a copy of {value, text}; `select` makes a copy of it the current item. No repaint.
    // A value that cannot be copied raises _com_error and adds nothing.
    void AddItem(const VARIANT &value, const char16_t *text, bool select = false);
    // The same at `position` (0 = first; a position past the end appends, a negative one inserts first).
    void InsertItem(int position, const VARIANT &value, const char16_t *text, bool select = false);
    // Empties the list and clears the current item; repaints.
    void RemoveAllItems();
    // Orders the items by text without regard to case; equal texts end in any order.
    void SortItems();

    // A copy of the current value; VT_EMPTY when there is no current item.
    Variant GetSelectedValue() const;
    bool HasSelection() const { return m_current.has_value(); }
    // The current value as an integer: VT_INT as it is, anything else converted (empty gives 0);
    // raises _com_error when the value cannot be converted.
    int GetSelectedInt() const;
    // The text of the first item whose value equals `value`; empty when none does. Comparing
    // values of type VT_VARIANT or above VT_UINT raises _com_error E_INVALIDARG.
    CString GetItemText(const VARIANT &value) const;
    // The first item equal to `value` becomes current and the control repaints; with no such item
    // an empty `value` clears the current item (and repaints), any other changes nothing.
    void SelectValue(const VARIANT &value);

    // MLM_GETSEL, MLM_SETSEL and WM_SETFONT (lParam: a LOGFONTW); others go to the base.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    // Opens the menu (see openMenu).
    void OnLButtonDown(UINT flags, CPoint point) override;
    // Up and Down are swallowed.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;
    void OnEnable(bool enabled) override;
    // Swallowed.
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override;

private:
    struct Item {
        Variant value;
        CString text;
    };
    // Nothing when the single item is current already; otherwise a menu of every item in order,
    // checked where the value equals the current one (the empty value without a current item),
    // at one pixel right and below the control's top-left corner. A chosen entry is selected and
    // notified with MLN_SELCHANGE, also when it was checked.
    void openMenu();

    std::vector<Item> m_items;
    std::optional<Item> m_current;
};

// A VT_INT value: the kind of value a list exchanged as an integer holds (see DDX_MenuListSel).
Variant MenuListInt(int value);

// Loading sends MLM_SETSEL with `value` to control `id`; saving takes the MLM_GETSEL answer.
void DDX_MenuListSel(ui::DataExchange &dx, UINT id, int &value);

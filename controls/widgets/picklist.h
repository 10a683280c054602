#pragma once
// CPickList: a light single-selection list that paints itself: one line per item, separators,
// greyed items, a vertical scroll bar (the scroll area's own) shown only when the items do not fit,
// an optional size grip in the bottom-right corner (Escape during the drag puts the size back) and
// optional hot tracking (the item under the mouse becomes current). It tells its owner (else its
// parent) what happens through WM_NOTIFY codes and answers WM_USER ... WM_USER+3, so a dialog can
// use it by messages alone; each message also has a member function. Window class "jzbPickListCtl".
#include "platform/text/cstring.h"
#include "platform/com/variant.h"
#include "platform/ui/window/wnd.h"

#include <vector>

namespace ui {
class DataExchange;
}

// Style bits.
constexpr DWORD PLS_HOTTRACK = 0x0001; // the item under the mouse becomes current
constexpr DWORD PLS_SIZABLE = 0x0002;  // a size grip in the bottom-right corner
// Notification codes.
constexpr int PLN_SELCHANGE = 1;
constexpr int PLN_CLICK = -2;
constexpr int PLN_DBLCLK = -3;
constexpr int PLN_SETFOCUS = -7;
constexpr int PLN_KILLFOCUS = -8;
// Messages: current index; set current (wParam index, answers it); text length + 1; copy the text
// into the buffer at lParam (char16_t, with its terminator; answers the length).
constexpr UINT PLM_GETCURSEL = WM_USER;
constexpr UINT PLM_SETCURSEL = WM_USER + 1;
constexpr UINT PLM_GETTEXTLENGTH = WM_USER + 2;
constexpr UINT PLM_GETTEXT = WM_USER + 3;

class CPickList : public ui::ScrollWnd {
public:
    explicit CPickList(QWidget *parent = nullptr);

    // Makes the window (child of `parent` with id `id` unless it is a pop-up, see CInPlaceList)
    // with the PLS_ style bits of `style`.
    bool Create(DWORD exStyle, DWORD style, const CRect &rect, QWidget *parent, UINT id);
    // Registers "jzbPickListCtl" with the control factory; true also when it is registered.
    static bool RegisterPickListClass();

    // Appends an item; a null text makes a separator. `select` makes it current without
    // notification or repaint. Answers its index.
    int AddItem(const char16_t *text, bool greyed = false, bool select = false);
    int AddItem(const CString &text, bool greyed = false, bool select = false)
    {
        return AddItem(text.GetString(), greyed, select);
    }
    void ResetContent();
    int GetCount() const { return int(m_items.size()); }
    int GetCurSel() const { return m_cur; }
    // Makes an item other than the current one current and notifies PLN_SELCHANGE; other indexes
    // do nothing. Does not scroll.
    void SetCurSel(int index);
    // The next (previous) item that is no separator becomes current, scrolled into view; from no
    // current item Down takes the first and Up the last. No notification.
    void SelectNext();
    void SelectPrevious();
    CString GetItemText(int index) const;
    bool IsSeparator(int index) const;
    // A shared empty value for a bad index.
    const VARIANT &GetItemValue(int index) const;
    void SetItemValue(int index, const VARIANT &value);
    // Positive heights only.
    void SetLineHeight(int height);
    int GetLineHeight() const;
    void EnableRedraw(bool on);
    int GetTopIndex() const { return m_top; }
    int GetVisibleLines() const;
    bool IsScrollBarShown() const { return m_scrollShown; }
    // The size grip (null unless sizable).
    QWidget *GripWidget() const { return m_grip; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void OnItemClicked(int) {}
    virtual void OnItemDblClicked(int) {}

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;
    void OnEnable(bool enabled) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, QScrollBar *bar) override;

    // Makes `index` current (-1: none) without notification; for an editor putting back its start.
    void RestoreCurSel(int index);

    DWORD m_style = 0;

private:
    friend class PickListGrip;
    struct Item {
        bool separator = false;
        CString text;
        Variant value;
        bool greyed = false;
    };
    int itemAt(CPoint point) const;
    void setTopIndex(int top);
    void ensureVisible(int index);
    // Makes the first item from `first` on in the direction of `step` (1 or -1) that is no separator
    // current, scrolled into view; none, nothing.
    void selectItemFrom(int first, int step);
    void pageUp();
    void pageDown();
    void updateScrollBar();
    void placeGrip();
    void startResize(QPoint globalPoint);
    void resizeTo(QPoint globalPoint);
    void endResize(bool restore);

    std::vector<Item> m_items;
    int m_cur = -1;
    int m_top = 0;
    mutable int m_lineHeight = -1;
    bool m_redraw = true;
    bool m_scrollShown = false;
    QWidget *m_grip = nullptr;
    int m_gripSize;
    bool m_resizing = false;
    QPoint m_dragStart;
    QRect m_savedRect;
};

// Saving only: the current item's text (empty without one), asked by WM_USER+2 and WM_USER+3.
void DDX_PickListText(ui::DataExchange &dx, UINT id, CString &text);

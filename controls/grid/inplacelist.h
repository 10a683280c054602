#pragma once
// CInPlaceList: the grid's drop-down list editor, a pick list opened as a bordered pop-up below the
// cell with hot tracking. It offers either a column's value list (the chosen value is reported) or
// a list of texts (the chosen text is reported), ends on a click on an item, Enter, Tab, Ctrl+Enter,
// Left, Right (Ctrl with Page Up, Page Down, Up, Down) or when it closes or loses the focus, sends
// the grid one GRIDEDITNOTIFY record from control id IDC_INPLACE_CONTROL, and deletes itself.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/picklist.h"

#include <QPointer>

class CInPlaceList : public CPickList {
public:
    // The column's value list; the first item whose value equals `value` is the starting choice.
    // Reports the chosen value (VT_EMPTY when none) with mask GVIF_VALUE | GVIF_USERVALUE.
    CInPlaceList(CGridCtrl *grid, const CRect &cellRect, DWORD style, UINT id, int row, int col,
                 const GridValueList &values, const VARIANT &value, UINT startCode);
    // Texts; the first equal to `current` is the starting choice. Reports the chosen text (absent
    // when none) with mask GVIF_TEXT | GVIF_USERVALUE.
    CInPlaceList(CGridCtrl *grid, const CRect &cellRect, DWORD style, UINT id, int row, int col,
                 const std::vector<CString> &texts, const CString &current, UINT startCode);

    UINT GetClosingKey() const { return m_closingKey; }

protected:
    void OnItemClicked(int index) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    // The pick list's focus notification is not sent while it is an editor.
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;
    void OnDestroy() override;
    bool event(QEvent *e) override;

private:
    enum Kind { kTexts = 0, kValues = 1 };
    CInPlaceList(CGridCtrl *grid, Kind kind, int row, int col);
    // Sizes and shows the pop-up below the cell for items of width `widest` and takes the focus.
    void open(const CRect &cellRect, UINT id, int widest);
    // Sends the record and closes; once.
    void end(UINT key);

    QPointer<CGridCtrl> m_grid;
    Kind m_kind;
    int m_row, m_col;
    int m_start = -1;
    UINT m_closingKey = 0;
    bool m_ended = false;
};

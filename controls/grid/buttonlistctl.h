#pragma once
// CButtonListCtl: a one-column list of choices on the grid. Each row shows a caption in bold and
// carries a key (its row data, a string); the user selects one row. Selection, click and double
// click reach the owner interface (CButtonListCtlOwner) instead of grid notifications: the list's
// parent receives no WM_NOTIFY at all. Window class "hvzButtonListCtl".
#include "controls/grid/gridctrl.h"
#include "platform/text/cstring.h"

class CButtonListCtl;

// What the owning window implements; each call does nothing by default.
class CButtonListCtlOwner {
public:
    virtual ~CButtonListCtlOwner() = default;
    // The selected row changed: its key, or an empty string when no row is selected.
    virtual void OnListSelect(CButtonListCtl &list, const CString &key);
    // A left button press on the list.
    virtual void OnListClick(CButtonListCtl &list);
    // A left double click on the list.
    virtual void OnListDblClick(CButtonListCtl &list);
};

class CButtonListCtl : public CGridCtrl {
public:
    // `owner` (may be null) is not owned and must outlive the list.
    explicit CButtonListCtl(CButtonListCtlOwner *owner = nullptr, QWidget *parent = nullptr);

    // Registers "hvzButtonListCtl" with the control factory; true also when it is registered.
    static bool RegisterButtonListClass();

    // Appends a row showing `caption` whose row data is `key`, with the current ellipsis mode;
    // `select` selects it (without telling the owner). Answers the row's index.
    int AddEntry(const CString &key, const CString &caption, bool select = false);
    // Removes every row.
    void RemoveAllEntries();
    // The ellipsis mode (GVE_NONE, GVE_END, GVE_PATH, GVE_WORD) of rows added from now on.
    void SetEntryEllipsis(int mode) { m_ellipsis = mode; }

    // The grid's own step, then, the first time only, the list's set-up: not editable, whole-row
    // single selection, horizontal grid lines, no focus rectangle, one stretched column with bold
    // captions centred vertically, rows 11 dialog units high.
    void PreSubclassWindow() override;

    // Row height and caption font height in pixels (11 and 7.5 vertical dialog units, truncated).
    static int RowHeight();
    static int CaptionFontHeight();

protected:
    // Row-selection changes, clicks and double clicks go to the owner; no record goes on.
    BOOL FilterNotification(NMHDR *record, LRESULT *result) override;

private:
    CButtonListCtlOwner *m_owner;
    int m_ellipsis = GVE_END;
    bool m_setUp = false;
};

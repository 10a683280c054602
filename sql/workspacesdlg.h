#pragma once
// CWorkspacesDlg (dialog 726, "Workspaces"): edits the workspace list. A grid of codes and
// descriptions, each row holding its own copy of a workspace, and the selected workspace's three
// "use default" boxes with their "Set" buttons. OK refuses a blank code or one an earlier row has
// (without regard to case) with that row selected; otherwise it replaces the list in row order and
// the enabled flag. Cancel leaves the list as it was; the rows' copies die with the dialog.
#include "controls/grid/gridctrl.h"
#include "platform/ui/dialogs/dialog.h"
#include "sql/workspaces.h"

#include <memory>
#include <vector>

class CWorkspacesDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 726;
    static constexpr UINT IDC_ENABLED = 3516;
    static constexpr UINT IDC_GRID = 3517;
    static constexpr UINT IDC_UP = 3518;
    static constexpr UINT IDC_DOWN = 3519;
    static constexpr UINT IDC_NEW = 3520;
    static constexpr UINT IDC_REMOVE = 3521;
    static constexpr UINT IDC_DEFAULT_GUIDES = 3522;
    static constexpr UINT IDC_SET_GUIDES = 3523;
    static constexpr UINT IDC_DEFAULT_FIELDS = 3524;
    static constexpr UINT IDC_SET_FIELDS = 3525;
    static constexpr UINT IDC_DEFAULT_TEMPLATES = 3526;
    static constexpr UINT IDC_SET_TEMPLATES = 3527;
    static constexpr int ColCode = 1;
    static constexpr int ColDescription = 2;
    // The grid's control text: the header texts separated by "|".
    static constexpr const char16_t *GridCaption = u"Code|Description";

    // The grid of both the workspaces and the select dialogs: one fixed header row whose texts are
    // the control's text split at "|", the narrow focus column, the code at a fifth of the width and
    // the description taking the rest. A row given a record shows its code and description, and
    // edits of those cells go straight into the record.
    class CTableCtrl : public CGridCtrl {
    public:
        // Lays the grid out; call once it has its place in the dialog.
        void SetUp(const CString &caption, bool editable);
        // Gives list row `row` the record (which must outlive the row) and shows its texts.
        void SetRecord(int row, CWorkspace *record);
        // The record of a list row; null for other rows.
        CWorkspace *RecordOf(int row) const;
        bool IsListRow(int row) const { return row >= GetFixedRowCount() && row < GetRowCount(false); }

        BOOL SetItemText(int row, int col, const char16_t *text) override;
        using CGridCtrl::SetItemText;
    };

    CWorkspacesDlg(CWorkspaces &workspaces, QWidget *parent);
    ~CWorkspacesDlg() override;

    static const ui::DialogTemplate &Template();
    CTableCtrl &Grid() { return m_grid; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    CWorkspace *selected() const { return m_grid.RecordOf(m_grid.GetFocusRow()); }
    void rowDeleted(int row);
    void updateControls();
    void flagsClicked();
    void add();
    void setGuides();
    void setFields();
    void setTemplates();
    void refuse(int row, UINT message);

    CWorkspaces &m_workspaces;
    int m_enabled = 0;
    std::vector<std::unique_ptr<CWorkspace>> m_records; // the rows' copies, owned here
    CTableCtrl m_grid;
};

#pragma once
// CWorkspaceSelectDlg (dialog 728, "Select Workspace"): picks the workspace of a new job file. The
// grid lists the workspaces; typing a code selects the row whose code equals it without regard to
// case (or none), and choosing a row writes its code into the edit. OK needs a selected row;
// "&No workspace" ends with OK and an empty code.
#include "sql/workspacesdlg.h"

#include <map>

class CWorkspaceSelectDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 728;
    static constexpr UINT IDC_GRID = 3517;
    static constexpr UINT IDC_CODE = 3534;
    static constexpr UINT IDC_NO_WORKSPACE = 3264;

    // On OK `code` is the chosen workspace's code, or empty for "&No workspace".
    CWorkspaceSelectDlg(const CWorkspaces &workspaces, CString &code, QWidget *parent);

    static const ui::DialogTemplate &Template();
    CWorkspacesDlg::CTableCtrl &Grid() { return m_grid; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void codeTyped();
    void rowChosen();
    void updateControls();

    const CWorkspaces &m_workspaces;
    CString &m_code;
    std::map<CString, int, CodeLess> m_rows; // code -> row
    bool m_echoing = false;                  // the edit is being given the chosen row's code
    CWorkspacesDlg::CTableCtrl m_grid;
};

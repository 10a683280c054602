/*
 * Lets the user pick a workspace by typing its code or choosing its row, and hands the code back
 * through the caller's string. OnInitDialog fills the grid and m_rows, the map that codeTyped
 * searches; rowChosen goes the other way and copies the row's code into the edit. m_echoing keeps
 * that copy from being taken for typing. The caller's string is written only on the paths that end
 * with IDOK, so Cancel leaves it alone.
 */
#include "sql/workspaceselectdlg.h"

const ui::DialogTemplate &CWorkspaceSelectDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Select Workspace"),
        260,
        170,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {0xFFFF, K::Static, CString("&Code"), 7, 9, 30, 8, SS_LEFT},
            {IDC_CODE, K::Edit, CString(), 40, 7, 120, 12, tab | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP},
            {IDC_GRID, K::Custom, CString(CWorkspacesDlg::GridCaption), 7, 24, 246, 118, tab | WS_BORDER | WS_GROUP,
             CString("jzbGridCtl")},
            {IDC_NO_WORKSPACE, K::PushButton, CString("&No workspace"), 7, 149, 60, 14, tab | WS_GROUP},
            {IDOK, K::DefPushButton, CString("OK"), 149, 149, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 203, 149, 50, 14, tab},
        }};
    return tpl;
}

CWorkspaceSelectDlg::CWorkspaceSelectDlg(const CWorkspaces &workspaces, CString &code, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_workspaces(workspaces), m_code(code)
{
    OnEnChange(IDC_CODE, [this] { codeTyped(); });
    OnNotifyCode(GVN_SELCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { rowChosen(); });
    OnNotifyCode(GVN_DBLCLICK, IDC_GRID, [this](NMHDR &, LRESULT &) {
        // Without a selection the answer stays as it was.
        if (m_grid.IsListRow(m_grid.GetFocusRow()))
            m_code = m_grid.GetItemText(m_grid.GetFocusRow(), CWorkspacesDlg::ColCode);
        EndDialog(IDOK);
    });
    OnBnClicked(IDC_NO_WORKSPACE, [this] {
        m_code.Empty();
        EndDialog(IDOK);
    });
}

bool CWorkspaceSelectDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    m_grid.SetUp(CString(CWorkspacesDlg::GridCaption), false);
    m_grid.SetRedraw(false);
    for (int i = 0; i < m_workspaces.GetCount(); ++i) {
        const CWorkspace &w = m_workspaces.GetAt(i);
        const int row = m_grid.InsertRow(u"");
        if (row < 0)
            break;
        m_grid.SetItemText(row, CWorkspacesDlg::ColCode, w.Code);
        m_grid.SetItemText(row, CWorkspacesDlg::ColDescription, w.Description);
        // When codes differ only in case the later row takes the entry, in line with the list's
        // own index.
        m_rows[w.Code] = row;
    }
    m_grid.SetRedraw(true, true);
    updateControls();
    return true;
}

void CWorkspaceSelectDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
}

// Without the m_echoing test, choosing row 1 while row 3 has the same code would write the code,
// find row 3 in m_rows and move the selection there.
void CWorkspaceSelectDlg::codeTyped()
{
    if (m_echoing)
        return;
    const auto found = m_rows.find(GetDlgItemText(IDC_CODE));
    if (found != m_rows.end()) {
        m_grid.SetFocusRow(found->second);
        m_grid.EnsureVisible(found->second, CWorkspacesDlg::ColCode);
    } else {
        // Row -1 lies above the first list row, so IsListRow fails and updateControls turns OK
        // off.
        m_grid.SetFocusCell(-1, -1);
        m_grid.SetSelectedRange(-1, -1, -1, -1);
    }
    updateControls();
}

void CWorkspaceSelectDlg::rowChosen()
{
    const int row = m_grid.GetFocusRow();
    if (m_grid.IsListRow(row)) {
        m_echoing = true;
        SetDlgItemText(IDC_CODE, m_grid.GetItemText(row, CWorkspacesDlg::ColCode));
        m_echoing = false;
    }
    updateControls();
}

void CWorkspaceSelectDlg::updateControls()
{
    GetDlgItem(IDOK)->setEnabled(m_grid.IsListRow(m_grid.GetFocusRow()));
}

// Tests the row again, so a call without a selected row keeps the dialog open and the caller's
// code unchanged.
void CWorkspaceSelectDlg::OnOK()
{
    const int row = m_grid.GetFocusRow();
    if (!m_grid.IsListRow(row))
        return;
    m_code = m_grid.GetItemText(row, CWorkspacesDlg::ColCode);
    EndDialog(IDOK);
}

/*
 * Asks for the MySQL host, user, password and database, and stores accepted answers in the
 * program's options; it opens no connection itself. The constructor loads the members from the
 * options, DoDataExchange ties them to the controls, and OnOK reads them back, checks them and
 * saves. Meanwhile each edit change decides whether OK can be pressed. The options are written
 * only after both checks pass, so cancelling or a rejected entry leaves them as they were.
 */
#include "sql/sqlconnectdlg.h"

#include "controls/options/options.h"
#include "platform/settings/secretstore.h"
#include "platform/ui/messagebox.h"
#include "sql/hosttext.h"
#include "sql/statements.h"

namespace {

constexpr UINT kNoId = UINT(-1); // the labels and the group box

const ui::DialogTemplate &connectTemplate()
{
    using K = ui::ControlKind;
    constexpr UINT edit = WS_TABSTOP | ES_AUTOHSCROLL;
    // Static because the constructor hands its address to the base class; it is built on the first
    // call and outlives each dialog.
    static const ui::DialogTemplate tpl{
        IDD_SQL_CONNECT,
        CString("MySQL Connect"),
        171,
        143,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kNoId, K::GroupBox, CString("MySQL Server"), 7, 7, 157, 108},
            {kNoId, K::Static, CString("&Host:"), 15, 22, 50, 8},
            {IDC_SQL_HOST, K::Edit, CString(), 67, 20, 90, 14, edit},
            {kNoId, K::Static, CString("&Username:"), 15, 40, 50, 8},
            {IDC_SQL_USERNAME, K::Edit, CString(), 67, 38, 90, 14, edit},
            {kNoId, K::Static, CString("&Password:"), 15, 58, 50, 8},
            {IDC_SQL_PASSWORD, K::Edit, CString(), 67, 56, 90, 14, edit | ES_PASSWORD},
            {kNoId, K::Static, CString("&Database:"), 15, 76, 50, 8},
            {IDC_SQL_DATABASE, K::Edit, CString(), 67, 74, 90, 14, edit},
            {IDC_SQL_REMEMBER_PASSWORD, K::CheckBox, CString("&Remember password"), 15, 96, 142, 10, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 60, 122, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 114, 122, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

// Drives both the change handlers and the test that enables OK, so a field listed here gets both.
const UINT kRequiredEdits[] = {IDC_SQL_HOST, IDC_SQL_USERNAME, IDC_SQL_PASSWORD, IDC_SQL_DATABASE};

} // namespace

// An owner whose top-level window is hidden is replaced by none, as is a null owner.
CSqlConnectDlg::CSqlConnectDlg(QWidget *owner)
    : ui::Dialog(&connectTemplate(), owner && owner->window()->isVisible() ? owner : nullptr)
{
    const COptions &options = GetOptions();
    m_host = options.SQLHost;
    m_username = options.SQLUsername;
    m_password = options.SQLPassword;
    m_database = options.SQLDbName;
    m_rememberPassword = options.RememberSQLPassword ? 1 : 0;
    for (UINT id : kRequiredEdits)
        OnEnChange(id, [this] { onEditChange(); });
}

void CSqlConnectDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_SQL_HOST, m_host);
    ui::DDX_Text(dx, IDC_SQL_USERNAME, m_username);
    ui::DDX_Text(dx, IDC_SQL_PASSWORD, m_password);
    ui::DDX_Text(dx, IDC_SQL_DATABASE, m_database);
    ui::DDX_Check(dx, IDC_SQL_REMEMBER_PASSWORD, m_rememberPassword);
}

bool CSqlConnectDlg::OnInitDialog()
{
    const bool result = ui::Dialog::OnInitDialog();
    // Sets OK for the starting texts, before the user has typed: without a stored password the
    // button starts disabled.
    onEditChange();
    return result;
}

void CSqlConnectDlg::onEditChange()
{
    bool filled = true;
    // Only emptiness counts here, without trimming: a single space passes, and the content is
    // judged in OnOK.
    for (UINT id : kRequiredEdits)
        filled = filled && !GetDlgItemText(id).IsEmpty();
    if (QWidget *ok = GetDlgItem(IDOK))
        ok->setEnabled(filled);
}

void CSqlConnectDlg::OnOK()
{
    // The members hold the typed text only after this call, so it must come before the checks.
    if (!UpdateData(true))
        return;
    try {
        // Called only for its exception on bad host text; the result is dropped and the host is
        // stored unsplit.
        sql::SplitHostText(m_host);
    } catch (const sql::invalid_host_exception &e) {
        ui::AfxMessageBox(CString(e.what()), MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(IDC_SQL_HOST));
        return;
    }
    if (!sql::statements::IsJobDatabaseName(m_database.qstring().toStdString())) {
        ui::AfxMessageBox(CString(u"'%1' is not a valid database name: use 1 to 59 letters, digits and underscores.")
                              .qstring()
                              .arg(m_database.qstring()),
                          MB_OK | MB_ICONEXCLAMATION);
        // Returning without the base OnOK keeps the dialog open, with the focus on the field to
        // correct.
        GotoDlgCtrl(GetDlgItem(IDC_SQL_DATABASE));
        return;
    }
    COptions &options = GetOptions();
    options.SQLHost = m_host;
    options.SQLUsername = m_username;
    // Set whether or not the box is ticked; the choice to remember it is stored as a separate
    // flag.
    options.SQLPassword = m_password;
    options.SQLDbName = m_database;
    options.RememberSQLPassword = m_rememberPassword != 0;
    options.Save();
    // With the box clear the notice is not taken, so it remains for a later OK that asks to
    // remember the password.
    if (options.RememberSQLPassword && Secrets().TakeMemoryOnlyNotice())
        ui::AfxMessageBox(CString(u"No password store of the desktop is available: the password is kept for this run "
                                  u"only."),
                          MB_OK | MB_ICONINFORMATION);
    // Comes last because it closes the dialog with the OK result, which the caller should see only
    // once the options are saved.
    ui::Dialog::OnOK();
}

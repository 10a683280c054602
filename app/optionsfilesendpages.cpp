// The options pages of the file-send settings: Send File and My details.
#include "app/optionscontrols.h"
#include "app/optionspages.h"

namespace {

using K = ui::ControlKind;

const ui::DialogTemplate &fileSendTemplate()
{
    // The order of the radio buttons carries meaning: DDX_Radio counts from the button with
    // WS_GROUP, so ZIP is 0 and folder 1, Anonymous is 0 and Normal 1. WS_GROUP on the label that
    // follows ends the group.
    static const ui::DialogTemplate tpl{
        741,
        CString("Send File"),
        250,
        175,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {3765, K::Static, CString("Create a:"), 7, 9, 40, 8, SS_LEFT},
            {IDC_SEND_AS_ZIP, K::Radio, CString("&ZIP file"), 50, 8, 60, 10, kTab | WS_GROUP},
            {IDC_SEND_AS_FOLDER, K::Radio, CString("&folder"), 115, 8, 60, 10},
            {3766, K::Static, CString("Prefi&x with:"), 7, 25, 45, 8, SS_LEFT | WS_GROUP},
            {IDC_SEND_PREFIX, K::Edit, CString(), 55, 23, 100, 12, kEdit},
            {IDC_SEND_VIA_FTP, K::CheckBox, CString("&Send ZIP file via FTP"), 7, 42, 150, 10, kTab},
            {3649, K::Static, CString("&Host"), 15, 58, 35, 8, SS_LEFT},
            {IDC_FTP_HOST, K::Edit, CString(), 55, 56, 120, 12, kEdit},
            {3650, K::Static, CString("P&ort"), 182, 58, 18, 8, SS_LEFT},
            {IDC_FTP_PORT, K::Edit, CString(), 203, 56, 40, 12, kEdit},
            {3651, K::GroupBox, CString("Logon"), 15, 72, 228, 50},
            {IDC_FTP_ANONYMOUS, K::Radio, CString("&Anonymous"), 23, 84, 60, 10, kTab | WS_GROUP},
            {IDC_FTP_NORMAL, K::Radio, CString("&Normal"), 90, 84, 60, 10},
            {3652, K::Static, CString("&User"), 23, 100, 30, 8, SS_LEFT | WS_GROUP},
            {IDC_FTP_USER, K::Edit, CString(), 55, 98, 70, 12, kEdit},
            {3653, K::Static, CString("&Password"), 130, 100, 36, 8, SS_LEFT},
            {IDC_FTP_PASSWORD, K::Edit, CString(), 168, 98, 70, 12, kEdit | ES_PASSWORD},
            {3654, K::Static, CString("&Directory"), 15, 132, 38, 8, SS_LEFT},
            {IDC_FTP_DIRECTORY, K::Edit, CString(), 55, 130, 188, 12, kEdit},
            {IDC_FTP_PASSIVE, K::CheckBox, CString("Passi&ve"), 55, 148, 80, 10, kTab},
        }};
    return tpl;
}

const ui::DialogTemplate &myDetailsTemplate()
{
    static const ui::DialogTemplate tpl{
        760,
        CString("My details"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {3738, K::Static, CString("Details sent to the lab to identify you"), 7, 7, 236, 8, SS_LEFT},
            {IDC_MY_DETAILS, K::Edit, CString(), 7, 18, 236, 125, kEdit | ES_MULTILINE | ES_WANTRETURN},
        }};
    return tpl;
}

// Carries a bool through DDX_Check, which works on an int. It serves both directions: when filling
// the controls the value comes back unchanged, when reading them it takes the state of the box.
void checkExchange(ui::DataExchange &dx, UINT id, bool &value)
{
    int state = value ? 1 : 0;
    ui::DDX_Check(dx, id, state);
    value = state != 0;
}

} // namespace

// ---- Send File ----

COptionsFileSendPpg::COptionsFileSendPpg(COptionsDlg &sheet, FileSendSettingsStore &store)
    : CMyPropertyPage(&fileSendTemplate(), sheet), m_store(store)
{
    // These three buttons are the ones enableFtp depends on, so a click on any of them recomputes
    // which fields are usable.
    for (UINT id : {IDC_SEND_VIA_FTP, IDC_FTP_ANONYMOUS, IDC_FTP_NORMAL})
        OnBnClicked(id, [this] { enableFtp(); });
}

bool COptionsFileSendPpg::OnInitDialog()
{
    // The members must be filled before the base OnInitDialog, which moves them into the controls
    // through DoDataExchange.
    m_values = m_store.Get();
    // Turns the flag into a button index: AsZIP true gives 0, the ZIP button. OnOK turns it back
    // with `== 0`, and m_logon follows the same pattern.
    m_asFolder = m_values.AsZIP ? 0 : 1;
    m_logon = m_values.FTPLogonAnonymous ? 0 : 1;
    const bool shown = CMyPropertyPage::OnInitDialog();
    // Comes after the base call because it reads the check boxes, which hold the stored values
    // only from then on.
    enableFtp();
    return shown;
}

void COptionsFileSendPpg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_SEND_AS_ZIP, m_asFolder);
    ui::DDX_Text(dx, IDC_SEND_PREFIX, m_values.Prefix);
    checkExchange(dx, IDC_SEND_VIA_FTP, m_values.ViaFTP);
    ui::DDX_Text(dx, IDC_FTP_HOST, m_values.FTPHost);
    ui::DDX_Text(dx, IDC_FTP_PORT, m_values.FTPPort);
    ui::DDX_Radio(dx, IDC_FTP_ANONYMOUS, m_logon);
    ui::DDX_Text(dx, IDC_FTP_USER, m_values.FTPLogonUser);
    ui::DDX_Text(dx, IDC_FTP_PASSWORD, m_values.FTPLogonPassword);
    ui::DDX_Text(dx, IDC_FTP_DIRECTORY, m_values.FTPDirectory);
    checkExchange(dx, IDC_FTP_PASSIVE, m_values.FTPPassive);
}

// Works from the controls' present state, not from m_values, which still holds the old values
// while the user clicks. With FTP checked and Anonymous chosen, the host and port are enabled but
// user and password are not; without FTP both groups are disabled.
void COptionsFileSendPpg::enableFtp()
{
    const bool ftp = isChecked(*this, IDC_SEND_VIA_FTP);
    const bool normal = ftp && isChecked(*this, IDC_FTP_NORMAL);
    for (UINT id : {IDC_FTP_HOST, IDC_FTP_PORT, IDC_FTP_ANONYMOUS, IDC_FTP_NORMAL, IDC_FTP_DIRECTORY, IDC_FTP_PASSIVE})
        GetDlgItem(id)->setEnabled(ftp);
    for (UINT id : {IDC_FTP_USER, IDC_FTP_PASSWORD})
        GetDlgItem(id)->setEnabled(normal);
}

void COptionsFileSendPpg::OnOK()
{
    // Starts from the store's current settings, not from m_values, so that MyDetails, which the
    // other page may just have stored, is not overwritten with the text read when this page
    // opened.
    FileSendSettings settings = m_store.Get();
    settings.AsZIP = m_asFolder == 0;
    settings.Prefix = m_values.Prefix;
    settings.ViaFTP = m_values.ViaFTP;
    settings.FTPHost = m_values.FTPHost;
    settings.FTPPort = m_values.FTPPort;
    settings.FTPLogonAnonymous = m_logon == 0;
    // User and password are stored even when their fields are disabled, so switching to Anonymous
    // does not lose them.
    settings.FTPLogonUser = m_values.FTPLogonUser;
    settings.FTPLogonPassword = m_values.FTPLogonPassword;
    settings.FTPDirectory = m_values.FTPDirectory;
    settings.FTPPassive = m_values.FTPPassive;
    m_store.Set(settings);
}

// ---- My details ----

COptionsMyDetailsPpg::COptionsMyDetailsPpg(COptionsDlg &sheet, FileSendSettingsStore &store)
    : CMyPropertyPage(&myDetailsTemplate(), sheet), m_store(store), m_text(store.Get().MyDetails)
{
    // The stored form separates lines with TAB; the multi-line edit field needs real line breaks.
    m_text.Replace(CString("\t"), CString("\n"));
}

void COptionsMyDetailsPpg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_MY_DETAILS, m_text);
}

void COptionsMyDetailsPpg::OnOK()
{
    // Fetches the settings afresh and changes one field, so the values the Send File page may have
    // stored before are kept.
    FileSendSettings settings = m_store.Get();
    settings.MyDetails = m_text;
    // The pair must be replaced before the single "\n", otherwise a "\r" would remain in front of
    // the TAB. "A\r\nB\nC" becomes "A\tB\tC".
    settings.MyDetails.Replace(CString("\r\n"), CString("\t"));
    settings.MyDetails.Replace(CString("\n"), CString("\t"));
    m_store.Set(settings);
}

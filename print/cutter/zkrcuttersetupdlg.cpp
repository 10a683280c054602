/*
 * Edits one CZKRCutter::Settings record through a dialog whose controls come from a template built
 * in code. OnInitDialog copies the settings into members, DoDataExchange carries values between
 * members and controls in either direction, and OnOK reads the controls, checks the numbers and
 * copies the members back. The caller's record is written at the end of OnOK and nowhere else, so
 * a failed check leaves it as it was.
 */
#include "print/cutter/zkrcuttersetupdlg.h"

#include "foundation/files/systemutils.h"
#include "images/dialoglabel.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr UINT IDC_ENVELOPE_GROUP = 3766;

} // namespace

// Built on the first call and shared by later dialogs. The four line edits need consecutive ids
// from IDC_LINE1, because DoDataExchange reaches them by adding an index.
const ui::DialogTemplate &CZKRCutterSetupDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP, group = WS_TABSTOP | WS_GROUP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("ZKR Cutter Setup"),
        262,
        190,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("TXT file &path:"), 7, 9, 52, 8, SS_LEFT},
            {IDC_PATH, K::Edit, CString(), 62, 7, 140, 12, edit | WS_GROUP},
            {IDC_BROWSE, K::PushButton, CString("&Browse"), 205, 6, 50, 14, group},
            {kLabel, K::Static, CString("Use batch numbers &from:"), 7, 28, 86, 8, SS_LEFT},
            {IDC_FROM, K::Edit, CString(), 95, 26, 40, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::Static, CString("&to:"), 141, 28, 14, 8, SS_LEFT},
            {IDC_TO, K::Edit, CString(), 157, 26, 40, 12, edit | ES_NUMBER | WS_GROUP},
            {kLabel, K::Static, CString("&next:"), 203, 28, 20, 8, SS_LEFT},
            {IDC_NEXT, K::Edit, CString(), 225, 26, 30, 12, edit | ES_NUMBER | WS_GROUP},
            {IDC_OTHER_SIDE, K::CheckBox, CString("Print barcode on oppsosite side"), 7, 45, 200, 10, group},
            {IDC_ENVELOPE_GROUP, K::GroupBox, CString("Envelope text"), 7, 60, 248, 102},
            {kLabel, K::Static, CString("Line &1:"), 15, 76, 30, 8, SS_LEFT},
            {IDC_LINE1, K::Edit, CString(), 48, 74, 200, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("Line &2:"), 15, 96, 30, 8, SS_LEFT},
            {IDC_LINE1 + 1, K::Edit, CString(), 48, 94, 200, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("Line &3:"), 15, 116, 30, 8, SS_LEFT},
            {IDC_LINE1 + 2, K::Edit, CString(), 48, 114, 200, 12, edit | WS_GROUP},
            {kLabel, K::Static, CString("Line &4:"), 15, 136, 30, 8, SS_LEFT},
            {IDC_LINE1 + 3, K::Edit, CString(), 48, 134, 200, 12, edit | WS_GROUP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 151, 169, 50, 14, group},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 205, 169, 50, 14, tab},
        }};
    return tpl;
}

CZKRCutterSetupDlg::CZKRCutterSetupDlg(CZKRCutter::Settings &settings, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_settings(settings)
{
    // The first UpdateData saves what has been typed so far, since the second one rewrites every
    // exchanged control from the members. Without it, browsing would put older values back into
    // the number and line edits.
    OnBnClicked(IDC_BROWSE, [this] {
        UpdateData(true);
        m_path = BrowseForFolderPath(this, m_path, CString("Output path"));
        UpdateData(false);
    });
}

bool CZKRCutterSetupDlg::OnInitDialog()
{
    // The members are filled before the base call so that the controls start from the stored
    // settings.
    m_path = m_settings.path;
    m_from = UINT(m_settings.batchFrom);
    m_to = UINT(m_settings.batchTo);
    m_next = UINT(m_settings.batchNext);
    m_otherSide = m_settings.otherSide ? 1 : 0;
    m_lines = m_settings.lines;
    return ui::Dialog::OnInitDialog();
}

void CZKRCutterSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_PATH, m_path);
    ui::DDX_Text(dx, IDC_FROM, m_from);
    ui::DDX_Text(dx, IDC_TO, m_to);
    ui::DDX_Text(dx, IDC_NEXT, m_next);
    ui::DDX_Check(dx, IDC_OTHER_SIDE, m_otherSide);
    // With four lines the ids run from 3767 (i = 0) to 3770 (i = 3).
    for (UINT i = 0; i < m_lines.size(); ++i)
        ui::DDX_Text(dx, IDC_LINE1 + i, m_lines[i]);
}

// The message comes first so that the focus lands on the edit after the box has closed.
bool CZKRCutterSetupDlg::refuse(const CString &message, UINT id)
{
    ui::AfxMessageBox(message, MB_OK);
    GotoDlgCtrl(GetDlgItem(id));
    return false;
}

void CZKRCutterSetupDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // The first three checks build on each other: once they pass, 'from' is at least 32767, 'to'
    // at most 65530 and 'from' not above 'to', so neither needs its other limit tested.
    if (m_from < kLowestBatch) {
        refuse(CString(QStringLiteral("Batch number 'from' must be >= %1").arg(kLowestBatch)), IDC_FROM);
        return;
    }
    if (m_to > kHighestBatch) {
        refuse(CString(QStringLiteral("Batch number 'to' must be <= %1").arg(kHighestBatch)), IDC_TO);
        return;
    }
    if (m_from > m_to) {
        refuse(CString("Batch number 'from' must be < 'to'"), IDC_FROM);
        return;
    }
    // Both ends belong to the range: from 40000 to 40010, the next number may be 40000 or 40010,
    // but not 40011.
    if (m_next < m_from || m_next > m_to) {
        refuse(CString("'next' batch number be between 'from' - 'to' range"), IDC_NEXT);
        return;
    }
    m_settings.path = m_path;
    // The checks have limited the three numbers to 65530, so the casts to int lose nothing.
    m_settings.batchFrom = int(m_from);
    m_settings.batchTo = int(m_to);
    m_settings.batchNext = int(m_next);
    m_settings.otherSide = m_otherSide != 0;
    m_settings.lines = m_lines;
    EndDialog(IDOK);
}

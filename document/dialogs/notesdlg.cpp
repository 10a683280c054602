#include "document/dialogs/notesdlg.h"

#include <QPlainTextEdit>
#include <QTextCursor>

const ui::DialogTemplate &CNotesDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Dialog"),
        276,
        176,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_NOTES, K::Edit, CString(), 7, 7, 262, 140, WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN},
            {IDOK, K::DefPushButton, CString("OK"), 165, 155, 50, 14, WS_TABSTOP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 219, 155, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CNotesDlg::CNotesDlg(const CString &notes, bool editable, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_notes(notes), m_editable(editable)
{
}

bool CNotesDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    auto *edit = qobject_cast<QPlainTextEdit *>(GetDlgItem(IDC_NOTES));
    if (!m_editable) {
        GetDlgItem(IDOK)->hide();
        edit->setReadOnly(true);
    }
    edit->setFocus(Qt::OtherFocusReason);
    edit->moveCursor(QTextCursor::End);
    return false; // the focus is set
}

void CNotesDlg::OnOK()
{
    if (m_editable)
        ui::Dialog::OnOK();
}

void CNotesDlg::DoDataExchange(ui::DataExchange &dx)
{
    // Notes written on Windows separate lines with CR LF; the text box shows LF alone. Lines keep the
    // separator the notes had, so text the user did not change comes back as it was.
    const bool crlf = m_notes.qstring().contains(QLatin1String("\r\n"));
    if (dx.m_bSaveAndValidate) {
        CString text;
        ui::DDX_Text(dx, IDC_NOTES, text);
        m_notes = crlf ? CString(QString(text.qstring()).replace(QLatin1Char('\n'), QLatin1String("\r\n"))) : text;
    } else {
        CString shown(QString(m_notes.qstring()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        ui::DDX_Text(dx, IDC_NOTES, shown);
    }
}

/*
 * Edits the identifying text of a set of tags, with a popup menu that inserts field references at
 * the cursor. The text is copied into m_text when the dialog opens and written back to the
 * caller's tags only in OnOK. Line ends are \r\n while in the dialog and \n in the tags, so both
 * ends convert.
 */
#include "details/dialogs/detailstagsdlg.h"

#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/window/menus.h"

#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

constexpr char kBitmapInsertField[] = "133";

} // namespace

const ui::DialogTemplate &CDetailsTagsDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Details Tag Text"),
        230,
        136,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {UINT(-1), K::GroupBox, CString("Identifying text for items"), 7, 7, 216, 102},
            {IDC_USE_DEFAULT, K::Radio, CString("Use default"), 15, 19, 80, 10, WS_TABSTOP | WS_GROUP | WS_DISABLED},
            {IDC_SPECIFIC, K::Radio, CString("Specific"), 100, 19, 80, 10, 0},
            {IDC_TEXT, K::Edit, CString(), 15, 33, 200, 54,
             WS_TABSTOP | WS_BORDER | WS_GROUP | ES_MULTILINE | ES_WANTRETURN},
            {UINT(-1), K::Static, CString("Insert field:"), 15, 93, 50, 8, SS_LEFT},
            {IDC_INSERT_FIELD, K::Static, CString(kBitmapInsertField), 67, 91, 16, 12, SS_BITMAP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 119, 115, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 173, 115, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

// Keeps a reference to the tags and the bare pointer to the fields, so both must outlive the
// dialog. `fields` may be null, and then no menu opens.
CDetailsTagsDlg::CDetailsTagsDlg(CDetailsTags &tags, const CDetailsFields *fields, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_tags(tags), m_fields(fields)
{
}

void CDetailsTagsDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_USE_DEFAULT, m_choice);
    ui::DDX_Text(dx, IDC_TEXT, m_text);
}

bool CDetailsTagsDlg::OnInitDialog()
{
    // Has to be set before the base call, which puts m_text into the edit control. The replacement
    // works on a copy, so the tags keep their \n.
    m_text = CString(QString(m_tags.entries[kIdentifyingEntry].text.qstring()).replace(u'\n', QStringLiteral("\r\n")));
    ui::Dialog::OnInitDialog();
    GetDlgItem(IDC_USE_DEFAULT)->setEnabled(false);
    // The picture is a static control, so its mouse presses are caught through eventFilter.
    GetDlgItem(IDC_INSERT_FIELD)->installEventFilter(this);
    GotoDlgCtrl(GetDlgItem(IDC_TEXT));
    // False says that the focus has already been set, which keeps it in the text box.
    return false;
}

bool CDetailsTagsDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GetDlgItem(IDC_INSERT_FIELD) && event->type() == QEvent::MouseButtonPress) {
        insertField(static_cast<QMouseEvent *>(event)->globalPos());
        return true;
    }
    return ui::Dialog::eventFilter(watched, event);
}

void CDetailsTagsDlg::insertField(const QPoint &screenPos)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(GetDlgItem(IDC_TEXT));
    // Opens the menu only while the text box has the focus, so that the insertion goes where the
    // user was typing.
    if (!m_fields || m_fields->GetCount() == 0 || !edit || focusWidget() != edit)
        return;
    ui::MenuItems items;
    for (int i = 0; i < m_fields->GetCount(); ++i)
        items.push_back(ui::Item(UINT(i + 1), m_fields->GetAt(i).name));
    // Menu ids are the index plus one because 0 means nothing was chosen. Picking the third field
    // returns 3 and reads index 2; a field named City is inserted as @<City>.
    const UINT chosen = ui::TrackPopupMenu(items, *this, ui::TPM_RETURNCMD, screenPos, this, false);
    if (chosen == 0 || int(chosen) > m_fields->GetCount())
        return;
    edit->insertPlainText(QStringLiteral("@<") + m_fields->GetAt(int(chosen) - 1).name.qstring() + u'>');
}

// When the exchange fails, the tags stay as they were and the dialog remains open.
void CDetailsTagsDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    m_tags.entries[kIdentifyingEntry].text =
        CString(QString(m_text.qstring()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EndDialog(IDOK);
}

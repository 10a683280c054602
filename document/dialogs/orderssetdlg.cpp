/*
 * Lets the user put orders in no set, a new named set or one from the list. The radio index in
 * m_choice steers the dialog: a click refreshes it through UpdateData, and enableControls then
 * opens the name edit or the list to match. The id of the listed set is fetched only on OK.
 */
#include "document/dialogs/orderssetdlg.h"

#include <QComboBox>

namespace {
constexpr UINT IDC_PUT_GROUP = 4097;
} // namespace

const ui::DialogTemplate &COrdersSetDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Order set"),
        186,
        92,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_PUT_GROUP, K::GroupBox, CString("Put orders in"), 7, 7, 172, 58},
            {IDC_NO_SET, K::Radio, CString("&no set"), 14, 18, 70, 10, WS_TABSTOP | WS_GROUP},
            {IDC_NEW_SET, K::Radio, CString("new &set"), 14, 32, 60, 10, 0},
            {IDC_EXISTING_SET, K::Radio, CString("&existing set"), 14, 47, 60, 10, 0},
            {IDC_NAME, K::Edit, CString(), 78, 30, 94, 12, WS_TABSTOP | WS_BORDER | WS_GROUP | ES_AUTOHSCROLL},
            {IDC_SETS, K::ComboList, CString(), 78, 45, 94, 80, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 75, 71, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 129, 71, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

COrdersSetDlg::COrdersSetDlg(CTheDocument *document, const CString &name, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_name(name)
{
    for (UINT id : {IDC_NO_SET, IDC_NEW_SET, IDC_EXISTING_SET})
        OnBnClicked(id, [this] {
            UpdateData(true);
            enableControls();
        });
}

bool COrdersSetDlg::OnInitDialog()
{
    m_sets.Fill(*static_cast<QComboBox *>(GetDlgItem(IDC_SETS)), *m_document);
    // Each start goes back to NoSet, while m_name keeps its text. enableControls needs both this
    // value and the filled list, so it runs last.
    m_choice = NoSet;
    const bool result = ui::Dialog::OnInitDialog();
    enableControls();
    return result;
}

void COrdersSetDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_NO_SET, m_choice);
    ui::DDX_Text(dx, IDC_NAME, m_name);
}

void COrdersSetDlg::enableControls()
{
    const auto *sets = static_cast<QComboBox *>(GetDlgItem(IDC_SETS));
    GetDlgItem(IDC_NAME)->setEnabled(m_choice == NewSet);
    GetDlgItem(IDC_SETS)->setEnabled(m_choice == ExistingSet && sets->count() > 0);
}

void COrdersSetDlg::OnOK()
{
    // A failed exchange keeps the dialog open.
    if (!UpdateData(true))
        return;
    // Runs whatever the radio: with "[default]" selected the id is empty, so only m_choice tells
    // "no set" from the default set.
    m_sets.Chosen(*static_cast<QComboBox *>(GetDlgItem(IDC_SETS)), m_setId);
    EndDialog(IDOK);
}

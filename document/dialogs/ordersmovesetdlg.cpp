/*
 * Keeps the members in step with the controls while the dialog is open. Starting it fills the list
 * of sets and picks the first radio; after that, each click on a radio or the move box reads the
 * controls into the members, and enableControls works from those. OK reads them once more, which
 * picks up text typed since the last click, and then turns the selected list entry into a set id.
 */
#include "document/dialogs/ordersmovesetdlg.h"

#include <QComboBox>

namespace {
constexpr UINT IDC_SELECT_GROUP = 4171;
} // namespace

const ui::DialogTemplate &COrdersMoveSetDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Order set"),
        206,
        108,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_MOVE, K::CheckBox, CString("&Move filtered orders into selected set"), 7, 7, 192, 10,
             WS_TABSTOP | WS_GROUP},
            {IDC_SELECT_GROUP, K::GroupBox, CString("Select set"), 7, 21, 192, 62},
            {IDC_CREATE, K::Radio, CString("&create new"), 14, 34, 70, 10, WS_TABSTOP | WS_GROUP},
            {IDC_RENAME, K::Radio, CString("&rename to"), 14, 49, 70, 10, 0},
            {IDC_EXISTING, K::Radio, CString("into &existing"), 14, 64, 70, 10, 0},
            {IDC_NEW_NAME, K::Edit, CString(), 88, 33, 104, 12, WS_TABSTOP | WS_BORDER | WS_GROUP | ES_AUTOHSCROLL},
            {IDC_RENAME_TEXT, K::Edit, CString(), 88, 48, 104, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_SETS, K::ComboList, CString(), 88, 63, 104, 80, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 95, 88, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 149, 88, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

COrdersMoveSetDlg::COrdersMoveSetDlg(CTheDocument *document, const CString &name, const CString &rename,
                                     QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_name(name), m_rename(rename)
{
    for (UINT id : {IDC_CREATE, IDC_RENAME, IDC_EXISTING, IDC_MOVE})
        OnBnClicked(id, [this] {
            // Must come first: enableControls decides from m_choice and m_move, not from the
            // buttons.
            UpdateData(true);
            enableControls();
        });
}

bool COrdersMoveSetDlg::OnInitDialog()
{
    m_sets.Fill(*static_cast<QComboBox *>(GetDlgItem(IDC_SETS)), *m_document);
    m_choice = 0;
    const bool result = ui::Dialog::OnInitDialog();
    enableControls();
    return result;
}

void COrdersMoveSetDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Check(dx, IDC_MOVE, m_move);
    // The index counts the radios in template order from the WS_GROUP one; their ids 4095, 4168
    // and 4102 do not run in that order.
    ui::DDX_Radio(dx, IDC_CREATE, m_choice);
    ui::DDX_Text(dx, IDC_NEW_NAME, m_name);
    ui::DDX_Text(dx, IDC_RENAME_TEXT, m_rename);
}

void COrdersMoveSetDlg::enableControls()
{
    const bool hasSets = static_cast<QComboBox *>(GetDlgItem(IDC_SETS))->count() > 0;
    GetDlgItem(IDC_NEW_NAME)->setEnabled(m_choice == 0);
    GetDlgItem(IDC_RENAME_TEXT)->setEnabled(m_choice == 1);
    GetDlgItem(IDC_EXISTING)->setEnabled(m_move != 0);
    GetDlgItem(IDC_SETS)->setEnabled(m_choice == 2 && hasSets && m_move != 0);
    // Clearing the move box while "into existing" is chosen leaves m_choice at 2, so OK goes grey
    // until the box is ticked again or another radio is picked.
    GetDlgItem(IDOK)->setEnabled(!(m_choice == 2 && (!hasSets || m_move == 0)));
}

void COrdersMoveSetDlg::OnOK()
{
    if (!GetDlgItem(IDOK)->isEnabled())
        return;
    if (!UpdateData(true))
        return;
    // Read for every choice, so the id has meaning only with choice 2.
    m_sets.Chosen(*static_cast<QComboBox *>(GetDlgItem(IDC_SETS)), m_setId);
    EndDialog(IDOK);
}

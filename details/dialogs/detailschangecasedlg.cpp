/*
 * Lets the user pick a text field and a letter case, and leaves the answer in one program-wide
 * choice; callers get only true or false. RunChangeCaseDialog goes to an installed runner if there
 * is one, else to the real dialog. The dialog opens on the remembered field and case, refresh
 * follows each change of field or radio button, and OnOK writes the choice once its checks have
 * passed.
 */
#include "details/dialogs/detailschangecasedlg.h"

#include "app/selectfielddlg.h"
#include "platform/ui/dialogs/dataexchange.h"

ChangeCaseChoice &GetChangeCaseChoice()
{
    static ChangeCaseChoice choice;
    return choice;
}

namespace {

ChangeCaseRunner &changeCaseRunner()
{
    static ChangeCaseRunner runner;
    return runner;
}

} // namespace

bool RunChangeCaseDialog(CTheDocument &document, DetailsLevel level, QWidget *parent)
{
    if (changeCaseRunner())
        return changeCaseRunner()(document, level, parent);
    CDetailsChangeCaseDlg dialog(document, level, parent);
    return dialog.DoModal() == IDOK;
}

ChangeCaseRunner SetChangeCaseRunner(ChangeCaseRunner runner)
{
    // Moved out before the slot is overwritten, so the caller can put the old runner back later.
    ChangeCaseRunner previous = std::move(changeCaseRunner());
    changeCaseRunner() = std::move(runner);
    return previous;
}

const ui::DialogTemplate &CDetailsChangeCaseDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Change field case"),
        190,
        128,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {UINT(-1), K::GroupBox, CString("Change case in this field"), 7, 7, 176, 36},
            {IDC_FIELD, K::Custom, CString(), 15, 21, 100, 14, WS_TABSTOP | WS_GROUP, CString("jzbMenuListCtl")},
            {IDC_TYPE, K::Static, CString(), 121, 24, 56, 8, SS_LEFT | SS_NOPREFIX},
            {UINT(-1), K::GroupBox, CString("To"), 7, 47, 176, 54},
            {IDC_UPPER, K::Radio, CString("all &uppercase"), 15, 59, 160, 10, WS_TABSTOP | WS_GROUP},
            {IDC_LOWER, K::Radio, CString("all &lowercase"), 15, 72, 160, 10, 0},
            {IDC_NAME, K::Radio, CString("&name (only first letter uppercase)"), 15, 85, 160, 10, 0},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 79, 107, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 133, 107, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CDetailsChangeCaseDlg::CDetailsChangeCaseDlg(CTheDocument &document, DetailsLevel level, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_fields(LevelDetailFields(document, level)),
      m_mode(GetChangeCaseChoice().LastChangeCaseMode)
{
    // The template asks for the field list by window class name, so the class has to be registered
    // before DoModal creates the controls.
    CMenuList::RegisterMenuListClass();
    OnNotifyCode(MLN_SELCHANGE, IDC_FIELD, [this](NMHDR &, LRESULT &) { refresh(); });
    for (UINT id : {IDC_UPPER, IDC_LOWER, IDC_NAME})
        OnBnClicked(id, [this] { refresh(); });
}

void CDetailsChangeCaseDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FIELD, m_list);
    // m_mode is the position in the radio group that starts at IDC_UPPER: 0 upper, 1 lower, 2
    // name, the values of ChangeCaseChoice::Mode. Reordering the buttons in the template would
    // change what is stored.
    ui::DDX_Radio(dx, IDC_UPPER, m_mode);
}

bool CDetailsChangeCaseDlg::OnInitDialog()
{
    // The base call comes first because its data exchange binds m_list, which must be bound before
    // it is filled.
    const bool result = ui::Dialog::OnInitDialog();
    FillFieldList(m_list, m_fields, GetChangeCaseChoice().LastChangeCaseField);
    refresh();
    return result;
}

void CDetailsChangeCaseDlg::refresh()
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    SetDlgItemText(IDC_TYPE, field ? CSelectFieldDlg::TypeText(field->type) : CString());
    GetDlgItem(IDOK)->setEnabled(field && field->type == DetailText);
}

void CDetailsChangeCaseDlg::OnOK()
{
    // Tested again, whatever the state of the OK button, so that only a text field is ever
    // remembered.
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    if (!field || field->type != DetailText)
        return;
    if (!UpdateData(true))
        return;
    ChangeCaseChoice &choice = GetChangeCaseChoice();
    choice.LastChangeCaseField = field->name;
    // The name is kept in capitals: "Eye colour" is remembered as "EYE COLOUR".
    choice.LastChangeCaseField.MakeUpper();
    choice.LastChangeCaseMode = m_mode;
    EndDialog(IDOK);
}

/*
 * Builds the field dialog from a template in code and keeps its controls in step with the list's
 * selection. FillFieldList gives each entry a number one above its position in the fields, and
 * SelectedListField turns that number back into a field. Both the selection handler and OnOK go
 * through SelectedListField, so they judge the same choice by the same rule.
 */
#include "app/selectfielddlg.h"

#include "app/appstrings.h"
#include "platform/ui/strings.h"

#include <QGroupBox>

namespace {

constexpr UINT IDS_UNDEFINED_FIELD = 1365;
constexpr UINT IDS_TYPE_TEXT = 1040; // 1040 to 1046: the names of types 0 to 6

CString appString(UINT id)
{
    StartApp();
    return ui::LoadString(id);
}

const ui::DialogTemplate &selectFieldTemplate()
{
    using K = ui::ControlKind;
    // Built on the first call and kept for the program's life, so the address the constructor
    // hands to the base class stays valid.
    static const ui::DialogTemplate tpl{
        IDD_SELECT_FIELD,
        CString("Select field"),
        186,
        72,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_FIELD_GROUP, K::GroupBox, CString("Field to use"), 7, 7, 172, 38},
            {IDC_FIELD_LIST, K::Custom, CString(), 15, 21, 100, 14, WS_TABSTOP | WS_GROUP, CString("jzbMenuListCtl")},
            {IDC_FIELD_TYPE, K::Static, CString(), 121, 24, 54, 8, SS_LEFT | SS_NOPREFIX},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 75, 51, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 129, 51, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

} // namespace

CSelectFieldDlg::CSelectFieldDlg(const CDetailsFields &fields, const CString &caption, const CString &label,
                                 const CString &fieldName, QWidget *parent)
    : ui::Dialog(&selectFieldTemplate(), parent), m_strFieldName(fieldName), m_fields(fields), m_caption(caption),
      m_label(label)
{
    OnNotifyCode(MLN_SELCHANGE, IDC_FIELD_LIST, [this](NMHDR &, LRESULT &) { onSelectionChange(); });
}

CString CSelectFieldDlg::TypeText(int type)
{
    // The string ids run in step with the type numbers: type 3 gives 1040 + 3 = 1043. The range
    // test keeps other numbers from reaching unrelated strings.
    return type >= DetailText && type <= DetailGraphic ? appString(IDS_TYPE_TEXT + UINT(type)) : CString();
}

void CSelectFieldDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Control(dx, IDC_FIELD_LIST, m_list);
}

bool CSelectFieldDlg::OnInitDialog()
{
    const bool result = ui::Dialog::OnInitDialog();
    if (!m_caption.IsEmpty())
        setWindowTitle(m_caption.qstring());
    if (!m_label.IsEmpty())
        if (auto *group = qobject_cast<QGroupBox *>(GetDlgItem(IDC_FIELD_GROUP)))
            group->setTitle(m_label.qstring());
    FillFieldList(m_list, m_fields, m_strFieldName);
    // Run once by hand so that the type text and the OK button match the preselected entry from
    // the start.
    onSelectionChange();
    return result;
}

void FillFieldList(CMenuList &list, const CDetailsFields &fields, const CString &preselect)
{
    list.AddItem(MenuListInt(0), appString(IDS_UNDEFINED_FIELD), true);
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CString &name = fields.GetAt(i).name;
        list.AddItem(MenuListInt(i + 1), name, name.CompareNoCase(preselect) == 0);
    }
}

const CDetailsField *SelectedListField(const CMenuList &list, const CDetailsFields &fields)
{
    const int index = list.GetSelectedInt() - 1;
    // Value 0 becomes -1 and gives null; value 3 becomes index 2 and needs at least three fields.
    // The pointer refers into `fields`, so it must not outlive it.
    return index >= 0 && index < fields.GetCount() ? &fields.GetAt(index) : nullptr;
}

void CSelectFieldDlg::onSelectionChange()
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    SetDlgItemText(IDC_FIELD_TYPE, field ? TypeText(field->type) : CString());
    if (QWidget *ok = GetDlgItem(IDOK))
        ok->setEnabled(field && field->type == DetailText);
}

void CSelectFieldDlg::OnOK()
{
    const CDetailsField *field = SelectedListField(m_list, m_fields);
    // Tests the choice again instead of relying on the button being disabled; on a refusal the
    // dialog stays open and m_strFieldName keeps its old value.
    if (!field || field->type != DetailText)
        return;
    m_strFieldName = field->name;
    m_strFieldName.MakeUpper();
    ui::Dialog::OnOK();
}

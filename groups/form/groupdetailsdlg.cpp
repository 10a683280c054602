/*
 * Runs a small two-edit dialog that keeps its result apart from the texts being edited. The
 * constructor seeds both from the given pair, the data exchange moves only the working texts, and
 * OnOK alone copies them into the result. A cancelled dialog therefore still reports the pair it
 * was given.
 */
#include "groups/form/groupdetailsdlg.h"

#include "images/dialoglabel.h"
#include "platform/ui/dialogs/dataexchange.h"

const ui::DialogTemplate &CGroupDetailsDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // Built once, on the first call; the base class is handed its address, so it has to outlive
    // each dialog.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Group details"),
        220,
        77,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("Description:"), 7, 9, 50, 8, SS_LEFT},
            {IDC_DESCRIPTION, K::Edit, CString(), 60, 7, 153, 14, tab | WS_BORDER | ES_AUTOHSCROLL},
            {kLabel, K::Static, CString("(leave blank to use folder name)"), 60, 23, 153, 8, SS_LEFT},
            {kLabel, K::Static, CString("Subtype:"), 7, 39, 50, 8, SS_LEFT},
            {IDC_SUBTYPE, K::Edit, CString(), 60, 37, 153, 14, tab | WS_BORDER | ES_AUTOHSCROLL},
            {IDOK, K::DefPushButton, CString("OK"), 109, 56, 50, 14, tab},
            {IDCANCEL, K::PushButton, CString("Cancel"), 163, 56, 50, 14, tab},
        }};
    return tpl;
}

CGroupDetailsDlg::CGroupDetailsDlg(const DescriptionPair &description, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_description(description), m_descriptionText(description.first),
      m_subTypeText(description.second)
{
}

void CGroupDetailsDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_DESCRIPTION, m_descriptionText);
    ui::DDX_Text(dx, IDC_SUBTYPE, m_subTypeText);
}

void CGroupDetailsDlg::OnOK()
{
    // A failed exchange leaves the dialog open and the result unchanged.
    if (!UpdateData(true))
        return;
    m_description = {m_descriptionText, m_subTypeText};
    EndDialog(IDOK);
}

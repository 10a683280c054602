/*
 * Lets the user edit where a group's print copies come from, the explicit count and the extra
 * copies. The choice and both counts live in working members, which are loaded from m_copies at
 * start and exchanged with the controls by DoDataExchange. shown() turns them back into a record,
 * for OK as well as for the saved page defaults. m_copies is replaced only at OK, so Cancel leaves
 * it as it was.
 */
#include "groups/form/groupcopiesdlg.h"

#include "images/dialoglabel.h"
#include "model/groups/pagedefaults.h"
#include "platform/ui/dialogs/dataexchange.h"

#include <QAbstractButton>

const ui::DialogTemplate &CGroupCopiesDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // The radio group runs from IDC_PHOTO to the next WS_GROUP, at IDC_COPIES. A button's place in
    // it is the stored CopiesFrom value (photo 0, folder 1, order 2, explicitly 3), so reordering
    // them changes what stored records mean.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Group copies"),
        200,
        128,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::GroupBox, CString("Print copies"), 7, 7, 186, 92, 0},
            {IDC_PHOTO, K::Radio, CString("for all subjects in &photo"), 14, 20, 120, 10, tab | WS_GROUP},
            {IDC_FOLDER, K::Radio, CString("for all subjects in &folder"), 14, 32, 120, 10, 0},
            {IDC_ORDER, K::Radio, CString("according to subject's &order"), 14, 44, 120, 10, 0},
            {IDC_EXPLICIT, K::Radio, CString("&explicitly"), 14, 58, 50, 10, 0},
            {IDC_COPIES, K::Edit, CString(), 66, 56, 30, 14, tab | WS_BORDER | WS_GROUP | ES_NUMBER},
            {kLabel, K::Static, CString("&copies"), 100, 59, 30, 8, SS_LEFT},
            {kLabel, K::Static, CString("Plus e&xtra"), 14, 80, 40, 8, SS_LEFT},
            {IDC_EXTRA, K::Edit, CString(), 56, 78, 30, 14, tab | WS_BORDER | ES_AUTOHSCROLL},
            {kLabel, K::Static, CString("copies"), 90, 80, 30, 8, SS_LEFT},
            {IDC_DEFAULT, K::PushButton, CString("Save as &Default"), 7, 107, 70, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 89, 107, 50, 14, tab},
            {IDCANCEL, K::PushButton, CString("Cancel"), 143, 107, 50, 14, tab},
        }};
    return tpl;
}

CGroupCopiesDlg::CGroupCopiesDlg(const CGroupCopies &copies, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_copies(copies)
{
    for (UINT id : {IDC_PHOTO, IDC_FOLDER, IDC_ORDER, IDC_EXPLICIT})
        OnBnClicked(id, [this] { choiceClicked(); });
    OnBnClicked(IDC_DEFAULT, [this] { saveAsDefault(); });
}

bool CGroupCopiesDlg::OnInitDialog()
{
    // Loaded before the base call, so that the members hold the record when the controls are first
    // filled.
    m_choice = m_copies.CopiesFrom;
    m_count = m_copies.ExplicitCopies;
    m_extra = m_copies.ExtraCopies;
    if (!ui::Dialog::OnInitDialog())
        return false;
    // A stored choice outside the four buttons checks none; read back, it is -1.
    ui::DataExchange dx(this, true);
    ui::DDX_Radio(dx, IDC_PHOTO, m_choice);
    GetDlgItem(IDC_COPIES)->setEnabled(m_choice == kExplicitChoice);
    return true;
}

void CGroupCopiesDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_PHOTO, m_choice);
    ui::DDX_Text(dx, IDC_COPIES, m_count);
    // Each range check directly follows the transfer of its own field, so a refusal concerns the
    // edit just read.
    ui::DDV_MinMaxInt(dx, m_count, 0, kMaxCopies);
    ui::DDX_Text(dx, IDC_EXTRA, m_extra);
    ui::DDV_MinMaxInt(dx, m_extra, 0, kMaxCopies);
}

void CGroupCopiesDlg::choiceClicked()
{
    // Only the choice: a count being typed is checked at OK, not at every click.
    ui::DataExchange dx(this, true);
    ui::DDX_Radio(dx, IDC_PHOTO, m_choice);
    // Disabling does not clear the edit: its count is still read and range-checked at OK, and is
    // stored with any choice.
    GetDlgItem(IDC_COPIES)->setEnabled(m_choice == kExplicitChoice);
}

// Reads the members, not the controls, so callers run UpdateData(true) first; its range checks
// also come before the narrowing to SHORT.
CGroupCopies CGroupCopiesDlg::shown(LONG reserved) const
{
    CGroupCopies copies;
    copies.CopiesFrom = m_choice;
    copies.ExplicitCopies = SHORT(m_count);
    copies.ExtraCopies = SHORT(m_extra);
    copies.Reserved = reserved;
    return copies;
}

void CGroupCopiesDlg::saveAsDefault()
{
    // The defaults get a reserved value of 0 instead of this record's own. The dialog stays open,
    // and a later Cancel does not undo the saved defaults.
    if (UpdateData(true))
        PageDefaultsCopies() = shown(0);
}

void CGroupCopiesDlg::OnOK()
{
    // A refused entry keeps the dialog open with m_copies untouched.
    if (!UpdateData(true))
        return;
    m_copies = shown(m_copies.Reserved);
    EndDialog(IDOK);
}

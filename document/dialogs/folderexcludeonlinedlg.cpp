/*
 * Packs and unpacks a word of exclude flags through a set of check boxes. OnInitDialog splits
 * m_flags into the members behind the boxes, DoDataExchange moves those members to and from the
 * controls, and OnOK builds the word again. A click on "Everything" reads the controls back and
 * greys or frees the four list boxes.
 */
#include "document/dialogs/folderexcludeonlinedlg.h"

namespace {

constexpr UINT IDC_EXCLUDE_TEXT = 4323;
constexpr DWORD kEverything = 0xFF;
constexpr DWORD kSubfolders = 0x100;

// The list boxes in template order, with their bits.
constexpr UINT kListBoxes[4] = {CFolderExcludeOnlineDlg::IDC_SUBJECT_FOLDERS,
                                CFolderExcludeOnlineDlg::IDC_FAMILY_FOLDERS, CFolderExcludeOnlineDlg::IDC_FOLDER_LIST,
                                CFolderExcludeOnlineDlg::IDC_FOLDER_IMAGES};
constexpr DWORD kListBits[4] = {0x1, 0x2, 0x4, 0x10};

} // namespace

const ui::DialogTemplate &CFolderExcludeOnlineDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Folder exclude online"),
        186,
        126,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_EXCLUDE_TEXT, K::Static, CString("Exclude folder(s) from:"), 7, 7, 172, 8, SS_LEFT},
            {IDC_EVERYTHING, K::CheckBox, CString("&Everything"), 14, 20, 160, 10, WS_TABSTOP | WS_GROUP},
            {IDC_SUBJECT_FOLDERS, K::CheckBox, CString("Identify &subject folder list"), 24, 34, 150, 10, WS_TABSTOP},
            {IDC_FAMILY_FOLDERS, K::CheckBox, CString("Identify &family folder list"), 24, 47, 150, 10, WS_TABSTOP},
            {IDC_FOLDER_LIST, K::CheckBox, CString("Identify folder &list"), 24, 60, 150, 10, WS_TABSTOP},
            {IDC_FOLDER_IMAGES, K::CheckBox, CString("Browsing for folder &images"), 24, 73, 150, 10, WS_TABSTOP},
            {IDC_SUBFOLDERS, K::CheckBox, CString("Similarly exclude &all subfolders"), 14, 88, 160, 10, WS_TABSTOP},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 75, 105, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 129, 105, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CFolderExcludeOnlineDlg::CFolderExcludeOnlineDlg(DWORD flags, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_flags(flags)
{
    // The controls are read first because enableLists looks at m_everything, not at the box
    // itself.
    OnBnClicked(IDC_EVERYTHING, [this] {
        UpdateData(true);
        enableLists();
    });
}

bool CFolderExcludeOnlineDlg::OnInitDialog()
{
    // All eight low bits must be set: 0x17, the four list bits alone, shows four checked boxes and
    // leaves "Everything" unchecked.
    m_everything = (m_flags & kEverything) == kEverything;
    for (int i = 0; i < 4; ++i)
        m_lists[i] = !m_everything && (m_flags & kListBits[i]) != 0;
    m_subfolders = (m_flags & kSubfolders) != 0;
    const bool result = ui::Dialog::OnInitDialog();
    enableLists();
    return result;
}

void CFolderExcludeOnlineDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Check(dx, IDC_EVERYTHING, m_everything);
    for (int i = 0; i < 4; ++i)
        ui::DDX_Check(dx, kListBoxes[i], m_lists[i]);
    ui::DDX_Check(dx, IDC_SUBFOLDERS, m_subfolders);
}

void CFolderExcludeOnlineDlg::enableLists()
{
    for (UINT id : kListBoxes)
        GetDlgItem(id)->setEnabled(!m_everything);
}

void CFolderExcludeOnlineDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_everything || (m_lists[0] && m_lists[1] && m_lists[2] && m_lists[3])) {
        // Assigning replaces the whole word, so bits above the low byte go too; the subfolders bit
        // is put back just below.
        m_flags = kEverything;
    } else {
        // Only the four list bits change; bit 3, for example, survives. Flags of 0x0A with only
        // the subject box checked become 0x09.
        for (int i = 0; i < 4; ++i)
            m_flags = m_lists[i] ? m_flags | kListBits[i] : m_flags & ~kListBits[i];
    }
    m_flags = m_subfolders ? m_flags | kSubfolders : m_flags & ~kSubfolders;
    EndDialog(IDOK);
}

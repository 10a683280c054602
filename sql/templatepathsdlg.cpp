/*
 * Lets the user edit a tab-separated list of template folders as rows of a grid. OnInitDialog
 * splits the caller's string into rows for m_editor, which handles the button clicks and the
 * grid's notifications, and OnOK joins its rows back into the same string. That string is held by
 * reference, so it must outlive the dialog; until OnOK runs it stays as it came.
 */
#include "sql/templatepathsdlg.h"

namespace {

// The folders of `templates`, split at tabs and trimmed of blanks.
std::vector<CString> splitAtTabs(const CString &templates)
{
    std::vector<CString> folders;
    // Splitting an empty string would give one empty piece, so the grid would start with a blank
    // row instead of none.
    if (templates.IsEmpty())
        return folders;
    for (const QString &piece : templates.qstring().split(u'\t'))
        folders.push_back(CString(piece).Trim());
    return folders;
}

} // namespace

const ui::DialogTemplate &CTemplatePathsDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Template Paths"),
        260,
        150,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_GRID, K::Custom, CString(), 7, 7, 200, 116, tab | WS_BORDER | WS_GROUP, CString("jzbGridCtl")},
            {IDC_UP, K::PushButton, CString(), 212, 7, 20, 14, tab | WS_GROUP},
            {IDC_DOWN, K::PushButton, CString(), 234, 7, 20, 14, tab},
            {IDC_NEW, K::PushButton, CString("&New"), 212, 25, 42, 14, tab},
            {IDC_REMOVE, K::PushButton, CString("&Remove"), 212, 42, 42, 14, tab},
            {IDC_BROWSE, K::PushButton, CString("..."), 212, 59, 42, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 150, 129, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 204, 129, 50, 14, tab},
        }};
    return tpl;
}

CTemplatePathsDlg::CTemplatePathsDlg(CString &templates, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_templates(templates),
      m_editor(*this, {IDC_GRID, IDC_UP, IDC_DOWN, IDC_NEW, IDC_REMOVE, IDC_BROWSE})
{
    // `id` is captured by value because the loop variable is gone by the time a button is clicked.
    for (UINT id : {IDC_UP, IDC_DOWN, IDC_NEW, IDC_REMOVE, IDC_BROWSE})
        OnBnClicked(id, [this, id] { m_editor.Clicked(id); });
    OnNotifyCode(GVN_SELCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { m_editor.EnableButtons(); });
    OnNotifyCode(GVN_ROWSCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { m_editor.EnableButtons(); });
}

bool CTemplatePathsDlg::OnInitDialog()
{
    m_editor.SetUp(splitAtTabs(m_templates));
    return true;
}

void CTemplatePathsDlg::OnOK()
{
    m_templates = JoinTemplateFolders(m_editor.Texts());
    EndDialog(IDOK);
}

// A single empty folder gives the same empty text as no folders, so splitAtTabs brings it back as
// no row.
CString JoinTemplateFolders(const std::vector<CString> &folders)
{
    CString joined;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i)
            joined += u'\t';
        joined += folders[i];
    }
    return joined;
}

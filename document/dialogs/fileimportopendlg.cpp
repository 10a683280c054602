/*
 * Builds an open dialog for text and CSV files and puts a small panel with a button under it,
 * whose click is passed back to the dialog's own virtual method.
 */
#include "document/dialogs/fileimportopendlg.h"

#include "platform/ui/strings.h"

namespace {

constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_TEXT_FILES = 577;
constexpr UINT IDC_SETUP_TEXT = 1508;

// OFN_NOCHANGEDIR keeps browsing from moving the process's current directory.
constexpr UINT kFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;

} // namespace

FileImportSetupPanel::FileImportSetupPanel(CFileImportOpenDlg &owner) : ui::Dialog(&Template())
{
    // The owner is still being constructed here, so only its reference is kept; OnSetup is called
    // on a click, when the derived override is in place.
    OnBnClicked(IDC_SETUP, [&owner] { owner.OnSetup(); });
}

const ui::DialogTemplate &FileImportSetupPanel::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString(),
        300,
        20,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {IDC_SETUP, K::PushButton, CString("&Setup"), 7, 3, 50, 14, WS_TABSTOP},
            {IDC_SETUP_TEXT, K::Static, CString("Press Setup to edit text import parameters"), 64, 6, 220, 8, SS_LEFT},
        }};
    return tpl;
}

CFileImportOpenDlg::CFileImportOpenDlg(const CString &title, const CString &initialFolder, QWidget *parent)
    : FileImportSetupPanelHolder(*this), ui::FileDialog(true, CString(), CString(), kFlags, Filter(), parent)
{
    SetTitle(title);
    SetInitialFolder(initialFolder);
    SetPanel(&setupPanel);
}

CString CFileImportOpenDlg::Filter()
{
    // Each entry is a description and its patterns, separated by bars; the double bar ends the
    // list.
    return ui::LoadString(IDS_TEXT_FILES) + CString(" (*.txt;*.csv)|*.txt;*.csv|") + ui::LoadString(IDS_ALL_FILES) +
           CString(" (*.*)|*.*||");
}

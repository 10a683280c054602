/*
 * Wraps the open dialog for graphic files and attaches a panel of reference options to it. The
 * panel takes its members from the graphics settings when it is initialised and writes them back
 * within its own data exchange, so it needs no OK handler. Its check box decides whether the path
 * radios can be used.
 */
#include "images/filegraphicopendlg.h"

#include "images/graphicssettings.h"
#include "images/imagesstrings.h"
#include "platform/ui/dialogs/dataexchange.h"

#include <QAbstractButton>

namespace {

constexpr UINT kFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

CString graphicFilter()
{
    // The filter is a run of label and pattern pairs, each part closed by a bar, with a second bar
    // ending the whole.
    return ImagesString(kGraphicFilesText) +
           CString(" (*.bmp;*.png;*.jpg;*.tif;*.wmf;*.emf)|*.bmp;*.png;*.jpg;*.tif;*.wmf;*.emf|") +
           ImagesString(kBitmapFilesText) + CString(" (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;*.tif|") +
           ImagesString(kVectorFilesText) + CString(" (*.wmf;*.emf)|*.wmf;*.emf|") + ImagesString(kAllFilesText) +
           CString(" (*.*)|*.*||");
}

} // namespace

const ui::DialogTemplate &CFileGraphicOpenDlg::PanelTemplate()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // WS_GROUP on the first path radio and on the note encloses the two radios, giving positions 0
    // for keeping the path and 1 for discarding it.
    static const ui::DialogTemplate tpl{
        IDD_PANEL,
        CString(),
        300,
        54,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {IDC_REFERENCE, K::CheckBox,
             CString("For graphic files open as a &reference only, when printing access &original file"), 7, 4, 286, 10,
             tab | WS_GROUP},
            {IDC_KEEP_PATH, K::Radio, CString("&Remember the actual path of the file"), 19, 16, 274, 10,
             tab | WS_GROUP},
            {IDC_DISCARD_PATH, K::Radio, CString("&Discard the path and search for the file when required"), 19, 28,
             274, 10, 0},
            {IDC_PATH_NOTE, K::Static,
             CString("(set the search path(s) for files in File, Options, Paths, Graphics or Images)"), 31, 40, 262, 10,
             SS_LEFT | WS_GROUP},
        }};
    return tpl;
}

CFileGraphicOpenDlg::Panel::Panel() : ui::Dialog(&PanelTemplate())
{
    OnBnClicked(IDC_REFERENCE, [this] { enablePathChoice(); });
}

// enablePathChoice reads the check box, so it follows the base class call, while the members are
// set before it.
bool CFileGraphicOpenDlg::Panel::OnInitDialog()
{
    const GraphicsSettings &settings = GetGraphicsSettings();
    m_reference = settings.Reference ? 1 : 0;
    m_pathChoice = settings.KeepPath ? 0 : 1;
    ui::Dialog::OnInitDialog();
    enablePathChoice();
    return true;
}

void CFileGraphicOpenDlg::Panel::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Check(dx, IDC_REFERENCE, m_reference);
    ui::DDX_Radio(dx, IDC_KEEP_PATH, m_pathChoice);
    // Only the saving direction may touch the settings. The path choice is stored even when the
    // check box is off.
    if (dx.m_bSaveAndValidate) {
        GraphicsSettings &settings = GetGraphicsSettings();
        settings.Reference = m_reference != 0;
        settings.KeepPath = m_pathChoice == 0;
    }
}

void CFileGraphicOpenDlg::Panel::enablePathChoice()
{
    const bool on = static_cast<QAbstractButton *>(GetDlgItem(IDC_REFERENCE))->isChecked();
    for (const UINT id : {IDC_KEEP_PATH, IDC_DISCARD_PATH, IDC_PATH_NOTE})
        GetDlgItem(id)->setEnabled(on);
}

// m_panel is declared before m_dialog, so it is destroyed after it and the pointer given to
// SetPanel stays valid for the dialog's whole life.
CFileGraphicOpenDlg::CFileGraphicOpenDlg(const CString &title, const CString &initialFolder, QWidget *parent)
    : m_dialog(true, CString(), CString(), kFlags, graphicFilter(), parent)
{
    m_dialog.SetTitle(title);
    m_dialog.SetInitialFolder(initialFolder);
    m_dialog.SetPanel(&m_panel);
}

int CFileGraphicOpenDlg::DoModal()
{
    return m_dialog.DoModal();
}

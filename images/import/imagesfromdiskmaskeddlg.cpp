/*
 * Edits a working copy of the mask settings. OnInitDialog copies them into members, DoDataExchange
 * moves the members to and from the controls, and OnOK is the one place that writes them back.
 * Changes to the parts of the file name go through updateExample, which reads the controls again
 * and rebuilds the example text. The settings are held by reference and must outlive the dialog.
 */
#include "images/import/imagesfromdiskmaskeddlg.h"

#include "foundation/text/localetext.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "images/dialoglabel.h"
#include "images/import/maskedsearch.h"

namespace {

const CString kBrowseTitle(u"Path to import images from"); // string 625

} // namespace

const ui::DialogTemplate &CImagesFromDiskMaskedDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr UINT number = tab | WS_BORDER | ES_NUMBER;
    // Built at the first call and kept for the program's life, because the constructor hands its
    // address to the base class.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Import From Disk Masked"),
        280,
        122,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {kLabel, K::Static, CString("&Path:"), 7, 9, 24, 8, SS_LEFT},
            {IDC_PATH, K::Edit, CString(), 34, 7, 186, 12, tab | WS_BORDER | WS_GROUP},
            {IDC_BROWSE, K::PushButton, CString("&Browse..."), 224, 6, 49, 14, tab},
            {kLabel, K::Static, CString("p&re"), 7, 26, 60, 8, SS_LEFT},
            {kLabel, K::Static, CString("+ &no-width"), 70, 26, 44, 8, SS_LEFT},
            {kLabel, K::Static, CString("+ p&ost"), 117, 26, 60, 8, SS_LEFT},
            {kLabel, K::Static, CString("+ e&xt"), 190, 26, 40, 8, SS_LEFT},
            {IDC_PRE, K::Edit, CString(), 7, 36, 60, 12, tab | WS_BORDER | WS_GROUP},
            {IDC_WIDTH, K::Edit, CString(), 70, 36, 44, 12, number},
            {IDC_POST, K::Edit, CString(), 117, 36, 60, 12, tab | WS_BORDER},
            {kLabel, K::Static, CString("."), 182, 38, 6, 8, SS_LEFT},
            {IDC_EXT, K::Edit, CString(), 190, 36, 40, 12, tab | WS_BORDER},
            {kLabel, K::Static, CString("eg."), 7, 54, 14, 8, SS_LEFT},
            {IDC_EXAMPLE, K::Static, CString("filename"), 24, 54, 206, 8, SS_LEFT | SS_NOPREFIX},
            {kLabel, K::Static, CString("Leave the no-width field blank for filenames with no image numbers."), 7, 66,
             266, 8, SS_LEFT},
            {kLabel, K::Static, CString("&from image no"), 7, 83, 50, 8, SS_LEFT},
            {IDC_LOWEST, K::Edit, CString(), 60, 81, 40, 12, number | WS_GROUP},
            {kLabel, K::Static, CString("&to image no"), 110, 83, 44, 8, SS_LEFT},
            {IDC_HIGHEST, K::Edit, CString(), 157, 81, 40, 12, number},
            {IDOK, K::DefPushButton, CString("OK"), 169, 101, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 223, 101, 50, 14, tab},
        }};
    return tpl;
}

CImagesFromDiskMaskedDlg::CImagesFromDiskMaskedDlg(ImagesFromDiskSettings &settings, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_settings(settings)
{
    // These four fields are the ones MaskExample takes; the folder and the number range do not
    // alter the example.
    for (const UINT id : {IDC_PRE, IDC_WIDTH, IDC_POST, IDC_EXT})
        OnEnChange(id, [this] { updateExample(); });
    OnBnClicked(IDC_BROWSE, [this] { browse(); });
}

bool CImagesFromDiskMaskedDlg::OnInitDialog()
{
    // The members are filled before the base call, which loads the controls from them through
    // DoDataExchange.
    m_path = m_settings.Path;
    m_pre = m_settings.FilenamePre;
    m_width = m_settings.FilenameWidth;
    m_post = m_settings.FilenamePost;
    m_ext = m_settings.FilenameExt;
    m_lowest = m_settings.MaskLowest;
    m_highest = m_settings.MaskHighest;
    const bool result = ui::Dialog::OnInitDialog();
    // Set after the load: a change note during it would make updateExample read half-filled
    // controls back over members not yet shown. The call below then makes the first example.
    m_loaded = true;
    updateExample();
    return result;
}

void CImagesFromDiskMaskedDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_PATH, m_path);
    ui::DDX_Text(dx, IDC_PRE, m_pre);
    DDX_TextEmptyAsDefault(dx, IDC_WIDTH, m_width, 0, true);
    ui::DDX_Text(dx, IDC_POST, m_post);
    ui::DDX_Text(dx, IDC_EXT, m_ext);
    DDX_TextEmptyAsDefault(dx, IDC_LOWEST, m_lowest, 0, true);
    DDX_TextEmptyAsDefault(dx, IDC_HIGHEST, m_highest, 0, true);
}

void CImagesFromDiskMaskedDlg::updateExample()
{
    // UpdateData reads all the fields, not just the one being typed in; when it fails, the old
    // example stays.
    if (!m_loaded || !UpdateData(true))
        return;
    SetDlgItemText(IDC_EXAMPLE, MaskExample(m_pre, m_width, m_post, m_ext));
}

void CImagesFromDiskMaskedDlg::browse()
{
    // Reading first keeps what the user has typed in the other fields, since UpdateData(false)
    // below writes the members back to all the controls.
    if (!UpdateData(true))
        return;
    m_path = BrowseForFolderPath(this, m_path, kBrowseTitle);
    UpdateData(false);
}

void CImagesFromDiskMaskedDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // A limit of 0 counts as not set and skips the check: 10 to 0 and 10 to 10 pass, 10 to 5 is
    // refused. The settings are written after this test, so a refused range leaves them as they
    // were.
    if (m_lowest != 0 && m_highest != 0 && m_highest < m_lowest) {
        ui::MessageBeep();
        GotoDlgCtrl(GetDlgItem(IDC_HIGHEST));
        return;
    }
    m_settings.Path = AddTrailingBackslash(m_path);
    m_settings.MaskLowest = m_lowest;
    m_settings.MaskHighest = m_highest;
    m_settings.FilenamePre = m_pre;
    m_settings.FilenameWidth = m_width;
    m_settings.FilenamePost = m_post;
    m_settings.FilenameExt = m_ext;
    EndDialog(IDOK);
}

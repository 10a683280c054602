/*
 * Builds the sheet and its sizes page, and moves the two sizes between the sheet's fields, the
 * page's members and the controls. On opening, the page copies the sheet's values into its
 * members, and data exchange carries them to the controls and back. The radio choice decides
 * whether the stored-size edit is enabled and whether its number counts at the end. OK copies the
 * members back to the sheet, while the default button writes straight to the program options.
 */
#include "controls/options/propertiesdlg.h"

#include "controls/controlstrings.h"
#include "controls/options/options.h"

#include <QWidget>
#include <algorithm>
#include <climits>

namespace {

constexpr UINT IDS_FILE_PROPERTIES = 1395;
// The stored-size edit's value while the original size is kept.
constexpr int kSuggestedStoredSize = 4096;

const ui::DialogTemplate &sizesTemplate()
{
    using K = ui::ControlKind;
    // Static because the page is handed a pointer to it. WS_GROUP on the first radio and on the
    // stored-size edit marks off the two radios as one group.
    static const ui::DialogTemplate tpl{
        IDD_PROPERTIES_SIZES,
        CString("Bitmap sizes"),
        222,
        120,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {1400, K::GroupBox, CString("For images imported and stored in file"), 7, 7, 208, 48},
            {IDC_KEEP_ORIGINAL_SIZE, K::Radio, CString("keep &original size"), 15, 19, 120, 10, WS_TABSTOP | WS_GROUP},
            {IDC_ADJUST_SIZE, K::Radio, CString("&adjust to:"), 15, 35, 60, 10},
            {IDC_STORED_SIZE, K::Edit, CString(), 78, 34, 50, 12, WS_TABSTOP | WS_BORDER | WS_GROUP | ES_AUTOHSCROLL},
            {1401, K::Static, CString("KB"), 132, 36, 20, 8, SS_LEFT},
            {1402, K::GroupBox, CString("Stored size of bitmap used for previewing"), 7, 62, 208, 30},
            {1408, K::Static, CString("adjust &to:"), 15, 76, 60, 8, SS_LEFT},
            {IDC_PREVIEW_SIZE, K::Edit, CString(), 78, 74, 50, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {1409, K::Static, CString("KB"), 132, 76, 20, 8, SS_LEFT},
            {IDC_SET_AS_DEFAULT, K::PushButton, CString("Set as &default"), 145, 99, 70, 14, WS_TABSTOP},
        }};
    return tpl;
}

} // namespace

CPropertiesDlg::CPropertiesDlg(int pageSet, QWidget *parent)
    : ui::PropertySheet(ControlString(IDS_FILE_PROPERTIES), parent)
{
    if (pageSet == 0)
        m_ownedPages.push_back(std::make_unique<CPropertiesSizesPpg>(*this));
    // The sheet gets plain pointers; m_ownedPages keeps ownership.
    for (const auto &page : m_ownedPages)
        AddPage(page.get());
}

CPropertiesSizesPpg::CPropertiesSizesPpg(CPropertiesDlg &sheet) : CMyPropertyPage(&sizesTemplate(), sheet)
{
    // UpdateData(true) brings the clicked radio into m_adjust before enableStoredSize reads it;
    // when it fails, the edit's state is left alone.
    OnBnClicked(IDC_KEEP_ORIGINAL_SIZE, [this] {
        if (UpdateData(true))
            enableStoredSize();
    });
    OnBnClicked(IDC_ADJUST_SIZE, [this] {
        if (UpdateData(true))
            enableStoredSize();
    });
    OnBnClicked(IDC_SET_AS_DEFAULT, [this] { setAsDefault(); });
}

bool CPropertiesSizesPpg::OnInitDialog()
{
    const int stored = m_sheet.m_nStoredImageSize;
    // The members are filled before the base call so that the controls can start from them. A
    // stored size of 500 gives "adjust" with 500; 0 gives "keep" with 4096 as a mere suggestion.
    m_storedSize = stored != 0 ? stored : kSuggestedStoredSize;
    m_adjust = stored != 0 ? 1 : 0;
    m_previewSize = m_sheet.m_nPreviewSize;
    const bool shown = CMyPropertyPage::OnInitDialog();
    UpdateData(true);
    enableStoredSize();
    return shown;
}

void CPropertiesSizesPpg::DoDataExchange(ui::DataExchange &dx)
{
    // Named by the first radio of the group; m_adjust is the position within it, so the order of
    // the radios in the template matters.
    ui::DDX_Radio(dx, IDC_KEEP_ORIGINAL_SIZE, m_adjust);
    ui::DDX_Text(dx, IDC_STORED_SIZE, m_storedSize);
    ui::DDX_Text(dx, IDC_PREVIEW_SIZE, m_previewSize);
}

void CPropertiesSizesPpg::enableStoredSize()
{
    if (QWidget *edit = GetDlgItem(IDC_STORED_SIZE))
        edit->setEnabled(m_adjust == 1);
}

void CPropertiesSizesPpg::setAsDefault()
{
    if (!UpdateData(true))
        return;
    // The option holds bytes in an int: a size past its range becomes the largest it can hold.
    const long long bytes = static_cast<long long>(m_previewSize) * 1024;
    // 4096 KB becomes 4194304 bytes, while 2097152 KB would be 2147483648 and is held at
    // 2147483647. The product is formed in long long so that it cannot overflow before the clamp.
    GetOptions().DefaultDraftSize = int(std::clamp<long long>(bytes, INT_MIN, INT_MAX));
}

void CPropertiesSizesPpg::OnOK()
{
    // Works from the members and reads no control itself.
    m_sheet.m_nPreviewSize = m_previewSize;
    m_sheet.m_nStoredImageSize = m_adjust == 1 ? m_storedSize : 0;
}

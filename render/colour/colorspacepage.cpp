/*
 * Runs the page on which a job's bitmap colour space is picked from a list. LoadFromDocument has
 * to run before the dialog opens, because FillList and the first selection in OnInitDialog work
 * from the m_current and m_loadFailed it leaves. From then on m_entries holds the rows and
 * m_selection the index that UpdateStatus, setDefault and OnApply read. OnApply puts the result
 * into changed, chosenKind and chosenPath and hands over to the sheet, while setDefault writes to
 * the shared settings directly.
 */
#include "render/colour/colorspacepage.h"

#include "document/document.h"
#include "foundation/files/profilepaths.h"
#include "model/render/colormanagementsettings.h"
#include "platform/ui/strings.h"
#include "render/colour/colormanagementdlg.h"
#include "render/colour/colormanagementstrings.h"
#include "render/colour/colorprofile.h"
#include "render/colour/colorspace.h"
#include "render/colour/icm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Both lists end with a zero. FillList takes the first element alone as its enumeration filter,
// while readProfileEntry passes the whole array.
constexpr uint32_t kRgbSpace[] = {0x52474220, 0};                              // 'RGB '
constexpr uint32_t kSourceClasses[] = {0x73636E72, 0x73706163, 0x6D6E7472, 0}; // 'scnr', 'spac', 'mntr'
// With None at index 0, each built-in space sits at the index equal to its number: 1 to 9, then
// the separator at 10 and the stored profile at 11. Widening this range therefore moves
// kStoredProfileItem, and GetBuiltInSpaceRow must have a row for every number in it.
constexpr int kFirstBuiltInSpace = 1;
constexpr int kLastBuiltInSpace = 9;
// The job's stored profile follows None, the built-in spaces and a separator.
constexpr int kStoredProfileItem = 11;

const ui::DialogTemplate &bitmapsTemplate()
{
    using K = ui::ControlKind;
    // Static because the constructor hands the address of the template to the base class, so it
    // has to outlive the call.
    static const ui::DialogTemplate tpl = ColorPageTemplate(
        IDD_CM_BITMAPS, "Bitmaps",
        {
            {UINT(-1), K::Static, CString("Current file "), 7, 7, 44, 8, SS_LEFTNOWORDWRAP},
            {UINT(-1), K::Static, CString(), 51, 11, 314, 1, SS_ETCHEDFRAME},
            {UINT(-1), K::Static, CString("Use the following color space for images in this file:"), 7, 22, 358, 8},
            {IDC_CM_SPACES, K::ComboList, CString(), 7, 34, 358, 120, WS_TABSTOP},
            {IDC_CM_INFO, K::Static, CString(), 7, 54, 358, 8, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
            {IDC_CM_PATH, K::Static, CString(), 7, 66, 358, 8, SS_NOPREFIX},
            {UINT(-1), K::Static, CString(), 7, 82, 358, 1, SS_ETCHEDFRAME},
            {IDC_CM_ICON, K::Static, CString(), 7, 92, 10, 10},
            {IDC_CM_STATUS, K::Static, CString(), 21, 92, 280, 20, SS_NOPREFIX},
            {IDC_CM_SET_DEFAULT, K::PushButton, CString("Set Default"), 311, 90, 54, 14, WS_TABSTOP | WS_DISABLED},
        });
    return tpl;
}

ColorSpaceEntry namedEntry(int kind, const CString &name)
{
    ColorSpaceEntry entry;
    entry.kind = kind;
    entry.desc = name;
    return entry;
}

} // namespace

// The settings are held by reference and must outlive the page.
CColorManagementBitmapsPpg::CColorManagementBitmapsPpg(ColorManagementSettings &settings, int key)
    : CProfileEntriesPage(&bitmapsTemplate(), IDC_CM_SPACES), m_settings(settings), m_key(key)
{
    OnBnClicked(IDC_CM_SET_DEFAULT, [this] { setDefault(); });
}

bool CColorManagementBitmapsPpg::LoadFromDocument(CTheDocument &document)
{
    // The results are reset first, so a failed or repeated load cannot leave an earlier choice
    // behind.
    changed = false;
    chosenKind = kDocSpaceNotSet;
    chosenPath.Empty();
    bool read = false;
    ColorSpaceEntry current;
    try {
        current.kind = document.GetColorProfile(m_key);
        iccDocReader stored(document, m_key);
        // Only a stored profile has texts to read; for other kinds the first operand is already
        // true and the reader is not used. A negative result of ReadProfileTexts counts as a
        // failed read.
        read = current.kind != kDocSpaceProfile || ReadProfileTexts(stored, nullptr, nullptr, current) >= 0;
    } catch (const std::bad_alloc &) {
        // Lack of memory is passed on instead of being reported as an unreadable job.
        throw;
    } catch (...) {
        read = false; // a store that cannot answer counts as a failed read
    }
    m_loadFailed = !read;
    // After a failure the entry goes back to kind 0, so half-read texts are dropped and FillList
    // adds no row for a stored profile.
    m_current = read ? current : ColorSpaceEntry();
    if (read)
        chosenKind = current.kind;
    return read;
}

bool CColorManagementBitmapsPpg::OnInitDialog()
{
    if (!CColorProfilePage::OnInitDialog())
        return false;
    // Both rectangles are taken before the first UpdateStatus, which moves the status text and
    // works out its two layouts from these originals.
    if (QWidget *icon = GetDlgItem(IDC_CM_ICON))
        m_iconRect = icon->geometry();
    if (QWidget *text = GetDlgItem(IDC_CM_STATUS))
        m_textRect = text->geometry();
    if (!FillList()) {
        abortSheet();
        return false;
    }
    if (!m_loadFailed) {
        // SelectEntry refuses a profile without a path, so the job's own profile is selected by
        // its fixed index. The empty path tells it from an installed profile that might stand in
        // that row.
        if (m_current.kind == kDocSpaceProfile) {
            if (int(m_entries.size()) > kStoredProfileItem && m_entries[kStoredProfileItem].kind == kDocSpaceProfile &&
                m_entries[kStoredProfileItem].path.IsEmpty()) {
                m_selection = kStoredProfileItem;
                List()->setCurrentIndex(kStoredProfileItem);
            }
            ShowColorSpaceInfo(*this, m_current);
        } else if (m_current.kind != kDocSpaceNotSet) {
            SelectEntry(m_current.kind, CString(), false, false);
        }
    }
    UpdateStatus();
    return true;
}

// Collects the rows in a local vector and hands them over in one call at the end, so a failed
// enumeration returns before m_entries is touched.
bool CColorManagementBitmapsPpg::FillList()
{
    refreshColourDirectory();
    ENUMTYPEW record;
    // dwFields names the members that count as criteria; here just the data colour space is
    // compared.
    record.dwFields = ET_DATACOLORSPACE;
    record.dwDataColorSpace = kRgbSpace[0];
    std::vector<CString> names;
    if (!EnumInstalledProfiles(record, names))
        return false;
    // A default entry, with kind 0 and no description, is what isSeparator looks for.
    const ColorSpaceEntry separator;
    std::vector<ColorSpaceEntry> rows{namedEntry(kDocSpaceNone, ui::LoadString(IDS_CM_NONE))};
    for (int number = kFirstBuiltInSpace; number <= kLastBuiltInSpace; ++number)
        rows.push_back(namedEntry(number, CString(GetBuiltInSpaceRow(number)->name)));
    rows.push_back(separator);
    if (m_current.kind == kDocSpaceProfile) {
        rows.push_back(m_current);
        rows.push_back(separator);
    }
    // Counts the rows ahead of the installed profiles: 11 without a stored profile, 13 with one
    // and its separator. A larger size after the loop means at least one profile passed and needs
    // a closing separator.
    const std::size_t leading = rows.size();
    for (const CString &name : names) {
        ColorSpaceEntry entry;
        // A profile that cannot be read or fails the checks is left out without failing the whole
        // list.
        if (readProfileEntry(name, false, false, entry) >= 0)
            rows.push_back(std::move(entry));
    }
    if (rows.size() > leading)
        rows.push_back(separator);
    rows.push_back(namedEntry(kDocSpaceNotSet, ui::LoadString(IDS_CM_LOAD)));
    return appendEntries(m_entries, std::move(rows)) >= 0;
}

// With both flags false the device class and the RGB data space are both checked; anyDeviceClass
// drops the class check, and noCheck drops both. The kind and path are set before the read, so a
// caller may use the entry only when the result is not negative.
int CColorManagementBitmapsPpg::readProfileEntry(const CString &path, bool anyDeviceClass, bool noCheck,
                                                 ColorSpaceEntry &entry) const
{
    entry.kind = kDocSpaceProfile;
    entry.path = path;
    return ReadProfileFileTexts(path, colourDirectory(), anyDeviceClass || noCheck ? nullptr : kSourceClasses,
                                noCheck ? nullptr : kRgbSpace, noCheck, entry);
}

int CColorManagementBitmapsPpg::AddProfile(int index, const CString &path, bool anyDeviceClass, bool noCheck)
{
    ColorSpaceEntry entry;
    // The profile is read before anything is inserted, so an unreadable one leaves the list as it
    // was.
    const int result = readProfileEntry(path, anyDeviceClass, noCheck, entry);
    return result < 0 ? result : InsertEntry(index, entry);
}

int CColorManagementBitmapsPpg::SelectEntry(int kind, const CString &path, bool anyDeviceClass, bool noCheck)
{
    // An empty path marks the job's stored profile, which must not be matched or added as a file.
    if (kind == kDocSpaceProfile && path.IsEmpty())
        return kListRefused;
    // The first callback tests a row, the second supplies a missing one. Only profiles can be
    // added; for other kinds the path is ignored in the test, so kind 3 matches the row of
    // built-in space 3, and a kind without a row ends in kProfileInvalid.
    return selectPath(
        path,
        [&](int i, const CString &relative) {
            return m_entries[i].kind == kind && (kind != kDocSpaceProfile || m_entries[i].path == relative);
        },
        [&](int loadPosition) {
            return kind == kDocSpaceProfile ? AddProfile(loadPosition, path, anyDeviceClass, noCheck) : kProfileInvalid;
        });
}

// Separators and the load command share kind 0, and the description alone tells them apart. A
// negative index becomes a huge one in the cast, so at() raises std::out_of_range for it too.
bool CColorManagementBitmapsPpg::isSeparator(int index) const
{
    const ColorSpaceEntry &entry = m_entries.at(std::size_t(index));
    return entry.kind == kDocSpaceNotSet && entry.desc.IsEmpty();
}

bool CColorManagementBitmapsPpg::isLoadCommand(int index) const
{
    const ColorSpaceEntry &entry = m_entries.at(std::size_t(index));
    return entry.kind == kDocSpaceNotSet && !entry.desc.IsEmpty();
}

bool CColorManagementBitmapsPpg::drawsText(int index) const
{
    const ColorSpaceEntry &entry = m_entries.at(std::size_t(index));
    return entry.kind != kDocSpaceNotSet || !entry.desc.IsEmpty() || !entry.path.IsEmpty();
}

int CColorManagementBitmapsPpg::selectBrowsed(const CString &path)
{
    // A browsed file may be of any device class but must still be RGB, so an RGB printer profile
    // that FillList leaves out can be loaded here.
    return SelectEntry(kDocSpaceProfile, path, true, false);
}

void CColorManagementBitmapsPpg::showEntryInfo(int index)
{
    ShowColorSpaceInfo(*this, m_entries.at(std::size_t(index)));
}

void CColorManagementBitmapsPpg::UpdateStatus()
{
    UINT text = 0;
    bool warn = false;
    bool canSetDefault = false;
    // Without a valid selection the warning tells a failed read from a space that was never set.
    if (m_selection < 0 || m_selection >= int(m_entries.size())) {
        warn = true;
        text = m_loadFailed ? IDS_CM_LOAD_ERROR : IDS_CM_NOT_SET;
    } else {
        const ColorSpaceEntry &entry = m_entries[std::size_t(m_selection)];
        if (entry.kind == kDocSpaceNotSet) {
            // Separators and the load command get no text and leave the button disabled.
            text = 0;
        } else if (entry.kind == kDocSpaceProfile && entry.path.IsEmpty()) {
            // The job's own profile has no file path that the settings could record, so it cannot
            // become the default.
            text = IDS_CM_STORED_IN_JOB;
        } else if (entry.kind == kDocSpaceProfile) {
            // Paths compare with case, as file names do.
            canSetDefault = m_settings.DefaultSpace != kDocSpaceProfile ||
                            entry.path.qstring() != m_settings.DefaultProfile.qstring();
            text = canSetDefault ? IDS_CM_MAKE_DEFAULT : IDS_CM_IS_DEFAULT;
        } else {
            // With a default of 2, selecting space 2 reports it as the default and disables the
            // button, while selecting space 3 enables it.
            canSetDefault = entry.kind != m_settings.DefaultSpace;
            text = canSetDefault ? IDS_CM_MAKE_DEFAULT : IDS_CM_IS_DEFAULT;
        }
    }
    if (QWidget *button = GetDlgItem(IDC_CM_SET_DEFAULT))
        button->setEnabled(canSetDefault);
    auto *icon = qobject_cast<QLabel *>(GetDlgItem(IDC_CM_ICON));
    QWidget *status = GetDlgItem(IDC_CM_STATUS);
    if (!icon || !status)
        return;
    SetDlgItemText(IDC_CM_STATUS, text ? ui::LoadString(text) : CString());
    if (warn) {
        const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
        icon->show();
        status->setGeometry(m_textRect);
    } else {
        icon->hide();
        // Without the icon the text starts at the icon's left edge, in template units 7 instead of
        // 21, and keeps its right and bottom edges.
        status->setGeometry(QRect(QPoint(m_iconRect.left(), m_textRect.top()), m_textRect.bottomRight()));
    }
}

// Does not test for separators, the load command or the job's profile itself; it relies on
// UpdateStatus having disabled the button for them.
void CColorManagementBitmapsPpg::setDefault()
{
    if (m_selection < 0 || m_selection >= int(m_entries.size()))
        return;
    const ColorSpaceEntry &entry = m_entries[std::size_t(m_selection)];
    m_settings.DefaultSpace = entry.kind;
    // For other kinds the earlier default path stays in the record; UpdateStatus looks at it only
    // while the default kind is a profile.
    if (entry.kind == kDocSpaceProfile)
        m_settings.DefaultProfile = entry.path;
    UpdateStatus();
}

bool CColorManagementBitmapsPpg::OnApply()
{
    if (m_selection >= 0 && m_selection < int(m_entries.size())) {
        const ColorSpaceEntry &entry = m_entries[std::size_t(m_selection)];
        chosenKind = entry.kind;
        chosenPath = entry.path;
        // A profile with a path counts as a change even if the job stores the same one, and the
        // job's own profile never does. Other kinds are compared with the loaded one: 3 against 3
        // is no change, 5 against 3 is.
        changed = entry.kind == kDocSpaceProfile ? !entry.path.IsEmpty() : entry.kind != m_current.kind;
    } else {
        chosenKind = kDocSpaceNotSet;
        chosenPath.Empty();
        changed = false;
    }
    // The results have to be set before ApplyAll runs. Under any other kind of parent sheet the
    // apply is refused.
    auto *sheet = dynamic_cast<CColorManagementDlg *>(GetParentSheet());
    return sheet ? sheet->ApplyAll(CColorManagementDlg::kBitmapsPage) : false;
}

// Kind 0 clears the text, so the explanation of the previous selection does not remain.
void ShowColorSpaceInfo(CColorManagementBitmapsPpg &page, const ColorSpaceEntry &entry)
{
    if (entry.kind == kDocSpaceNone)
        page.setInfoText(ui::LoadString(IDS_CM_NONE_INFO));
    else if (entry.kind >= kFirstBuiltInSpace && entry.kind <= kLastBuiltInSpace)
        page.setInfoText(ui::LoadString(IDS_CM_BUILT_IN_INFO));
    else if (entry.kind == kDocSpaceProfile)
        page.setInfoText(entry.cprt);
    else
        page.setInfoText(CString());
}

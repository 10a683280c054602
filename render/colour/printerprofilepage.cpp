/*
 * Lets the user pick the ICC profile for one print output and keeps the choice as a path.
 * SetOutput has to come before the page opens, because OnInitDialog words the heading and fills
 * the list from what it stored. AddProfile reads a profile's texts and inserts its row, and
 * SelectEntry finds or adds a row through the base class's selectPath. A row's kind is told from
 * its empty or filled path and description, not from a stored type. OnApply turns the selected row
 * into m_profile.
 */
#include "render/colour/printerprofilepage.h"

#include "foundation/files/profilepaths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "render/colour/colormanagementdlg.h"
#include "render/colour/colormanagementstrings.h"
#include "render/colour/printsettingsaccess.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>

namespace {

constexpr uint32_t kOutputClasses[] = {0x70727472, 0x73706163, 0x6D6E7472, 0}; // 'prtr', 'spac', 'mntr'
// The heading keeps two spaces before its line.
const QString kHeadingGap = QStringLiteral("  ");

const ui::DialogTemplate &printerTemplate()
{
    using K = ui::ControlKind;
    // Built once on first use and kept until the program ends, because the page's constructor
    // passes on its address.
    static const ui::DialogTemplate tpl = ColorPageTemplate(
        IDD_CM_PRINTER, "Printer",
        {
            {IDC_CM_HEADING, K::Static, CString(), 7, 7, 358, 8, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
            {IDC_CM_HEADING_LINE, K::Static, CString(), 7, 11, 358, 1, SS_ETCHEDFRAME},
            {UINT(-1), K::Static, CString("Use the following color profile for this printer:"), 7, 22, 358, 8},
            {IDC_CM_PROFILES, K::ComboList, CString(), 7, 34, 358, 120, WS_TABSTOP},
            {IDC_CM_INFO, K::Static, CString(), 7, 54, 358, 8, SS_LEFTNOWORDWRAP | SS_NOPREFIX},
            {IDC_CM_PATH, K::Static, CString(), 7, 66, 358, 8, SS_NOPREFIX},
            {UINT(-1), K::Static, CString(), 7, 82, 358, 1, SS_ETCHEDFRAME},
            {IDC_CM_STATUS, K::Static, CString(), 7, 92, 358, 40, SS_NOPREFIX},
        });
    return tpl;
}

// A description without a path is what isLoadCommand looks for, so the name must not be empty, or
// the row would count as a separator.
PrinterProfileEntry namedEntry(const CString &name)
{
    PrinterProfileEntry entry;
    entry.desc = name;
    return entry;
}

} // namespace

CColorManagementPrinterPpg::CColorManagementPrinterPpg() : CProfileEntriesPage(&printerTemplate(), IDC_CM_PROFILES) {}

bool CColorManagementPrinterPpg::SetOutput(int output, const CString &printerName, const DEVMODE *devMode,
                                           const CString &profile)
{
    // Cleared first, so that a call without settings does not keep those of an earlier output.
    m_devMode.reset();
    m_profile = profile;
    if (devMode)
        m_devMode = *devMode;
    m_printerName = printerName;
    m_output = output;
    return true;
}

bool CColorManagementPrinterPpg::OnInitDialog()
{
    if (!CColorProfilePage::OnInitDialog())
        return false;
    setHeading();
    // FillList only appends, so it relies on the base class having emptied the rows and put in a
    // new list just before.
    if (!FillList(m_profile)) {
        abortSheet();
        return false;
    }
    return true;
}

void CColorManagementPrinterPpg::setHeading()
{
    CString heading;
    switch (m_output) {
    case kOutputPrintJobFile:
        heading = ui::LoadString(IDS_CM_PRINT_JOB_HEADING);
        SetDlgItemText(IDC_CM_STATUS, ui::LoadString(IDS_CM_PRINT_JOB_EXPLANATION));
        break;
    case kOutputPrinter:
    case kOutputUpload:
        heading = CString(QString(ui::LoadString(IDS_CM_PRINTING_TO).qstring())
                              .replace(QStringLiteral("%1!s!"), m_printerName.qstring()));
        SetDlgItemText(IDC_CM_STATUS, ui::LoadString(IDS_CM_PRINTER_EXPLANATION));
        break;
    case kOutputBitmaps:
        heading = ui::LoadString(IDS_CM_BITMAP_HEADING);
        SetDlgItemText(IDC_CM_STATUS, ui::LoadString(IDS_CM_BITMAP_EXPLANATION));
        break;
    // Other outputs, such as kOutputPdf or the initial -1, get an empty heading and leave the
    // status text alone.
    default:
        break;
    }
    const QString text = heading.qstring() + kHeadingGap;
    SetDlgItemText(IDC_CM_HEADING, CString(text));
    QWidget *label = GetDlgItem(IDC_CM_HEADING);
    QWidget *line = GetDlgItem(IDC_CM_HEADING_LINE);
    if (!label || !line)
        return;
    // The heading is narrowed to its text and the line starts just after it.
    const int width = qMin(QFontMetrics(label->font()).horizontalAdvance(text), label->width());
    label->resize(width, label->height());
    const QRect old = line->geometry();
    // The line's right end stays where it was. A label at 10 narrowed to 120 pixels ends at 129,
    // so the line starts at 130; a heading that fills the whole label leaves the line no width.
    line->setGeometry(QRect(QPoint(label->geometry().right() + 1, old.top()), old.bottomRight()));
}

bool CColorManagementPrinterPpg::FillList(const CString &profile)
{
    refreshColourDirectory();
    ui::WaitCursor wait;
    std::vector<CString> names;
    // A printer without profiles is no failure and leaves just "Load..." to choose. Installed
    // profiles that cannot be enumerated are one, and OnInitDialog then ends the sheet.
    if (m_output == kOutputPrinter) {
        for (const QString &name : EnumPrinterProfiles(m_printerName.qstring()))
            names.emplace_back(name);
    } else if (!EnumInstalledProfiles(ENUMTYPEW(), names)) {
        return false;
    }
    int added = 0;
    for (const CString &name : names)
        if (AddProfile(-1, name, false, false) >= 0)
            ++added;
    // Three accepted profiles take positions 0 to 2, the separator 3 and "Load..." 4. "Load..."
    // has to stay last, since selectPath adds missing profiles at the last row's position.
    if (added > 0)
        InsertEntry(-1, PrinterProfileEntry());
    if (InsertEntry(-1, namedEntry(ui::LoadString(IDS_CM_LOAD))) < 0)
        return false;
    // The result is dropped on purpose: an empty profile is refused and simply leaves nothing
    // selected.
    SelectEntry(profile, true, true);
    return true;
}

int CColorManagementPrinterPpg::AddProfile(int index, const CString &path, bool anyDeviceClass, bool noCheck)
{
    PrinterProfileEntry entry;
    entry.path = path;
    // Without a class list the profile's class is not tested. With noCheck an unreadable file
    // still gets a row, which then shows its path because it has no description.
    const int result = ReadProfileFileTexts(
        path, colourDirectory(), anyDeviceClass || noCheck ? nullptr : kOutputClasses, nullptr, noCheck, entry);
    return result < 0 ? result : InsertEntry(index, entry);
}

int CColorManagementPrinterPpg::SelectEntry(const CString &path, bool anyDeviceClass, bool noCheck)
{
    if (path.IsEmpty())
        return kListRefused;
    // The test for an empty path keeps the separator and "Load..." from ever matching.
    return selectPath(
        path,
        [&](int i, const CString &relative) { return !m_entries[i].path.IsEmpty() && m_entries[i].path == relative; },
        [&](int loadPosition) { return AddProfile(loadPosition, path, anyDeviceClass, noCheck); });
}

bool CColorManagementPrinterPpg::isSeparator(int index) const
{
    const PrinterProfileEntry &entry = m_entries.at(std::size_t(index));
    return entry.path.IsEmpty() && entry.desc.IsEmpty();
}

bool CColorManagementPrinterPpg::isLoadCommand(int index) const
{
    const PrinterProfileEntry &entry = m_entries.at(std::size_t(index));
    return entry.path.IsEmpty() && !entry.desc.IsEmpty();
}

int CColorManagementPrinterPpg::selectBrowsed(const CString &path)
{
    return SelectEntry(path, true, false);
}

void CColorManagementPrinterPpg::showEntryInfo(int index)
{
    setInfoText(m_entries.at(std::size_t(index)).cprt);
}

bool CColorManagementPrinterPpg::OnApply()
{
    // Set before the sheet's apply runs, so GetProfile() already answers the new choice there. The
    // path is relative when the profile lies in the colour directory.
    m_profile =
        m_selection >= 0 && m_selection < int(m_entries.size()) ? m_entries[std::size_t(m_selection)].path : CString();
    if (auto *sheet = dynamic_cast<CColorManagementDlg *>(GetParentSheet()))
        return sheet->ApplyAll(CColorManagementDlg::kPrinterPage);
    if (m_profile.IsEmpty()) {
        ui::AfxMessageBox(IDS_CM_PRINTER_PROFILE_REQUIRED, MB_ICONWARNING);
        return false;
    }
    return true;
}

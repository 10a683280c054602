// The options pages of plain values: General, job/file types and portal.
#include "app/optionscontrols.h"
#include "app/optionspages.h"

#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <QFileInfo>
#include <cmath>

namespace {

constexpr UINT IDS_APPLICATION_FILES = 578;
constexpr UINT IDS_EDITING_APPLICATION = 849;
constexpr UINT IDS_NOT_A_PROGRAM = 1284;
constexpr double kMillimetresPerInch = 25.4;

using K = ui::ControlKind;

const ui::DialogTemplate &generalTemplate()
{
    // The first button of each radio group has index 0: Imperial is 0 and Metric 1, Resize is 0
    // and Resample 1. OnInitDialog and OnApply rely on this order.
    static const ui::DialogTemplate tpl{
        190,
        CString("General"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {1320, K::GroupBox, CString("Units"), 7, 7, 236, 28},
            {IDC_UNITS_IMPERIAL, K::Radio, CString("&Imperial (inch)"), 15, 19, 90, 10, kTab | WS_GROUP},
            {IDC_UNITS_METRIC, K::Radio, CString("&Metric (mm)"), 120, 19, 90, 10},
            {1321, K::GroupBox, CString("View size"), 7, 40, 236, 30},
            {1322, K::Static, CString("&width"), 15, 54, 26, 8, SS_LEFT | WS_GROUP},
            {IDC_VIEW_WIDTH, K::Edit, CString(), 44, 52, 50, 12, kEdit},
            {1323, K::Static, CString("&height"), 120, 54, 26, 8, SS_LEFT},
            {IDC_VIEW_HEIGHT, K::Edit, CString(), 149, 52, 50, 12, kEdit},
            {1324, K::Static, CString("Image &editing application (EXE filename)"), 7, 78, 236, 8, SS_LEFT},
            {IDC_EDIT_IMAGE_EXE, K::Edit, CString(), 7, 89, 210, 12, kEdit},
            {IDC_BROWSE_EDIT_IMAGE_EXE, K::PushButton, CString("..."), 222, 88, 21, 14, kTab},
            {1325, K::GroupBox, CString("Thumbnails"), 7, 108, 236, 28},
            {IDC_THUMBS_RESIZE, K::Radio, CString("&Resize (faster)"), 15, 120, 90, 10, kTab | WS_GROUP},
            {IDC_THUMBS_RESAMPLE, K::Radio, CString("Re&sample (better quality)"), 120, 120, 118, 10},
        }};
    return tpl;
}

const ui::DialogTemplate &documentTypesTemplate()
{
    // The four job buttons stand in the order of the JobTypes values, 0 to 3. Moving one would
    // change what an already stored number selects.
    static const ui::DialogTemplate tpl{
        812,
        CString("Job/file types"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {4062, K::GroupBox, CString("SQL jobs and GQV files"), 7, 7, 236, 72},
            {IDC_JOBS_MAINLY_SQL, K::Radio, CString("I use both but mainly SQL jobs"), 15, 20, 220, 10,
             kTab | WS_GROUP},
            {IDC_JOBS_MAINLY_FILES, K::Radio, CString("I use both but mainly GQV files"), 15, 34, 220, 10},
            {IDC_JOBS_ONLY_SQL, K::Radio, CString("I only use SQL jobs"), 15, 48, 220, 10},
            {IDC_JOBS_ONLY_FILES, K::Radio, CString("I only use GQV files"), 15, 62, 220, 10},
            {IDC_JOBS_SENT_TO_SQL, K::CheckBox, CString("I send my jobs to a lab &using SQL"), 7, 88, 236, 10,
             kTab | WS_GROUP},
        }};
    return tpl;
}

const ui::DialogTemplate &portalTemplate()
{
    static const ui::DialogTemplate tpl{
        810,
        CString("Portal"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {4019, K::Static, CString("&Server:"), 7, 9, 50, 8, SS_LEFT},
            {IDC_PORTAL_SERVER, K::Edit, CString(), 60, 7, 183, 12, kEdit},
            {4020, K::Static, CString("&Username:"), 7, 27, 50, 8, SS_LEFT},
            {IDC_PORTAL_USERNAME, K::Edit, CString(), 60, 25, 183, 12, kEdit},
            {4021, K::Static, CString("Password:"), 7, 45, 50, 8, SS_LEFT},
            {IDC_PORTAL_PASSWORD, K::Edit, CString(), 60, 43, 183, 12, kEdit | ES_PASSWORD},
        }};
    return tpl;
}

} // namespace

// ---- General ----

COptionsGeneralPpg::COptionsGeneralPpg(COptionsDlg &sheet) : CMyPropertyPage(&generalTemplate(), sheet)
{
    OnBnClicked(IDC_UNITS_IMPERIAL, [this] { unitChosen(); });
    OnBnClicked(IDC_UNITS_METRIC, [this] { unitChosen(); });
    OnBnClicked(IDC_BROWSE_EDIT_IMAGE_EXE, [this] { browseEditor(); });
}

// Millimetres are rounded to a whole number, inches to one decimal: 8 inches is 203.2 mm and shows
// as "203", while 7.99 inches shows as "8.0".
CString COptionsGeneralPpg::SizeText(double inches, bool metric)
{
    if (metric)
        return QString::asprintf("%d", int(std::floor(inches * kMillimetresPerInch + 0.5)));
    return QString::asprintf("%.1f", inches);
}

// Reads a size as inches; text that is not a number gives 0, which OnApply refuses. Millimetres
// are rounded to hundredths of an inch: "203" gives 7.992 and so 7.99, which SizeText turns back
// into 203. The rounding error is at most 0.127 mm, so whole millimetres survive the round trip.
double COptionsGeneralPpg::SizeInches(const CString &text, bool metric)
{
    bool ok = false;
    const double value = text.qstring().trimmed().toDouble(&ok);
    if (!ok)
        return 0;
    return metric ? std::floor(value / kMillimetresPerInch * 100 + 0.5) / 100 : value;
}

bool COptionsGeneralPpg::OnInitDialog()
{
    const COptions::Record &r = m_sheet.m_record;
    m_metric = r.UseMetricUnits ? 1 : 0;
    m_editor = r.EditImageEXE;
    // This setting comes from the program-wide options, unlike the record fields above, which come
    // from the sheet's working copy.
    m_resample = GetOptions().ResizeDraftOnly ? 0 : 1;
    const bool shown = CMyPropertyPage::OnInitDialog();
    // DoDataExchange leaves out the two sizes because their text depends on the unit, so they are
    // written here. m_shownMetric notes the unit the two fields are in, which can differ from the
    // chosen button until unitChosen has converted them.
    m_shownMetric = r.UseMetricUnits;
    SetDlgItemText(IDC_VIEW_WIDTH, SizeText(r.ViewSizeWidth, m_shownMetric));
    SetDlgItemText(IDC_VIEW_HEIGHT, SizeText(r.ViewSizeHeight, m_shownMetric));
    return shown;
}

void COptionsGeneralPpg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_UNITS_IMPERIAL, m_metric);
    ui::DDX_Text(dx, IDC_EDIT_IMAGE_EXE, m_editor);
    ui::DDX_Radio(dx, IDC_THUMBS_RESIZE, m_resample);
}

// Converts both size fields when the unit really changes. They are read in the old unit and
// written in the new one, so m_shownMetric may be updated only at the end. "203" mm becomes "8.0"
// inches, and switching back gives "203" again.
void COptionsGeneralPpg::unitChosen()
{
    const bool metric = isChecked(*this, IDC_UNITS_METRIC);
    // A click on the button already chosen must not rewrite the fields: an entry of "8.26" inches
    // would otherwise turn into "8.3".
    if (metric == m_shownMetric)
        return;
    const double width = SizeInches(GetDlgItemText(IDC_VIEW_WIDTH), m_shownMetric);
    const double height = SizeInches(GetDlgItemText(IDC_VIEW_HEIGHT), m_shownMetric);
    SetDlgItemText(IDC_VIEW_WIDTH, SizeText(width, metric));
    SetDlgItemText(IDC_VIEW_HEIGHT, SizeText(height, metric));
    m_shownMetric = metric;
}

// Repeats the file dialog until the user picks an executable file or cancels. The choice goes into
// the edit field only and reaches the record through OnApply.
void COptionsGeneralPpg::browseEditor()
{
    const CString filter = ui::LoadString(IDS_APPLICATION_FILES) + CString(" (*)|*||");
    CString start = GetDlgItemText(IDC_EDIT_IMAGE_EXE);
    for (;;) {
        ui::FileDialog dialog(true, CString(), start,
                              OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter, this);
        dialog.SetTitle(ui::LoadString(IDS_EDITING_APPLICATION));
        if (dialog.DoModal() != IDOK)
            return;
        const CString chosen = dialog.GetPathName();
        const QFileInfo file(chosen.qstring());
        // A regular file may still lack the right to run, and a directory can count as executable,
        // so both tests are needed.
        if (file.isFile() && file.isExecutable()) {
            SetDlgItemText(IDC_EDIT_IMAGE_EXE, chosen);
            return;
        }
        ui::MessageBox(this, ui::LoadString(IDS_NOT_A_PROGRAM), ui::LoadString(IDS_EDITING_APPLICATION),
                       MB_OK | MB_ICONWARNING);
        // The next round opens with the rejected file as its starting point.
        start = chosen;
    }
}

// Checks the page and writes it to the sheet's working copy; false means that the values were
// refused. UpdateData fetches the radio buttons and the editor, while the sizes are parsed
// separately in the unit shown.
bool COptionsGeneralPpg::OnApply()
{
    if (!UpdateData(true))
        return false;
    COptions::Record &r = m_sheet.m_record;
    r.UseMetricUnits = m_metric == 1;
    const double width = SizeInches(GetDlgItemText(IDC_VIEW_WIDTH), m_shownMetric);
    const double height = SizeInches(GetDlgItemText(IDC_VIEW_HEIGHT), m_shownMetric);
    for (const auto &[value, id] : {std::pair{width, IDC_VIEW_WIDTH}, std::pair{height, IDC_VIEW_HEIGHT}}) {
        // Catches zero, negative and unreadable entries alike, the width first. Very small metric
        // values land here too: "0.1" mm rounds to 0 hundredths of an inch.
        if (value <= 0) {
            ui::MessageBeep();
            // The page is brought to the front before the focus is set, since the field may lie on
            // a page that is not showing.
            showThisPage();
            GotoDlgCtrl(GetDlgItem(id));
            return false;
        }
    }
    r.ViewSizeWidth = width;
    r.ViewSizeHeight = height;
    r.EditImageEXE = m_editor;
    // Written after both sizes have passed, because it goes straight to the program-wide options
    // and not to the working copy.
    GetOptions().ResizeDraftOnly = m_resample == 0;
    return true;
}

// The sheet activates pages by index, so the page looks itself up. Without a parent sheet the loop
// does not run and nothing happens.
void COptionsGeneralPpg::showThisPage()
{
    ui::PropertySheet *sheet = GetParentSheet();
    for (int i = 0; sheet && i < sheet->GetPageCount(); ++i)
        if (sheet->GetPage(i) == this)
            sheet->SetActivePage(i);
}

// ---- Job/file types ----

COptionsDocumentTypesPpg::COptionsDocumentTypesPpg(COptionsDlg &sheet)
    : CMyPropertyPage(&documentTypesTemplate(), sheet), m_jobTypes(GetOptions().JobTypes),
      m_sentToSql(GetOptions().JobSentToSQL ? 1 : 0)
{
}

void COptionsDocumentTypesPpg::DoDataExchange(ui::DataExchange &dx)
{
    // m_jobTypes is the index of the chosen button, or -1 when none is chosen.
    ui::DDX_Radio(dx, IDC_JOBS_MAINLY_SQL, m_jobTypes);
    ui::DDX_Check(dx, IDC_JOBS_SENT_TO_SQL, m_sentToSql);
}

void COptionsDocumentTypesPpg::OnOK()
{
    COptions &options = GetOptions();
    // With no button chosen the index is -1, and the earlier job type is kept. The check box below
    // is stored in either case.
    if (m_jobTypes >= 0)
        options.JobTypes = m_jobTypes;
    options.JobSentToSQL = m_sentToSql != 0;
}

// ---- Portal ----

COptionsPortalPpg::COptionsPortalPpg(COptionsDlg &sheet)
    : CMyPropertyPage(&portalTemplate(), sheet), m_host(GetOptions().SQLPortalHost),
      m_user(GetOptions().SQLPortalUsername), m_password(GetOptions().SQLPortalPassword)
{
}

void COptionsPortalPpg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_PORTAL_SERVER, m_host);
    ui::DDX_Text(dx, IDC_PORTAL_USERNAME, m_user);
    ui::DDX_Text(dx, IDC_PORTAL_PASSWORD, m_password);
}

// The constructor copied the three values into members, so edits reach the program-wide options
// only here, without passing through the sheet's record.
void COptionsPortalPpg::OnOK()
{
    COptions &options = GetOptions();
    options.SQLPortalHost = m_host;
    options.SQLPortalUsername = m_user;
    options.SQLPortalPassword = m_password;
}

/*
 * Runs the colour management sheet and applies its three pages in one step. DoModal copies the
 * settings, the job's colour space and the print output into the pages before they are shown. On
 * apply, the Basics page reads its controls into its members and calls ApplyAll, which takes the
 * values from the page objects, whether or not their controls were ever created. It checks them,
 * then changes the settings, the printer profile and the open job, in that order.
 */
#include "render/colour/colormanagementdlg.h"

#include "document/document.h"
#include "foundation/errors/errorreport.h"
#include "foundation/files/profilepaths.h"
#include "model/render/colormanagementsettings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"
#include "render/colour/colormanagementstrings.h"
#include "render/colour/colorspacepage.h"
#include "render/colour/icm.h"
#include "render/colour/printerprofilepage.h"
#include "render/colour/printsettingsaccess.h"

#include <QAbstractButton>
#include <QComboBox>

namespace {

// The upload target is named by its first name, else its second.
constexpr int kUploadFirstName = 0;
constexpr int kUploadSecondName = 1;

const ui::DialogTemplate &basicsTemplate()
{
    using K = ui::ControlKind;
    // The first radio button opens a group and the static text after the second begins the next,
    // so the two radio buttons form a group of their own.
    static const ui::DialogTemplate tpl = ColorPageTemplate(
        IDD_CM_BASICS, "Basics",
        {
            {IDC_CM_ENABLE, K::CheckBox, CString("&Enable Color Management"), 7, 7, 200, 10, WS_TABSTOP},
            {IDC_CM_FAITHFUL, K::Radio,
             CString("&View the most faithful image reproduction possible on the monitor, without regard to the "
                     "printer"),
             17, 24, 348, 10, WS_TABSTOP | WS_GROUP},
            {IDC_CM_SOFT_PROOF, K::Radio,
             CString("View images on the monitor as they will appear when printed ('soft &proofing')"), 17, 38, 348,
             10},
            {UINT(-1), K::Static, CString("Rendering &intent:"), 17, 58, 70, 8, WS_GROUP},
            {IDC_CM_INTENT, K::ComboList, CString(), 90, 56, 130, 60, WS_TABSTOP},
        });
    return tpl;
}

QAbstractButton *button(const ui::Dialog &dialog, UINT id)
{
    // QAbstractButton is the common base of check boxes and radio buttons, so one helper serves
    // both.
    return qobject_cast<QAbstractButton *>(dialog.GetDlgItem(id));
}

// Lists and settings keep profiles relative to the colour directory; the job is given the file.
CString fullPath(const CString &profile)
{
    // ResolveProfilePath changes its argument in place, so it gets a copy.
    CString path = profile;
    ResolveProfilePath(path);
    return path;
}

// Makes a page, hands it to `pages` and returns a reference to it. The page lives on the heap, so
// the reference stays valid while the vector grows. The sheet's initialisers call this with
// m_ownedPages, which must therefore be declared ahead of the page references.
template <class Page, class... Args>
Page &ownPage(std::vector<std::unique_ptr<ui::PropertyPage>> &pages, Args &&...args)
{
    auto page = std::make_unique<Page>(std::forward<Args>(args)...);
    // Taken before the move, which leaves `page` null.
    Page &made = *page;
    pages.push_back(std::move(page));
    return made;
}

} // namespace

// ---- Basics ----

CColorManagementBasicsPpg::CColorManagementBasicsPpg() : ui::PropertyPage(&basicsTemplate())
{
    RegisterColorManagementStrings();
    OnBnClicked(IDC_CM_ENABLE, [this] { enableChoices(); });
}

bool CColorManagementBasicsPpg::OnInitDialog()
{
    if (!ui::PropertyPage::OnInitDialog())
        return false;
    button(*this, IDC_CM_ENABLE)->setChecked(enable != 0);
    button(*this, softProof ? IDC_CM_SOFT_PROOF : IDC_CM_FAITHFUL)->setChecked(true);
    auto *intents = qobject_cast<QComboBox *>(GetDlgItem(IDC_CM_INTENT));
    intents->addItems({"Perceptual (recommended)", "Saturation", "Relative Colorimetric", "Absolute Colorimetric"});
    // The list follows the stored order (perceptual, saturation, relative, absolute).
    intents->setCurrentIndex(StoredIntent(intent));
    // The click handler covers later changes only, so the first state is set here.
    enableChoices();
    return true;
}

void CColorManagementBasicsPpg::enableChoices()
{
    const bool on = button(*this, IDC_CM_ENABLE)->isChecked();
    for (UINT id : {IDC_CM_FAITHFUL, IDC_CM_SOFT_PROOF, IDC_CM_INTENT})
        GetDlgItem(id)->setEnabled(on);
}

// Copies the controls into the members first, since ApplyAll reads the members. Without a
// CColorManagementDlg as its sheet the page cannot apply and returns false.
bool CColorManagementBasicsPpg::OnApply()
{
    enable = button(*this, IDC_CM_ENABLE)->isChecked() ? 1 : 0;
    softProof = button(*this, IDC_CM_SOFT_PROOF)->isChecked() ? 1 : 0;
    const int item = qobject_cast<QComboBox *>(GetDlgItem(IDC_CM_INTENT))->currentIndex();
    // StoredIntent serves both ways, from list position to intent here and from intent to position
    // in OnInitDialog, so applying it twice must give back the value. No selection is kept as -1
    // and not converted.
    intent = item < 0 ? -1 : StoredIntent(item);
    auto *sheet = dynamic_cast<CColorManagementDlg *>(GetParentSheet());
    return sheet ? sheet->ApplyAll(CColorManagementDlg::kBasicsPage) : false;
}

// ---- The sheet ----

CColorManagementDlg::CColorManagementDlg(ColorManagementSettings &settings, QWidget *parent, CTheDocument *document)
    : ui::PropertySheet((RegisterColorManagementStrings(), ui::LoadString(IDS_CM_CAPTION)), parent),
      basics(ownPage<CColorManagementBasicsPpg>(m_ownedPages)),
      bitmaps(ownPage<CColorManagementBitmapsPpg>(m_ownedPages, settings, kDocBitmapSpaceKey)),
      printer(ownPage<CColorManagementPrinterPpg>(m_ownedPages)), m_settings(settings), m_document(document)
{
    // The order here gives the page indexes that ApplyAll compares, so Basics must stand at
    // kBasicsPage.
    AddPage(&basics);
    AddPage(&bitmaps);
    AddPage(&printer);
}

int CColorManagementDlg::DoModal()
{
    // Set before the base class runs the sheet, because the Basics page fills its controls from
    // these members when it is created.
    basics.enable = m_settings.Enabled ? 1 : 0;
    basics.softProof = m_settings.SoftProofing ? 1 : 0;
    basics.intent = m_settings.Intent;
    if (m_document)
        bitmaps.LoadFromDocument(*m_document);
    if (PrintSettingsAccess *print = GetPrintSettings()) {
        const int output = print->GetOutputType();
        CString name;
        // Stays empty for an upload or any other output, and the page then gets a null pointer.
        std::optional<DEVMODE> devMode;
        if (output == kOutputPrinter) {
            name = print->GetPrinterName();
            devMode = DEVMODE::Read(print->GetPrinterSettings());
        } else if (output == kOutputUpload) {
            name = print->GetUploadName(kUploadFirstName);
            if (name.IsEmpty())
                name = print->GetUploadName(kUploadSecondName);
        }
        // The pointer is good only for the duration of this call: devMode ends with this block,
        // before the sheet is shown.
        printer.SetOutput(output, name, devMode ? &*devMode : nullptr, print->GetIcmProfile());
    }
    return ui::PropertySheet::DoModal();
}

// Applies the whole sheet for the page at `pageIndex`, or leaves that to a later page that has
// been created. With pages 0 and 2 created, the call for 0 returns true at once and the call for 2
// does the work; with only 0 created, it does the work itself, using what DoModal put into the
// other pages.
bool CColorManagementDlg::ApplyAll(int pageIndex)
{
    // The last page made applies for the sheet.
    for (int later = pageIndex + 1; later < GetPageCount(); ++later)
        if (GetPage(later)->IsCreated())
            return true;
    const bool enable = basics.enable != 0;
    const CString profile = printer.GetProfile();
    // Checked before anything is changed, so a refusal leaves settings, printer and job as they
    // were. With colour management off, an empty profile is accepted.
    if (enable && profile.IsEmpty()) {
        ui::AfxMessageBox(IDS_CM_PRINTER_PROFILE_REQUIRED, MB_ICONWARNING);
        return false;
    }
    // Tells the handler below whether an exception came from writing the job. `written` starts as
    // true because having nothing to write counts as success.
    bool writing = false;
    bool written = true;
    bool defaultSet = false;
    bool failed = false;
    try {
        m_settings.Enabled = enable;
        m_settings.SoftProofing = basics.softProof != 0;
        m_settings.Intent = basics.intent;
        if (PrintSettingsAccess *print = GetPrintSettings())
            print->SetIcmProfile(profile);
        if (m_document && m_document->IsOpen()) {
            // A space the user picked is written even when colour management is off; the default
            // further down is written only when it is on.
            if (bitmaps.changed && bitmaps.chosenKind != kDocSpaceNotSet) {
                writing = true;
                written = bitmaps.chosenKind == kDocSpaceProfile
                              ? m_document->SetColorProfile(fullPath(bitmaps.chosenPath), kDocBitmapSpaceKey)
                              : m_document->SetColorSpaceKind(bitmaps.chosenKind, kDocBitmapSpaceKey);
            } else if (enable && bitmaps.chosenKind == kDocSpaceNotSet && !bitmaps.LoadFailed()) {
                // The job has no colour space yet (a space that could not be read is left alone).
                writing = true;
                written = m_settings.DefaultSpace == kDocSpaceProfile
                              ? m_document->SetColorProfile(fullPath(m_settings.DefaultProfile), kDocBitmapSpaceKey)
                              : m_document->SetColorSpaceKind(m_settings.DefaultSpace, kDocBitmapSpaceKey);
                // The notice about the default appears only if the write succeeded.
                defaultSet = written;
            }
        }
    } catch (...) {
        failed = true;
        // A failed job write is told by the write-error message below; any other exception is
        // reported here, and `failed` still makes the result false.
        if (writing)
            written = false;
        else
            ReportCurrentException();
    }
    if (!written)
        ui::AfxMessageBox(IDS_CM_WRITE_ERROR, MB_ICONERROR);
    else if (defaultSet)
        ui::AfxMessageBox(IDS_CM_DEFAULT_SET, MB_ICONINFORMATION);
    // Runs after a failure too, since the settings may already have changed by then.
    if (QWidget *main = ui::AfxGetMainWnd())
        main->update();
    return written && !failed;
}

bool ShowColorManagementDialog(ColorManagementSettings &settings, QWidget *parent, CTheDocument *document)
{
    CColorManagementDlg dialog(settings, parent, document);
    return dialog.DoModal() == IDOK;
}

// The options page of the default values of new job files.
#include "app/optionspages.h"

#include "document/orders/defaultpackages.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "filestore/jobfiledialogs.h"
#include "foundation/errors/errorreport.h"
#include "model/details/defaultdetails.h"
#include "platform/ui/strings.h"

namespace {

// String ids of the file dialog's title, one for each import button.
constexpr UINT IDS_IMPORT_ASPECT_RATIOS = 850;
constexpr UINT IDS_IMPORT_DETAIL_FIELDS = 852;
constexpr UINT IDS_IMPORT_PACKAGES = 853;
// Open flags of the job the defaults come from: read-only, no colour-space check.
constexpr UINT32 kImportOpenFlags = kOpenReadOnly | kOpenSkipColourCheck;

const ui::DialogTemplate &defaultTemplate()
{
    using K = ui::ControlKind;
    constexpr UINT kTab = WS_TABSTOP;
    // Built on the first call and kept until the program ends, because the page's constructor
    // passes on its address.
    static const ui::DialogTemplate tpl{
        189,
        CString("GQV Default"),
        250,
        150,
        CString("MS Shell Dlg"),
        8,
        true,
        false,
        {
            {1310, K::Static,
             CString("These are the default values that are assigned to newly created GQV files (with no workspace). "
                     "You may edit them or import them from an existing file."),
             7, 7, 236, 34, SS_LEFT},
            {1311, K::Static, CString("Aspect ratios"), 7, 52, 80, 8, SS_LEFT},
            {IDC_EDIT_DEFAULT_ASPECT_RATIOS, K::PushButton, CString("Edit"), 100, 49, 50, 14, kTab},
            {IDC_IMPORT_DEFAULT_ASPECT_RATIOS, K::PushButton, CString("Import from file"), 156, 49, 87, 14, kTab},
            {3062, K::Static, CString("Details Fields"), 7, 72, 80, 8, SS_LEFT},
            {IDC_EDIT_DEFAULT_DETAIL_FIELDS, K::PushButton, CString("Edit"), 100, 69, 50, 14, kTab},
            {IDC_IMPORT_DEFAULT_DETAIL_FIELDS, K::PushButton, CString("Import from file"), 156, 69, 87, 14, kTab},
            {3413, K::Static, CString("Packages"), 7, 92, 80, 8, SS_LEFT},
            {IDC_EDIT_DEFAULT_PACKAGES, K::PushButton, CString("Edit"), 100, 89, 50, 14, kTab},
            {IDC_IMPORT_DEFAULT_PACKAGES, K::PushButton, CString("Import from file"), 156, 89, 87, 14, kTab},
        }};
    return tpl;
}

} // namespace

COptionsDefaultPpg::COptionsDefaultPpg(COptionsDlg &sheet) : CMyPropertyPage(&defaultTemplate(), sheet)
{
    OnBnClicked(IDC_EDIT_DEFAULT_ASPECT_RATIOS, [this] { EditDefaultAspectRatios(this); });
    OnBnClicked(IDC_EDIT_DEFAULT_DETAIL_FIELDS, [this] { EditDefaultDetailFields(this); });
    OnBnClicked(IDC_EDIT_DEFAULT_PACKAGES, [this] { EditDefaultPackages(this); });
    // An import takes effect on the click: the lambda calls the default's setter directly instead
    // of editing m_sheet.m_record, which is copied back only after OK. The other two import
    // buttons work the same way.
    OnBnClicked(IDC_IMPORT_DEFAULT_ASPECT_RATIOS, [this] {
        importFrom(IDS_IMPORT_ASPECT_RATIOS,
                   [](CTheDocument &job) { SetDefaultAspectRatios(job.GetAspectRatios(-1)); });
    });
    OnBnClicked(IDC_IMPORT_DEFAULT_DETAIL_FIELDS, [this] {
        importFrom(IDS_IMPORT_DETAIL_FIELDS,
                   [](CTheDocument &job) { SetDefaultDetailFields(job.GetDetailFieldSet()); });
    });
    OnBnClicked(IDC_IMPORT_DEFAULT_PACKAGES, [this] {
        importFrom(IDS_IMPORT_PACKAGES, [](CTheDocument &job) { SetDefaultPackages(job.GetPackages()); });
    });
}

// Asks for a job file, opens it in a local document and hands that to `take`, which picks out the
// one set of values its button is for. The document is destroyed when the try block ends, so
// `take` must not keep a reference to it.
void COptionsDefaultPpg::importFrom(UINT titleId, Import take)
{
    const std::unique_ptr<ui::FileDialog> dialog = CreateJobFileDialog(false);
    CString path;
    // Leaving the file dialog without a choice ends the import with the defaults untouched.
    if (!RunJobFileDialog(this, ui::LoadString(titleId), false, path, *dialog))
        return;
    // The document is created inside the try block, so an exception from its constructor, from
    // OpenJob or from `take` is reported here and does not escape into the button handler.
    try {
        CTheDocument job(2, GetOptions().JobTypes);
        // When OpenJob answers false, `take` is not run and the defaults stay as they were.
        if (job.OpenJob(path, kImportOpenFlags))
            take(job);
    } catch (...) {
        ReportCurrentException();
    }
}

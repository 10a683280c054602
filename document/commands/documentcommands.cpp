// CTheDocument, part: the message map, the enabling rules, and the properties, notes and packages
// commands.
#include "document/document.h"
#include "document/importexport/groupnamesimport.h"
#include "document/importexport/detailsimport.h"

#include "document/commands/documentcommands.h"
#include "document/dialogs/notesdlg.h"
#include "foundation/errors/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <utility>

// Pairs command ids with a body (OnCommand) and an enabling rule (OnUpdate). The lambdas hold
// `this` and ask the document afresh when they run, so a job opened, a store replaced or a body
// registered after the map was built counts without rebuilding it.
void CTheDocument::BuildMessageMap()
{
    using namespace doccmd;
    auto always = [](ui::CmdUI &ui) { ui.Enable(true); };
    auto open = [this](ui::CmdUI &ui) { ui.Enable(IsOpen()); };
    auto jobFileOpen = [this](ui::CmdUI &ui) { ui.Enable(GetImplementationKind() == kFileStoreKind && IsOpen()); };

    OnCommand(kNew, [this] { OnFileNew(); });
    OnUpdate(kNew, always);
    OnCommand(kOpen, [this] { OnFileOpen(); });
    OnUpdate(kOpen, always);
    OnCommand(kNewJobFile, [this] { OnFileNewJobFile(); });
    OnUpdate(kNewJobFile, always);
    OnCommand(kOpenJobFile, [this] { OnFileOpenJobFile(); });
    OnUpdate(kOpenJobFile, always);
    // Grey until a database store kind is registered.
    auto sqlKind = [](ui::CmdUI &ui) {
        // Both functions are needed: `choose` asks for the job's reference in ChooseJob, and
        // `make` builds the store, without which OpenJob throws E_NOTIMPL.
        const StoreKind *kind = FindStoreKind(1);
        ui.Enable(kind && kind->make && kind->choose);
    };
    OnCommand(kNewSqlJob, [this] { OnFileNewSqlJob(); });
    OnUpdate(kNewSqlJob, sqlKind);
    OnCommand(kOpenSqlJob, [this] { OnFileOpenSqlJob(); });
    OnUpdate(kOpenSqlJob, sqlKind);
    OnCommand(kClose, [this] { OnFileClose(); });
    OnUpdate(kClose, open);
    OnCommand(kCloseAndCompact, [this] { OnFileCloseAndCompact(); });
    OnUpdate(kCloseAndCompact, jobFileOpen);
    OnCommand(kSave, [this] { OnFileSave(); });
    OnUpdate(kSave, jobFileOpen);
    OnCommand(kSaveAs, [this] { OnFileSaveAs(); });
    OnUpdate(kSaveAs, jobFileOpen);

    auto sqlJobOpen = [this](ui::CmdUI &ui) { ui.Enable(GetImplementationKind() == kSqlStoreKind && IsOpen()); };
    OnCommand(kMerge, [this] { OnFileMerge(); });
    OnUpdate(kMerge, open);
    OnCommand(kMergeJobFile, [this] { OnFileMergeJobFile(); });
    OnUpdate(kMergeJobFile, open);
    OnCommand(kImportJobFile, [this] { OnFileImportJobFile(); });
    OnUpdate(kImportJobFile, always);
    OnCommand(kExportToJobFile, [this] { OnFileExportToJobFile(); });
    OnUpdate(kExportToJobFile, sqlJobOpen);
    OnCommand(kNewFromJobFile, [this] { OnFileNewFromJobFile(); });
    OnUpdate(kNewFromJobFile, always);
    OnCommand(kDeleteJob, [this] { OnFileDeleteJob(); });
    OnUpdate(kDeleteJob, sqlJobOpen);

    OnCommand(kProperties, [this] { OnJobProperties(); });
    OnUpdate(kProperties, open);
    OnCommand(kNotes, [this] { OnJobNotes(); });
    OnUpdate(kNotes, open);
    OnCommand(kDetailFields, [this] { store().EditDetailFields(ui::AfxGetMainWnd()); });
    // m_impl is tested first because there may be no store yet; the sheet's check is asked only
    // while a job is open.
    OnUpdate(kDetailFields,
             [this](ui::CmdUI &ui) { ui.Enable(m_impl && m_impl->IsOpen() && DetailFieldsSheetAvailable()); });
    OnCommand(kImportTextFile, [this] { OnDetailsItemsImport(*this); });
    OnUpdate(kImportTextFile, open);
    OnCommand(kImportGroupNames, [this] { OnGroupNamesImport(*this); });
    OnUpdate(kImportGroupNames, open);
    OnCommand(kQueueFromTextFile, [] {});
    OnUpdate(kQueueFromTextFile, open);
    OnCommand(kLookupSubject, [this] { store().LookupSubject(); });
    OnUpdate(kLookupSubject, [this](ui::CmdUI &ui) { ui.Enable(m_impl && m_impl->CanLookupSubject()); });
    OnCommand(kLookupImage, [this] { store().LookupImage(); });
    OnUpdate(kLookupImage, [this](ui::CmdUI &ui) { ui.Enable(m_impl && m_impl->CanLookupImage()); });
    // Two ids share kind -1 and the group command passes -2. The first element is spelled
    // std::pair to give the list its type, which bare braces could not. `kind = kind` makes a
    // copy: before C++20 a structured binding cannot be captured by name, and the loop's values
    // are gone when the command runs.
    for (const auto &[id, kind] : {std::pair{kImagePreviews, -1}, {kImagePreviewsToo, -1}, {kGroupImagePreviews, -2}}) {
        OnCommand(id, [this, kind = kind] { store().ShowImagePreviews(kind); });
        OnUpdate(id, [this](ui::CmdUI &ui) { ui.Enable(m_impl && m_impl->CanShowImagePreviews()); });
    }
    OnCommand(kExportImages, [this] { OnExportImages(); });
    OnUpdate(kExportImages, open);
    OnCommand(kSendToLab, [this] { OnSendToLab(); });
    OnUpdate(kSendToLab, [this](ui::CmdUI &ui) { ui.Enable(CanSendToLab()); });
    // These ids share one path: OnRegisteredCommand looks the body up by id when the command runs.
    // CanRunRegisteredCommand gives the rule here and is asked again before the body runs;
    // kExportOrders, for example, stays grey for a database job even with a body registered.
    for (UINT id : {kPrint, kPrintSetup, kReportUnphotographed, kReportOrdersPackage, kReportFolderOrders,
                    kReportCommentsUnpaid, kReportCheckedDelivered, kReportGroupCount, kExportGroupNames,
                    kDownloadOrders, kDownloadPoses, kExportOrders, kQueueStatistics}) {
        OnCommand(id, [this, id] { OnRegisteredCommand(id); });
        OnUpdate(id, [this, id](ui::CmdUI &ui) { ui.Enable(CanRunRegisteredCommand(id)); });
    }

    // Commands other windows handle; the document gives their enabling.
    OnUpdate(kPackages, [this](ui::CmdUI &ui) { ui.Enable(IsOpen() && !IsDatabaseJob()); });
    for (UINT id : {kAspectRatioGuides, kEditQueues, kPurgeImages})
        OnUpdate(id, open);
    OnUpdate(kDigitalUpload, [](ui::CmdUI &ui) { ui.Enable(false); });
}

// Stops whatever the body throws from leaving the command handler. The report is made inside the
// catch block, while the exception is still current. commandFailed then makes CJobCaption read the
// title again, since the body may have closed or replaced the job before it threw. A body that
// returns early, as on Cancel, emits nothing.
void CTheDocument::RunCommand(const std::function<void()> &body)
{
    try {
        body();
    } catch (...) {
        ReportCurrentException();
        emit commandFailed();
    }
}

void CTheDocument::OnJobProperties()
{
    RunCommand([this] { ShowJobProperties(ui::AfxGetMainWnd()); });
}

void CTheDocument::OnJobNotes()
{
    RunCommand([this] {
        // The dialog edits a copy, so the job's notes are written only after OK.
        CString notes = GetJobNotes();
        if (RunNotesDialog(notes, true))
            SetJobNotes(notes);
    });
}

// Shows the notes modally; `notes` changes only on OK, so after false the caller still has its own
// text.
bool CTheDocument::RunNotesDialog(CString &notes, bool editable)
{
    CNotesDlg dialog(notes, editable, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return false;
    notes = dialog.m_notes;
    return true;
}

bool CTheDocument::EditJobPackages(QWidget *parent)
{
    // Refuses a database job before the store is asked, in step with the rule that greys
    // kPackages.
    return !IsDatabaseJob() && store().EditPackages(parent);
}

void CTheDocument::RaisePostPrintEvent()
{
    PostPrintEvent event;
    RaiseEvent(std::move(event));
}

namespace doccmd {

namespace {
std::function<bool()> &detailFieldsSheetCheck()
{
    // Built on the first call, so a registration made while another file's globals are being
    // initialised finds it ready.
    static std::function<bool()> check;
    return check;
}
} // namespace

void RegisterDetailFieldsSheetCheck(std::function<bool()> check)
{
    detailFieldsSheetCheck() = std::move(check);
}

bool DetailFieldsSheetAvailable()
{
    // Calling an empty std::function throws, hence the test before the call.
    return detailFieldsSheetCheck() && detailFieldsSheetCheck()();
}

} // namespace doccmd

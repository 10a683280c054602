// CTheDocument, part: merging another job into the open one, making a job from a job file, exporting
// the open job to a job file, importing a job file into the database, and their File commands.
#include "document/document.h"
#include "document/importexport/jobfiledialogs.h"
#include "document/merge/jobmerge.h"

#include "controls/busy/busyindicator.h"
#include "controls/options/options.h"
#include "document/documentstrings.h"
#include "document/importexport/importgqvdlgs.h"
#include "document/importexport/importoptions.h"
#include "foundation/errors/errorreport.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <utility>

namespace {

constexpr UINT IDS_SAVE_JOB = 563;
constexpr UINT IDS_CANNOT_CREATE_FILE = 567;
constexpr UINT IDS_CANNOT_OPEN_FILE = 569;
constexpr UINT IDS_MERGE_FILE = 575;
constexpr UINT IDS_MERGING = 902;
constexpr UINT IDS_EXPORTING = 908;

const char16_t kImportFileTitle[] = u"Import file";
const char16_t kBackupFileTitle[] = u"GQV backup file";
const char16_t kDeleteQuestion[] =
    u"Are you sure you wish to delete this job?\n\nIf you continue you will be prompted to save to a backup GQV "
    u"file. You must save to a GQV file before the job can be deleted from the SQL database.";
const char16_t kBackupDiffers[] = u"The backup file does not hold the whole job, so the job was not deleted.";

// Read-only, without the colour-space check: the job a copy reads from.
constexpr UINT32 kSourceOpenFlags = kOpenReadOnly | kOpenSkipColourCheck;

// Holds the registered dialogs. Until some are registered the callbacks are empty, so the commands
// test the one they need before calling it and otherwise do nothing.
JobFileDialogs &jobFileDialogs()
{
    static JobFileDialogs dialogs;
    return dialogs;
}

ImportLookup &importLookup()
{
    static ImportLookup lookup;
    return lookup;
}

// The run's scope: everything, the offer only when asked.
UINT32 scopeWithOffer(bool offer)
{
    // With the offer left out, its bits are masked off and the other parts of kEverything stay.
    return offer ? UINT32(MergeData::kEverything) : UINT32(MergeData::kEverything & ~MergeData::kOffer);
}

// Whether the exception being handled is the user's abandoning of a copy (Abort): E_ABORT raised as
// our exception or as a COM error.
bool isAbandoned(std::exception_ptr error)
{
    try {
        // An exception_ptr cannot be looked into directly; rethrowing it here lets the handlers
        // below sort it by type.
        std::rethrow_exception(error);
    } catch (const CMyException &e) {
        return e.GetResult() == E_ABORT;
    } catch (const _com_error &e) {
        return e.Error() == E_ABORT;
    } catch (...) {
        // Not a failure: any other exception is simply not the user's abandoning.
        return false;
    }
}

// Sets an option for its lifetime and puts its old value back on every way out.
class DraftSizeZero {
public:
    DraftSizeZero() : m_saved(std::exchange(GetOptions().DefaultDraftSize, 0)) {}
    ~DraftSizeZero() { GetOptions().DefaultDraftSize = m_saved; }
    // Not copyable, because a second object would write the saved value back once more, at a
    // different time.
    DraftSizeZero(const DraftSizeZero &) = delete;
    DraftSizeZero &operator=(const DraftSizeZero &) = delete;

private:
    int m_saved;
};

// What a long copy shows while it runs: the wait cursor, the busy box with Cancel, the main frame
// disabled so that nothing closes the job while the copy lets window messages through.
class CopyRun {
public:
    explicit CopyRun(const CString &message) : m_busy(message, 1, false, true), m_frame(ui::AfxGetMainWnd()) {}

private:
    // Members are destroyed in reverse order: the main frame is enabled again first, then the busy
    // box goes, then the wait cursor.
    ui::WaitCursor m_cursor;
    CBusyIndicator m_busy;
    ui::WindowDisabler m_frame;
};

} // namespace

JobFileDialogs RegisterJobFileDialogs(JobFileDialogs dialogs)
{
    // Hands back the dialogs registered before, so a caller can put them back later.
    return std::exchange(jobFileDialogs(), std::move(dialogs));
}

ImportLookup RegisterImportLookup(ImportLookup lookup)
{
    return std::exchange(importLookup(), std::move(lookup));
}

// Opens the job at `path` as a second document and brings it into this one, by CopyJobFrom in copy
// mode and by MergeJobFrom otherwise. False means that no job is open here or that the source did
// not open, and nothing was changed; a failure during the merge passes on to the caller.
bool CTheDocument::MergeFromPath(const CString &path, bool copyMode, bool newKeys, bool matchImageKeys,
                                 bool importOffer, bool importAspectRatios)
{
    if (!IsOpen())
        return false;
    CTheDocument second(IsJobFilePath(path) ? 2 : 1);
    if (!second.OpenJob(path, kSourceOpenFlags))
        return false;
    // Declared after `second`, so the freeze ends before the source document is destroyed, also
    // when the merge throws.
    const CDocumentFreeze freeze(*this, 0);
    const CopyRun run(ui::LoadString(IDS_MERGING) + CString(" ") + GetFileTitle(path));
    if (copyMode)
        CopyJobFrom(*this, second, newKeys, matchImageKeys, importAspectRatios, scopeWithOffer(importOffer));
    else
        MergeJobFrom(*this, second, newKeys, matchImageKeys, importOffer, importAspectRatios);
    return true;
}

// Makes a new job in the current kind of store and copies the job file into it. The source is
// opened and the job chosen before the open job is closed, so an unreadable file or a Cancel
// leaves the open job as it was. From the creation on, a failure deletes the half-made job.
bool CTheDocument::NewJobFromJobFile(const CString &path, bool newKeys)
{
    if (IsCloseBlocked())
        return false;
    CTheDocument second(2);
    if (!second.OpenJob(path, kSourceOpenFlags)) {
        ui::AfxMessageBox(IDS_CANNOT_OPEN_FILE, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const ImportOptions &options = GetImportOptions();
    CString name = GetFileTitle(path);
    JobParameters params;
    // Set only when the file has an offer and the options ask for it; scopeWithOffer below then
    // has the copy bring that offer.
    if (options.importOffer && second.GetOffer().Present)
        params[CString("NoOffer")] = Variant(true);
    const int kind = GetImplementationKind();
    // Only the SQL store asks for the job here. For another kind, CreateJob below gets no name.
    if (kind == kSqlStoreKind && !ChooseJob(kSqlStoreKind, ui::LoadString(IDS_NEW_JOB), true, name, params))
        return false;
    if (IsOpen())
        CloseJob();
    if (!m_impl)
        return false;

    const CopyRun run(ui::LoadString(IDS_IMPORTING));
    // Declared outside the try block so that the handler knows whether there is a job to delete.
    // If CreateJob itself throws, this is still false.
    bool created = false;
    try {
        {
            // The inner block ends with the creation, so the user's draft size is back in the
            // options before the copy starts.
            const DraftSizeZero noDrafts;
            if (!newKeys)
                params[CString("FileKey")] = Variant(second.GetJobKey());
            // The job is created inactive and made active only after the whole copy has succeeded,
            // so a job still being filled is not marked active.
            params[CString("Active")] = Variant(false);
            // A job file takes the parameters too: without "FileKey" it could not keep the file's job key.
            created =
                kind == kSqlStoreKind ? CreateJob(name, 3, params, true) : CreateJob(std::nullopt, 0, params, true);
        }
        if (!created)
            return false;
        RaiseEvent(MergeBeginEvent());
        CopyJobFrom(*this, second, newKeys, options.matchImageKeys, options.importAspectRatios,
                    scopeWithOffer(options.importOffer));
        store().SetJobActive(true);
        return true;
    } catch (...) {
        // Taken before DeleteJob so that the first failure is the one judged and passed on below.
        const std::exception_ptr error = std::current_exception();
        if (created)
            store().DeleteJob();
        // Three ways out: the user's abandoning returns false without a message, a CMyException
        // goes on to the caller, and anything else is reported here and returns false.
        if (isAbandoned(error))
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const CMyException &) {
            throw;
        } catch (...) {
            ReportCurrentException();
        }
        return false;
    }
}

// Writes the open job into a new job file and returns true only when the file was also saved. Once
// the file has been created, each other way out deletes it, so no partial file is left as if it
// were an export.
bool CTheDocument::ExportToJobFile(const CString &path, bool includeImages, bool includeOrders, bool includeOffer)
{
    if (IsCloseBlocked())
        return false;
    CTheDocument second(2);
    JobParameters params;
    // The file takes over this job's draft size, primary image rule and job key, so it starts with
    // the same settings and identity as the job it is made from.
    params[CString("DraftSize")] = Variant(int32_t(store().GetImageDraftSize(-1)));
    params[CString("PrimaryIsFirst")] = Variant(store().IsPrimaryImageFirst());
    params[CString("Empty")] = Variant(true);
    params[CString("FileKey")] = Variant(GetJobKey());
    bool created = false;
    try {
        // The creation has a try block of its own because there is no file to delete yet; a
        // failure is reported here, while one during the copy below passes on.
        created = second.CreateJob(path, 5, params, false);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
    if (!created) {
        ui::AfxMessageBox(IDS_CANNOT_CREATE_FILE, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    const CopyRun run(ui::LoadString(IDS_EXPORTING));
    try {
        // Starts from a fixed set of bits, and each part asked for adds its own: with images alone
        // the scope is 0xF0 | kImages.
        UINT32 scope = 0xF0;
        for (const auto &[included, bit] : {std::pair{includeImages, MergeData::kImages},
                                            {includeOrders, MergeData::kOrders},
                                            {includeOffer, MergeData::kOffer}})
            scope |= included ? UINT32(bit) : 0;
        // The arguments after the documents follow MergeFromPath's order: no new keys, no matching
        // of image keys, aspect ratios taken along.
        CopyJobFrom(second, *this, false, false, true, scope);
        // A file that was not saved whole is no copy of the job: it goes.
        if (second.SaveJob())
            return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Deleted before the exception is judged, so the file goes whether the user abandoned the
        // copy or it failed.
        second.DeleteJob();
        if (isAbandoned(error))
            return false;
        throw;
    }
    second.DeleteJob();
    return false;
}

// Finds out whether the database already has a job belonging to the file, lets the user choose
// between merging and a new job, and carries the choice out. Leaving either dialog without a
// choice returns false before any job is closed or changed.
bool CTheDocument::ImportJobFile(const CString &path)
{
    if (IsCloseBlocked())
        return false;
    CTheDocument second(2);
    try {
        if (!second.OpenJob(path, kSourceOpenFlags)) {
            ui::AfxMessageBox(IDS_CANNOT_OPEN_FILE, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    } catch (...) {
        ReportCurrentException();
        return false;
    }
    const ImportLookup &lookup = importLookup();
    // The order of the tests counts: both callbacks are checked before connect is called, and
    // findJob below runs only after connect has succeeded.
    if (!second.IsOpen() || !lookup.connect || !lookup.findJob || !lookup.connect(ui::AfxGetMainWnd()))
        return false;
    // Read now, while `second` is surely open, because newJob closes it.
    const bool hasOffer = second.GetOffer().Present;
    const CString associated = lookup.findJob(second);
    const ImportOptions &options = GetImportOptions();
    const auto merge = [&] {
        return MergeFromPath(path, false, false, options.matchImageKeys, options.importOffer,
                             options.importAspectRatios);
    };
    const auto newJob = [&](bool newKeys) {
        // `second` lets go of the file first, since NewJobFromJobFile opens it again itself. The
        // open job is closed before the kind of store is switched, and a failed switch stops
        // before anything is created.
        second.CloseJob();
        if (IsOpen())
            CloseJob();
        return SetImplementationKind(kSqlStoreKind) && NewJobFromJobFile(path, newKeys);
    };

    bool done = false;
    // No job found for the file: a new job may keep the file's keys or get new ones. When one is
    // found, the branch below offers a new job with new keys only.
    if (associated.IsEmpty()) {
        CImportGQVNotExistsDlg dialog(IsOpen(), hasOffer, ui::AfxGetMainWnd());
        switch (dialog.DoModal()) {
        case CImportGQVDlg::IDC_MERGE_CURRENT:
            done = merge();
            break;
        case CImportGQVDlg::IDC_NEW_JOB_KEEP_KEYS:
            done = newJob(false);
            break;
        case CImportGQVDlg::IDC_NEW_JOB_NEW_KEYS:
            done = newJob(true);
            break;
        default:
            return false;
        }
    } else {
        // False both when no job is open and when the open one is the associated job, so the test
        // below needs IsOpen as well to tell these apart.
        const bool otherJobOpen = IsOpen() && !IsSameJob(GetJobPath(), associated);
        CImportGQVExistsDlg dialog(otherJobOpen, hasOffer, ui::AfxGetMainWnd());
        switch (dialog.DoModal()) {
        case CImportGQVDlg::IDC_MERGE_ASSOCIATED:
            // The associated job has to be the open one before merging, as MergeFromPath merges
            // into whatever is open. If it is open already, it is used as it stands.
            if (otherJobOpen || !IsOpen()) {
                if (IsOpen())
                    CloseJob();
                if (!OpenJob(associated, kOpenLoadDesigns))
                    return false;
            }
            done = merge();
            break;
        case CImportGQVDlg::IDC_MERGE_CURRENT:
            done = merge();
            break;
        case CImportGQVDlg::IDC_NEW_JOB:
            done = newJob(true);
            break;
        default:
            return false;
        }
    }
    return done;
}

void CTheDocument::OnFileMerge()
{
    // Either the current store or the configured one being the file store is enough; otherwise the
    // command does nothing.
    if (GetImplementationKind() == kFileStoreKind || m_configuredKind == kFileStoreKind)
        OnFileMergeJobFile();
}

void CTheDocument::OnFileMergeJobFile()
{
    // This command and OnFileImportJobFile pass to each other by the kind of store: an open SQL
    // job imports, an open file job merges. The two conditions exclude each other, so the calls
    // cannot go round in a circle.
    if (IsOpen() && GetImplementationKind() == kSqlStoreKind) {
        OnFileImportJobFile();
        return;
    }
    RunCommand([this] {
        QList<CString> paths;
        const JobFileDialogs &dialogs = jobFileDialogs();
        if (!dialogs.chooseFiles || !dialogs.chooseFiles(ui::AfxGetMainWnd(), ui::LoadString(IDS_MERGE_FILE), paths))
            return;
        ui::WaitCursor cursor;
        const CBusyIndicator busy(IDS_MERGING, 1);
        for (const CString &path : paths) {
            // Cancel is looked at between files; the files merged before it stay merged.
            if (busy.IsCancelled())
                break;
            // The merge before this one had a wait cursor of its own, whose end may have changed
            // the pointer, so it is set again for each file.
            cursor.Restore();
            // The open job is passed over when it is among the chosen files, so it is not merged
            // into itself.
            if (IsOpen() && IsSameJob(GetJobPath(), path))
                continue;
            // A file that cannot be merged is reported by name and the next one merged.
            try {
                MergeFromPath(path, false, false, false, false, false);
            } catch (...) {
                ReportCurrentExceptionForFile(NativePath(path));
            }
        }
    });
}

void CTheDocument::OnFileImportJobFile()
{
    if (IsOpen() && GetImplementationKind() == kFileStoreKind) {
        OnFileMergeJobFile();
        return;
    }
    RunCommand([this] {
        // Comes first because the import may close the open job; when this returns false the
        // command stops with the job still open.
        if (!SaveModifiedJob())
            return;
        CString path;
        const JobFileDialogs &dialogs = jobFileDialogs();
        if (!dialogs.chooseFile || !dialogs.chooseFile(ui::AfxGetMainWnd(), CString(kImportFileTitle), false, path))
            return;
        // The job is saved only after a successful import and reopened only after a successful
        // save, so the reopening does not discard what was just imported.
        if (ImportJobFile(path) && SaveJob())
            store().ReopenJob(kOpenLoadDesigns);
    });
}

void CTheDocument::OnFileExportToJobFile()
{
    RunCommand([this] {
        CString path;
        const JobFileDialogs &dialogs = jobFileDialogs();
        if (!dialogs.chooseExportFile ||
            !dialogs.chooseExportFile(ui::AfxGetMainWnd(), ui::LoadString(IDS_SAVE_JOB), path))
            return;
        const COptions &options = GetOptions();
        ExportToJobFile(path, options.ExportToGQVIncludeImages, options.ExportToGQVIncludeOrders,
                        options.ExportToGQVIncludeOffer);
    });
}

void CTheDocument::OnFileNewFromJobFile()
{
    RunCommand([this] {
        if (!SaveModifiedJob())
            return;
        CString path;
        const JobFileDialogs &dialogs = jobFileDialogs();
        if (!dialogs.chooseNewFromFile ||
            !dialogs.chooseNewFromFile(ui::AfxGetMainWnd(), ui::LoadString(IDS_OPEN_JOB), path))
            return;
        // Reached only after a file was chosen, so Cancel leaves the open job alone. The job is
        // closed before the store is switched to the configured kind, in which the new job is
        // made.
        if (IsOpen())
            CloseJob();
        if (!SetImplementationKind(m_configuredKind))
            return;
        // Only a job that was really made enters the recent list, under its own path and not that
        // of the file it came from.
        if (NewJobFromJobFile(path, GetOptions().JobIndependentFromFrom)) {
            if (ui::WinApp *app = ui::AfxGetApp())
                app->AddToRecentFileList(GetJobPath());
        }
    });
}

// Deletes the open job only at the end of a chain: the user confirms, chooses a backup file, the
// export succeeds and the file passes BackupHoldsJob. A stop at any of these steps leaves the job
// in place, so DeleteJob must stay last.
void CTheDocument::OnFileDeleteJob()
{
    RunCommand([this] {
        if (ui::AfxMessageBox(CString(kDeleteQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CString path;
        const JobFileDialogs &dialogs = jobFileDialogs();
        if (!dialogs.chooseFile || !dialogs.chooseFile(ui::AfxGetMainWnd(), CString(kBackupFileTitle), true, path))
            return;
        if (!ExportToJobFile(path, true, true, false))
            return;
        // Opens the written file anew instead of relying on the export's result alone.
        if (!BackupHoldsJob(path)) {
            ui::AfxMessageBox(CString(kBackupDiffers), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        store().DeleteJob();
    });
}

// Compares the numbers of items, images and orders in the file with those of the open job, not
// their contents. A job with 200 items, 950 images and 40 orders fails against a file with 39
// orders. A file that does not open counts as not holding the job.
bool CTheDocument::BackupHoldsJob(const CString &path)
{
    CTheDocument backup(2);
    if (!backup.OpenJob(path, kSourceOpenFlags))
        return false;
    const auto counts = [](CTheDocument &job) {
        return std::make_tuple(job.GetItems().size(), job.GetAllImages().size(), job.GetOrderKeys().size());
    };
    return counts(backup) == counts(*this);
}

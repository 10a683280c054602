// CTheDocumentGQV, part: the container and its lifetime (create, open, save, save as, copy, close,
// compact, delete) and the job's identity.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "controls/busy/busyindicator.h"
#include "controls/options/options.h"
#include "document/commands/documentcommands.h"
#include "document/orders/defaultpackages.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "filestore/gqvfailure.h"
#include "filestore/jobfiledialogs.h"
#include "foundation/text/base64.h"
#include "foundation/errors/errortexts.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/savefile.h"
#include "foundation/files/systemutils.h"
#include "model/keycode.h"
#include "platform/com/comerror.h"
#include "platform/com/guid.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QDebug>
#include <QFileInfo>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {

const ui::StringRow kStrings[] = {
#include "filestore/strings.inc"
};

void registerStrings()
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

constexpr DWORD kOpenWritable = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;
constexpr DWORD kCreateDirect = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

void deleteDesigns(CDesigns *designs)
{
    if (designs && GetFileStoreHost())
        GetFileStoreHost()->DeleteDesigns(designs);
}

// The variant as the type asked for; a failed conversion raises the COM error.
Variant convert(const Variant &value, VARTYPE type)
{
    Variant out;
    ComCheck(VariantChangeType(&out, &value, 0, type));
    return out;
}

const Variant *findParameter(const JobParameters &params, const char *name)
{
    const auto it = params.find(CString(name));
    return it == params.end() ? nullptr : &it->second;
}

QByteArray native(const CString &path)
{
    return QFile::encodeName(NativePath(path));
}

// Two paths name one file: the same text, or the same file on disk.
bool sameFile(const CString &a, const CString &b)
{
    if (a == b)
        return true;
    struct stat sa {
    }, sb{};
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file a path names: through a symbolic link, the link's target, so that a replacement
// replaces the target and leaves the link a link.
CString resolveLink(const CString &path)
{
    const QFileInfo info(NativePath(path));
    return info.isSymLink() && !info.canonicalFilePath().isEmpty() ? CString(info.canonicalFilePath()) : path;
}

// No write bit at all: read-only for every user, whom access(2) would let write or not (root).
bool withoutWriteBits(const CString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && (st.st_mode & 0222) == 0;
}

// Opens an existing job file at `path` for no one else while it is replaced, so that no job open in
// another store (of this or another process) loses its file: one that is open raises "Cannot open
// file as it is in use.", as a second open does. Null when there is no job file to hold.
ComPtr<IStorage> holdTarget(const CString &path)
{
    ComPtr<IStorage> held;
    const HRESULT hr = StgOpenStorage(path, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, held.put());
    if (hr == STG_E_LOCKVIOLATION)
        throw CMyException(hr, ui::LoadString(IDS_FILE_IN_USE));
    return SUCCEEDED(hr) ? held : nullptr;
}

// Writes a compound file at `path` (made empty) holding a copy of `source`, committed and closed.
// Nothing waits for the disk: the copy is a SaveFile's, whose commit syncs it before it takes the
// job's name.
HRESULT copyStorageTo(IStorage *source, const CString &path)
{
    ComPtr<IStorage> copy;
    HRESULT hr = StgCreateDocfile(path, kCreateDirect, 0, copy.put());
    if (SUCCEEDED(hr))
        hr = source ? source->CopyTo(0, nullptr, nullptr, copy.get()) : E_POINTER;
    if (SUCCEEDED(hr))
        hr = copy->Commit(STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE);
    return hr;
}

// Removes what saves of the job at `path` killed half-way left beside it: the temporary files of its
// name, and the ".cmp" copy of a compaction of earlier versions.
void removeLeftoversOf(const CString &path)
{
    if (path.IsEmpty())
        return;
    savefile::SaveFile::RemoveLeftovers(path);
    savefile::RemoveIfLeftover(path + CString(".cmp"));
}

} // namespace

void RaiseStoreFailure(HRESULT hr, int line)
{
    // The user reads the system's text; where the store failed goes to the log only.
    qInfo().noquote() << "Job file store failure:" << CMyException(hr, "hr", "documentfilegqv", line).what();
    throw CMyException(hr, _com_error(hr).ErrorMessage());
}

void RaiseInvalidFile()
{
    throw CMyException(E_JOBFILE_UNREADABLE, ui::LoadString(IDS_FILE_INVALID));
}

bool IsDamage(HRESULT hr)
{
    return hr == STG_E_DOCFILECORRUPT || hr == STG_E_INVALIDHEADER;
}

void RaiseReadFailure(HRESULT hr, int line)
{
    if (IsDamage(hr))
        RaiseInvalidFile();
    RaiseStoreFailure(hr, line);
}

void RaiseUserFailure(HRESULT hr, UINT messageId)
{
    CString system;
    FormatWin32ErrorTextW(system, uint32_t(hr));
    throw CMyException(hr,
                       ui::LoadString(messageId) + CString(" ") + ui::LoadString(IDS_ERROR) + CString(": ") + system);
}

std::unique_ptr<CTheDocumentImpl> MakeFileStore(CTheDocument *owner)
{
    return std::make_unique<CTheDocumentGQV>(owner);
}

void StartFileStore()
{
    registerStrings();
    CTheDocument::RegisterStoreKind(
        kFileStoreKind,
        {MakeFileStore, {}, [](QWidget *parent, const CString &title, bool, CString &path, JobParameters &) {
             const std::unique_ptr<ui::FileDialog> dialog = CreateJobFileDialog(false);
             return RunJobFileDialog(parent, title, false, path, *dialog);
         },
         [](CTheDocumentImpl &store) -> std::optional<quint64> {
             const auto *fileStore = dynamic_cast<const CTheDocumentGQV *>(&store);
             return fileStore ? std::optional(fileStore->ItemsStamp()) : std::nullopt;
         }});
    RegisterJobFileDialogs(JobFileDialogsForDocument());
}

// The wait cursor and a busy message for one long step.
class CTheDocumentGQV::Busy {
public:
    explicit Busy(UINT messageId) : m_indicator(messageId) {}

private:
    ui::WaitCursor m_cursor;
    CBusyIndicator m_indicator;
};

namespace {

// Freezes the store for its lifetime, as the document's freeze does.
class Frozen {
public:
    explicit Frozen(CTheDocumentImpl &store) : m_store(store) { m_store.Freeze(0); }
    ~Frozen() { m_store.Unfreeze(0); }

private:
    CTheDocumentImpl &m_store;
};

} // namespace

CTheDocumentGQV::DATA::DATA(CTheDocumentGQV &store)
    : m_draftSize(UINT32(GetOptions().DefaultDraftSize)), m_designs(nullptr, deleteDesigns), m_imageStorage(store)
{
}

CTheDocumentGQV::CTheDocumentGQV(CTheDocument *owner) : CTheDocumentImpl(owner), d(std::make_unique<DATA>(*this))
{
    // Fields ... asks the job file host for its sheet; stores are made by tests without the
    // program's start-up, so each store registers the (store-independent) check.
    doccmd::RegisterDetailFieldsSheetCheck([] {
        FileStoreHost *host = GetFileStoreHost();
        return host && host->HasDetailFieldsSheet();
    });
    registerStrings();
}

CTheDocumentGQV::~CTheDocumentGQV()
{
    ResetColorProfiles();
    d->m_root.reset();
    savefile::RemoveQuietly(d->m_temporaryPath);
}

void CTheDocumentGQV::RaiseEvent(Event &&event)
{
    if (CTheDocument *owner = GetOwner())
        owner->RaiseEvent(std::move(event));
}

void CTheDocumentGQV::SetModified(std::optional<GqvTopic> topic)
{
    d->m_modified = true;
    if (topic)
        d->m_changed.set(size_t(*topic));
}

void CTheDocumentGQV::RaiseStartEvents(Event &&lifetime, const CString &oldPackSet, const CString &oldTemplateFolder)
{
    RaiseEvent(std::move(lifetime));
    RaiseEvent(QueuesSelectedEvent(d->m_selectedQueue));
    if (d->m_selectedPackSet != oldPackSet)
        RaiseEvent(PackSetSelectedEvent(d->m_selectedPackSet));
    if (d->m_templateFolder != oldTemplateFolder)
        RaiseEvent(TemplateFolderEvent(d->m_templateFolder));
}

// ---- Create ----

CString CTheDocumentGQV::MakeTemporaryJobFile()
{
    CString name;
    if (MakeTempFileName(GetOptions().FilesPath, CString("~kq"), 0, name) ||
        MakeTempFileName(CString(), CString("~kq"), 0, name))
        return name;
    throw CMyException(savefile::HResultFromErrno(errno), "HRESULT_FROM_WIN32(GetLastError())", "documentfilegqv",
                       __LINE__);
}

void CTheDocumentGQV::CreateRoot(const CString &target, UINT32 flags)
{
    d->m_root.reset();
    const DWORD mode = kCreateDirect | ((flags & 4) ? 0 : STGM_TRANSACTED);
    const HRESULT hr = StgCreateDocfile(target, mode, 0, d->m_root.put());
    // A job file another store holds is left whole and refused as a second open is.
    if (hr == STG_E_LOCKVIOLATION)
        throw CMyException(hr, ui::LoadString(IDS_FILE_IN_USE));
    if (FAILED(hr))
        RaiseUserFailure(hr, IDS_CANNOT_CREATE_FILE);
}

void CTheDocumentGQV::SetUpNewJob(const CString &workspaceCode, const JobParameters &params, bool setUpTemplates)
{
    FileStoreHost *host = GetFileStoreHost();
    d->m_workspaceCode = workspaceCode;
    d->m_templateFolder.Empty();
    std::optional<JobWorkspace> workspace;
    if (!workspaceCode.IsEmpty() && host)
        workspace = host->FindWorkspace(workspaceCode);
    if (setUpTemplates && CreateDesigns()) {
        if (!workspace || (workspace->flags & 4))
            host->SetDesignsSourceFolder(d->m_designs.get(), CString());
        else
            host->SetDesignsSourceJob(d->m_designs.get(), d->m_workspaceCode, workspace->code, CString());
    }
    const Variant *empty = findParameter(params, "Empty");
    if (!empty || !convert(*empty, VT_BOOL).boolVal) {
        SetDetailFieldSet(workspace && !(workspace->flags & 2) ? workspace->detailFields : GetDefaultDetailFields());
        d->m_packages = GetDefaultPackages();
        d->m_aspectRatios = workspace && !(workspace->flags & 1) ? workspace->aspectRatios : GetDefaultAspectRatios();
    }
}

// Makes a new job: at `path` (titled), else, with the option FileOnNew, at a path the save
// dialog asks for, else in a "~kq" temporary file (untitled). Flags: 1 clears the
// keep-image-numbers flag, 2 the final image size, 4 makes a direct (not transacted) file.
// Parameters "Empty", "DraftSize", "PrimaryIsFirst", "FileKey". False when the user cancels; a
// failure raises CMyException with the user's message and leaves no file behind.
bool CTheDocumentGQV::CreateJob(const std::optional<CString> &path, UINT32 flags, const JobParameters &params,
                                bool setUpTemplates)
{
    FileStoreHost *host = GetFileStoreHost();
    CString workspaceCode;
    if (host && host->WorkspacesEnabled() && !host->SelectWorkspace(ui::AfxGetMainWnd(), workspaceCode))
        return false;

    const bool fileOnNew = GetOptions().FileOnNew;
    CString target;
    bool titled = true;
    if (path && !path->IsEmpty()) {
        target = *path;
    } else if (fileOnNew) {
        auto dialog = CreateJobFileDialog(true);
        if (!RunJobFileDialog(ui::AfxGetMainWnd(), ui::LoadString(IDS_NEW_JOB), true, target, *dialog))
            return false;
    } else {
        target = MakeTemporaryJobFile();
        titled = false;
    }

    if (d->m_open)
        CloseJob();
    try {
        CreateRoot(target, flags);
    } catch (...) {
        if (!titled)
            savefile::RemoveQuietly(target);
        throw;
    }
    const CString oldTemplateFolder = d->m_templateFolder;
    const CString oldPackSet = d->m_selectedPackSet;
    try {
        SetUpNewJob(workspaceCode, params, setUpTemplates);

        const Variant *draft = findParameter(params, "DraftSize");
        d->m_draftSize = draft ? UINT32(convert(*draft, VT_I4).lVal) : UINT32(GetOptions().DefaultDraftSize);
        const Variant *primary = findParameter(params, "PrimaryIsFirst");
        d->m_primaryIsFirst = primary && convert(*primary, VT_BOOL).boolVal;
        if (flags & 1)
            d->m_keepImageNumbers = false;
        // A new job reduces no imported image until its properties say so, whatever the job open
        // before in this store had set.
        d->m_finalImageSize = kNoImageReduction;

        AddDefaultQueue();
        SelectStartQueue();

        const Variant *key = findParameter(params, "FileKey");
        d->m_jobKey = key ? CString(convert(*key, VT_BSTR).bstrVal) : MakeRandomKeyCode();
        const GUID gid = NewGuid();
        std::memcpy(d->m_gid.data(), &gid, d->m_gid.size());
        d->m_createdUsage.Clear();
        d->m_savedUsage.Clear();
        d->m_openCount = 1;
        d->m_open = true;
        d->m_readOnly = false;
        d->m_path = titled ? target : CString();
        d->m_temporaryPath = titled ? CString() : target;
        HoldFile(target);
        SetJobDefaultColorSpaces(true);
        if (fileOnNew)
            SaveJob();
    } catch (...) {
        // A job that could not be made leaves no file and no open job behind.
        d->m_root.reset();
        savefile::RemoveQuietly(target);
        d->m_temporaryPath.Empty();
        d->m_path.Empty();
        d->m_open = false;
        throw;
    }
    d->m_modified = false;
    RaiseStartEvents(FileNewEvent(), oldPackSet, oldTemplateFolder);
    return true;
}

// ---- Open ----

void CTheDocumentGQV::OpenRoot(const CString &path, UINT32 flags)
{
    d->m_root.reset();
    HRESULT hr;
    if (flags & 2) {
        hr = StgOpenStorage(path, nullptr, STGM_SHARE_DENY_WRITE | STGM_READ, nullptr, 0, d->m_root.put());
        d->m_readOnly = true;
    } else {
        hr = withoutWriteBits(path) ? STG_E_ACCESSDENIED
                                    : StgOpenStorage(path, nullptr, kOpenWritable, nullptr, 0, d->m_root.put());
        d->m_readOnly = false;
        if (hr == STG_E_ACCESSDENIED) {
            hr = StgOpenStorage(path, nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ, nullptr, 0,
                                d->m_root.put());
            d->m_readOnly = true;
        }
    }
    if (hr == STG_E_LOCKVIOLATION)
        throw CMyException(hr, ui::LoadString(IDS_FILE_IN_USE));
    // The compound-file code's answer for a file that is not one (its system text would say that
    // the file already exists).
    if (hr == STG_E_FILEALREADYEXISTS)
        throw CMyException(hr, ui::LoadString(IDS_FILE_INVALID));
    if (IsDamage(hr))
        RaiseInvalidFile();
    if (FAILED(hr))
        RaiseUserFailure(hr, IDS_CANNOT_OPEN_FILE);
}

void CTheDocumentGQV::SetUpTemplateSource(const CString &path, bool setUp)
{
    CString ownFolder = CombinePath(GetDirectory(path), GetFileTitle(path) + CString("#templates"));
    if (!QFileInfo(NativePath(ownFolder)).isDir())
        ownFolder.Empty();
    FileStoreHost *host = GetFileStoreHost();
    std::optional<JobWorkspace> workspace;
    if (!d->m_workspaceCode.IsEmpty()) {
        if (host)
            workspace = host->FindWorkspace(d->m_workspaceCode);
        if (!workspace) {
            CString text = ui::LoadString(IDS_MISSING_WORKSPACE);
            text.Replace(CString("%1!s!"), d->m_workspaceCode);
            ui::AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        }
    }
    if (setUp && CreateDesigns()) {
        if (!workspace || (workspace->flags & 4))
            host->SetDesignsSourceFolder(d->m_designs.get(), ownFolder);
        else
            host->SetDesignsSourceJob(d->m_designs.get(), d->m_workspaceCode, workspace->code, ownFolder);
    }
}

// Opens a job file read-write, or read-only with flags bit 2 or when write access is denied.
// A held lock raises "Cannot open file as it is in use."; an unreadable file the messages of the
// reader. A failure leaves the store closed. Flags bit 8 sets up the job's template source.
bool CTheDocumentGQV::OpenJob(const CString &path, UINT32 flags)
{
    // Resolved once: through a link the job stays the link's target for every later save.
    const CString file = resolveLink(path);
    OpenRoot(file, flags);
    ui::WaitCursor cursor;
    const CString oldTemplateFolder = d->m_templateFolder;
    ReadJobStorage(d->m_root, d->m_readOnly);

    const CString oldPackSet = d->m_selectedPackSet;
    SelectStartQueue();
    SetUpTemplateSource(path, (flags & 8) != 0);

    if (!d->m_skippedTopics.empty()) {
        CString topics;
        for (const UINT topic : d->m_skippedTopics)
            topics += (topics.IsEmpty() ? CString() : CString(", ")) + ui::LoadString(topic);
        CString text = ui::LoadString(IDS_TOPICS_FROM_NEWER_VERSION);
        text.Replace(CString("%1!s!"), topics);
        ui::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }

    d->m_open = true;
    d->m_path = path;
    HoldFile(file);
    if (!d->m_readOnly)
        removeLeftoversOf(file);
    SetJobDefaultColorSpaces(false);
    d->m_modified = false;
    RaiseStartEvents(FileOpenEvent(), oldPackSet, oldTemplateFolder);
    // Records that share an id were all kept; the user hears of them once per open.
    if (!d->m_duplicateIds.IsEmpty())
        ui::AfxMessageBox(d->m_duplicateIds.Text(), MB_OK | MB_ICONWARNING);
    if (d->m_keepImageNumbers) {
        // The group images are numbered afresh with their topic; the flag is saved cleared.
        d->m_keepImageNumbers = false;
        SetModified();
    }
    return true;
}

void CTheDocumentGQV::ReadJobStorage(ComPtr<IStorage> root, bool readOnly)
{
    d->m_root = std::move(root);
    d->m_readOnly = readOnly;
    d->m_skippedTopics.clear();
    try {
        ReadJobFile();
    } catch (...) {
        ClearAll();
        throw;
    }
    ++d->m_openCount;
}

// Closes and opens the same path again; false when no job is open or the close failed.
bool CTheDocumentGQV::ReopenJob(UINT32 flags)
{
    if (!d->m_open)
        return false;
    const CString path = d->m_path;
    if (!CloseJob())
        return false;
    return OpenJob(path, flags);
}

// ---- Save ----

bool CTheDocumentGQV::SaveJob()
{
    if (d->m_readOnly)
        return true;
    if (!GetOptions().FileOnNew && IsUntitled())
        return SaveJobAs();
    if (!FileStillHeld()) {
        // The file the job writes into is no longer under its name: a save would look done and
        // be lost with the unlinked file.
        if (ui::AfxMessageBox(IDS_FILE_REPLACED, MB_YESNO | MB_ICONWARNING) == IDYES)
            return SaveJobAs();
        return false;
    }
    Frozen frozen(*this);
    RaiseEvent(FileSavingEvent());
    {
        Busy busy(IDS_SAVING_FILE);
        WriteJobFile();
        d->m_modified = false;
        RaiseEvent(FileSavedEvent());
    }
    removeLeftoversOf(d->m_file.path);
    return true;
}

void CTheDocumentGQV::HoldFile(const CString &path)
{
    d->m_file = HeldFile();
    d->m_file.path = resolveLink(path);
    struct stat st {};
    if (::stat(native(d->m_file.path).constData(), &st) == 0) {
        d->m_file.device = quint64(st.st_dev);
        d->m_file.inode = quint64(st.st_ino);
    }
}

bool CTheDocumentGQV::FileStillHeld() const
{
    struct stat st {};
    return ::stat(native(d->m_file.path).constData(), &st) == 0 && quint64(st.st_dev) == d->m_file.device &&
           quint64(st.st_ino) == d->m_file.inode;
}

bool CTheDocumentGQV::SaveJobAs()
{
    CString chosen;
    auto dialog = CreateJobFileDialog(true);
    if (!RunJobFileDialog(ui::AfxGetMainWnd(), ui::LoadString(IDS_NEW_JOB), true, chosen, *dialog))
        return false;
    // Paths differing only in case are two files here; the same file is found on the disk.
    if (!d->m_path.IsEmpty() && sameFile(chosen, d->m_path))
        return SaveJob();

    Frozen frozen(*this);
    RaiseEvent(FileSavingAsEvent());
    {
        Busy busy(IDS_SAVING_FILE);
        SaveAsTo(chosen);
    }
    d->m_modified = false;
    // Once "saving as" (the old path), then "saved" with the new path.
    RaiseEvent(FileSavedEvent());
    return true;
}

bool CTheDocumentGQV::SaveAsTo(const CString &chosen)
{
    const CString target = resolveLink(chosen);
    const ComPtr<IStorage> held = holdTarget(target);
    if (!d->m_temporaryPath.IsEmpty()) {
        WriteJobFile();
        d->m_root.reset();
        // The temporary file is whole and committed: renamed into place it is never seen half
        // written; from another file system it is copied beside the target first.
        int error = savefile::ReplaceFile(d->m_temporaryPath, target);
        if (error == EXDEV) {
            savefile::SaveFile beside(target);
            error = beside.Create();
            if (!error)
                error = savefile::CopyFileSynced(d->m_temporaryPath, beside.Path());
            if (!error)
                error = beside.Commit();
            if (!error)
                savefile::RemoveQuietly(d->m_temporaryPath);
        }
        if (error) {
            const HRESULT hr = StgOpenStorage(d->m_temporaryPath, nullptr, kOpenWritable, nullptr, 0, d->m_root.put());
            if (FAILED(hr))
                d->m_root.reset();
            RaiseUserFailure(savefile::HResultFromErrno(error), IDS_CANNOT_SAVE_FILE);
        }
        d->m_temporaryPath.Empty();
        savefile::GiveNewFileMode(target);
        const HRESULT hr = StgOpenStorage(target, nullptr, kOpenWritable, nullptr, 0, d->m_root.put());
        if (FAILED(hr)) {
            // The file holds the whole job; a job without its file cannot go on.
            d->m_path = chosen;
            d->m_modified = false;
            CloseJob();
            RaiseUserFailure(hr, IDS_CANNOT_OPEN_FILE);
        }
        d->m_path = chosen;
        HoldFile(target);
        d->m_readOnly = false;
        return true;
    }

    // The copy is made and saved beside the chosen path and renamed over it only when whole.
    savefile::SaveFile beside(target);
    if (const int error = beside.Create())
        RaiseUserFailure(savefile::HResultFromErrno(error), IDS_CANNOT_SAVE_FILE);
    HRESULT hr = copyStorageTo(d->m_root.get(), beside.Path());
    ComPtr<IStorage> copy;
    if (SUCCEEDED(hr))
        hr = StgOpenStorage(beside.Path(), nullptr, kOpenWritable, nullptr, 0, copy.put());
    if (FAILED(hr))
        RaiseUserFailure(hr, IDS_CANNOT_SAVE_FILE);
    ComPtr<IStorage> old = std::exchange(d->m_root, copy);
    const bool oldReadOnly = std::exchange(d->m_readOnly, false);
    const auto marks = d->m_changed;
    auto restore = [&] {
        d->m_root = old;
        d->m_readOnly = oldReadOnly;
        d->m_changed = marks;
    };
    try {
        WriteJobFile();
    } catch (...) {
        restore();
        throw;
    }
    // The open file moves with its name: the store keeps it open under the chosen path.
    if (const int error = beside.Commit()) {
        restore();
        RaiseUserFailure(savefile::HResultFromErrno(error), IDS_CANNOT_SAVE_FILE);
    }
    d->m_path = chosen;
    HoldFile(target);
    removeLeftoversOf(target);
    return true;
}

bool CTheDocumentGQV::SaveCopyToFile(const CString &path)
{
    const CString target = resolveLink(path);
    const ComPtr<IStorage> held = holdTarget(target);
    savefile::SaveFile beside(target);
    HRESULT hr = savefile::HResultFromErrno(beside.Create());
    if (SUCCEEDED(hr))
        hr = copyStorageTo(d->m_root.get(), beside.Path());
    if (SUCCEEDED(hr))
        hr = savefile::HResultFromErrno(beside.Commit());
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    removeLeftoversOf(target);
    return true;
}

// ---- Close ----

bool CTheDocumentGQV::CloseJob()
{
    if (!d->m_open)
        return true;
    Frozen frozen(*this);
    if (GetOptions().FileOnNew && d->m_modified && !SaveJob())
        return false;
    RaiseEvent(FileClosingEvent());
    emit fileClosing();
    ClearAll();
    RaiseEvent(FileCloseEvent());
    emit fileClosed();
    return true;
}

// Asks whether to save a modified job (without FileOnNew): false means cancel.
bool CTheDocumentGQV::SaveModified()
{
    if (!d->m_open)
        return true;
    Frozen frozen(*this);
    if (!d->m_modified || GetOptions().FileOnNew)
        return true;
    switch (ui::AfxMessageBox(IDS_SAVE_MODIFIED, MB_YESNOCANCEL)) {
    case IDYES:
        return SaveJob();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CTheDocumentGQV::CloseAndCompactJob()
{
    const CString path = d->m_file.path;
    if (!d->m_open || !CloseJob())
        return false;
    Busy busy(IDS_COMPACTING_FILE);
    // The job's file stays locked until the compact copy replaces it.
    ComPtr<IStorage> source;
    HRESULT hr = StgOpenStorage(path, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, source.put());
    if (hr == STG_E_LOCKVIOLATION)
        throw CMyException(hr, ui::LoadString(IDS_FILE_IN_USE));
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    savefile::SaveFile compact(path);
    hr = savefile::HResultFromErrno(compact.Create());
    if (SUCCEEDED(hr))
        hr = copyStorageTo(source.get(), compact.Path());
    if (SUCCEEDED(hr))
        hr = savefile::HResultFromErrno(compact.Commit());
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    // The replaced file goes with its last handle. Freeing a large file's blocks (which some file
    // systems also trim) takes about a second a gigabyte: nobody waits for it.
    QThreadPool::globalInstance()->start([replaced = source.detach()] { replaced->Release(); });
    removeLeftoversOf(path);
    return true;
}

bool CTheDocumentGQV::DeleteJob()
{
    d->m_modified = false;
    const CString path = d->m_path;
    // A file another program put under the name is not the job's to delete.
    const bool ours = FileStillHeld();
    CloseJob();
    if (ours)
        savefile::RemoveQuietly(path);
    return true;
}

// ---- Identity ----

CString CTheDocumentGQV::EnsureJobKey()
{
    if (d->m_jobKey.IsEmpty()) {
        d->m_jobKey = MakeRandomKeyCode();
        SetModified();
    }
    return d->m_jobKey;
}

CString CTheDocumentGQV::RenewJobKey()
{
    d->m_jobKey = MakeRandomKeyCode();
    SetModified();
    return d->m_jobKey;
}

// The GID as 22 characters of URL-safe base64.
CString CTheDocumentGQV::GetJobGID()
{
    return CString(EncodeDigestBase64(d->m_gid.data()).c_str());
}

CString CTheDocumentGQV::GetJobPath()
{
    return d->m_open ? d->m_path : CString();
}

// The file title, "<untitled>" for an untitled job, empty when none is open.
CString CTheDocumentGQV::GetJobName()
{
    if (!d->m_open)
        return CString();
    return d->m_path.IsEmpty() ? ui::LoadString(IDS_UNTITLED) : GetFileTitle(d->m_path);
}

// The file name with its extension, "<untitled>" for an untitled job, empty when none is open.
CString CTheDocumentGQV::GetJobTitle()
{
    if (!d->m_open)
        return CString();
    return d->m_path.IsEmpty() ? ui::LoadString(IDS_UNTITLED) : GetFileName(d->m_path);
}

bool CTheDocumentGQV::KeepsImageNumbers(int kind)
{
    return kind == kIndividualImages && d->m_keepImageNumbers;
}

// The job's design set, made by the host on first use; null without a host.
CDesigns *CTheDocumentGQV::CreateDesigns()
{
    if (!d->m_designs)
        if (FileStoreHost *host = GetFileStoreHost())
            d->m_designs.reset(host->CreateDesigns());
    return d->m_designs.get();
}

// CTheDocumentGQV, part: the container and its lifetime (create, open, save, save as, copy, close,
// compact, delete) and the job's identity.
#include "filestore/documentgqv.h"

#include "app/controls/busyindicator.h"
#include "app/controls/options.h"
#include "document/defaultpackages.h"
#include "document/document.h"
#include "filestore/filereplace.h"
#include "filestore/filestorehost.h"
#include "filestore/gqvfailure.h"
#include "filestore/jobfiledialogs.h"
#include "foundation/base64.h"
#include "foundation/errortexts.h"
#include "foundation/pathtexts.h"
#include "foundation/systemutils.h"
#include "model/keycode.h"
#include "platform/comerror.h"
#include "platform/guid.h"
#include "platform/storage/compoundfile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/winapp.h"

#include <QFileInfo>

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

// A new file gets the mode a plain create would give it, not the 0600 of a temporary file.
void giveDefaultMode(const CString &path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(NativePath(path)).constData(), 0666 & ~mask);
}

// Two paths name one file: the same text, or the same file on disk.
bool sameFile(const CString &a, const CString &b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(NativePath(a)).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(NativePath(b)).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

void RaiseStoreFailure(HRESULT hr, int line) { throw CMyException(hr, "hr", "documentfilegqv", line); }

void RaiseUserFailure(HRESULT hr, UINT messageId)
{
    CString system;
    FormatWin32ErrorTextW(system, uint32_t(hr));
    throw CMyException(hr, ui::LoadString(messageId) + CString(" ") + ui::LoadString(IDS_ERROR) + CString(": ") + system);
}

void StartFileStore()
{
    registerStrings();
    CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<CTheDocumentGQV>(owner); }, {},
            [](QWidget *parent, const CString &title, bool, CString &path, JobParameters &) {
                const std::unique_ptr<ui::FileDialog> dialog = CreateJobFileDialog(false);
                return RunJobFileDialog(parent, title, false, path, *dialog);
            }});
    CTheDocument::RegisterJobFileDialogs(JobFileDialogsForDocument());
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

CTheDocumentGQV::CTheDocumentGQV(CTheDocument *owner)
    : CTheDocumentImpl(owner), m_draftSize(UINT32(GetOptions().DefaultDraftSize)), m_designs(nullptr, deleteDesigns)
{
    registerStrings();
}

CTheDocumentGQV::~CTheDocumentGQV()
{
    m_root.reset();
    gqvfiles::RemoveQuietly(m_temporaryPath);
}

void CTheDocumentGQV::RaiseEvent(Event &&event)
{
    if (CTheDocument *owner = GetOwner())
        owner->RaiseEvent(std::move(event));
}

void CTheDocumentGQV::SetModified(std::optional<GqvTopic> topic)
{
    m_modified = true;
    if (topic)
        m_changed.set(size_t(*topic));
}

void CTheDocumentGQV::RaiseStartEvents(Event &&lifetime, const CString &oldPackSet, const CString &oldTemplateFolder)
{
    RaiseEvent(std::move(lifetime));
    RaiseEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_selectedPackSet != oldPackSet)
        RaiseEvent(PackSetSelectedEvent(m_selectedPackSet));
    if (m_templateFolder != oldTemplateFolder)
        RaiseEvent(TemplateFolderEvent(m_templateFolder));
}

// ---- Create ----

CString CTheDocumentGQV::MakeTemporaryJobFile()
{
    CString name;
    if (MakeTempFileName(GetOptions().FilesPath, CString("~kq"), 0, name) ||
        MakeTempFileName(CString(), CString("~kq"), 0, name))
        return name;
    throw CMyException(gqvfiles::HResultFromErrno(errno), "HRESULT_FROM_WIN32(GetLastError())", "documentfilegqv",
                       __LINE__);
}

void CTheDocumentGQV::CreateRoot(const CString &target, UINT32 flags)
{
    m_root.reset();
    const DWORD mode = kCreateDirect | ((flags & 4) ? 0 : STGM_TRANSACTED);
    const HRESULT hr = StgCreateDocfile(target, mode, 0, m_root.put());
    if (FAILED(hr))
        RaiseUserFailure(hr, IDS_CANNOT_CREATE_FILE);
}

void CTheDocumentGQV::SetUpNewJob(const CString &workspaceCode, const JobParameters &params, bool setUpTemplates)
{
    FileStoreHost *host = GetFileStoreHost();
    m_workspaceCode = workspaceCode;
    m_templateFolder.Empty();
    std::optional<JobWorkspace> workspace;
    if (!workspaceCode.IsEmpty() && host)
        workspace = host->FindWorkspace(workspaceCode);
    if (setUpTemplates && CreateDesigns()) {
        if (!workspace || (workspace->flags & 4))
            host->SetDesignsSourceFolder(m_designs.get(), CString());
        else
            host->SetDesignsSourceJob(m_designs.get(), m_workspaceCode, workspace->code, CString());
    }
    const Variant *empty = findParameter(params, "Empty");
    if (!empty || !convert(*empty, VT_BOOL).boolVal) {
        // A workspace keeps no detail fields of its own yet, so every new job starts from the program's.
        SetDetailFieldSet(GetDefaultDetailFields());
        m_packages = GetDefaultPackages();
        m_aspectRatios = workspace && !(workspace->flags & 1) ? workspace->aspectRatios : GetDefaultAspectRatios();
    }
}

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

    if (m_open)
        CloseJob();
    try {
        CreateRoot(target, flags);
    } catch (...) {
        if (!titled)
            gqvfiles::RemoveQuietly(target);
        throw;
    }
    const CString oldTemplateFolder = m_templateFolder;
    const CString oldPackSet = m_selectedPackSet;
    try {
        SetUpNewJob(workspaceCode, params, setUpTemplates);

        const Variant *draft = findParameter(params, "DraftSize");
        m_draftSize = draft ? UINT32(convert(*draft, VT_I4).lVal) : UINT32(GetOptions().DefaultDraftSize);
        const Variant *primary = findParameter(params, "PrimaryIsFirst");
        m_primaryIsFirst = primary && convert(*primary, VT_BOOL).boolVal;
        if (flags & 1)
            m_keepImageNumbers = false;
        // A new job reduces no imported image until its properties say so, whatever the job open
        // before in this store had set.
        m_finalImageSize = kNoImageReduction;

        AddDefaultQueue();
        SelectStartQueue();

        const Variant *key = findParameter(params, "FileKey");
        m_jobKey = key ? CString(convert(*key, VT_BSTR).bstrVal) : MakeRandomKeyCode();
        const GUID gid = NewGuid();
        std::memcpy(m_gid.data(), &gid, m_gid.size());
        m_createdUsage.Clear();
        m_savedUsage.Clear();
        m_openCount = 1;
        m_open = true;
        m_readOnly = false;
        m_path = titled ? target : CString();
        m_temporaryPath = titled ? CString() : target;
        SetJobDefaultColorSpaces(true);
        if (fileOnNew)
            SaveJob();
    } catch (...) {
        // A job that could not be made leaves no file and no open job behind.
        m_root.reset();
        gqvfiles::RemoveQuietly(target);
        m_temporaryPath.Empty();
        m_path.Empty();
        m_open = false;
        throw;
    }
    m_modified = false;
    RaiseStartEvents(FileNewEvent(), oldPackSet, oldTemplateFolder);
    return true;
}

// ---- Open ----

void CTheDocumentGQV::OpenRoot(const CString &path, UINT32 flags)
{
    m_root.reset();
    HRESULT hr;
    if (flags & 2) {
        hr = StgOpenStorage(path, nullptr, STGM_SHARE_DENY_WRITE | STGM_READ, nullptr, 0, m_root.put());
        m_readOnly = true;
    } else {
        hr = StgOpenStorage(path, nullptr, kOpenWritable, nullptr, 0, m_root.put());
        m_readOnly = false;
        if (hr == STG_E_ACCESSDENIED) {
            hr = StgOpenStorage(path, nullptr, STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ, nullptr, 0,
                                m_root.put());
            m_readOnly = true;
        }
    }
    if (hr == STG_E_LOCKVIOLATION)
        throw CMyException(hr, ui::LoadString(IDS_FILE_IN_USE));
    // The compound-file code's answer for a file that is not one (its system text would say that
    // the file already exists).
    if (hr == STG_E_FILEALREADYEXISTS)
        throw CMyException(hr, ui::LoadString(IDS_FILE_INVALID));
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
    if (!m_workspaceCode.IsEmpty()) {
        if (host)
            workspace = host->FindWorkspace(m_workspaceCode);
        if (!workspace) {
            CString text = ui::LoadString(IDS_MISSING_WORKSPACE);
            text.Replace(CString("%1!s!"), m_workspaceCode);
            ui::AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        }
    }
    if (setUp && CreateDesigns()) {
        if (!workspace || (workspace->flags & 4))
            host->SetDesignsSourceFolder(m_designs.get(), ownFolder);
        else
            host->SetDesignsSourceJob(m_designs.get(), m_workspaceCode, workspace->code, ownFolder);
    }
}

bool CTheDocumentGQV::OpenJob(const CString &path, UINT32 flags)
{
    OpenRoot(path, flags);
    ui::WaitCursor cursor;
    const CString oldTemplateFolder = m_templateFolder;
    ReadJobStorage(m_root, m_readOnly);

    const CString oldPackSet = m_selectedPackSet;
    SelectStartQueue();
    SetUpTemplateSource(path, (flags & 8) != 0);

    m_open = true;
    m_path = path;
    SetJobDefaultColorSpaces(false);
    m_modified = false;
    RaiseStartEvents(FileOpenEvent(), oldPackSet, oldTemplateFolder);
    // Records that share an id were all kept; the user hears of them once per open.
    if (!m_duplicateIds.IsEmpty())
        ui::AfxMessageBox(m_duplicateIds.Text(), MB_OK | MB_ICONWARNING);
    if (m_keepImageNumbers) {
        // The group images are numbered afresh with their topic; the flag is saved cleared.
        m_keepImageNumbers = false;
        SetModified();
    }
    return true;
}

void CTheDocumentGQV::ReadJobStorage(ComPtr<IStorage> root, bool readOnly)
{
    m_root = std::move(root);
    m_readOnly = readOnly;
    try {
        ReadJobFile();
    } catch (...) {
        ClearAll();
        throw;
    }
    ++m_openCount;
}

bool CTheDocumentGQV::ReopenJob(UINT32 flags)
{
    if (!m_open)
        return false;
    const CString path = m_path;
    if (!CloseJob())
        return false;
    return OpenJob(path, flags);
}

// ---- Save ----

bool CTheDocumentGQV::SaveJob()
{
    if (m_readOnly)
        return true;
    if (!GetOptions().FileOnNew && IsUntitled())
        return SaveJobAs();
    Frozen frozen(*this);
    RaiseEvent(FileSavingEvent());
    {
        Busy busy(IDS_SAVING_FILE);
        WriteJobFile();
        m_modified = false;
        RaiseEvent(FileSavedEvent());
    }
    return true;
}

bool CTheDocumentGQV::SaveJobAs()
{
    CString chosen;
    auto dialog = CreateJobFileDialog(true);
    if (!RunJobFileDialog(ui::AfxGetMainWnd(), ui::LoadString(IDS_NEW_JOB), true, chosen, *dialog))
        return false;
    // Paths differing only in case are two files here; the same file is found on the disk.
    if (!m_path.IsEmpty() && sameFile(chosen, m_path))
        return SaveJob();

    Frozen frozen(*this);
    RaiseEvent(FileSavingAsEvent());
    {
        Busy busy(IDS_SAVING_FILE);
        SaveAsTo(chosen);
    }
    m_modified = false;
    // Once "saving as" (the old path), then "saved" with the new path.
    RaiseEvent(FileSavedEvent());
    return true;
}

bool CTheDocumentGQV::SaveAsTo(const CString &chosen)
{
    if (!m_temporaryPath.IsEmpty()) {
        WriteJobFile();
        m_root.reset();
        // The temporary file is whole and committed: renamed into place it is never seen half
        // written; from another file system it is copied beside the target first.
        int error = gqvfiles::ReplaceFile(m_temporaryPath, chosen);
        if (error == EXDEV) {
            const CString beside = gqvfiles::MakeTemporaryBeside(chosen);
            error = beside.IsEmpty() ? errno : gqvfiles::CopyFileSynced(m_temporaryPath, beside);
            if (!error)
                error = gqvfiles::ReplaceFile(beside, chosen);
            if (error)
                gqvfiles::RemoveQuietly(beside);
            else
                gqvfiles::RemoveQuietly(m_temporaryPath);
        }
        if (error) {
            const HRESULT hr = StgOpenStorage(m_temporaryPath, nullptr, kOpenWritable, nullptr, 0, m_root.put());
            if (FAILED(hr))
                m_root.reset();
            RaiseUserFailure(gqvfiles::HResultFromErrno(error), IDS_CANNOT_SAVE_FILE);
        }
        m_temporaryPath.Empty();
        giveDefaultMode(chosen);
        const HRESULT hr = StgOpenStorage(chosen, nullptr, kOpenWritable, nullptr, 0, m_root.put());
        if (FAILED(hr)) {
            // The file holds the whole job; a job without its file cannot go on.
            m_path = chosen;
            m_modified = false;
            CloseJob();
            RaiseUserFailure(hr, IDS_CANNOT_OPEN_FILE);
        }
        m_path = chosen;
        m_readOnly = false;
        return true;
    }

    // The copy is made and saved beside the chosen path and renamed over it only when whole.
    const CString beside = gqvfiles::MakeTemporaryBeside(chosen);
    if (beside.IsEmpty())
        RaiseUserFailure(gqvfiles::HResultFromErrno(errno), IDS_CANNOT_SAVE_FILE);
    ComPtr<IStorage> copy;
    HRESULT hr = StgCreateDocfile(beside, kCreateDirect, 0, copy.put());
    if (SUCCEEDED(hr))
        hr = m_root ? m_root->CopyTo(0, nullptr, nullptr, copy.get()) : E_POINTER;
    if (SUCCEEDED(hr))
        hr = copy->Commit(STGC_DEFAULT);
    copy.reset();
    if (SUCCEEDED(hr))
        hr = StgOpenStorage(beside, nullptr, kOpenWritable, nullptr, 0, copy.put());
    if (FAILED(hr)) {
        gqvfiles::RemoveQuietly(beside);
        RaiseUserFailure(hr, IDS_CANNOT_SAVE_FILE);
    }
    ComPtr<IStorage> old = std::exchange(m_root, copy);
    const bool oldReadOnly = std::exchange(m_readOnly, false);
    const auto marks = m_changed;
    auto restore = [&] {
        m_root = old;
        m_readOnly = oldReadOnly;
        m_changed = marks;
        gqvfiles::RemoveQuietly(beside);
    };
    try {
        WriteJobFile();
    } catch (...) {
        restore();
        throw;
    }
    // The open file moves with its name: the store keeps it open under the chosen path.
    const int error = gqvfiles::ReplaceFile(beside, chosen);
    if (error) {
        restore();
        RaiseUserFailure(gqvfiles::HResultFromErrno(error), IDS_CANNOT_SAVE_FILE);
    }
    giveDefaultMode(chosen);
    m_path = chosen;
    return true;
}

bool CTheDocumentGQV::SaveCopyToFile(const CString &path)
{
    const CString beside = gqvfiles::MakeTemporaryBeside(path);
    if (beside.IsEmpty())
        RaiseStoreFailure(gqvfiles::HResultFromErrno(errno), __LINE__);
    ComPtr<IStorage> copy;
    HRESULT hr = StgCreateDocfile(beside, kCreateDirect, 0, copy.put());
    if (SUCCEEDED(hr))
        hr = m_root ? m_root->CopyTo(0, nullptr, nullptr, copy.get()) : E_POINTER;
    if (SUCCEEDED(hr))
        hr = copy->Commit(STGC_DEFAULT);
    copy.reset();
    if (SUCCEEDED(hr))
        hr = gqvfiles::HResultFromErrno(gqvfiles::SyncFile(beside));
    if (SUCCEEDED(hr))
        hr = gqvfiles::HResultFromErrno(gqvfiles::ReplaceFile(beside, path));
    if (FAILED(hr)) {
        gqvfiles::RemoveQuietly(beside);
        RaiseStoreFailure(hr, __LINE__);
    }
    giveDefaultMode(path);
    return true;
}

// ---- Close ----

bool CTheDocumentGQV::CloseJob()
{
    if (!m_open)
        return true;
    Frozen frozen(*this);
    if (GetOptions().FileOnNew && m_modified && !SaveJob())
        return false;
    RaiseEvent(FileClosingEvent());
    emit fileClosing();
    ClearAll();
    RaiseEvent(FileCloseEvent());
    emit fileClosed();
    return true;
}

bool CTheDocumentGQV::SaveModified()
{
    if (!m_open)
        return true;
    Frozen frozen(*this);
    if (!m_modified || GetOptions().FileOnNew)
        return true;
    switch (ui::AfxMessageBox(IDS_SAVE_MODIFIED, MB_YESNOCANCEL)) {
    case IDYES: return SaveJob();
    case IDNO: return true;
    default: return false;
    }
}

bool CTheDocumentGQV::CloseAndCompactJob()
{
    const CString path = m_path;
    if (!m_open || !CloseJob())
        return false;
    Busy busy(IDS_COMPACTING_FILE);
    const CString compact = path + CString(".cmp");
    ComPtr<IStorage> source, target;
    HRESULT hr = StgOpenStorage(path, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0, source.put());
    if (SUCCEEDED(hr))
        hr = StgCreateDocfile(compact, kCreateDirect, 0, target.put());
    if (SUCCEEDED(hr))
        hr = source->CopyTo(0, nullptr, nullptr, target.get());
    if (SUCCEEDED(hr))
        hr = target->Commit(STGC_DEFAULT);
    target.reset();
    // The job's file stays locked until the copy replaces it.
    if (SUCCEEDED(hr))
        hr = gqvfiles::HResultFromErrno(gqvfiles::CopyPermissions(path, compact));
    if (SUCCEEDED(hr))
        hr = gqvfiles::HResultFromErrno(gqvfiles::SyncFile(compact));
    if (SUCCEEDED(hr))
        hr = gqvfiles::HResultFromErrno(gqvfiles::ReplaceFile(compact, path));
    source.reset();
    if (FAILED(hr)) {
        if (!compact.IsEmpty() && !path.IsEmpty())
            gqvfiles::RemoveQuietly(compact);
        RaiseStoreFailure(hr, __LINE__);
    }
    return true;
}

bool CTheDocumentGQV::DeleteJob()
{
    m_modified = false;
    const CString path = m_path;
    CloseJob();
    gqvfiles::RemoveQuietly(path);
    return true;
}

// ---- Identity ----

CString CTheDocumentGQV::EnsureJobKey()
{
    if (m_jobKey.IsEmpty()) {
        m_jobKey = MakeRandomKeyCode();
        SetModified();
    }
    return m_jobKey;
}

CString CTheDocumentGQV::RenewJobKey()
{
    m_jobKey = MakeRandomKeyCode();
    SetModified();
    return m_jobKey;
}

CString CTheDocumentGQV::GetJobGID() { return CString(EncodeDigestBase64(m_gid.data()).c_str()); }

CString CTheDocumentGQV::GetJobPath() { return m_open ? m_path : CString(); }

CString CTheDocumentGQV::GetJobName()
{
    if (!m_open)
        return CString();
    return m_path.IsEmpty() ? ui::LoadString(IDS_UNTITLED) : GetFileTitle(m_path);
}

CString CTheDocumentGQV::GetJobTitle()
{
    if (!m_open)
        return CString();
    return m_path.IsEmpty() ? ui::LoadString(IDS_UNTITLED) : GetFileName(m_path);
}

bool CTheDocumentGQV::KeepsImageNumbers(int kind) { return kind == kIndividualImages && m_keepImageNumbers; }

CDesigns *CTheDocumentGQV::CreateDesigns()
{
    if (!m_designs)
        if (FileStoreHost *host = GetFileStoreHost())
            m_designs.reset(host->CreateDesigns());
    return m_designs.get();
}

// CTheDocument, part: the job's lifetime: opening and closing by path, the File commands, the
// application's open-by-name, the title and the current directory.
#include "document/document.h"

#include "controls/options/options.h"
#include "document/documentstrings.h"
#include "foundation/errors/errorreport.h"
#include "foundation/errors/myexception.h"
#include "model/orders/preordercodes.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>

#include <sys/stat.h>

namespace {

constexpr UINT IDS_READ_ONLY_JOB = 564;

const ui::StringRow kStrings[] = {
#include "document/strings.inc"
};

const CString kSqlPrefix("SQL:");

// The job file's folder becomes the current directory. Nothing the program builds depends on it; a
// failure is ignored. A database reference has no folder (its "SQL" could name a folder of the
// current directory), and on Linux ":" belongs to file names, so it separates nothing.
void changeToJobFolder(const CString &path)
{
    if (!path.IsEmpty() && CTheDocument::IsJobFilePath(path))
        QDir::setCurrent(QFileInfo(path.qstring()).absolutePath());
}

void addToRecentFileList(const CString &path)
{
    if (ui::WinApp *app = ui::AfxGetApp())
        app->AddToRecentFileList(path);
}

} // namespace

void CTheDocument::RegisterStrings()
{
    // On first use, not at start-up: tests and helper processes ask for these texts with no main.
    static const bool registered = (ui::RegisterStringTable(kStrings, std::size(kStrings)), true);
    (void)registered;
}

bool CTheDocument::IsJobFilePath(const CString &path)
{
    return !path.qstring().startsWith(kSqlPrefix.qstring());
}

bool CTheDocument::IsSameJob(const CString &a, const CString &b)
{
    if (IsJobFilePath(a) != IsJobFilePath(b))
        return false;
    if (!IsJobFilePath(a))
        return a.CompareNoCase(b) == 0;
    if (a == b)
        return true;
    // On Linux two names differing only in case are two files: sameness is the file's identity.
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a.qstring()).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b.qstring()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool CTheDocument::OpenJob(const CString &path, UINT32 flags)
{
    const QSharedPointer<CTheDocumentImpl> kept = m_impl; // lives through the step even when replaced
    const int kind = IsJobFilePath(path) ? kFileStoreKind : kSqlStoreKind;
    // The job keeps its path while the current directory moves with each open: a relative one (a
    // command line's) is made absolute first.
    const CString jobPath =
        kind == kFileStoreKind && !path.IsEmpty() ? CString(QFileInfo(path.qstring()).absoluteFilePath()) : path;
    if (!kept || m_implKind != kind) {
        const StoreKind *registered = FindStoreKind(kind);
        std::unique_ptr<CTheDocumentImpl> impl = registered && registered->make ? registered->make(this) : nullptr;
        if (!impl)
            throw CMyException(E_NOTIMPL, "E_NOTIMPL", __FILE__, __LINE__);
        ConnectSource(QSharedPointer<CTheDocumentImpl>(impl.release()), kind);
    }
    return m_impl->OpenJob(jobPath, flags);
}

bool CTheDocument::CloseJob()
{
    if (!store().CloseJob())
        return false;
    m_chromaKeyHistory = ChromaKeyHistory();
    // "$" defaults entered for this job must not apply to the next one.
    ClearPreOrderDefaults();
    return true;
}

bool CTheDocument::IsOpen() const
{
    return m_impl && m_impl->IsOpen();
}

bool CTheDocument::ChooseJob(int kind, const CString &title, bool isNew, CString &path, JobParameters &params)
{
    const StoreKind *registered = FindStoreKind(kind);
    return registered && registered->choose && registered->choose(ui::AfxGetMainWnd(), title, isNew, path, params);
}

bool CTheDocument::SaveModifiedJob()
{
    return !m_impl || m_impl->SaveModified();
}

void CTheDocument::AfterJobOpened()
{
    changeToJobFolder(GetJobPath());
    if (IsReadOnly())
        ui::AfxMessageBox(ui::LoadString(IDS_READ_ONLY_JOB), MB_OK);
    if (ShowNotesOnOpen()) {
        CString notes = GetJobNotes();
        if (!notes.IsEmpty())
            RunNotesDialog(notes, false);
    }
}

void CTheDocument::OnFileNew()
{
    if (m_configuredKind == kSqlStoreKind || m_configuredKind == kFileStoreKind)
        NewJob(m_configuredKind);
}

void CTheDocument::OnFileOpen()
{
    if (m_configuredKind == kSqlStoreKind || m_configuredKind == kFileStoreKind)
        OpenChosenJob(m_configuredKind);
}

void CTheDocument::OnFileNewJobFile()
{
    NewJob(kFileStoreKind);
}
void CTheDocument::OnFileNewSqlJob()
{
    NewJob(kSqlStoreKind);
}
void CTheDocument::OnFileOpenJobFile()
{
    OpenChosenJob(kFileStoreKind);
}
void CTheDocument::OnFileOpenSqlJob()
{
    OpenChosenJob(kSqlStoreKind);
}

void CTheDocument::NewJob(int kind)
{
    RunCommand([this, kind] {
        if (!SaveModifiedJob())
            return;
        CString reference;
        JobParameters params;
        if (kind == kSqlStoreKind && !ChooseJob(kSqlStoreKind, ui::LoadString(IDS_NEW_JOB), true, reference, params))
            return;
        if (IsOpen())
            CloseJob();
        if (!SetImplementationKind(kind))
            return;
        const std::optional<CString> path = kind == kSqlStoreKind ? std::optional<CString>(reference) : std::nullopt;
        if (!CreateJob(path, 0, params, true))
            return;
        if (!GetJobPath().IsEmpty())
            changeToJobFolder(GetJobPath());
        if (kind == kSqlStoreKind)
            addToRecentFileList(GetJobPath());
    });
}

void CTheDocument::OpenChosenJob(int kind)
{
    RunCommand([this, kind] {
        if (!SaveModifiedJob())
            return;
        CString path;
        JobParameters none;
        if (!ChooseJob(kind, ui::LoadString(IDS_OPEN_JOB), false, path, none))
            return;
        if (GetImplementationKind() == kind && IsOpen() && IsSameJob(GetJobPath(), path))
            return;
        if (m_impl && !CloseJob())
            return;
        if (!SetImplementationKind(kind))
            return;
        if (!OpenJob(path, kOpenLoadDesigns))
            return;
        if (kind == kFileStoreKind)
            AfterJobOpened();
        addToRecentFileList(path);
    });
}

bool CTheDocument::OpenDocumentFile(const CString &path)
{
    bool opened = false;
    try {
        if (!GetOptions().FileOnNew && !SaveModifiedJob())
            return false;
        if (IsOpen()) {
            if (IsSameJob(GetJobPath(), path))
                return true;
            CloseJob();
        }
        if (!OpenJob(path, kOpenLoadDesigns))
            return false;
        opened = true;
        AfterJobOpened();
        return true;
    } catch (...) {
        ReportCurrentException();
    }
    emit commandFailed();
    return opened;
}

void CTheDocument::OnFileClose()
{
    RunCommand([this] {
        if (!GetOptions().FileOnNew && !SaveModified())
            return;
        CloseJob();
    });
}

void CTheDocument::OnFileCloseAndCompact()
{
    RunCommand([this] {
        if (!GetOptions().FileOnNew && !SaveModified())
            return;
        store().CloseAndCompactJob();
    });
}

void CTheDocument::OnFileSave()
{
    RunCommand([this] {
        if (IsCloseBlocked() || !SaveJob())
            return;
        addToRecentFileList(GetJobPath());
    });
}

void CTheDocument::OnFileSaveAs()
{
    RunCommand([this] {
        if (IsCloseBlocked() || !SaveJobAs())
            return;
        if (!GetJobPath().IsEmpty())
            changeToJobFolder(GetJobPath());
        addToRecentFileList(GetJobPath());
    });
}

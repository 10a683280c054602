/*
 * Tracks image files through one run of an outside editor by comparing modification times taken
 * before the start and after the wait. The map from key to file record is the shared state:
 * AddFile and AddImage fill it, DoIt passes its paths as arguments and stamps the times, and
 * Reload loads a picture only where the two times differ. Reload therefore has to follow DoIt and
 * come before the destructor, which deletes the temporary files. The editor path is kept once for
 * the whole process, not per edit.
 */
#include "foundation/files/editimage.h"

#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/messagebox.h"
#include "foundation/text/pathtexts.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dialog.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cerrno>

namespace {

// The wait cursor while the object lives, when there is a screen to show it on.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore; both ends make the same
    // test because a process without a QGuiApplication has no cursor to change.
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and unbalance Qt's stack.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A function-local static is built on first use, so callers don't depend on the initialisation
// order of other globals.
CString &editorPath()
{
    static CString path;
    return path;
}

// The error_code overload reports a missing or unreadable file as no time instead of throwing.
std::optional<std::filesystem::file_time_type> modificationTime(const CString &path)
{
    std::error_code error;
    auto time = std::filesystem::last_write_time(NativePath(path).toStdString(), error);
    if (error)
        return std::nullopt;
    return time;
}

void deleteOwnedFile(const CEditImage::FILEINFO &info)
{
    if (info.ownsFile && !info.path.IsEmpty())
        QFile::remove(NativePath(info.path));
}

// A new temporary file "~kq<unique>.tif", created empty and exclusively under that very name, so no
// other process can take it before the picture is written; empty when none can be made.
CString temporaryTiffPath()
{
    CString path;
    MakeTempFileWithSuffix(CString(), u"~kq", u".tif", path);
    return path;
}

// Why a program cannot be started, as the system words it; 0 when nothing is known to stop it.
int programError(const QString &program)
{
    // A name with a slash is taken as a path; a bare name is searched for in the PATH directories.
    const QString found = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    const QFileInfo file(found);
    if (found.isEmpty() || !file.exists())
        return ENOENT;
    // Directories are tested separately because they commonly carry the execute permission too.
    if (file.isDir() || !file.isExecutable())
        return EACCES;
    return 0;
}

// The modeless window shown while the user edits: no caption, one line and a default "Continue"
// button. Continue, Esc and closing all end the wait.
class CWaitDlg : public QDialog {
public:
    CWaitDlg() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint)
    {
        setObjectName(QStringLiteral("680"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Editing image(s) ... when finished click on Continue")));
        auto *buttons = new QHBoxLayout;
        auto *button = new QPushButton(QStringLiteral("Continue"));
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addStretch();
        buttons->addWidget(button);
        buttons->addStretch();
        layout->addLayout(buttons);
    }

    // Shows the window centred over `parent` (or the screen) and runs the event loop until it closes.
    void wait(QWidget *parent)
    {
        // The size must be settled first, since the centring uses rect(). Over a frame of 800x600
        // at (100,100), centre (499,399), a 300x80 window with centre (149,39) goes to (350,360).
        adjustSize();
        const QRect over = parent ? parent->window()->frameGeometry() : screen()->availableGeometry();
        move(over.center() - rect().center());
        // A nested loop blocks the caller while events are still handled; finished is connected
        // before the window shows, so no close can be missed.
        QEventLoop loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        show();
        loop.exec();
    }
};

} // namespace

CEditImage::~CEditImage()
{
    for (const auto &entry : m_files)
        deleteOwnedFile(entry.second);
}

void CEditImage::SetEditorProgram(const CString &path)
{
    editorPath() = path;
}

bool CEditImage::CanEdit()
{
    return !editorPath().IsEmpty();
}

void CEditImage::AddFile(const CString &key, const CString &path)
{
    FILEINFO info;
    info.path = path;
    // The record is the only trace of an owned temporary file, so that file is deleted before the
    // record is overwritten.
    auto found = m_files.find(key);
    if (found != m_files.end())
        deleteOwnedFile(found->second);
    m_files[key] = info;
}

void CEditImage::AddImage(const CString &key, IBitmap *picture)
{
    if (!picture)
        _com_issue_error(E_POINTER);
    FILEINFO info;
    info.ownsFile = true;
    info.path = temporaryTiffPath();
    if (!info.path.IsEmpty()) {
        WaitCursor wait;
        const HRESULT hr = picture->SaveFile(info.path, BITMAP_FILE_TIFF, 24, -1);
        if (FAILED(hr)) {
            deleteOwnedFile(info);
            RaiseComError(hr);
        }
    }
    // Reached only once the save has succeeded, so a failed save leaves an earlier entry and its
    // file intact.
    auto found = m_files.find(key);
    if (found != m_files.end())
        deleteOwnedFile(found->second);
    m_files[key] = info;
}

bool CEditImage::Contains(const CString &key) const
{
    return m_files.count(key) != 0;
}

bool CEditImage::DoIt(QWidget *parent)
{
    QStringList arguments;
    for (auto &entry : m_files) {
        // Read before the editor starts, so that AddImage's own writing doesn't count as a change
        // but even a very quick edit does.
        entry.second.before = modificationTime(entry.second.path);
        arguments << NativePath(entry.second.path);
    }
    if (!Launch(editorPath(), arguments, GetModuleDirectory()))
        return false;

    {
        const ui::WindowDisabler disabled(parent);
        CWaitDlg dialog;
        dialog.wait(parent);
        if (parent) {
            parent->window()->raise();
            parent->window()->activateWindow();
            parent->repaint();
        }
    }
    for (auto &entry : m_files)
        entry.second.after = modificationTime(entry.second.path);
    return true;
}

ComPtr<IBitmap> CEditImage::Reload(const CString &key) const
{
    auto found = m_files.find(key);
    // Any difference counts, even an earlier time. Before DoIt both times are unset and compare
    // equal, giving null; a file deleted meanwhile differs but then fails to load.
    if (found == m_files.end() || found->second.after == found->second.before)
        return nullptr;
    WaitCursor wait;
    const ComPtr<IBitmap> picture = CreateBitmapObject();
    if (!picture)
        _com_issue_error(E_POINTER);
    picture->Initialize(0);
    picture->PrepareLoad(0, 0);
    if (picture->LoadFile(found->second.path, 24) != S_OK)
        return nullptr;
    return picture;
}

bool CEditImage::Launch(const CString &program, const QStringList &arguments, const CString &folder)
{
    CString workingFolder = folder;
    if (workingFolder.IsEmpty()) {
        // The program's folder: its path up to and including the last ":", "/" or "\".
        int end = program.GetLength();
        // For "C:\Tools\edit.exe" the scan stops with end at 9, giving "C:\Tools\"; a bare
        // "edit.exe" runs down to 0 and gives an empty folder.
        while (end > 0 && program[end - 1] != u':' && program[end - 1] != u'/' && program[end - 1] != u'\\')
            --end;
        workingFolder = program.Left(end);
        if (!GetFullPath(workingFolder))
            workingFolder.Empty();
    }
    QProcess process;
    process.setProgram(NativePath(program));
    process.setArguments(arguments);
    if (!workingFolder.IsEmpty())
        process.setWorkingDirectory(NativePath(workingFolder));
    // Checked beforehand because startDetached answers only true or false, which gives the message
    // no reason.
    int error = programError(process.program());
    if (!error) {
        // Cleared so that a value left by an earlier call isn't reported as the reason for this
        // failure.
        errno = 0;
        // The detached process outlives this QProcess and its exit isn't observed, which is why
        // DoIt relies on the user to end the wait.
        if (process.startDetached())
            return true;
        error = errno;
    }
    CString text;
    text.Format(u"Application: %s\nError: %s", program, CString(qt_error_string(error)));
    ShowReportBox(text, QCoreApplication::applicationName(), MB_ICONERROR);
    return false;
}

#pragma once
// Shared set-up of the document command tests: a document configured for job files over the real
// job file store in a temporary folder (also FilesPath and, after the commands, the current
// directory), a main frame whose caption shows the title, the scripted prompter that answers boxes
// and picks files in dialogs, and a document user that records the job events and the document's
// signals in the order they came.
#include "document/commands/jobcaption.h"
#include "document/document.h"
#include "document/documentuser.h"
#include "filestore/documentgqv.h"
#include "foundation/errors/myexception.h"
#include "platform/ui/window/wnd.h"
#include "tests/filestore/gqvtest.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

namespace doctest {

// The job file store with two bends a test may ask for: a file whose mode has no write bit opens
// read-only as it would for anyone but root (the tests may run as root), and CloseJob can throw.
class TestStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    bool OpenJob(const CString &path, UINT32 flags) override
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path.qstring()).constData(), &st) == 0 && !(st.st_mode & 0222))
            flags |= 2;
        return CTheDocumentGQV::OpenJob(path, flags);
    }
    bool CloseJob() override
    {
        if (throwOnClose)
            throw CMyException(E_FAIL, CString("The store could not close."));
        return CTheDocumentGQV::CloseJob();
    }

    static inline bool throwOnClose = false;
};

// Records job events and the document's signals by name.
class RecordingUser : public CTheDocumentUser {
public:
    explicit RecordingUser(CTheDocument *document) : CTheDocumentUser(document)
    {
        QObject::connect(document, &CTheDocument::fileClosing, [this] { names.push_back("fileClosing"); });
        QObject::connect(document, &CTheDocument::fileClosed, [this] { names.push_back("fileClosed"); });
    }
    int OnEvent(EventSource *source, Event &e) override
    {
        if (dynamic_cast<PostPrintEvent *>(&e)) {
            names.push_back("PostPrint");
            return 0;
        }
        gqvtest::EventNames one;
        one.OnEvent(source, e);
        for (const std::string &name : one.names)
            if (name.rfind("File", 0) == 0)
                names.push_back(name);
        return 0;
    }
    std::vector<std::string> names;
};

class JobCommands : public ::testing::Test {
protected:
    explicit JobCommands(int jobTypes = 1)
    {
        StartFileStore();
        CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(2, {});
        m_savedKind = fileStore;
        fileStore.make = [](CTheDocument *owner) { return std::make_unique<TestStore>(owner); };
        CTheDocument::RegisterStoreKind(2, fileStore);
        m_savedFilesPath = GetOptions().FilesPath;
        m_savedFileOnNew = GetOptions().FileOnNew;
        GetOptions().FilesPath = CString(dir.path() + '/');
        GetOptions().FileOnNew = false;
        m_savedDirectory = QDir::currentPath();
        m_savedMain = uitest::App().GetMainWnd();
        uitest::App().SetMainWnd(&frame);
        frame.SetWindowTitleSuffix(CString());
        document = std::make_unique<CTheDocument>(2, jobTypes);
        caption = std::make_unique<CJobCaption>(document.get(), &frame);
        user = std::make_unique<RecordingUser>(document.get());
    }
    ~JobCommands() override
    {
        TestStore::throwOnClose = false;
        user.reset();
        caption.reset();
        document.reset();
        uitest::App().SetMainWnd(m_savedMain);
        QDir::setCurrent(m_savedDirectory);
        GetOptions().FilesPath = m_savedFilesPath;
        GetOptions().FileOnNew = m_savedFileOnNew;
        CTheDocument::RegisterStoreKind(2, m_savedKind);
    }

    CString path(const char *name) const { return CString(dir.filePath(QString::fromUtf8(name))); }
    CTheDocumentImpl &store() { return *document->GetImplementation(); }
    QString title() const { return frame.windowTitle(); }
    QString titleWith(const char *job) const { return frame.GetDefaultTitle().qstring() + " - " + job; }

    // The next file dialog picks `file` and accepts (replacing an existing file without a question).
    void pickInDialog(const CString &file)
    {
        prompter.onDialog = [file](QDialog &d) {
            auto &box = static_cast<QFileDialog &>(d);
            box.setOption(QFileDialog::DontConfirmOverwrite);
            box.selectFile(file.qstring());
            d.accept();
            return d.result();
        };
    }

    // A job saved at `file` through the document's commands, left open and unmodified, the events
    // so far forgotten.
    void makeSavedJob(const CString &file, const CString &notes = CString("notes"))
    {
        document->OnFileNewJobFile();
        ASSERT_TRUE(document->IsOpen());
        document->SetJobNotes(notes);
        pickInDialog(file);
        document->OnFileSaveAs();
        ASSERT_EQ(document->GetJobPath(), file);
        ASSERT_FALSE(document->IsModified());
        prompter.onDialog = nullptr;
        prompter.boxes.clear();
        prompter.dialogs = 0;
        user->names.clear();
    }

    uitest::AppReady app;
    QTemporaryDir dir;
    uitest::ScriptedPrompter prompter;
    gqvtest::FakeHost host;
    ui::FrameWnd frame;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<CJobCaption> caption; // the frame's caption, as the main frame keeps it
    std::unique_ptr<RecordingUser> user;

private:
    CTheDocument::StoreKind m_savedKind;
    CString m_savedFilesPath;
    bool m_savedFileOnNew = false;
    QString m_savedDirectory;
    QWidget *m_savedMain = nullptr;
};

// The storages (ending in "/") and streams of a compound file as python-olefile lists them, with
// their paths from the root joined by "/".
inline QStringList OleEntries(const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=True):
    print('/'.join(entry) + ('/' if ole.get_type(entry) == olefile.STGTY_STORAGE else ''))
)"),
                                                      file});
    python.waitForFinished(60000);
    if (python.exitCode() != 0)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace doctest

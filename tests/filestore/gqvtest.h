#pragma once
// Shared set-up of the job file store tests: a document with a job file store in a temporary folder,
// a scripted prompter that also picks files in dialogs, a fake host, the names of the events the
// document raised, the independent python reader and writer (jobfile.py), and a comparison of two
// stores topic by topic through the storage interface.
#include "controls/options/options.h"
#include "document/document.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"
#include "platform/ui/messagebox.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gqvtest {

// Runs tests/filestore/jobfile.py; fails the test when it fails.
inline QByteArray RunJobFileTool(const QStringList &args, const QByteArray &input = {})
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TEST_SOURCE_DIR "/jobfile.py")} + args);
    python.write(input);
    python.closeWriteChannel();
    python.waitForFinished(60000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "jobfile.py " << args.join(' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Runs a command of the independent record writer tests/model/packs/packs_records.py.
inline QJsonObject RunPacksRecords(const QString &command, const QJsonObject &doc)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TEST_SOURCE_DIR "/../model/packs/packs_records.py"), command});
    python.write(QJsonDocument(doc).toJson());
    python.closeWriteChannel();
    python.waitForFinished(30000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "packs_records.py " << command.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

inline const QJsonObject Decode(const QString &path)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("decode"), path})).object();
}

// {"streams": {name: hex}, "storages": [...]} of the root storage.
inline const QJsonObject List(const QString &path)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("list"), path})).object();
}

// The job file's sales records as the tool's "sales" command reads them.
inline QJsonObject DecodeSales(const CString &file)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("sales"), file.qstring()})).object();
}

// The "@Details" tree of a job file: {"elements": {path: "stream" | "storage"}, "streams": {path:
// decoded}}, paths below "@Details".
inline const QJsonObject DecodeDetails(const QString &path)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("details"), path})).object();
}

// One encoder value of Build.
inline QJsonArray V(const char *kind, const QJsonValue &value)
{
    return QJsonArray{QString::fromLatin1(kind), value};
}

// The values of a readable "@Header" stream.
inline QJsonArray HeaderStream(int version = 0x0100, const char *magic = "406771764000", bool complete = true)
{
    QJsonArray h{V("raw", magic), V("word", version), V("raw", "00112233445566778899aabbccddeeff")};
    if (complete) {
        h.append(V("string", "KEY12345"));
        h.append(V("dword", 7));
    }
    return h;
}

// Makes a job file with gsf from streams given as encoder values ({name: [[kind, value], ...]}).
inline void Build(const QString &path, const QJsonObject &streams)
{
    RunJobFileTool({QStringLiteral("build"), path}, QJsonDocument(streams).toJson());
}

// Makes `out` with gsf from the streams of the job file `from`, the given streams (as Build's) put in
// their place.
inline void Rebuild(const CString &out, const CString &from, const QJsonObject &streams)
{
    RunJobFileTool({QStringLiteral("rebuild"), out.qstring(), from.qstring()}, QJsonDocument(streams).toJson());
}

// The text as UTF-8, for comparing with and printing in tests.
inline std::string s(const CString &text)
{
    return text.toUtf8();
}

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Name:id" of a folder or detail-definition event ("MoveFolder:id:old:new"); empty for others.
std::string StructureEventName(Event &e);

// The names of the lifetime, settings, folder and detail-definition events, in the order raised.
class EventNames : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        if (auto *q = dynamic_cast<QueuesSelectedEvent *>(&e))
            names.push_back("QueuesSelected:" + q->key.qstring().toStdString());
        else if (auto *p = dynamic_cast<PackSetSelectedEvent *>(&e))
            names.push_back("PackSetSelected:" + p->key.qstring().toStdString());
        else if (auto *t = dynamic_cast<TemplateFolderEvent *>(&e))
            names.push_back("TemplateFolder:" + t->folder.qstring().toStdString());
        else if (dynamic_cast<FileNewEvent *>(&e))
            names.push_back("FileNew");
        else if (dynamic_cast<FileOpenEvent *>(&e))
            names.push_back("FileOpen");
        else if (dynamic_cast<FileClosingEvent *>(&e))
            names.push_back("FileClosing");
        else if (dynamic_cast<FileCloseEvent *>(&e))
            names.push_back("FileClose");
        else if (dynamic_cast<FileSavingEvent *>(&e))
            names.push_back("FileSaving");
        else if (dynamic_cast<FileSavedEvent *>(&e))
            names.push_back("FileSaved");
        else if (dynamic_cast<FileSavingAsEvent *>(&e))
            names.push_back("FileSavingAs");
        else if (dynamic_cast<AspectRatiosChangeEvent *>(&e))
            names.push_back("AspectRatiosChange");
        else if (dynamic_cast<PropertiesChangeEvent *>(&e))
            names.push_back("PropertiesChange");
        else
            names.push_back(StructureEventName(e));
        if (names.back().empty())
            names.pop_back();
        return 0;
    }
    std::vector<std::string> names;
};

// A host whose dialogs answer as the test sets them.
class FakeHost : public FileStoreHost {
public:
    FakeHost() : m_previous(RegisterFileStoreHost(this)) {}
    ~FakeHost() override { RegisterFileStoreHost(m_previous); }

    bool WorkspacesEnabled() override { return workspacesEnabled; }
    bool SelectWorkspace(QWidget *, CString &code) override
    {
        code = chosenWorkspace;
        return selectOk;
    }
    std::optional<JobWorkspace> FindWorkspace(const CString &code) override
    {
        for (const JobWorkspace &w : workspaces)
            if (w.code.CompareNoCase(code) == 0)
                return w;
        return std::nullopt;
    }
    CDesigns *CreateDesigns() override { return nullptr; }
    void DeleteDesigns(CDesigns *) override {}
    CPacks *GetDesignsPacks(CDesigns *) override { return nullptr; }
    void SetDesignsSourceFolder(CDesigns *, const CString &) override {}
    void SetDesignsSourceJob(CDesigns *, const CString &, const CString &, const CString &) override {}
    bool EditAspectRatios(QWidget *parent, CAspectRatios &ratios) override
    {
        if (aspectDialog)
            return aspectDialog(parent, ratios);
        if (!aspectEdit)
            return false;
        ratios = *aspectEdit;
        return true;
    }
    bool EditJobProperties(QWidget *, JobPropertySizes &sizes) override
    {
        shownSizes = sizes;
        if (!propertiesOk)
            return false;
        sizes = editedSizes;
        return true;
    }

    bool HasDetailFieldsSheet() override { return hasDetailFieldsSheet; }
    bool EditDetailFields(QWidget *, DetailLevels &levels) override
    {
        ++detailSheetRuns;
        if (!detailEdit)
            return false;
        detailEdit(levels);
        return true;
    }

    bool workspacesEnabled = false;
    bool selectOk = true;
    CString chosenWorkspace;
    std::vector<JobWorkspace> workspaces;
    std::optional<CAspectRatios> aspectEdit;
    // Set: the guides are edited through it (the real dialog), else as aspectEdit says.
    std::function<bool(QWidget *, CAspectRatios &)> aspectDialog;
    bool propertiesOk = false;
    bool hasDetailFieldsSheet = false;
    JobPropertySizes shownSizes, editedSizes;
    // Set: the detail-fields sheet applies it to the definitions and ends with OK.
    std::function<void(DetailLevels &)> detailEdit;
    int detailSheetRuns = 0;

private:
    FileStoreHost *m_previous;
};

// The program's settings in a folder of their own for the holder's life: a fixture that writes them
// keeps one as a member.
class IsolatedSettings : public SettingsTest {
public:
    IsolatedSettings() { SetUp(); }
    ~IsolatedSettings() override { TearDown(); }

private:
    void TestBody() override {}
};

// A document with a job file store, in a temporary folder that is also FilesPath.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
    {
        StartFileStore();
        m_savedOptions = GetOptions().FilesPath;
        m_savedFileOnNew = GetOptions().FileOnNew;
        GetOptions().FilesPath = CString(dir.path() + '/');
        GetOptions().FileOnNew = false;
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
    }
    ~StoreTest() override
    {
        document.reset();
        GetOptions().FilesPath = m_savedOptions;
        GetOptions().FileOnNew = m_savedFileOnNew;
    }

    CTheDocumentGQV &store() { return static_cast<CTheDocumentGQV &>(*document->GetImplementation()); }
    CString path(const char *name) const { return CString(dir.filePath(QString::fromUtf8(name))); }

    // The next file dialog picks `file` (replacing an existing one without a question) and accepts.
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

    // A titled job at `file`, saved once.
    void createSaved(const CString &file, JobParameters params = {})
    {
        ASSERT_TRUE(store().CreateJob(file, 0, params, false));
        ASSERT_TRUE(store().SaveJob());
    }

    uitest::AppReady app;
    QTemporaryDir dir;
    uitest::ScriptedPrompter prompter;
    FakeHost host;
    EventNames events;
    std::unique_ptr<CTheDocument> document;

private:
    CString m_savedOptions;
    bool m_savedFileOnNew;
};

// The stored form of the aspect-ratio settings, to compare two of them.
QByteArray AspectBytes(const CAspectRatios &ratios);

// Expects the two stores to hold the same job, topic by topic, through the storage interface.
void ExpectSameJob(CTheDocumentImpl &a, CTheDocumentImpl &b);

} // namespace gqvtest

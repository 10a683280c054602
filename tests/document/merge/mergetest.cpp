/*
 * Prepares the two jobs a merge test works on and the means to observe the outcome. The fixture
 * opens an empty target, a test creates and fills a source, and the target may instead be reopened
 * from a copy of the source's file. Results are then read through the document, through the logged
 * events, or from the saved file by a separate Python process. The merge options and the
 * registration of store kind 1 are shared by the whole process, so whoever changes them here also
 * restores them.
 */
#include "mergetest.h"

#include "model/details/detailvalue.h"

#include <QFile>

namespace mergetest {

// Each event is tested against the whole table without stopping at the first hit, so one that is
// also an instance of another listed class is logged under both names. Events outside the table
// leave no trace, and a test cannot conclude from the log that they were not raised.
int EventLog::OnEvent(EventSource *, Event &e)
{
    static const std::vector<std::pair<const char *, bool (*)(Event &)>> kNames = {
        {"MergeBegin", [](Event &e) { return dynamic_cast<MergeBeginEvent *>(&e) != nullptr; }},
        {"MergeEnd", [](Event &e) { return dynamic_cast<MergeEndEvent *>(&e) != nullptr; }},
        {"FolderBegin", [](Event &e) { return dynamic_cast<FolderMultipleBeginEvent *>(&e) != nullptr; }},
        {"FolderEnd", [](Event &e) { return dynamic_cast<FolderMultipleEndEvent *>(&e) != nullptr; }},
        {"ItemBegin", [](Event &e) { return dynamic_cast<ItemMultipleBeginEvent *>(&e) != nullptr; }},
        {"ItemEnd", [](Event &e) { return dynamic_cast<ItemMultipleEndEvent *>(&e) != nullptr; }},
        {"FamilyBegin", [](Event &e) { return dynamic_cast<FamilyMultipleBeginEvent *>(&e) != nullptr; }},
        {"FamilyEnd", [](Event &e) { return dynamic_cast<FamilyMultipleEndEvent *>(&e) != nullptr; }},
        {"FileFields", [](Event &e) { return dynamic_cast<DetailFileFieldsChangedEvent *>(&e) != nullptr; }},
        {"FolderFields", [](Event &e) { return dynamic_cast<DetailFoldersFieldsChangedEvent *>(&e) != nullptr; }},
        {"ItemFields", [](Event &e) { return dynamic_cast<DetailItemsFieldsChangedEvent *>(&e) != nullptr; }},
        {"FamilyFields", [](Event &e) { return dynamic_cast<DetailFamiliesFieldsChangedEvent *>(&e) != nullptr; }},
        {"Fields", [](Event &e) { return dynamic_cast<DetailFieldsChangedEvent *>(&e) != nullptr; }},
        {"AddFolder", [](Event &e) { return dynamic_cast<AddFolderEvent *>(&e) != nullptr; }},
    };
    for (const auto &[name, is] : kNames)
        if (is(e))
            names.push_back(name);
    return 0;
}

IdList ForeignStore::GetFolders()
{
    IdList ids;
    for (const auto &folder : folders)
        ids.append(folder.first);
    return ids;
}

FolderRecord ForeignStore::GetFolderRecord(const CString &id)
{
    FolderRecord record;
    record.id = id;
    // at() throws std::out_of_range for an id the test did not put in, so a wrong id shows up at
    // once and not as a blank record.
    record.key = folders.at(id).key;
    record.name = folders.at(id).name;
    return record;
}

IdList ForeignStore::GetFamiliesInSet(const CString &setId)
{
    IdList ids;
    // All families lie outside any set, which is what the empty set id asks for. Any other id gets
    // an empty list.
    if (setId.IsEmpty())
        for (const auto &family : families)
            ids.append(family.first);
    return ids;
}

FamilyRecord ForeignStore::GetFamily(const CString &id)
{
    FamilyRecord record;
    record.id = id;
    record.key = families.at(id).key;
    record.name = families.at(id).name;
    return record;
}

ForeignDocument::ForeignDocument()
{
    // The kind must be registered before the document is built, since the document of kind 1 gets
    // its store from this factory. The former registration is kept for the destructor.
    m_previous = CTheDocument::RegisterStoreKind(
        1, {[](CTheDocument *owner) { return std::make_unique<ForeignStore>(owner); }, [] { return true; }});
    document = std::make_unique<CTheDocument>(1);
}

ForeignDocument::~ForeignDocument()
{
    // The document goes first, so it never lives on under a registration that is not its own.
    document.reset();
    CTheDocument::RegisterStoreKind(1, m_previous);
}

QJsonObject DecodeDetails(const CString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(JOBFILE_TOOL), QStringLiteral("details"), path.qstring()});
    python.waitForFinished(60000);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // run goes on. Output that is not a JSON object yields an empty one, and the caller's
    // comparisons then fail too.
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "jobfile.py details: " << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void MergeTest::SetUp()
{
    // Saved before the fatal check, because TearDown writes m_savedOptions back even when the job
    // could not be created.
    m_savedOptions = MergeOptions::Current();
    ASSERT_TRUE(document->CreateJob(path("target.gqv"), 0, {}, false));
}

void MergeTest::TearDown()
{
    source.reset();
    MergeOptions::Current() = m_savedOptions;
}

void MergeTest::createSource(const char *name)
{
    source = std::make_unique<CTheDocument>(2);
    ASSERT_TRUE(source->CreateJob(path(name), 0, {}, false));
}

void MergeTest::targetFromSourceCopy()
{
    // The copy is taken from the file on disk, so unsaved changes of the source would be missing
    // from it.
    ASSERT_TRUE(source->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    const QString copyPath = dir.filePath(QStringLiteral("copy.gqv"));
    // QFile::copy refuses to overwrite an existing file.
    QFile::remove(copyPath);
    ASSERT_TRUE(QFile::copy(source->GetJobPath().qstring(), copyPath));
    ASSERT_TRUE(document->OpenJob(CString(copyPath), 0));
}

CString MergeTest::addField(CTheDocument &doc, const Level &level, const char *name, int type, int special)
{
    // Edits a copy of the definitions and gives it back as a whole through the setter. The new
    // field is added without an id, so the id is looked up by name afterwards.
    CDetailsFields fields = *(doc.*level.get)();
    CDetailsField field;
    field.name = CString(name);
    field.type = type;
    field.special = special;
    fields.Add(field);
    (doc.*level.set)(fields);
    return (doc.*level.get)()->LookupKey(CString(name)).id;
}

CString MergeTest::addFolder(CTheDocument &doc, const CString &parent, const char *name, const CDetailsValues &values)
{
    return doc.AddFolder(parent, CString(name), values);
}

CString MergeTest::addItem(CTheDocument &doc, const CString &home, const char *label, const CDetailsValues &values)
{
    return doc.AddItem(home, CString(label), values);
}

CString MergeTest::addFamily(CTheDocument &doc, const CString &set, const CString &home, const char *name,
                             const CDetailsValues &values)
{
    return doc.AddFamily(set, home, CString(name), values);
}

CString MergeTest::text(const VARIANT &value)
{
    // An unset value and an empty text both come out as an empty string. A test that must tell
    // them apart has to look at vt itself.
    return value.vt == VT_EMPTY ? CString() : DetailValueToText(value);
}

} // namespace mergetest

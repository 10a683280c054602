// The job lifetime commands of the document over the real job file store: a job made, saved as,
// closed and reopened through them; the events users see; the Part's edge cases; Close & Compact.
#include "tests/document/commands/jobcommandstest.h"

#include "platform/ui/strings.h"

#include <QFile>

#include <unistd.h>

using namespace doctest;

namespace {

// Makes a field with just an id and a name; the rest keeps the defaults of CDetailsField. Values
// refer to a field by its id, not by its name.
CDetailsField field(const char *id, const char *name)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    return f;
}

// Folders, subjects, families and their details made through the document.
void buildContents(CTheDocument &doc, int subjects = 3)
{
    // The fields of a level are set before the values that use their ids: "school" before the job
    // details, "room" before the second folder, "phone" before the first family.
    doc.SetItemDetailFields(CDetailsFields().With(field("last", "Lastname")).With(field("code", "ID")));
    doc.SetFolderDetailFields(CDetailsFields().With(field("room", "Room")));
    doc.SetFileDetailFields(CDetailsFields().With(field("school", "School")));
    doc.SetJobDetails(CDetailsValues().With(CString("school"), Variant(CString("Northfield"))));
    doc.SetJobTags({CString("spring"), CString("portraits")});
    // AddFolder answers the key of the new folder, which serves as the parent of the next one and
    // as the place of families and subjects. The result is two levels, with "Room 4" under
    // "School".
    const CString top = doc.AddFolder(CString(), CString("School"), CDetailsValues());
    const CString room =
        doc.AddFolder(top, CString("Room 4"), CDetailsValues().With(CString("room"), Variant(CString("4"))));
    doc.SetFamilyDetailFields(CDetailsFields().With(field("phone", "Phone")));
    const CString set = doc.AddFamilySet(CString("Siblings"));
    // One family is made in the set and in the room folder, the other without a set in the top
    // folder, so a comparison of two jobs meets both forms.
    const CString family = doc.AddFamily(set, room, CString("Brown"),
                                         CDetailsValues().With(CString("phone"), Variant(CString("555-0101"))));
    const CString single = doc.AddFamily(CString(), top, CString("Green"), CDetailsValues());
    // Even subjects go to the room and odd ones to the top folder. Subject 0 joins the family in
    // the room and subject 1 the one in the top folder, so those two share a folder with their
    // family. With the default of 3, S2 belongs to no family.
    for (int i = 0; i < subjects; ++i) {
        const CString subject =
            doc.AddItem(i % 2 ? top : room, CString(QStringLiteral("S%1").arg(i)),
                        CDetailsValues().With(CString("last"), Variant(CString(QStringLiteral("Name %1").arg(i)))));
        if (i < 2)
            doc.AddFamilyMember(i ? single : family, subject);
    }
}

} // namespace

TEST_F(JobCommands, AJobMadeThroughTheDocumentIsSavedClosedAndReopenedTheSame)
{
    document->OnFileNewJobFile();
    ASSERT_TRUE(document->IsOpen());
    // A job made by the New command has no path until it is saved, and the caption shows a
    // placeholder in place of the file name.
    EXPECT_TRUE(document->IsUntitled());
    EXPECT_EQ(title(), titleWith("<untitled>"));
    buildContents(*document);
    document->SetJobNotes(CString("Bring the blue backdrop."));

    const CString file = path("made.gqv");
    pickInDialog(file);
    document->OnFileSaveAs();
    EXPECT_EQ(document->GetJobPath(), file);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(title(), titleWith("made.gqv"));
    // Save As moves the current directory to the folder of the job. The canonical path is compared
    // because the temporary folder may be reached through a symbolic link, which the current
    // directory shows resolved.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());

    // The saved file, read by a second document, holds what the first one holds.
    const CString copy = path("reference.gqv");
    ASSERT_TRUE(QFile::copy(file.qstring(), copy.qstring()));
    CTheDocument reference(2);
    // Flag 2 opens the job read-only. The copy spares this document from opening the file that the
    // first one still has open.
    ASSERT_TRUE(reference.OpenJob(copy, 2));
    // Two folders and two families are what buildContents makes. Checking the counts first keeps
    // the comparison below from passing on two empty jobs.
    ASSERT_EQ(reference.GetFolders().size(), 2);
    ASSERT_EQ(reference.GetFamilies().size(), 2);
    gqvtest::ExpectSameJob(store(), *reference.GetImplementation());

    document->OnFileClose();
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(title(), frame.GetDefaultTitle().qstring());

    pickInDialog(file);
    document->OnFileOpenJobFile();
    ASSERT_TRUE(document->IsOpen());
    EXPECT_EQ(document->GetJobPath(), file);
    EXPECT_EQ(title(), titleWith("made.gqv"));
    EXPECT_EQ(document->GetJobNotes(), CString("Bring the blue backdrop."));
    // `reference` has stayed open since before the close, so the reopened job is compared with
    // what was on disk then and not with a second reading of the same file.
    gqvtest::ExpectSameJob(store(), *reference.GetImplementation());
    // Covers the whole round trip: neither the save, the close nor the reopening showed a message
    // box, since the job was unmodified when it was closed.
    EXPECT_TRUE(prompter.boxes.empty());

    // python-olefile reads the container: the header, the file-level streams and the details tree.
    const QStringList entries = OleEntries(file.qstring());
    for (const char *expected :
         {"@Header", "@Usage", "@Notes", "@Details/", "@Details/@Folders/", "@Details/@Subjects/"})
        EXPECT_TRUE(entries.contains(QString::fromLatin1(expected)))
            << expected << " in " << entries.join(' ').toStdString();
}

TEST_F(JobCommands, UsersSeeTheEventsOfEachCommandInOrder)
{
    using Names = std::vector<std::string>;
    // Names with a capital come from the job events, those in lower case from the document's Qt
    // signals. In both halves of a close the event comes before its signal.
    const Names closing{"FileClosing", "fileClosing", "FileClose", "fileClosed"};
    // Takes the first list by value and appends to that copy, so `closing` can be used again for
    // later expectations.
    auto then = [](Names a, const Names &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    document->OnFileNewJobFile(); // nothing open yet: no close
    EXPECT_EQ(user->names, Names{"FileNew"});
    user->names.clear();
    // The job from the first New is still open, so this one closes it first: four closing entries
    // and then FileNew.
    document->OnFileNewJobFile();
    EXPECT_EQ(user->names, then(closing, {"FileNew"}));

    document->SetJobNotes(CString("first"));
    // Cleared after the change to the notes, so the list holds what the command itself raises and
    // nothing from its preparation.
    user->names.clear();
    pickInDialog(path("a.gqv"));
    document->OnFileSaveAs();
    EXPECT_EQ(user->names, (Names{"FileSavingAs", "FileSaved"})); // before and after the store's writing

    document->SetJobNotes(CString("second"));
    user->names.clear();
    document->OnFileSave();
    // A plain save announces itself as FileSaving where Save As uses FileSavingAs; both end with
    // FileSaved.
    EXPECT_EQ(user->names, (Names{"FileSaving", "FileSaved"}));

    const CString other = path("b.gqv");
    {
        // A separate document makes the file, so its events do not reach `user`, which is attached
        // to the fixture's document. The block closes and destroys it before the file is opened
        // below.
        CTheDocument second(2);
        ASSERT_TRUE(second.CreateJob(other, 0, {}, false));
        ASSERT_TRUE(second.SaveJob());
        ASSERT_TRUE(second.CloseJob());
    }
    user->names.clear();
    pickInDialog(other);
    document->OnFileOpenJobFile();
    // The close of the old job is complete, signal included, before the new one is announced. No
    // save question comes in between because the job was saved just before.
    EXPECT_EQ(user->names, then(closing, {"FileOpen"}));

    user->names.clear();
    document->OnFileClose();
    EXPECT_EQ(user->names, closing);

    user->names.clear();
    // No job is open any more at this point, and the event is still passed on to the users of the
    // document.
    document->RaisePostPrintEvent();
    EXPECT_EQ(user->names, Names{"PostPrint"});
}

TEST_F(JobCommands, OpenJobReusesAStoreOfThePathsKindAndNeedsOneForTheOtherKind)
{
    makeSavedJob(path("a.gqv"));
    // Kept to compare addresses: the same pointer after the reopening means that the store was
    // reused and not made anew.
    const CTheDocumentImpl *before = document->GetImplementation().data();
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("a.gqv"), 8));
    EXPECT_EQ(document->GetImplementation().data(), before);
    EXPECT_EQ(document->GetImplementationKind(), 2);

    // A database reference needs the SQL store; without one registered the open fails loudly.
    const CTheDocument::StoreKind sql = CTheDocument::RegisterStoreKind(1, {});
    // The prefix asks for kind 1, which has just been emptied, so there is nothing to make the
    // store with. The failure comes as an exception and not as a false answer.
    EXPECT_THROW(document->OpenJob(CString("SQL:job=4"), 8), CMyException);
    CTheDocument::RegisterStoreKind(1, sql);
    // The failed open has not replaced the store: the document still has the one of kind 2 from
    // the start.
    EXPECT_EQ(document->GetImplementation().data(), before);
}

TEST(JobPaths, SqlReferencesAreCaseSensitivePrefixesAndSamenessFollowsTheFile)
{
    // Only "SQL:" in capitals at the very start marks a database reference. "SQL" without the
    // colon, "sql:job=4", the empty path and a file name with "SQL:" further on all count as job
    // files.
    struct Row {
        const char *path;
        bool jobFile;
    } rows[] = {{"SQL:job=4", false}, {"SQL:", false}, {"sql:job=4", true},     {"Sql:x", true},
                {"SQL", true},        {"", true},      {"/tmp/SQL:x.gqv", true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(CTheDocument::IsJobFilePath(CString(r.path)), r.jobFile);
    }

    QTemporaryDir dir;
    const QString upper = dir.filePath("Job.gqv"), lower = dir.filePath("job.gqv"), link = dir.filePath("alias.gqv");
    // Empty files are enough, since sameness is decided by which file a path leads to and not by
    // what the file holds.
    for (const QString &name : {upper, lower}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A hard link gives one file a second name of equal rank, so comparing the path texts could
    // not tell that both are the same job.
    ASSERT_EQ(::link(QFile::encodeName(upper).constData(), QFile::encodeName(link).constData()), 0);
    // Names of files that do not exist are compared with their case, as "none.gqv" and "None.gqv"
    // show. Two SQL references are the same when they differ in case behind the prefix, but
    // "sql:job=4" is a file path and so never equals "SQL:job=4".
    struct Same {
        QString a, b;
        bool same;
    } pairs[] = {{upper, lower, false}, // two files on Linux
                 {upper, link, true},   // one file, two names
                 {upper, upper, true},
                 {dir.filePath("./Job.gqv"), upper, true},
                 {dir.filePath("none.gqv"), dir.filePath("None.gqv"), false},
                 {QStringLiteral("SQL:Job=4"), QStringLiteral("SQL:job=4"), true},
                 {QStringLiteral("SQL:job=4"), QStringLiteral("sql:job=4"), false}};
    for (const Same &p : pairs) {
        SCOPED_TRACE((p.a + " / " + p.b).toStdString());
        EXPECT_EQ(CTheDocument::IsSameJob(CString(p.a), CString(p.b)), p.same);
    }
}

// ---- The Part's edge cases, each row on a fresh document ----

struct EdgeCase {
    // Becomes the last part of the test's name, so it must be unique among the rows and may hold
    // only letters, digits and underscores, as googletest requires.
    const char *name;
    // The fixture class is named here before its definition further down; a reference to it is all
    // that the signature needs.
    std::function<void(class EdgeCases &)> run;
};

// The rows are plain lambdas outside the class and could not reach the protected members of
// JobCommands. The using declarations make the ones they need public.
class EdgeCases : public JobCommands, public ::testing::WithParamInterface<EdgeCase> {
public:
    using JobCommands::dir;
    using JobCommands::document;
    using JobCommands::frame;
    using JobCommands::path;
    using JobCommands::pickInDialog;
    using JobCommands::prompter;
    using JobCommands::store;
    using JobCommands::title;
    using JobCommands::titleWith;
    using JobCommands::user;
    // Makes the job in the temporary folder and leaves it open, saved and with the recorded events
    // and boxes cleared, so a row can expect empty lists right after it.
    void saved(const char *name, const char *notes = "notes") { makeSavedJob(path(name), CString(notes)); }
};

// googletest finds this overload by the argument's type and prints the row's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

TEST_P(EdgeCases, Run)
{
    // One body serves the whole table. googletest builds a new fixture for each row, so a row
    // cannot see the document or the files of another.
    GetParam().run(*this);
}

const EdgeCase kEdgeCases[] = {
    {"OpeningTheOpenJobAgainDoesNothing",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         const CTheDocumentImpl *before = t.document->GetImplementation().data();
         const QString alias = t.dir.filePath("alias.gqv");
         ASSERT_EQ(
             ::link(QFile::encodeName(t.path("a.gqv").qstring()).constData(), QFile::encodeName(alias).constData()), 0);
         t.pickInDialog(CString(alias));
         // The open job is asked for three times: by its second name in the dialog, then by its
         // own path and by the second name directly. The direct calls answer true although nothing
         // is opened again.
         t.document->OnFileOpenJobFile();
         EXPECT_TRUE(t.document->OpenDocumentFile(t.path("a.gqv")));
         EXPECT_TRUE(t.document->OpenDocumentFile(CString(alias)));
         // Not even a FileClosing was raised, so the job was recognised before any close began.
         EXPECT_TRUE(t.user->names.empty());
         EXPECT_TRUE(t.prompter.boxes.empty());
         EXPECT_EQ(t.document->GetImplementation().data(), before);
         // The document keeps the name it was opened under, even after being asked for the other
         // one.
         EXPECT_EQ(t.document->GetJobPath(), t.path("a.gqv"));
     }},
    {"APathDifferingOnlyInCaseIsAnotherJob",
     [](EdgeCases &t) {
         t.saved("job.gqv", "lower");
         t.saved("Job.gqv", "upper");
         // Saving the second job left "Job.gqv" open. Opening "job.gqv" must therefore close it
         // and read the other file, which the notes "lower" confirm.
         EXPECT_TRUE(t.document->OpenDocumentFile(t.path("job.gqv")));
         EXPECT_EQ(t.document->GetJobPath(), t.path("job.gqv"));
         EXPECT_EQ(t.document->GetJobNotes(), CString("lower"));
         EXPECT_EQ(t.title(), t.titleWith("job.gqv"));
     }},
    {"ALowerCaseSqlPathIsAJobFile",
     [](EdgeCases &t) {
         // The path used below is relative, so both documents need the current directory to be the
         // temporary folder.
         ASSERT_TRUE(QDir::setCurrent(t.dir.path()));
         {
             CTheDocument maker(2);
             ASSERT_TRUE(maker.CreateJob(CString("sql:job.gqv"), 0, {}, false));
             ASSERT_TRUE(maker.SaveJob());
             ASSERT_TRUE(maker.CloseJob());
         }
         EXPECT_TRUE(t.document->OpenDocumentFile(CString("sql:job.gqv")));
         EXPECT_TRUE(t.document->IsOpen());
         EXPECT_EQ(t.document->GetJobPath(), t.path("sql:job.gqv")); // kept absolute
         EXPECT_EQ(t.document->GetImplementationKind(), 2);
     }},
    {"TheCurrentDirectoryIsTheOpenedJobsFolder",
     [](EdgeCases &t) {
         const QString folder = t.dir.filePath("term:spring");
         ASSERT_TRUE(QDir().mkpath(folder));
         t.saved("term:spring/job.gqv");
         // Saving has already moved the current directory into the job's folder. It is set back to
         // the parent here, so that the opening has something to change.
         ASSERT_TRUE(QDir::setCurrent(t.dir.path()));
         t.document->OnFileClose();
         EXPECT_TRUE(t.document->OpenDocumentFile(CString(folder + "/job.gqv")));
         EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
     }},
    {"NewAndOpenWithConfiguredKindZeroDoNothing",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         t.document->SetJobNotes(CString("changed"));
         CTheDocument none(2, 9);
         // The constructor arguments above have to give a configured kind of 0, otherwise the two
         // commands below would be tested on something else.
         ASSERT_EQ(none.GetConfiguredKind(), 0);
         RecordingUser watcher(&none);
         none.OnFileNew();
         none.OnFileOpen();
         EXPECT_FALSE(none.IsOpen());
         EXPECT_TRUE(watcher.names.empty());
         EXPECT_TRUE(t.prompter.boxes.empty());
         // Neither command got as far as a file dialog or a question. The modified job in the
         // other document shows that its state does not matter either.
         EXPECT_EQ(t.prompter.dialogs, 0);
     }},
    {"CancelInTheSaveQuestionLeavesJobAndTitle",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         t.document->SetJobNotes(CString("changed"));
         const QString before = t.title();
         // One Cancel is queued for each of the five commands, just before it runs. The sixth
         // comes from OpenDocumentFile below, which makes the six boxes expected.
         for (auto command : {&CTheDocument::OnFileOpenJobFile, &CTheDocument::OnFileNewJobFile,
                              &CTheDocument::OnFileClose, &CTheDocument::OnFileNew, &CTheDocument::OnFileOpen}) {
             t.prompter.answers.push_back(IDCANCEL);
             (t.document.get()->*command)();
         }
         t.prompter.answers.push_back(IDCANCEL);
         // The file does not exist, yet the one box shown is the save question: it is asked before
         // the new path is tried.
         EXPECT_FALSE(t.document->OpenDocumentFile(t.path("other.gqv")));
         ASSERT_EQ(t.prompter.boxes.size(), 6u);
         for (const uitest::Box &box : t.prompter.boxes)
             EXPECT_EQ(box.text, ui::LoadString(IDS_SAVE_MODIFIED));
         // The two Open commands ask about the changed job before they show the file dialog, so a
         // Cancel there means that no dialog appears.
         EXPECT_EQ(t.prompter.dialogs, 0);
         EXPECT_TRUE(t.document->IsOpen());
         EXPECT_TRUE(t.document->IsModified());
         EXPECT_EQ(t.document->GetJobNotes(), CString("changed"));
         EXPECT_EQ(t.title(), before);
         EXPECT_TRUE(t.user->names.empty());
     }},
    {"AReadOnlyFileShowsItsMessageOnOpen",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         t.document->OnFileClose();
         // With no write bit left, TestStore adds flag 2 on opening. The file thus counts as
         // read-only even when the tests run as root, whom the mode would not stop.
         ASSERT_EQ(::chmod(QFile::encodeName(t.path("a.gqv").qstring()).constData(), 0444), 0);
         const CString message = ui::LoadString(564);
         ASSERT_TRUE(message.qstring().startsWith("This file is read only."));
         EXPECT_TRUE(t.document->OpenDocumentFile(t.path("a.gqv")));
         EXPECT_TRUE(t.document->IsReadOnly());
         t.document->OnFileClose();
         t.pickInDialog(t.path("a.gqv"));
         t.document->OnFileOpenJobFile();
         // One message for the opening by path and one for the opening through the dialog. In both
         // cases the job opens in spite of the message.
         ASSERT_EQ(t.prompter.boxes.size(), 2u);
         for (const uitest::Box &box : t.prompter.boxes) {
             EXPECT_EQ(box.text, message);
             EXPECT_EQ(box.flags, MB_OK);
         }
         EXPECT_EQ(t.title(), t.titleWith("a.gqv"));
     }},
    {"FileOnNewClosesWithoutAskingAndSavesTheModifiedJob",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         GetOptions().FileOnNew = true;
         t.document->SetJobNotes(CString("kept"));
         t.document->OnFileClose();
         EXPECT_TRUE(t.prompter.boxes.empty());
         EXPECT_FALSE(t.document->IsOpen());
         EXPECT_EQ(t.title(), t.frame.GetDefaultTitle().qstring());
         // Reads the file again, so "kept" must have been written by the close itself; the test
         // did not save it.
         ASSERT_TRUE(t.document->OpenDocumentFile(t.path("a.gqv")));
         EXPECT_EQ(t.document->GetJobNotes(), CString("kept"));
     }},
    {"AnExceptionDuringCloseIsReportedAndTheTitleStillUpdated",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         // A made-up title shows whether the caption is refreshed: without this the right text
         // could simply be left over from the save.
         t.frame.setWindowTitle("stale");
         // The flag is static because the document makes its store through the registered factory.
         // It is taken back right after the command so that later closes work; the fixture's
         // destructor clears it as well.
         TestStore::throwOnClose = true;
         t.document->OnFileClose();
         TestStore::throwOnClose = false;
         ASSERT_EQ(t.prompter.boxes.size(), 1u);
         EXPECT_TRUE(t.prompter.boxes[0].text.qstring().contains("The store could not close."));
         EXPECT_EQ(t.title(), t.titleWith("a.gqv"));
         // The exception came before the store's own close, so the job is still open and the
         // refreshed title names it again.
         EXPECT_TRUE(t.document->IsOpen());
     }},
    {"OpenDocumentFileOfAMissingFileAnswersNoDocumentAfterTheStoresMessage",
     [](EdgeCases &t) {
         t.saved("a.gqv");
         t.frame.setWindowTitle("stale");
         EXPECT_FALSE(t.document->OpenDocumentFile(t.path("missing.gqv")));
         ASSERT_EQ(t.prompter.boxes.size(), 1u);
         EXPECT_TRUE(t.prompter.boxes[0].text.qstring().startsWith(ui::LoadString(IDS_CANNOT_OPEN_FILE).qstring()));
         // The job that was open has already been closed when the store fails on the missing path.
         // The document ends with no job, and the title goes back to the default.
         EXPECT_FALSE(t.document->IsOpen());
         EXPECT_EQ(t.title(), t.frame.GetDefaultTitle().qstring());
     }},
};

// Names each test after its row, such as
// JobCommands/EdgeCases.Run/APathDifferingOnlyInCaseIsAnotherJob, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(JobCommands, EdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

TEST_F(JobCommands, CloseAndCompactLeavesASmallerFileWithTheSameJob)
{
    document->OnFileNewJobFile();
    buildContents(*document, 400);
    // Long notes are saved first and then replaced by five characters, so the file has held far
    // more than the final job needs. The compaction has something to take out.
    document->SetJobNotes(CString(QString(300000, 'n')));
    const CString file = path("big.gqv");
    pickInDialog(file);
    document->OnFileSaveAs();
    document->SetJobNotes(CString("short"));
    document->OnFileSave();
    ASSERT_FALSE(document->IsModified());
    // The copy and the size are both taken after the second save and before the compaction, so
    // they describe the same job in its uncompacted file.
    const CString copy = path("reference.gqv");
    ASSERT_TRUE(QFile::copy(file.qstring(), copy.qstring()));
    const qint64 before = QFileInfo(file.qstring()).size();

    document->OnFileCloseAndCompact();
    EXPECT_FALSE(document->IsOpen());
    EXPECT_EQ(title(), frame.GetDefaultTitle().qstring());
    EXPECT_LT(QFileInfo(file.qstring()).size(), before);

    ASSERT_TRUE(document->OpenDocumentFile(file));
    CTheDocument reference(2);
    ASSERT_TRUE(reference.OpenJob(copy, 2));
    // A smaller file would also result from lost content, so the compacted job is compared with
    // the copy, all 400 subjects included.
    gqvtest::ExpectSameJob(store(), *reference.GetImplementation());
    EXPECT_EQ(document->GetJobNotes(), CString("short"));
}

TEST_F(JobCommands, TheChangesTheCommandsMakeMarkTheJobModified)
{
    makeSavedJob(path("a.gqv"));
    // The rows run in order on one document, and each change is applied on top of the earlier
    // ones. The flag tells whether the job must count as modified afterwards.
    const struct {
        const char *what;
        std::function<void()> change;
        bool modifies;
    } rows[] = {
        {"properties cancelled",
         [&] {
             host.propertiesOk = false;
             document->OnJobProperties();
         },
         false},
        {"properties confirmed",
         [&] {
             host.propertiesOk = true;
             // The sizes the host hands back as edited, so that confirming the properties brings a
             // real change with it.
             host.editedSizes = {4096, 512};
             document->OnJobProperties();
         },
         true},
        {"notes set to the same text", [&] { document->SetJobNotes(document->GetJobNotes()); }, true},
        {"detail fields sheet cancelled",
         [&] {
             // With no edit function the fake host acts as a cancelled sheet; the next row sets
             // one that adds a field.
             host.detailEdit = nullptr;
             document->OnCmdMsg(32812);
         },
         false},
        {"detail fields sheet confirmed",
         [&] {
             host.detailEdit = [](DetailLevels &levels) { levels.itemFields.Add(field("grade", "Grade")); };
             document->OnCmdMsg(32812);
         },
         true},
        {"subject fields set", [&] { document->SetItemDetailFields(CDetailsFields().With(field("x", "X"))); }, true},
        {"folder tags set", [&] { document->SetFolderDetailTags(CDetailsTags()); }, true},
        {"job details set", [&] { document->SetJobDetails(CDetailsValues()); }, true},
        {"job tags set", [&] { document->SetJobTags({CString("t")}); }, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // Saving clears the modified mark left by the row before, and the assertion makes sure of
        // it. A row that expects true can then owe it to its own change alone.
        document->OnFileSave();
        ASSERT_FALSE(document->IsModified());
        r.change();
        EXPECT_EQ(document->IsModified(), r.modifies);
    }
}

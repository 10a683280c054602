// The job's lifetime: create, open, save, save as, copy, close, compact, delete, and what each
// leaves on disk.
#include "gqvtest.h"
#include "tests/platform/filesizelimit.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <sys/stat.h>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Most checks here look at the folder after a call, since a job that works can still leave
// temporary files, open handles or a wrong file mode behind.
class Lifetime : public StoreTest {
protected:
    // The files of the folder other than `keep`.
    QStringList leftovers(const QStringList &keep = {}) const
    {
        // Hidden files are listed too, so a temporary file with a leading dot would be found.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &k : keep)
            names.removeAll(k);
        return names;
    }
    // The start events name the selected queue: the job's first.
    std::string selectedQueue() { return "QueuesSelected:" + store().GetSelectedQueue().toUtf8(); }
    // Handles this process holds on files whose name is gone, that end with `name`.
    static int deletedFilesHeld(const QString &name)
    {
        // On Linux each entry of /proc/self/fd is a link to the open file, and " (deleted)" is
        // added to its target once the name is gone. Qt sees such links as broken and lists them
        // only with QDir::System. endsWith gives a bool, which adds 1 for each match.
        int held = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
            held += fd.symLinkTarget().endsWith(name + QStringLiteral(" (deleted)"));
        return held;
    }
    mode_t modeOf(const CString &file) const
    {
        // stat follows links, so a link gives the mode of its target. The mask 07777 drops the
        // file type and keeps the permission bits with set-user, set-group and sticky. If stat
        // fails, the zeroed struct gives 0, which matches none of the expected modes.
        struct stat st {};
        ::stat(QFile::encodeName(file.qstring()).constData(), &st);
        return st.st_mode & 07777;
    }
};

TEST_F(Lifetime, UntitledJobLivesInATemporaryFileThatCloseDeletes)
{
    // No path makes the job untitled. It still has a file from the start, with a name beginning
    // with ~kq, and that file belongs to the job until the job is closed or saved under a name.
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
    EXPECT_TRUE(store().IsUntitled());
    EXPECT_EQ(store().GetJobName(), CString("<untitled>"));
    EXPECT_EQ(store().GetJobTitle(), CString("<untitled>"));
    const QStringList files = leftovers();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("~kq"));
    EXPECT_FALSE(store().IsModified());
    EXPECT_EQ(events.names, (Names{"FileNew", selectedQueue()}));
    ASSERT_TRUE(store().CloseJob());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(store().GetJobName().IsEmpty());
}

TEST_F(Lifetime, DestroyingTheStoreDeletesAnUntitledJobsFile)
{
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
    ASSERT_EQ(leftovers().size(), 1);
    // The store is destroyed without CloseJob, so the destructor itself has to remove the
    // temporary file.
    document.reset();
    EXPECT_TRUE(leftovers().isEmpty());
}

// The open count runs through the test like this: creation gives 1, which is what both the save
// and the copy store. Opening the copy gives 2 there, and opening the original gives 2 here. The
// save then stores 2, and reopening gives 3.
TEST_F(Lifetime, SavedJobReadsBackEqualAndEachOpenCounts)
{
    const CString file = path("School.gqv"), copy = path("copy.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    store().SetJobNotes(CString("Bring combs"));
    store().SetTemplateFolder(CString("/t"));
    EXPECT_TRUE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_FALSE(store().IsModified());
    EXPECT_EQ(store().GetJobName(), CString("School"));
    EXPECT_EQ(store().GetJobTitle(), CString("School.gqv"));
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    CTheDocument other(2);
    // static_cast does no check at run time; it holds here because a document made with 2 is
    // backed by this class.
    auto &second = static_cast<CTheDocumentGQV &>(*other.GetImplementation());
    ASSERT_TRUE(second.OpenJob(copy, 0));
    ExpectSameJob(store(), second);
    EXPECT_EQ(second.GetOpenCount(), 2);

    ASSERT_TRUE(store().CloseJob());
    events.names.clear();
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_EQ(events.names, (Names{"FileOpen", selectedQueue()}));
    // The first comparison was with the job as edited in memory; this one is with the same job
    // read back from its own file.
    ExpectSameJob(store(), second);
    EXPECT_EQ(store().GetOpenCount(), 2);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().ReopenJob(0));
    EXPECT_EQ(store().GetOpenCount(), 3);
}

// A copy that fails on a full disk (the file size limit stands in for it) raises the system's text,
// as a message box shows it, naming no source file of the program; nothing is left beside the copy.
TEST_F(Lifetime, ACopyOnAFullDiskSaysSoInTheSystemsWordsOnly)
{
    ASSERT_TRUE(store().CreateJob(path("School.gqv"), 0, {}, false));
    // 100000 characters can't fit below the limit of 4096 bytes set further down, so the copy is
    // certain to run into it.
    store().SetJobNotes(CString(QString(100000, QLatin1Char('n'))));
    ASSERT_TRUE(store().SaveJob());
    try {
        // Set after the job itself has been saved, since that save would exceed the limit too. The
        // limit ends with the try block, before the folder is looked at.
        const FileSizeLimit limit(4096);
        store().SaveCopyToFile(path("copy.gqv"));
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_STREQ(e.what(), "There is not enough space on the disk.");
    }
    EXPECT_EQ(leftovers({QStringLiteral("School.gqv")}), QStringList());
}

TEST_F(Lifetime, SaveRaisesItsEventsAndCloseItsOwnWithTheSignals)
{
    const CString file = path("events.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    int closing = 0, closed = 0;
    QObject::connect(document.get(), &CTheDocument::fileClosing, [&] { ++closing; });
    QObject::connect(document.get(), &CTheDocument::fileClosed, [&] { ++closed; });
    // Creating the job has raised events of its own, which would otherwise stand at the front of
    // the list.
    events.names.clear();
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(events.names, (Names{"FileSaving", "FileSaved", "FileClosing", "FileClose"}));
    EXPECT_EQ(closing, 1);
    EXPECT_EQ(closed, 1);
    // Closing with nothing open counts as success, whereas CloseAndCompactJob returns false in
    // that state.
    EXPECT_TRUE(store().CloseJob()); // nothing open
}

TEST_F(Lifetime, SaveAsOfAnUntitledJobMovesItsFileOverTheChosenOne)
{
    const CString chosen = path("chosen.gqv");
    // An unrelated file already has the chosen name, so the move has to replace it and not fail or
    // pick another name.
    QFile old(chosen.qstring());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of that name");
    old.close();
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
    store().SetJobNotes(CString("moved"));
    pickInDialog(chosen);
    events.names.clear();
    ASSERT_TRUE(store().SaveJob());                                // untitled: saved as
    EXPECT_EQ(events.names, (Names{"FileSavingAs", "FileSaved"})); // "saving as" once
    EXPECT_EQ(store().GetJobPath(), chosen);
    EXPECT_FALSE(store().IsUntitled());
    EXPECT_FALSE(store().IsModified());
    // One file is left: the temporary one has taken the chosen name, and no copy of it stays
    // behind.
    EXPECT_EQ(leftovers(), QStringList{"chosen.gqv"});
    // After the move the store has to go on writing to the file under its new name. The second
    // save and the decoded notes at the end check that.
    store().SetJobNotes(CString("saved again"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    // The job isn't untitled any more, so this close must leave its file alone.
    EXPECT_EQ(leftovers(), QStringList{"chosen.gqv"});
    EXPECT_EQ(Decode(chosen.qstring())["@Notes"]["notes"].toString(), "saved again");
}

TEST_F(Lifetime, SaveAsOfATitledJobWritesTheNewFileAndLeavesTheOldOne)
{
    const CString first = path("first.gqv"), second = path("second.gqv");
    createSaved(first);
    // Set after the first file was saved, so these notes can be in that file only if Save As wrote
    // to it by mistake.
    store().SetJobNotes(CString("only in the second"));
    pickInDialog(second);
    events.names.clear();
    ASSERT_TRUE(store().SaveJobAs());
    EXPECT_EQ(events.names, (Names{"FileSavingAs", "FileSaved"}));
    EXPECT_EQ(store().GetJobPath(), second);
    ASSERT_TRUE(store().CloseJob());
    EXPECT_FALSE(Decode(first.qstring()).contains("@Notes"));
    EXPECT_EQ(Decode(second.qstring())["@Notes"]["notes"].toString(), "only in the second");
    QStringList files = leftovers();
    files.sort();
    EXPECT_EQ(files, (QStringList{"first.gqv", "second.gqv"}));
}

TEST_F(Lifetime, CancelledSaveAsChangesNothing)
{
    const CString file = path("stay.gqv");
    createSaved(file);
    store().SetJobNotes(CString("x"));
    // No file was picked for the dialog, so it counts as cancelled. The job keeps its path and
    // stays modified, and the user can still save it.
    EXPECT_FALSE(store().SaveJobAs());
    EXPECT_EQ(store().GetJobPath(), file);
    EXPECT_TRUE(store().IsModified());
}

TEST_F(Lifetime, CloseAndCompactRewritesTheFileKeepingItsModeAndLeavesNoCopy)
{
    const CString file = path("big.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    // Saving long notes and then short ones leaves unused space in the compound file, since
    // rewriting a stream doesn't shrink the file by itself. That space is what the compacting has
    // to win back.
    store().SetJobNotes(CString(QString(200000, 'n')));
    ASSERT_TRUE(store().SaveJob());
    store().SetJobNotes(CString("short"));
    ASSERT_TRUE(store().SaveJob());
    ::chmod(QFile::encodeName(file.qstring()).constData(), 0640);
    // Measured after the second save, so the gain comes from the compacting and not from the
    // shorter notes.
    const qint64 before = QFileInfo(file.qstring()).size();
    ASSERT_TRUE(store().CloseAndCompactJob());
    // The replaced file is let go in the background.
    QThreadPool::globalInstance()->waitForDone();
    // An open handle on the replaced file would keep its disk space in use although the name is
    // gone.
    EXPECT_EQ(deletedFilesHeld(QStringLiteral("big.gqv")), 0);
    EXPECT_FALSE(store().IsOpen());
    EXPECT_EQ(leftovers(), QStringList{"big.gqv"});
    // The compacted file is a new one put in the place of the old, so its mode has to be carried
    // over; 0640 is set above to differ from a usual default.
    EXPECT_EQ(modeOf(file), mode_t(0640));
    EXPECT_LT(QFileInfo(file.qstring()).size(), before);
    EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), "short");
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_EQ(store().GetJobNotes(), CString("short"));
}

TEST_F(Lifetime, CompactingAnUntitledJobFailsWithTheJobClosed)
{
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
    // An untitled job's file goes away with the close, so there is nothing left to compact. The
    // error comes after the close: the job isn't open any more when the caller catches it.
    EXPECT_THROW(store().CloseAndCompactJob(), CMyException);
    EXPECT_FALSE(store().IsOpen());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(store().CloseAndCompactJob()); // nothing open
}

TEST_F(Lifetime, DeleteJobClosesWithoutSavingAndDeletesTheFile)
{
    const CString file = path("gone.gqv");
    createSaved(file);
    store().SetJobNotes(CString("never saved"));
    ASSERT_TRUE(store().DeleteJob());
    EXPECT_FALSE(store().IsOpen());
    EXPECT_TRUE(leftovers().isEmpty());
}

// True from SaveModified means that the caller may go on, not that the job was saved: "no" gives
// true and leaves the job modified. Only "cancel" gives false.
TEST_F(Lifetime, SaveModifiedAsksOnlyForAModifiedJob)
{
    struct Case {
        const char *what;
        int answer;
        bool result;
        bool saved;
    } cases[] = {{"yes saves", IDYES, true, true}, {"no", IDNO, true, false}, {"cancel", IDCANCEL, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString file = path("ask.gqv");
        createSaved(file);
        prompter.boxes.clear();
        // The job has just been saved, so there is nothing to ask and the call returns true
        // without a message box.
        EXPECT_TRUE(store().SaveModified());
        EXPECT_TRUE(prompter.boxes.empty());
        store().SetJobNotes(CString("edited"));
        prompter.answers = {c.answer};
        EXPECT_EQ(store().SaveModified(), c.result);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString("Job file has not been saved. Save it now?"));
        // The lowest four bits of message box flags choose the buttons; the mask drops the bits
        // for icon and default button.
        EXPECT_EQ(prompter.boxes[0].flags & 0xF, UINT(MB_YESNOCANCEL));
        EXPECT_EQ(store().IsModified(), !c.saved);
        // Each round creates ask.gqv again, so the file has to go first. DeleteJob also drops the
        // edits that "no" and "cancel" left unsaved.
        ASSERT_TRUE(store().DeleteJob());
    }
}

TEST_F(Lifetime, WithFileOnNewANewJobIsNamedAndSavedAtOnceAndClosingSaves)
{
    GetOptions().FileOnNew = true;
    const CString file = path("asked.gqv");
    pickInDialog(file);
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, {}, false));
    // The new job is saved under the picked name before FileNew is raised, so whoever handles
    // FileNew finds a job with its final path.
    EXPECT_EQ(events.names, (Names{"FileSaving", "FileSaved", "FileNew", selectedQueue()}));
    EXPECT_EQ(store().GetJobPath(), file);
    // The folder of the picked file is remembered in the options, with a slash at the end.
    EXPECT_EQ(GetOptions().FilesPath, CString(dir.path() + '/'));
    EXPECT_TRUE(QFileInfo::exists(file.qstring()));
    store().SetJobNotes(CString("saved by the close"));
    // With this option on, a modified job gives no question here, and its changes are in the file
    // after the close.
    EXPECT_TRUE(store().SaveModified());
    EXPECT_TRUE(prompter.boxes.empty());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(Decode(file.qstring())["@Notes"]["notes"].toString(), "saved by the close");
}

TEST_F(Lifetime, CancellingTheFileOnNewDialogMakesNoJob)
{
    GetOptions().FileOnNew = true;
    // No file was picked, so the dialog is cancelled: false is returned without an exception, and
    // the temporary file doesn't stay.
    EXPECT_FALSE(store().CreateJob(std::nullopt, 0, {}, false));
    EXPECT_FALSE(store().IsOpen());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Lifetime, ReadOnlyOpenSavesNothing)
{
    const CString file = path("ro.gqv");
    createSaved(file);
    ASSERT_TRUE(store().CloseJob());
    const QByteArray bytes = ReadAll(file.qstring());
    // Flag 2 asks for read-only although the file itself could be written.
    ASSERT_TRUE(store().OpenJob(file, 2));
    EXPECT_TRUE(store().IsReadOnly());
    store().SetJobNotes(CString("not written"));
    // Saving a read-only job returns true and writes nothing, so the result doesn't tell a caller
    // that the changes are on disk.
    EXPECT_TRUE(store().SaveJob());
    EXPECT_EQ(ReadAll(file.qstring()), bytes);
}

TEST_F(Lifetime, FailedCreateAndOpenGiveTheUserMessagesAndLeaveNothing)
{
    try {
        store().CreateJob(path("missing/folder/x.gqv"), 0, {}, false);
        ADD_FAILURE() << "created";
    } catch (const CMyException &e) {
        // Only the start is compared, since the rest of the text depends on the error the system
        // gives.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot create file. Error: ")) << e.what();
    }
    EXPECT_FALSE(store().IsOpen());

    // Files that are not compound files at all are told as invalid job files.
    const struct {
        const char *name;
        QByteArray bytes;
    } notJobs[] = {
        {"text.gqv", QByteArray("Class photos, autumn\n").repeated(50)},
        {"empty.gqv", QByteArray()},
        {"random.gqv", QByteArray::fromHex("8f3ac21977e0d4b65a1c03ee4492bd7f").repeated(64)},
    };
    QStringList written;
    for (const auto &notJob : notJobs) {
        SCOPED_TRACE(notJob.name);
        const CString file = path(notJob.name);
        QFile out(file.qstring());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(notJob.bytes);
        out.close();
        written << notJob.name;
        try {
            store().OpenJob(file, 0);
            ADD_FAILURE() << "opened";
        } catch (const CMyException &e) {
            EXPECT_STREQ(e.what(), "Cannot open file as it is invalid.");
        }
        EXPECT_FALSE(store().IsOpen());
    }
    written.sort();
    // The refused files are still there, and the failed opens have added nothing beside them.
    EXPECT_EQ(leftovers(), written);
}

TEST_F(Lifetime, ASecondWriterInThisProcessIsToldTheFileIsInUse)
{
    const CString file = path("busy.gqv");
    // The job stays open in the fixture's store after this, so the second document meets a file
    // that is already held for writing.
    createSaved(file);
    CTheDocument other(2);
    try {
        other.OpenJob(file, 0);
        ADD_FAILURE() << "opened twice";
    } catch (const CMyException &e) {
        EXPECT_STREQ(e.what(), "Cannot open file as it is in use.");
    }
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(Lifetime, MissingWorkspaceIsReportedOnOpenAndKept)
{
    const CString file = path("ws.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    host.workspacesEnabled = true;
    host.chosenWorkspace = CString("WS1");
    host.workspaces = {JobWorkspace{CString("WS1"), 7, CAspectRatios()}};
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    EXPECT_EQ(store().GetWorkspaceCode(), CString("WS1"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    // A workspace code without a template folder needs version 2 of the attributes.
    EXPECT_EQ(Decode(file.qstring())["@Attributes"]["version"].toInt(), 2);

    // The workspace goes away between the save and the next open, as when a job file is moved to a
    // computer that lacks it.
    host.workspaces.clear();
    ASSERT_TRUE(store().OpenJob(file, 0));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              CString("Job file uses a missing workspace with code WS1. Default workspace has been set for now."));
    // The default workspace is used for the session, but the code stays in the job, so the link
    // isn't lost if the workspace comes back.
    EXPECT_EQ(store().GetWorkspaceCode(), CString("WS1"));

    host.selectOk = false;
    // The workspace selection comes before the open job is closed, so cancelling it costs the user
    // nothing.
    EXPECT_FALSE(store().CreateJob(path("no.gqv"), 0, {}, false));
    EXPECT_TRUE(store().IsOpen()); // the open job stays when the selection is cancelled
}

// A new job takes the chosen workspace's detail fields unless its flag 2 says the program's, and
// its guides unless flag 1 does.
TEST_F(Lifetime, ANewJobTakesWhatTheWorkspaceFlagsAllow)
{
    CDetailsField field;
    field.id = MakeNewKey();
    field.name = CString("Workspace field");
    JobWorkspace own{CString("WS1"), 0, CAspectRatios()};
    own.detailFields.itemFields.Add(field);
    own.aspectRatios.ImageTrim.IsOn = true;
    host.workspacesEnabled = true;
    host.chosenWorkspace = CString("WS1");
    // Flags 0 takes both from the workspace, 1 only the detail fields, 2 only the guides, and 3
    // neither. The two bits are independent, so all four values are tried.
    for (UINT flags : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(flags);
        own.flags = flags;
        // The list holds a copy of `own`, so it has to be filled again after the flags change.
        host.workspaces = {own};
        ASSERT_TRUE(store().CreateJob(path("ws.gqv"), 0, {}, false));
        EXPECT_EQ(store().GetDetailFieldSet().itemFields == own.detailFields.itemFields, !(flags & 2));
        EXPECT_EQ(store().GetAspectRatios(-1).ImageTrim.IsOn, !(flags & 1));
        ASSERT_TRUE(store().CloseJob());
    }
}

TEST_F(Lifetime, CreationParametersAndFlagsSetTheNewJob)
{
    JobParameters params;
    params[CString("PrimaryIsFirst")] = Variant(true);
    params[CString("Empty")] = Variant(true);
    ASSERT_TRUE(store().CreateJob(path("p.gqv"), 0, params, false));
    EXPECT_TRUE(store().GetPrimaryIsFirst());
    EXPECT_EQ(store().GetJobKey().GetLength(), 8);
    EXPECT_EQ(store().GetJobGID().GetLength(), 22);
    EXPECT_EQ(store().GetOpenCount(), 1);
    EXPECT_TRUE(store().GetAspectRatios(-1).Guides.empty()); // "Empty": no defaults

    params[CString("DraftSize")] = Variant(CString("not a number"));
    // The text can't be turned into a number, and that shows only while the job is being made. The
    // job p.gqv was open until then; after the failure no job is open and q.gqv doesn't exist.
    EXPECT_ANY_THROW(store().CreateJob(path("q.gqv"), 0, params, false));
    EXPECT_FALSE(store().IsOpen());
    EXPECT_FALSE(QFileInfo::exists(path("q.gqv").qstring()));
}

TEST_F(Lifetime, AJobOpenedThroughALinkStaysTheLinksTarget)
{
    const CString real = path("real.gqv"), link = path("link.gqv");
    createSaved(real);
    ASSERT_TRUE(store().CloseJob());
    // The link holds a relative name, which the system resolves from the link's own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("real.gqv"), link.qstring()));
    ASSERT_TRUE(store().OpenJob(link, 0));
    EXPECT_EQ(store().GetJobPath(), link);
    store().SetJobNotes(CString("through the link"));
    ASSERT_TRUE(store().SaveJob());
    // Compacting puts a new file in the place of the old one. Done on the link's path, that would
    // turn the link into a plain file and leave real.gqv with the old contents, so the link has to
    // be followed first.
    ASSERT_TRUE(store().CloseAndCompactJob());
    EXPECT_TRUE(QFileInfo(link.qstring()).isSymLink());
    EXPECT_EQ(QFileInfo(link.qstring()).symLinkTarget(), QFileInfo(real.qstring()).absoluteFilePath());
    EXPECT_EQ(Decode(real.qstring())["@Notes"]["notes"].toString(), "through the link");
    EXPECT_EQ(leftovers({QStringLiteral("real.gqv"), QStringLiteral("link.gqv")}), QStringList());
}

TEST_F(Lifetime, AJobFileWithoutWriteBitsOpensReadOnlyForEveryUser)
{
    const CString file = path("readonly.gqv");
    createSaved(file);
    ASSERT_TRUE(store().CloseJob());
    ASSERT_EQ(::chmod(QFile::encodeName(file.qstring()).constData(), 0444), 0);
    const QByteArray bytes = ReadAll(file.qstring());
    // Flags 0 asks for writing; the missing write bits turn that into a read-only open without an
    // error.
    ASSERT_TRUE(store().OpenJob(file, 0)); // root too, whom access(2) would let write
    EXPECT_TRUE(store().IsReadOnly());
    store().SetJobNotes(CString("changed"));
    EXPECT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(ReadAll(file.qstring()), bytes);
}

TEST_F(Lifetime, DeleteLeavesAFileAnotherProgramPutUnderTheName)
{
    const CString file = path("deleted.gqv"), other = path("other.txt");
    createSaved(file);
    QFile text(other.qstring());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("another program's file");
    text.close();
    // The store still has the original file open while its name goes to another file. Deleting by
    // name alone would now remove the other program's file.
    ASSERT_TRUE(QFile::remove(file.qstring()));
    ASSERT_TRUE(QFile::rename(other.qstring(), file.qstring()));
    // The job is closed and the call succeeds, although the file now under that name is left in
    // place.
    EXPECT_TRUE(store().DeleteJob());
    EXPECT_FALSE(store().IsOpen());
    EXPECT_EQ(ReadAll(file.qstring()), "another program's file");
}

} // namespace

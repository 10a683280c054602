// Job files damaged where the compound file's layout puts a list (by tests/filestore/jobfile.py,
// from the layout, on a real save): every damage is refused with the invalid-file message and the
// file is never written; a list a newer program wrote opens the job read-only, with a warning that
// names it; a missing list stays an empty one.
#include "imagestest.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace gqvtest;

constexpr int kSubjects = 60;
constexpr int kImages = 3;
const char *const kInvalid = "Cannot open file as it is invalid.";
const char *const kNewer = "Cannot open file as it was created in a more recent version of the application.";

// SetUp builds, saves and closes a job before each test, so damage done by one test doesn't reach
// the next. A test that damages the file repeatedly in a loop has to call restore() at the start
// of each round.
class Damage : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A saved job with a folder of subjects, images and notes; `pristine` keeps its bytes.
    void SetUp() override
    {
        file = path("damaged.gqv");
        ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
        const CString folder = store().AddFolder(CString(), CString("Class 4B"), CDetailsValues());
        for (int i = 0; i < kSubjects; ++i)
            store().AddItem(folder, CString(QStringLiteral("Pupil %1").arg(i)), CDetailsValues());
        // The widths 40, 41 and 42 make the three pictures differ from each other.
        for (int i = 0; i < kImages; ++i)
            store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(40 + i, 30).get()));
        store().SetJobNotes(CString("Retakes on Friday"));
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        // Read after CloseJob, when the store has finished with the file, so these are the bytes a
        // later open will meet.
        pristine = ReadAll(file.qstring());
    }

    void restore()
    {
        // Truncating replaces the whole file, so nothing of an earlier damage survives. `out`
        // closes when the function returns, which hands the bytes over before the tool edits the
        // file.
        QFile out(file.qstring());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(pristine);
    }

    // The message of opening the file with `flags`; empty when it opened.
    std::string openMessage(UINT32 flags)
    {
        // A refused open must leave no job behind, because the loops call this again on the same
        // store. When the open succeeds, the job stays open and the empty result equals neither
        // expected message, so the caller's comparison fails.
        try {
            store().OpenJob(file, flags);
        } catch (const CMyException &e) {
            EXPECT_FALSE(store().IsOpen());
            return e.what();
        }
        return std::string();
    }

    CString file;
    QByteArray pristine;
};

TEST_F(Damage, EveryDamagedListIsRefusedAsInvalidAndNeverWritten)
{
    const char *const streams[] = {
        "@Details/@Subjects/@List",
        "@Details/@Folders/@List",
        "@Details/@Attributes",
        "@Images-Individual/@List",
        "@Notes",
    };
    struct Kind {
        const char *what;
        QStringList args; // after FILE and the stream path
    };
    const Kind kinds[] = {
        {"size of all ones", {QStringLiteral("damage"), QStringLiteral("size-ones")}},
        {"size of 2^31", {QStringLiteral("damage"), QStringLiteral("size-2^31")}},
        {"zeroed first sector", {QStringLiteral("damage"), QStringLiteral("zero-first-sector")}},
        {"schema word 0x0000", {QStringLiteral("patch"), QStringLiteral("0"), QStringLiteral("0000")}},
        {"schema word 0xFFFF", {QStringLiteral("patch"), QStringLiteral("0"), QStringLiteral("ffff")}},
    };
    for (const char *stream : streams)
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(std::string(stream) + ": " + kind.what);
            restore();
            QStringList args = kind.args;
            // Both inserts go behind the command word: patch, 0, 0000 becomes patch, FILE, PATH,
            // 0, 0000. `args` is a copy, so the table row is unchanged for the next stream.
            args.insert(1, file.qstring());
            args.insert(2, QString::fromLatin1(stream));
            if (args.first() == QLatin1String("damage")) // damage FILE PATH KIND
                args = QStringList{args[0], args[1], args[2], args[3]};
            RunJobFileTool(args);
            const QByteArray damaged = ReadAll(file.qstring());
            // If the tool changed nothing, the checks below would run on a good job and say
            // nothing about damage.
            ASSERT_NE(damaged, pristine);
            // Flag 2 opens read-only and 0 read-write; the refusal must be the same in both modes.
            for (const UINT32 flags : {0u, 2u}) {
                SCOPED_TRACE(flags == 2 ? "read-only" : "read-write");
                EXPECT_EQ(openMessage(flags), kInvalid);
                // Compared with the damaged bytes, not the pristine ones: a refused open must
                // neither repair the file nor touch it in another way.
                EXPECT_EQ(ReadAll(file.qstring()), damaged);
            }
        }
}

TEST_F(Damage, AListOfANewerVersionIsNamedAsSuch)
{
    const char *const streams[] = {"@Details/@Subjects/@List", "@Details/@Folders/@List", "@Notes"};
    for (const char *stream : streams) {
        SCOPED_TRACE(stream);
        restore();
        // The bytes 00 02 at offset 0, low byte first, give the schema word 0x0200, which is
        // version 2 where the store knows version 1.
        RunJobFileTool({QStringLiteral("patch"), file.qstring(), QString::fromLatin1(stream), QStringLiteral("0"),
                        QStringLiteral("0002")});
        EXPECT_EQ(openMessage(0), kNewer);
    }
}

TEST_F(Damage, AnImageListOfANewerVersionOpensReadOnlyWithAWarningAndIsKept)
{
    RunJobFileTool({QStringLiteral("patch"), file.qstring(), QStringLiteral("@Images-Individual/@List"),
                    QStringLiteral("0"), QStringLiteral("0002")});
    // Taken after the patch, so the last check compares with the file as the newer program would
    // have left it.
    const QByteArray before = ReadAll(file.qstring());
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_TRUE(store().IsReadOnly());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(),
              QStringLiteral("This job file holds images written by a more recent version of the application. The job "
                             "has been opened read-only so that they are kept."));
    // The newer images are not shown at all, so the warning is the user's sign that the file holds
    // some.
    EXPECT_EQ(store().GetImageCount(kIndividualImages), 0);
    // The change and the save both go through without an error although the job is read-only. The
    // comparison after the close shows that neither reached the file.
    store().SetJobNotes(CString("changed"));
    EXPECT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(ReadAll(file.qstring()), before);
}

TEST_F(Damage, AMissingListIsAnEmptyOne)
{
    // The tool writes a second file from the saved job, with the streams mapped to null left out.
    // The new name comes first in the arguments, the source second.
    RunJobFileTool({QStringLiteral("rebuild"), file.qstring() + QStringLiteral(".new"), file.qstring()},
                   R"({"@Images-Individual/@List": null, "@Notes": null})");
    ASSERT_TRUE(store().OpenJob(CString(file.qstring() + QStringLiteral(".new")), 0));
    EXPECT_FALSE(store().IsReadOnly());
    EXPECT_EQ(store().GetImageCount(kIndividualImages), 0);
    EXPECT_TRUE(store().GetJobNotes().IsEmpty());
}

} // namespace

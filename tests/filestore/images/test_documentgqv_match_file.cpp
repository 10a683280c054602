// The match table in the job file: a table written by hand (the python encoder) opens as written
// with its lock flag; a file without one opens with one unmatched entry per individual image, which
// the next save keeps, made from the images the job had at the open whatever reaches the table first
// and dropped with a job closed before that; matches, poses, primary marks and locks survive save and
// reopen as the store and the python decoder read them; a closed job leaves no table behind.
#include "tests/filestore/gqvtest.h"

#include "bench/jobgenerator.h"
#include "imaging/include/hvz/imaging.h"

#include <QFile>
#include <QSet>

#include <functional>

namespace {

using namespace gqvtest;

QJsonObject matchEntry(const char *id, int number, int type, const QString &target, int flags = 0,
                       const char *text = "", const char *poses = "")
{
    return QJsonObject{{"id", id},       {"number", number}, {"type", type},  {"target", target},
                       {"flags", flags}, {"text", text},     {"poses", poses}};
}

// "@Match/@Table" as the python decoder reads it; an empty object when the file has none.
QJsonObject storedTable(const CString &file)
{
    return DecodeDetails(file.qstring())["streams"]["@Match/@Table"].toObject();
}

class MatchFile : public StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A saved job with three individual images without pictures, a subject and a family.
    void createWithImages(const CString &file)
    {
        ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
        for (int i = 0; i < 3; ++i)
            images.append(store().InsertImage(kIndividualImages, -1, ImageSource()));
        subject = store().AddItem(CString(), CString("Ann"), CDetailsValues());
        family = store().AddFamily(CString(), CString(), CString("Brown"), CDetailsValues());
        ASSERT_TRUE(store().SaveJob());
    }

    // Reopens the job's file in the store.
    void reopen(const CString &file)
    {
        ASSERT_TRUE(store().CloseJob());
        ASSERT_TRUE(store().OpenJob(file, 0));
    }

    IdList images;
    CString subject, family;
};

TEST_F(MatchFile, AHandWrittenTableOpensAsWrittenWithItsLock)
{
    const CString made = path("made.gqv"), file = path("hand.gqv");
    createWithImages(made);
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject table{
        {"locked", 1},
        {"entries", QJsonArray{matchEntry("e1", 1, 2, subject.qstring(), 0x8001, "", "Smile\t\tLost\t"),
                               matchEntry("e2", 2, 4, family.qstring()), matchEntry("e3", 0, 3, "", 0, "row 1"),
                               matchEntry("e4", 2, 4, family.qstring(), 0x0100)}}};
    RunJobFileTool(
        {QStringLiteral("rebuild"), file.qstring(), made.qstring()},
        QJsonDocument(QJsonObject{{"@Details/@Match/@Table", QJsonArray{V("schema", 0x0100), V("match", table)}}})
            .toJson());
    ASSERT_TRUE(store().OpenJob(file, 0));

    EXPECT_TRUE(store().IsMatchTableLocked());
    EXPECT_EQ(store().GetMatches(), (IdList{CString("e1"), CString("e2"), CString("e3"), CString("e4")}));
    EXPECT_EQ(store().GetMatchItem(CString("e1")), subject);
    EXPECT_TRUE(store().IsMatchLocked(CString("e1")));
    EXPECT_TRUE(store().IsMatchFlagged(CString("e1")));
    EXPECT_EQ(store().GetImagePose(images[0]), PoseSet{CString("Smile")});
    EXPECT_EQ(store().GetMatchMiscellaneous(CString("e3")), CString("row 1"));
    EXPECT_EQ(store().GetMatchImageNumber(CString("e3")), -1);
    // Two entries of image 2: the image is listed once and has the first of them.
    EXPECT_EQ(store().GetFamilyImages(family), IdList{images[1]});
    EXPECT_EQ(store().GetImageMatchKey(images[1]), CString("e2"));
    EXPECT_FALSE(store().IsModified());

    // Another change saves the job without rewriting an unchanged table.
    const QJsonObject before = storedTable(file);
    store().SetJobNotes(CString("notes"));
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(storedTable(file)["hex"], before["hex"]);
}

TEST_F(MatchFile, WithoutATableEachIndividualImageGetsAnEntryThatTheNextSaveKeeps)
{
    const CString file = path("plain.gqv");
    createWithImages(file);
    EXPECT_TRUE(storedTable(file).isEmpty());
    reopen(file);
    const IdList built = store().GetMatches();
    ASSERT_EQ(built.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().GetMatchImageNumber(built[i]), i + 1);
        EXPECT_FALSE(store().IsMatched(built[i]));
        EXPECT_EQ(built[i].GetLength(), 22);
    }
    EXPECT_FALSE(store().IsModified());

    ASSERT_TRUE(store().SaveJob());
    const QJsonArray stored = storedTable(file)["entries"].toArray();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[2]["id"].toString(), built[2].qstring());
    reopen(file);
    EXPECT_EQ(store().GetMatches(), built);
}

// The table a file without one opens with is the same whatever first reaches it, and is made from
// the images the job had at the open: one entry per image in list order, nothing else set.
TEST_F(MatchFile, WithoutATableTheEntriesAreThoseOfTheImagesAtTheOpenWhateverUsesThemFirst)
{
    const CString file = path("plain.gqv");
    createWithImages(file);
    ASSERT_TRUE(store().CloseJob());
    struct Case {
        const char *name;
        std::function<void(CTheDocumentGQV &, const CString &subject)> firstUse;
        bool locked;
        int matched; // the entry the use matched to the subject, else -1
    };
    const Case cases[] = {
        {"query", [](CTheDocumentGQV &s, const CString &) { s.GetMatches(); }, false, -1},
        {"match by number", [](CTheDocumentGQV &s, const CString &subject) { s.MatchImageToItem(3, subject); },
         false, 2},
        {"table lock", [](CTheDocumentGQV &s, const CString &) { s.SetMatchTableLocked(true); }, true, -1},
        {"save", [](CTheDocumentGQV &s, const CString &) { ASSERT_TRUE(s.SaveJob()); }, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CString copy = path("plain-copy.gqv");
        QFile::remove(copy.qstring());
        ASSERT_TRUE(QFile::copy(file.qstring(), copy.qstring()));
        ASSERT_TRUE(store().OpenJob(copy, 0));
        // Images that come and go after the open change nothing of the entries.
        store().DeleteImage(images[0]);
        store().InsertImage(kIndividualImages, 0, ImageSource());
        store().InsertImage(kIndividualImages, -1, ImageSource());
        c.firstUse(store(), subject);

        const CMatchTable &table = store().Matches();
        EXPECT_EQ(table.IsLocked(), c.locked);
        const IdList built = store().GetMatches();
        ASSERT_EQ(built.size(), 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            CMatchTable::ENTRY expected;
            expected.id = built[i];
            expected.imageNumber = i + 1;
            if (i == c.matched) {
                expected.objectType = CMatchTable::ObjectSubject;
                expected.objectId = subject;
            }
            EXPECT_TRUE(table.GetEntry(built[i]) == expected);
            EXPECT_EQ(built[i].GetLength(), 22);
        }
        EXPECT_EQ(QSet<CString>(built.begin(), built.end()).size(), 3);

        // The next save writes the table as the store holds it.
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject stored = storedTable(copy);
        EXPECT_EQ(stored["locked"].toInt(), c.locked ? 1 : 0);
        const QJsonArray entries = stored["entries"].toArray();
        ASSERT_EQ(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i]["id"].toString(), built[i].qstring());
            EXPECT_EQ(entries[i]["number"].toInt(), i + 1);
        }
        reopen(copy);
        EXPECT_EQ(store().GetMatches(), built);
        ASSERT_TRUE(store().CloseJob());
    }
}

// A job closed before its table was made leaves nothing of it to the next job, whether that one is
// new, stores a table of its own or stores none.
TEST_F(MatchFile, EntriesLeftToBeMadeAreDroppedWithTheirJob)
{
    const CString file = path("plain.gqv"), hand = path("hand.gqv"), small = path("small.gqv");
    createWithImages(file);
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().CreateJob(small, 0, {}, false));
    const CString only = store().InsertImage(kIndividualImages, -1, ImageSource());
    const int onlyNumber = store().GetImageNumber(only);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject table{{"locked", 0}, {"entries", QJsonArray{matchEntry("e9", 2, 0, "")}}};
    RunJobFileTool(
        {QStringLiteral("rebuild"), hand.qstring(), file.qstring()},
        QJsonDocument(QJsonObject{{"@Details/@Match/@Table", QJsonArray{V("schema", 0x0100), V("match", table)}}})
            .toJson());

    struct Case {
        const char *name;
        std::function<bool()> next;
        std::vector<int> numbers; // of the entries the next job has
    };
    const Case cases[] = {
        {"new job", [&] { return store().CreateJob(path("new.gqv"), 0, {}, false); }, {}},
        {"stored table", [&] { return store().OpenJob(hand, 0); }, {2}},
        {"no table", [&] { return store().OpenJob(small, 0); }, {onlyNumber}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("new.gqv").qstring());
        ASSERT_TRUE(store().OpenJob(file, kOpenReadOnly));
        ASSERT_TRUE(store().CloseJob());
        ASSERT_TRUE(c.next());
        std::vector<int> numbers;
        for (const CString &entry : store().GetMatches())
            numbers.push_back(store().GetMatchImageNumber(entry));
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_FALSE(store().IsMatchTableLocked());
        ASSERT_TRUE(store().CloseJob());
    }
}

TEST_F(MatchFile, MatchesPosesPrimaryMarksAndLocksSurviveSaveAndReopen)
{
    const CString file = path("round.gqv"), copy = path("round-copy.gqv");
    ASSERT_TRUE(store().CreateJob(file, 0, {}, false));
    const jobgen::Job job = jobgen::MakeJob(store(), {2, 3, 7, 64});
    jobgen::MatchJob(store(), job);
    store().MatchImageToFolder(9, job.folders[0]);
    store().MatchToMiscellaneous(CString(), CString(u"Gruppe \u00e4"));
    store().SetMatchLocked(store().GetImageMatchKey(job.images[4]), true);
    store().SetImagePose(job.images[5], CString("2"));
    store().SetMatchTableLocked(true);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(QFile::copy(file.qstring(), copy.qstring()));

    CTheDocument second(2);
    auto &reopened = static_cast<CTheDocumentGQV &>(*second.GetImplementation());
    ASSERT_TRUE(reopened.OpenJob(copy, 0));
    ExpectSameJob(store(), reopened);
    const CMatchTable &a = store().Matches(), &b = reopened.Matches();
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (auto x = a.Begin(), y = b.Begin(); x.valid && y.valid; a.Next(x), b.Next(y))
        EXPECT_TRUE(a.CurrentEntry(x) == b.CurrentEntry(y)) << a.Current(x).toUtf8();

    // The python decoder reads the same entries.
    const QJsonObject stored = storedTable(copy);
    EXPECT_EQ(stored["store"].toInt(), 0x0100);
    EXPECT_EQ(stored["left"].toInt(), 0);
    EXPECT_EQ(stored["locked"].toInt(), 1);
    const QJsonArray entries = stored["entries"].toArray();
    ASSERT_EQ(entries.size(), a.GetCount());
    int i = 0;
    for (auto x = a.Begin(); x.valid; a.Next(x), ++i) {
        const CMatchTable::ENTRY &e = a.CurrentEntry(x);
        SCOPED_TRACE(e.id.toUtf8());
        const QJsonObject s = entries[i].toObject();
        EXPECT_EQ(s["id"].toString(), e.id.qstring());
        EXPECT_EQ(s["number"].toInt(), e.imageNumber);
        EXPECT_EQ(s["type"].toInt(), e.objectType);
        EXPECT_EQ(s["target"].toString(), e.objectId.qstring());
        EXPECT_EQ(s["text"].toString(), e.text.qstring());
        EXPECT_EQ(s["flags"].toInt(), int(e.flags));
        EXPECT_EQ(s["poses"].toString(), e.furtherText.qstring());
    }
    EXPECT_EQ(entries[8]["type"].toInt(), 3);
    EXPECT_EQ(entries[8]["text"].toString(), CString(u"Gruppe \u00e4").qstring());
}

TEST_F(MatchFile, ClosingAMatchedJobLeavesNoTableForTheNextJob)
{
    createWithImages(path("matched.gqv"));
    store().MatchImageToItem(1, subject);
    store().SetMatchTableLocked(true);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_TRUE(store().GetMatches().isEmpty());

    ASSERT_TRUE(store().CreateJob(path("next.gqv"), 0, {}, false));
    EXPECT_TRUE(store().GetMatches().isEmpty());
    EXPECT_FALSE(store().IsMatchTableLocked());
    ASSERT_TRUE(store().SaveJob());
    EXPECT_TRUE(storedTable(path("next.gqv")).isEmpty());
    ASSERT_TRUE(store().CloseJob());

    // A file without "@Details" neither reads nor builds a table.
    const CString bare = path("bare.gqv");
    Build(bare.qstring(), QJsonObject{{"@Header", HeaderStream()}});
    ASSERT_TRUE(store().OpenJob(bare, 0));
    EXPECT_TRUE(store().GetMatches().isEmpty());
}

TEST_F(MatchFile, ATableOfAnotherVersionIsNotRead)
{
    const CString made = path("made.gqv"), file = path("newer.gqv");
    createWithImages(made);
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject table{{"entries", QJsonArray{}}};
    RunJobFileTool(
        {QStringLiteral("rebuild"), file.qstring(), made.qstring()},
        QJsonDocument(QJsonObject{{"@Details/@Match/@Table", QJsonArray{V("schema", 0x0200), V("match", table)}}})
            .toJson());
    try {
        store().OpenJob(file, 0);
        ADD_FAILURE() << "opened";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_JOBFILE_UNREADABLE);
    }
    EXPECT_FALSE(store().IsOpen());
}

} // namespace

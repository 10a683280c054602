// The bytes of a job file: what a save writes, read back by the python reader, and what the store
// makes of files built by hand from the layout.
#include "gqvtest.h"

#include "foundation/text/base64.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

namespace {

using namespace gqvtest;

// The local time now as an OLE date (days since 1899-12-30).
double OleNow()
{
    // The clock is read once, so date and time belong to the same moment even around midnight. For
    // example, 1900-01-01 18:00 gives 2 days plus 64800000 / 86400000, so 2.75.
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

QJsonArray v(const char *kind, const QJsonValue &value)
{
    return V(kind, value);
}

// The defaults give a header that the store accepts. Each bad-header case changes one argument, so
// the refusal can come from that field alone; `complete` false gives the short header.
QJsonArray header(int version = 0x0100, const char *magic = "406771764000", bool complete = true)
{
    return HeaderStream(version, magic, complete);
}

// Aspect-ratio settings of version 1 without guides.
void appendNoGuides(QJsonArray &values)
{
    // The zero dword is the number of guides, so no guide records follow it.
    values.append(v("schema", 0x0100));
    values.append(v("dword", 0));
}

// The high byte of `schema` is the version and the low byte carries the primary flag: 0x0101 is
// version 1 with the flag set. The body keeps its version 1 form whatever the schema says, which
// is enough for the 0x0400 case, where the version is to be refused. The last dword, 5000, reads
// back as the draft size.
QJsonArray attributesV1(int schema, int keep)
{
    QJsonArray a{v("schema", schema), v("byte", keep), v("dword", 0), v("dword", 5000)};
    appendNoGuides(a);
    return a;
}

class Layout : public StoreTest {};

// Both name sets are compared for equality, so a stream or storage that a save newly adds or drops
// fails the test. @Notes is absent because this job has no notes.
TEST_F(Layout, NewJobSavedHoldsExactlyTheFileLevelStreamsWithTheValuesSet)
{
    const CString file = path("job.gqv");
    JobParameters params;
    params[CString("FileKey")] = Variant(CString("ABCDEFGH"));
    params[CString("PrimaryIsFirst")] = Variant(true);
    params[CString("DraftSize")] = Variant(int32_t(123456));
    ASSERT_TRUE(store().CreateJob(file, 0, params, false));
    store().SetTemplateFolder(CString("Templates ü"));
    // The two clock readings enclose the save, so the stored time can be checked without knowing
    // it exactly.
    const double before = OleNow();
    ASSERT_TRUE(store().SaveJob());
    const double after = OleNow();
    const CString gid = store().GetJobGID();
    ASSERT_TRUE(store().CloseJob());

    const QJsonObject listed = List(file.qstring());
    QSet<QString> names;
    for (const QString &name : listed["streams"].toObject().keys())
        names.insert(name);
    EXPECT_EQ(names, (QSet<QString>{"@Header", "@Usage", "@Attributes", "@AspectRatios", "@ImageViews",
                                    "@HeightSettings", "@Products", "@Offer"}));
    QSet<QString> storages;
    for (const QJsonValue &name : listed["storages"].toArray())
        storages.insert(name.toString());
    // The image storages hold the colour profiles that a new job takes from the program's settings.
    EXPECT_EQ(storages, (QSet<QString>{"#Composite", "#Group", "#Sheet", "@Backgrounds", "@Customers2", "@Details",
                                       "@Graphics", "@Images-Group", "@Images-Individual", "@Masks", "@Orders",
                                       "@Orders2", "@Packages", "@Payments", "@Queues"}));

    const QJsonObject d = Decode(file.qstring());
    // `left` counts what remains of a stream after the reader has taken the fields it knows, so 0
    // means the stream ends exactly where the layout does. "host" isn't a stream: it holds the
    // user and computer names that the usage record is compared with below.
    for (const QString &name : d.keys())
        if (name != "host") {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(d[name]["left"].toInt(), 0);
        }
    const QJsonObject h = d["@Header"].toObject();
    EXPECT_EQ(h["magic"].toString(), "406771764000");
    EXPECT_EQ(h["version"].toInt(), 0x0100);
    // The file holds the GID as 16 raw bytes and the store gives it as text. Base64 puts 6 bits in
    // a character, so 128 bits take 22 characters without padding.
    const QByteArray gidBytes = QByteArray::fromHex(h["gid"].toString().toLatin1());
    EXPECT_EQ(CString(EncodeDigestBase64(reinterpret_cast<const uint8_t *>(gidBytes.constData())).c_str()), gid);
    EXPECT_EQ(h["key"].toString(), "ABCDEFGH");
    // Creating the job counts as its first opening, and the save doesn't add to it.
    EXPECT_EQ(h["openCount"].toInt(), 1);

    const QJsonObject u = d["@Usage"].toObject();
    EXPECT_EQ(u["schema"].toInt(), 0x0100);
    EXPECT_EQ(u["created"], u["saved"]); // the first save fills both
    const QJsonObject saved = u["saved"].toObject();
    EXPECT_EQ(saved["user"].toString(), d["host"]["user"].toString());
    EXPECT_EQ(saved["computer"].toString(), d["host"]["computer"].toString());
    // 1.0 / 86400 of a day is one second, allowed on both sides for rounding in the stored time.
    EXPECT_GE(saved["time"].toDouble(), before - 1.0 / 86400);
    EXPECT_LE(saved["time"].toDouble(), after + 1.0 / 86400);
    EXPECT_FALSE(saved["title"].toString().isEmpty());

    const QJsonObject a = d["@Attributes"].toObject();
    // The attributes are written in the lowest version that can hold them: 1 without workspace
    // texts, 2 with a workspace code, and 3 here because a template folder is set, with the
    // workspace code left empty.
    EXPECT_EQ(a["version"].toInt(), 3);
    EXPECT_EQ(a["primaryIsFirst"].toInt(), 1);
    EXPECT_EQ(a["templateFolder"].toString(), QString::fromUtf8("Templates ü"));
    EXPECT_EQ(a["workspaceCode"].toString(), "");
    EXPECT_EQ(a["spare"].toString(), "");
    EXPECT_EQ(a["keepImageNumbers"].toInt(), 0);
    EXPECT_EQ(a["finalImageSize"].toInt(), 0);
    EXPECT_EQ(a["draftSize"].toInt(), 123456);
    // The aspect-ratio settings are stored twice, inside the attributes and in a stream of their
    // own, and a save has to keep the two equal.
    EXPECT_EQ(a["aspectRatios"], d["@AspectRatios"]["settings"]);
    EXPECT_EQ(d["@ImageViews"]["views"].toArray().size(), 0);
    EXPECT_EQ(d["@HeightSettings"]["code1"].toInt(), 0);
}

TEST_F(Layout, AttributesWithoutWorkspaceTextsAreWrittenAsVersion1)
{
    const CString file = path("v1.gqv");
    createSaved(file);
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject a = Decode(file.qstring())["@Attributes"].toObject();
    // The job is created without a template folder or a workspace, so version 1 is enough and the
    // text fields aren't there at all, rather than there and empty.
    EXPECT_EQ(a["version"].toInt(), 1);
    EXPECT_FALSE(a.contains("workspaceCode"));
}

// One row of the table of refused files: the streams to build, and which of the two messages
// opening them must give.
struct Unreadable {
    const char *what;
    QJsonObject streams;
    const char *message;
};

TEST_F(Layout, FilesTheReaderRefusesGiveTheTwoUserMessagesAndLeaveTheStoreClosed)
{
    const char *invalid = "Cannot open file as it is invalid.";
    const char *newer = "Cannot open file as it was created in a more recent version of the application.";
    // The values stop after the keep byte, where the dwords of attributesV1 would follow.
    QJsonArray shortAttributes{v("schema", 0x0100), v("byte", 0)};
    // A version above the known one gives the "more recent" message, while a wrong magic or a
    // stream that ends too early gives "invalid". Attributes go up to version 3, so 4 is the first
    // to be refused; the other streams are refused from version 2. Rows for a later stream carry a
    // good header, so that the reader gets as far as the stream in question.
    const Unreadable cases[] = {
        {"no header", {{"@Usage", QJsonArray{v("schema", 0x0100)}}}, invalid},
        {"bad magic", {{"@Header", header(0x0100, "406771764100")}}, invalid},
        {"header version 2", {{"@Header", header(0x0200)}}, newer},
        {"short header", {{"@Header", header(0x0100, "406771764000", false)}}, invalid},
        {"usage version 2", {{"@Header", header()}, {"@Usage", QJsonArray{v("schema", 0x0200)}}}, newer},
        {"attributes version 4", {{"@Header", header()}, {"@Attributes", attributesV1(0x0400, 0)}}, newer},
        {"short attributes", {{"@Header", header()}, {"@Attributes", shortAttributes}}, invalid},
        {"notes version 2",
         {{"@Header", header()}, {"@Notes", QJsonArray{v("schema", 0x0200), v("string", "n")}}},
         newer},
    };
    for (const Unreadable &c : cases) {
        SCOPED_TRACE(c.what);
        const CString file = path("bad.gqv");
        Build(file.qstring(), c.streams);
        try {
            store().OpenJob(file, 0);
            ADD_FAILURE() << "opened";
        } catch (const CMyException &e) {
            // Both refusals carry the same result code, so a caller can tell them apart by the
            // text alone.
            EXPECT_EQ(e.GetResult(), HRESULT(0x80040200));
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(store().IsOpen());
        EXPECT_TRUE(store().GetJobPath().IsEmpty());
    }
}

TEST_F(Layout, FileWithoutUsageOpensUnsetAndItsFirstSaveFillsTheCreatedRecord)
{
    const CString file = path("nousage.gqv");
    // Only the header is built, so each other stream is absent and its values have to come from
    // defaults.
    Build(file.qstring(), {{"@Header", header()}});
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_TRUE(store().GetCreatedUsage().empty);
    EXPECT_TRUE(store().GetSavedUsage().empty);
    EXPECT_EQ(store().GetJobKey(), CString("KEY12345"));
    // The count includes this opening: the built header holds 7. The save below writes 8 without
    // adding another.
    EXPECT_EQ(store().GetOpenCount(), 8);
    ASSERT_TRUE(store().SaveJob());
    EXPECT_FALSE(store().GetCreatedUsage().empty);
    EXPECT_EQ(store().GetCreatedUsage(), store().GetSavedUsage());
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject d = Decode(file.qstring());
    EXPECT_EQ(d["@Header"]["openCount"].toInt(), 8);
    // The save keeps the GID found in the file and doesn't make a new one.
    EXPECT_EQ(d["@Header"]["gid"].toString(), "00112233445566778899aabbccddeeff");
    EXPECT_FALSE(d.contains("@Notes"));
}

TEST_F(Layout, Version1AttributesCarryThePrimaryFlagInTheSchemaWordAndNoWorkspaceTexts)
{
    const CString file = path("attr.gqv");
    Build(file.qstring(), {{"@Header", header()}, {"@Attributes", attributesV1(0x0101, 0)}});
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_TRUE(store().GetPrimaryIsFirst());
    EXPECT_TRUE(store().GetWorkspaceCode().IsEmpty());
    // Reading an old version is no change in itself, so the user isn't asked to save a job that
    // was merely opened.
    EXPECT_FALSE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject a = Decode(file.qstring())["@Attributes"].toObject();
    EXPECT_EQ(a["version"].toInt(), 1);
    // The file is saved as version 1 again, and the flag and the draft size come through the round
    // trip unchanged.
    EXPECT_EQ(a["primaryIsFirst"].toInt(), 1);
    EXPECT_EQ(a["draftSize"].toInt(), 5000);
}

TEST_F(Layout, StoredKeepImageNumbersFlagIsClearedOnOpenAndSavedCleared)
{
    const CString file = path("keep.gqv");
    Build(file.qstring(), {{"@Header", header()}, {"@Attributes", attributesV1(0x0100, 1)}});
    ASSERT_TRUE(store().OpenJob(file, 0));
    // Clearing the stored flag changes the job, so opening it marks it as modified, unlike the
    // file in the test above, whose keep byte was 0.
    EXPECT_TRUE(store().IsModified());
    EXPECT_FALSE(store().KeepsImageNumbers(kIndividualImages));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(Decode(file.qstring())["@Attributes"]["keepImageNumbers"].toInt(), 0);
}

TEST_F(Layout, ViewSetNamesDifferingInCaseCollapseAndRewrittenStreamsLoseOldTails)
{
    const CString file = path("views.gqv");
    // Each view set is a name, a schema word and an ID. "FRONT" finds the entry that "Front" made,
    // so one entry is left, with the first spelling and the last ID: Front, ID2.
    const QJsonArray views{v("schema", 0x0100), v("dword", 2),        v("string", "Front"), v("schema", 0x0100),
                           v("string", "ID1"),  v("string", "FRONT"), v("schema", 0x0100),  v("string", "ID2")};
    // The eight raw bytes at the end belong to no field. After the save `left` must be 0, which
    // shows that the stream was cut to its new length and not just overwritten from the start.
    const QJsonArray heights{v("schema", 0x0100), v("word", int('A')), v("string", "1.80"),
                             v("word", int('B')), v("string", "1.20"), v("raw", "deadbeefdeadbeef")};
    Build(file.qstring(), {{"@Header", header()}, {"@ImageViews", views}, {"@HeightSettings", heights}});
    ASSERT_TRUE(store().OpenJob(file, 0));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject d = Decode(file.qstring());
    EXPECT_EQ(d["@ImageViews"]["views"].toArray(), (QJsonArray{QJsonArray{"Front", "ID2"}}));
    EXPECT_EQ(d["@HeightSettings"]["height1"].toString(), "1.80");
    EXPECT_EQ(d["@HeightSettings"]["code2"].toInt(), int('B'));
    EXPECT_EQ(d["@HeightSettings"]["left"].toInt(), 0);
}

// A save that skips unmarked topics is right only if what it leaves in the file equals what a full
// save would write. Comparing the two listings shows that for the notes.
TEST_F(Layout, SaveOfMarkedTopicsGivesTheStreamsOfAFullSave)
{
    // Saved once, reopened, notes changed: only the marked topic is written besides the file-level
    // streams. A new job given the same values writes every step.
    JobParameters params;
    // Both jobs get the same key, so a key made at random can't be the cause of a difference.
    params[CString("FileKey")] = Variant(CString("SAMEKEY1"));
    const CString edited = path("edited.gqv"), full = path("full.gqv");
    createSaved(edited, params);
    ASSERT_TRUE(store().CloseJob());
    // Reopening starts the job with no topics marked, so setting the notes marks that topic alone.
    ASSERT_TRUE(store().OpenJob(edited, 0));
    store().SetJobNotes(CString("changed"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());

    ASSERT_TRUE(store().CreateJob(full, 0, params, false));
    store().SetJobNotes(CString("changed"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());

    QJsonObject a = List(edited.qstring())["streams"].toObject(), b = List(full.qstring())["streams"].toObject();
    for (const char *identity : {"@Header", "@Usage"}) { // GID, open count and times differ
        // Checked before the removal, since removing a name that isn't there would hide a lost
        // stream.
        EXPECT_TRUE(a.contains(identity) && b.contains(identity));
        a.remove(identity);
        b.remove(identity);
    }
    EXPECT_EQ(a, b);
}

} // namespace

/*
 * Checks the behaviour that a document shares with its stores: freeze counting, lookup of objects
 * by type and key, info fields, switching of store kinds, folder paths and crop values. Small
 * classes derived from TestStoreBase override a few lookups with fixed answers, so the result
 * shows which lookup the shared code chose. Where a test constructs a CTheDocument, it first
 * registers store factories, because the document takes its store from that registration. The info
 * field tests also fix the clock and the default locale, which are process-wide and are put back
 * after each test.
 */
#include "storetest.h"

#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <map>
#include <stdexcept>

namespace {

// One run of the counter test. unfreezeAnswers holds one entry per 'U' in calls, in call order; a
// Freeze adds no entry. events lists the names the attached recorder must hold at the end of the
// run.
struct FreezeCase {
    const char *what;
    std::vector<char> calls; // 'F' Freeze, 'U' Unfreeze
    std::vector<bool> unfreezeAnswers;
    std::vector<std::string> events;
};

// Observers hear only the steps of the freeze count from 0 to 1 and from 1 to 0. For F F U U the
// count goes 1, 2, 1, 0: the first Unfreeze answers false, the second true, and one pair of events
// is recorded. An Unfreeze at 0 answers false and must leave the count at 0. If it went to -1 in U
// F U, the Freeze would only bring it back to 0 and the pair would be lost.
TEST(DocumentImpl, FreezeCounterRaisesFirstFreezeAndLastUnfreeze)
{
    const FreezeCase cases[] = {
        {"one pair", {'F', 'U'}, {true}, {"freeze", "unfreeze"}},
        {"nested pairs", {'F', 'F', 'U', 'U'}, {false, true}, {"freeze", "unfreeze"}},
        {"two pairs in a row", {'F', 'U', 'F', 'U'}, {true, true}, {"freeze", "unfreeze", "freeze", "unfreeze"}},
        {"unmatched unfreeze", {'U'}, {false}, {}},
        {"unmatched unfreeze before a pair", {'U', 'F', 'U'}, {false, true}, {"freeze", "unfreeze"}},
    };
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    for (const FreezeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new document per case, so that the count left by one case cannot reach the next.
        CTheDocument document(2);
        EventRecorder recorder;
        document.Attach(&recorder);
        std::vector<bool> answers;
        for (char call : c.calls) {
            if (call == 'F')
                document.Freeze(0);
            else
                answers.push_back(document.Unfreeze(0));
        }
        EXPECT_EQ(answers, c.unfreezeAnswers);
        EXPECT_EQ(recorder.names, c.events);
        // The recorder is declared after the document and is therefore destroyed first. Detaching
        // here keeps the document from being left with the address of a dead observer.
        document.Detach(&recorder);
    }
}

// Two guards on one document nest like two Freeze calls. The inner block is needed because the
// unfreeze comes from the destructors, and the recorder has to be read both before and after they
// run.
TEST(DocumentImpl, DocumentFreezeBracketsItsScope)
{
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    CTheDocument document(2);
    EventRecorder recorder;
    document.Attach(&recorder);
    {
        // Destruction runs in reverse order: inner takes the count from 2 to 1 without an event,
        // then outer takes it to 0 and raises "unfreeze".
        CDocumentFreeze outer(document);
        CDocumentFreeze inner(document);
        EXPECT_EQ(recorder.names, std::vector<std::string>{"freeze"});
    }
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"freeze", "unfreeze"}));
    document.Detach(&recorder);
}

// A store whose objects exist by type: folder "f", subject "s", family "m", image "i".
class ObjectStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // Each of the four types accepts one id that the other three refuse, so a true answer also
    // tells which lookup was asked.
    bool FolderExists(const CString &id) override { return id == u"f"; }
    bool ItemExists(const CString &id) override { return id == u"s"; }
    bool FamilyExists(const CString &id) override { return id == u"m"; }
    bool ImageExists(const CString &id) override { return id == u"i"; }
};

// Each known type is tried with its own id and with one that exists under a different type. A
// lookup sent to the wrong topic would fail both rows: type 1 must accept "f" and refuse "s".
TEST(DocumentImpl, IsValidObjectIdAsksTheTopicOfTheType)
{
    ObjectStore store;
    const struct {
        DWORD type;
        const char16_t *id;
        bool valid;
    } cases[] = {{1, u"f", true}, {1, u"s", false}, {2, u"s", true}, {2, u"f", false},
                 {4, u"m", true}, {4, u"i", false}, {6, u"i", true}, {6, u"m", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << CString(c.id).qstring().toStdString());
        EXPECT_EQ(store.IsValidObjectID(CObjectID(c.type, c.id)), c.valid);
    }
    // These numbers lie around and between the known types 1, 2, 4 and 6. The id "f" does exist as
    // a folder, so the exception can only come from the type.
    for (DWORD type : {0u, 3u, 5u, 7u}) {
        SCOPED_TRACE(type);
        try {
            store.IsValidObjectID(CObjectID(type, u"f"));
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Invalid object type in IsValidObjectID()");
        }
    }
}

// A store whose keys are found per topic from a table.
class KeyLookupStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // The type is part of the map key, so the same key text can belong to objects of several
    // types, each with its own id.
    std::map<std::pair<int, QString>, CString> keys; // (type, key) -> id
    // A missing key gives an empty id, which is how the lookups below report "not found". Using
    // find instead of the subscript operator keeps a failed lookup from adding an entry.
    CString find(int type, const CString &key)
    {
        const auto it = keys.find({type, key.qstring()});
        return it == keys.end() ? CString() : it->second;
    }
    CString FindItemByKey(const CString &key) override { return find(2, key); }
    CString FindFamilyByKey(const CString &key) override { return find(4, key); }
    CString FindFolderByKey(const CString &key) override { return find(1, key); }
    CString FindImageByKey(const CString &key) override { return find(6, key); }
};

// The order of search is 2, 4, 1, 6. The two-type rows each hold neighbours in that order, so
// together they fix the whole chain. The order inside typesHoldingKey has no effect, since the
// entries go into a map.
TEST(Document, FindObjectByKeyTriesSubjectFamilyFolderThenImage)
{
    const struct {
        const char *what;
        std::vector<int> typesHoldingKey;
        DWORD expected;
    } cases[] = {
        {"subject and family", {2, 4}, 2}, {"family and folder", {4, 1}, 4},
        {"folder and image", {6, 1}, 1},   {"image only", {6}, 6},
        {"all four", {6, 1, 4, 2}, 2},     {"none", {}, 0},
    };
    ScopedStoreKinds kinds(factoryOf<KeyLookupStore>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CTheDocument document(2);
        // The cast is valid because the factory registered above makes a KeyLookupStore for this
        // document.
        auto &store = static_cast<KeyLookupStore &>(*document.GetImplementation());
        // The id carries the type number, "id2" or "id4" for example, so a result whose type and
        // id come from different lookups would be noticed.
        for (int type : c.typesHoldingKey)
            store.keys[{type, "K"}] = CString(QString("id%1").arg(type));
        const CObjectID found = document.FindObjectByKey(u"K");
        EXPECT_EQ(found.type, c.expected);
        // When no type holds the key, the result is type 0 with an empty id.
        EXPECT_EQ(found.id, c.expected ? CString(QString("id%1").arg(c.expected)) : CString());
    }
}

// Unlike IsValidObjectID, which throws for types 3 and 7, these two getters answer an unknown type
// with an empty string.
TEST(Document, ObjectKeyOfAnotherTypeIsEmpty)
{
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    CTheDocument document(2);
    EXPECT_EQ(document.GetObjectKey(CObjectID(3, u"x")), CString());
    EXPECT_EQ(document.GetObjectHomeFolder(CObjectID(7, u"x")), CString());
}

// ---- Info fields ----

class LocaleAndClock : public testing::Test {
protected:
    // The fixed moment is 30 seconds before midnight on the day before a leap day, so small spans
    // cross a day and a month boundary. The 750 milliseconds show that seconds are cut off: the
    // expected time is 23:59:30, not 23:59:31.
    void SetUp() override
    {
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // SetLocalClock returns the clock it replaces, which TearDown hands back.
        m_clock = SetLocalClock([] { return QDateTime(QDate(2024, 2, 28), QTime(23, 59, 30, 750)); });
    }
    void TearDown() override
    {
        SetLocalClock(m_clock);
        QLocale::setDefault(m_locale);
    }

private:
    QLocale m_locale;
    LocalClock m_clock;
};

// Asks the store for a field and gives its text, or an empty string when there is no answer or the
// result is not a string. An empty text alone is therefore ambiguous, and callers check `answered`
// as well.
CString answer(CTheDocumentImpl &store, const CString *qualifier, const CString &field, bool &answered, int kind = 0)
{
    Variant result;
    answered = store.GetInfo(qualifier, field, 0, &result, kind);
    return answered && result.vt == VT_BSTR ? result.toText() : CString();
}

using InfoFields = LocaleAndClock;

// The spans are chosen for their edges. date(1) is 2/29/24 and date(366) is 2/28/25, because the
// leap day lies between; time(31) passes midnight to 12:00:01 AM. "date(x)" has no number and
// counts as 0, while "Time(45" works without its closing bracket and in mixed case. date(3615897)
// falls after the year 9999, so the script expects an empty text there, yet the field still counts
// as answered.
TEST_F(InfoFields, DatesAndTimesAgreeWithPython)
{
    // Python's datetime computes every expected text from the same clock, in the US short date
    // (M/d/yy) and time (h:mm:ss AM/PM) formats.
    const QStringList fields = {"date",         "DATE",          "date(1)", "date(-1)", "date(366)",
                                "date(-36500)", "date(3615897)", "time",    "time(31)", "time(-86400)",
                                "time(3600)",   "date(x)",       "Time(45"};
    // The fields go in as a JSON array on standard input and the texts come back in the same
    // order, so they can be compared by index.
    const QByteArray expected = RunPython(R"(
import datetime, json, re, sys
now = datetime.datetime(2024, 2, 28, 23, 59, 30)
out = []
for field in json.load(sys.stdin):
    head, _, rest = field.partition('(')
    m = re.match(r'\s*[-+]?\d+', rest)
    n = int(m.group()) if m else 0
    if head.lower() == 'date':
        try:
            d = now + datetime.timedelta(days=n)
            out.append('%d/%d/%02d' % (d.month, d.day, d.year % 100))
        except OverflowError:
            out.append('')
    else:
        t = now + datetime.timedelta(seconds=n)
        out.append('%d:%02d:%02d %s' % ((t.hour + 11) % 12 + 1, t.minute, t.second, 'AM' if t.hour < 12 else 'PM'))
print(json.dumps(out))
)",
                                          QJsonDocument(QJsonArray::fromStringList(fields)).toJson());
    const QJsonArray texts = QJsonDocument::fromJson(expected).array();
    // Stops here if the script gave no usable output; the loop would otherwise index past the end
    // of the array.
    ASSERT_EQ(texts.size(), fields.size());
    TestStoreBase store;
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].toStdString());
        bool answered = false;
        // An empty qualifier is not the same as a null one: it reaches the date and time fields
        // without searching the other groups.
        const CString empty;
        EXPECT_EQ(answer(store, &empty, fields[i], answered).qstring(), texts[i].toString());
        EXPECT_TRUE(answered);
    }
}

TEST_F(InfoFields, TimesAreTheShortTimeFormatWithSeconds)
{
    // Never the locale's long form, which names the time zone and in some locales writes words
    // between the numbers.
    const struct {
        const char *locale;
        const char16_t *time;
    } cases[] = {
        {"de_DE", u"23:59:30"},
        {"ja_JP", u"23:59:30"},
        {"zh_TW", u"\u4E0B\u534811:59:30"},
        {"fi_FI", u"23.59.30"},
    };
    TestStoreBase store;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        // The format has to follow the default locale at the moment of the call, since the same
        // store serves all four locales.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        Variant result;
        ASSERT_TRUE(store.GetDateTimeInfo(u"time", &result, 0));
        EXPECT_EQ(result.toText(), CString(c.time));
    }
}

// A span outside the limit still counts as answered, but with an empty text. False is kept for a
// request that is not recognised: a last argument of 1, or the name "dates", which merely begins
// like a known field.
TEST_F(InfoFields, SpanBeyondTheOleLimitGivesAnInvalidDate)
{
    TestStoreBase store;
    Variant result;
    EXPECT_TRUE(store.GetDateTimeInfo(u"date(3615898)", &result, 0));
    EXPECT_EQ(result.toText(), CString());
    EXPECT_TRUE(store.GetDateTimeInfo(u"date(-3615898)", &result, 0));
    EXPECT_EQ(result.toText(), CString());
    EXPECT_FALSE(store.GetDateTimeInfo(u"date", &result, 1));
    EXPECT_FALSE(store.GetDateTimeInfo(u"dates", &result, 0));
}

// A job "Spring" at /jobs/Spring.gqv with job detail fields "filename" and "Photographer" and an
// empty "Notes" field.
class JobStore : public TestStoreBase {
public:
    explicit JobStore(CTheDocument *owner = nullptr) : TestStoreBase(owner)
    {
        // A detail value is found in two steps, from field name to field id and from id to value.
        // Notes gets a field but no value, which is the empty case.
        for (const char16_t *name : {u"filename", u"Photographer", u"Notes"}) {
            CDetailsField field;
            field.id = CString(u"id-") + name;
            field.name = name;
            m_levels.fileFields.Add(field);
        }
        // This value shares its name with a file field, so the tests can tell which group was
        // searched first.
        m_values.Set(u"id-filename", Variant(CString(u"from details")));
        m_values.Set(u"id-Photographer", Variant(CString(u"Ann")));
    }
    CString GetJobPath() override { return u"/jobs/Spring.gqv"; }
    CString GetJobName() override { return u"Spring"; }
    DetailLevels &GetDetailFieldSet() override { return m_levels; }
    CDetailsValues GetJobDetails() override { return m_values; }
    CString FindGraphicFile(const CString &) override { return CString(); }

private:
    DetailLevels m_levels;
    CDetailsValues m_values;
};

// A null qualifier searches the groups in order, file fields before job details, so "filename"
// gives "Spring.gqv" and not "from details". "file" limits the search to the job file's fields,
// "*" and the empty string to date and time, and "folder" finds nothing. Field names match in any
// case. A detail field without a value counts as unanswered, unlike an invalid date.
TEST_F(InfoFields, QualifierChoosesTheGroupAndNoQualifierSearchesInOrder)
{
    // The table below keeps the addresses of these strings, so they must outlive it.
    const CString file(u"file"), star(u"*"), empty, other(u"folder");
    const struct {
        const char *what;
        const CString *qualifier;
        const char16_t *field;
        bool answered;
        const char16_t *text;
    } cases[] = {
        {"file: jobname", &file, u"jobname", true, u"Spring"},
        {"FILE qualifier any case", &file, u"JobFileName", true, u"Spring.gqv"},
        {"file: pathfilename", &file, u"pathfilename", true, u"/jobs/Spring.gqv"},
        {"file: no date", &file, u"date", false, u""},
        {"*: date", &star, u"date", true, u"2/28/24"},
        {"*: no jobname", &star, u"jobname", false, u""},
        {"empty: date", &empty, u"date", true, u"2/28/24"},
        {"other qualifier", &other, u"date", false, u""},
        {"no qualifier: date", nullptr, u"date", true, u"2/28/24"},
        {"file field hides the detail field", nullptr, u"filename", true, u"Spring.gqv"},
        {"detail field by name", nullptr, u"photographer", true, u"Ann"},
        {"empty detail value is no answer", nullptr, u"Notes", false, u""},
        {"unknown field", nullptr, u"nothing", false, u""},
    };
    JobStore store;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = false;
        EXPECT_EQ(answer(store, c.qualifier, c.field, answered), CString(c.text));
        EXPECT_EQ(answered, c.answered);
    }
}

// ---- Kinds and signals ----

TEST(DocumentKinds, SetImplementationKindRules)
{
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>(), /*sqlAvailable=*/false);
    CTheDocument document(2);
    const auto before = document.GetImplementation();
    EXPECT_TRUE(document.SetImplementationKind(2)); // same kind: the store (and its job) stay
    EXPECT_EQ(document.GetImplementation(), before);
    EXPECT_FALSE(document.SetImplementationKind(1)); // not connected
    EXPECT_FALSE(document.SetImplementationKind(3));
    // A refused switch must have no effect: the same store object stays in place, along with its
    // kind.
    EXPECT_EQ(document.GetImplementation(), before);
    EXPECT_EQ(document.GetImplementationKind(), 2);
}

TEST(DocumentKinds, WithoutARegisteredSqlStoreKindOneIsNotConnected)
{
    const auto old1 = CTheDocument::RegisterStoreKind(1, {});
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    // ScopedStoreKinds registers a store for kind 1 as well, so the registration has to be emptied
    // again after it.
    CTheDocument::RegisterStoreKind(1, {});
    CTheDocument document(2);
    EXPECT_FALSE(document.SetImplementationKind(1));
    EXPECT_EQ(document.GetImplementationKind(), 2);
    // A document constructed for a kind without a store reports kind 0; it does not fall back to
    // kind 2.
    CTheDocument none(1);
    EXPECT_EQ(none.GetImplementationKind(), 0);
    CTheDocument::RegisterStoreKind(1, old1);
}

// Listeners connect to the document, which passes on the signal of its current store. After a
// switch the connection must move to the new store, and the old one must be dropped, or a late
// signal from it would be counted too.
TEST(DocumentKinds, FileClosedSubscriberHearsBothStoresAcrossASwitch)
{
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    CTheDocument document(2);
    int closed = 0;
    QObject::connect(&document, &CTheDocument::fileClosed, [&] { ++closed; });
    const auto first = document.GetImplementation();
    emit first->fileClosed();
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(document.SetImplementationKind(1));
    const auto second = document.GetImplementation();
    // The last two checks mean something only if the switch really produced another store.
    ASSERT_NE(second, first);
    emit second->fileClosed();
    EXPECT_EQ(closed, 2);
    emit first->fileClosed(); // the old store is no longer relayed
    EXPECT_EQ(closed, 2);
}

TEST(DocumentKinds, ConfiguredKindFromJobTypes)
{
    // Indexed by option: 0 and 2 give kind 1, 1 and 3 give kind 2, and the remaining values give
    // 0, meaning no kind.
    const int expected[] = {1, 2, 1, 2, 0, 0};
    for (int option = 0; option < 6; ++option) {
        SCOPED_TRACE(option);
        EXPECT_EQ(CTheDocument::KindFromJobTypes(option), expected[option]);
    }
}

// ---- Shared bodies ----

// Folders a/b/c with c's parent cycling back to a in the damaged case; the group page lies in c.
class FolderTreeStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    // Maps a folder id to its parent's id; an empty parent marks a top folder.
    std::map<QString, QString> parents;
    CString GetGroupPageFolder(const CString &) override { return u"c"; }
    // The subscript operator adds an empty entry for an unknown id, so such a folder counts as a
    // top folder.
    CString GetFolderParent(const CString &id) override { return CString(parents[id.qstring()]); }
    CString GetFolderName(const CString &id) override { return id.qstring().toUpper(); }
};

// The path is found by going up from c through b to a, but is written from the top down. With a's
// parent set to c, the climb meets c again and must end there with the same text; without that
// stop it would not end. A folder that is its own parent appears once.
TEST(DocumentImpl, GroupPageFolderPathNamesTopFolderFirstAndStopsAtACycle)
{
    FolderTreeStore store;
    store.parents = {{"c", "b"}, {"b", "a"}, {"a", ""}};
    EXPECT_EQ(store.GetGroupPageFolderPath(u"page"), CString(u"A, B, C"));
    store.parents["a"] = "c"; // an older file's damage
    EXPECT_EQ(store.GetGroupPageFolderPath(u"page"), CString(u"A, B, C"));
    store.parents["c"] = "c";
    EXPECT_EQ(store.GetGroupPageFolderPath(u"page"), CString(u"C"));
}

// Values are rounded to two decimals, halves away from zero: 0.005 becomes 0.01 and -0.005 becomes
// -0.01. An offset of 2.0 is held at 1.5, and a scale of 0 is raised to 0.15.
TEST(DocumentImpl, MakeCropScaleRoundsOrClamps)
{
    const struct {
        double x, y, scale, ex, ey, escale;
    } cases[] = {
        {0.123, -0.456, 1.25, 0.12, -0.46, 1.25},
        {2.0, 0.0, 1.0, 1.5, 0.0, 1.0},
        {0.005, -0.005, 0.149, 0.01, -0.01, 0.15},
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.scale);
        const CImageCropScale crop = MakeCropScale(c.x, c.y, c.scale);
        EXPECT_DOUBLE_EQ(crop.x, c.ex);
        EXPECT_DOUBLE_EQ(crop.y, c.ey);
        EXPECT_DOUBLE_EQ(crop.scale, c.escale);
        EXPECT_FALSE(crop.aspect);
    }
}

} // namespace

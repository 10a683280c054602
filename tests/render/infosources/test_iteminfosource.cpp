// The subject's info source over a real job file: its picture fields, the detail chain in order,
// the fields that never fall through and those that do, qualifiers, orders and a folder-parent
// cycle in a damaged job.
#include "render/infosources/iteminfosource.h"

#include "document/orders/preordertexts.h"
#include "foundation/text/localetext.h"
#include "imaging/include/hvz/imaging.h"
#include "render/infosources/folderinfosource.h"
#include "tests/render/infosources/infosourcetest.h"

#include <QImage>
#include <QLocale>

namespace {

using namespace infosourcetest;

using ItemInfoSource = InfoSourceTest;

// The width of "imageno0" comes from the job's pictures and not from the picture itself: with
// numbers up to 250 it is three digits, so 7 gives "007" and 12 gives "012", while "imageno" stays
// unpadded. The three spellings also show that field names are matched without regard to case.
TEST_F(ItemInfoSource, PictureSevenOfTwoHundredFiftyHasThreeDigitsWithZeros)
{
    for (int n = 1; n <= 250; ++n)
        image(n);
    const CString ann = subject("Ann", "Bell");
    // The match takes the picture's number, while the constructor below takes a picture id, which
    // is why FindImageByNumber turns 12 into an id first.
    document->MatchImageToItem(7, ann);
    CItemInfoSource source(document.get(), ann);
    EXPECT_EQ(expand(source, "@imageno|@IMAGENO0|@ImageNo0"), "7|007|007");
    // The picture given to the constructor replaces the subject's own.
    CItemInfoSource withPicture(document.get(), ann, document->FindImageByNumber(12, -2));
    EXPECT_EQ(expand(withPicture, "@imageno/@imageno0"), "12/012");
}

// Each level stores its own name as the value of "imageno", so the answer tells which level gave
// it. Each case takes away the nearest remaining level: with subject and home unset but parent,
// family and job set, the lookup must return "parent".
TEST_F(ItemInfoSource, APictureLessSubjectAnswersImageNoDownTheDetailChainInOrder)
{
    struct Case {
        const char *what;
        // The flags stand in the order in which the chain asks the levels.
        bool subject, home, parent, family, job;
        const char *expected;
    };
    const Case cases[] = {
        {"the subject's details first", true, true, true, true, true, "subject"},
        {"then its home folder", false, true, true, true, true, "home"},
        {"then the home folder's parent", false, false, true, true, true, "parent"},
        {"then its family", false, false, false, true, true, "family"},
        {"then the job", false, false, false, false, true, "job"},
        {"nowhere: nothing", false, false, false, false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A level takes part only when it has a value.
        const auto level = [&](bool set, const char *text, const CDetailsFields &fields) {
            // An unset level gets an empty set of values rather than an empty text, and storing
            // that set replaces whatever the level held before.
            return set ? values(fields, {{"imageno", Variant(CString(text))}}) : CDetailsValues();
        };
        const CString parent = folder("Parent");
        document->SetFolderDetails(parent, level(c.parent, "parent", *document->GetFolderDetailFields()));
        const CString home = folder("Home", parent);
        document->SetFolderDetails(home, level(c.home, "home", *document->GetFolderDetailFields()));
        const CString s = subject("Ann", "Bell", home);
        // The subject's stored details are read, extended and written back, because they also hold
        // its names; a set made by level() would replace those too. The value is stored under the
        // field's id "id-imageno", although the lookup asks for the name "imageno".
        CDetailsValues own = document->GetItemDetails(s);
        if (c.subject)
            own.Set(CString("id-imageno"), Variant(CString("subject")));
        document->SetItemDetails(s, own);
        const CString f = family("Bells");
        document->SetFamilyDetails(f, level(c.family, "family", *document->GetFamilyDetailFields()));
        document->AddFamilyMember(f, s);
        // Folders, family and subject are new in each round, but the job is the same one
        // throughout. Its details must therefore be written even when the flag is false, or the
        // last case would still find the "job" value of the case before it.
        document->SetJobDetails(level(c.job, "job", *document->GetFileDetailFields()));
        CItemInfoSource source(document.get(), s);
        EXPECT_EQ(expand(source, "@imageno"), c.expected);
    }
}

// This subject has no picture, folder or family, so the lookup passes only its own details and the
// job's before it reaches the document.
TEST_F(ItemInfoSource, TheChainEndsAtTheDocument)
{
    const CString s = subject("Ann", "Bell");
    CItemInfoSource source(document.get(), s);
    // No level defines "jobname": the document's own field answers it.
    EXPECT_EQ(expand(source, "@jobname"), document->GetJobName().toUtf8());
}

TEST_F(ItemInfoSource, NamedAndComputedFieldsWithTheirFallThrough)
{
    const CString home = folder("Home", CString(), {{"Room", Variant(CString("R1"))}});
    // Both computed fields also get a detail of the same name with the value "detail". The answer
    // then shows whether a field stops at its computed value or falls through when that value is
    // empty.
    const CString s = subject("Ann", "Bell", home,
                              {{"retouch", Variant(CString("detail"))}, {"orderpaid", Variant(CString("detail"))}});
    const CString f = family("Bells");
    document->AddFamilyMember(f, s);
    CItemInfoSource source(document.get(), s);
    struct Case {
        const char *field;
        // The expected texts are strings and not literals because the keys are known only once the
        // objects exist.
        std::string expected;
    };
    const Case cases[] = {
        {"NAME", "Ann Bell"},
        {"folder", "Home"},
        {"family", "Bells"},
        {"key", u8(document->GetItemKey(s))},
        {"folderkey", u8(document->GetFolderKey(home))},
        {"familykey", u8(document->GetFamilyKey(f))},
        {"jobkey", u8(document->GetJobKey())},
        // "retouch" answers from the retouch state, never from a detail of that name.
        {"retouch", "0"},
        // Without orders "orderpaid" is empty and falls through to the detail of that name.
        {"orderpaid", "detail"},
        // Without a picture the picture fields are empty and fall through to nothing.
        {"imagetag", "(not found)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ask(source, c.field), c.expected);
    }
    // The same source answered "0" just before and must now answer "1": the retouch state is read
    // from the document at each question and is not kept like the detail values.
    document->SetRetouchPending(CObjectID(2, s), true);
    EXPECT_EQ(ask(source, "retouch"), "1");
}

// One name has two answers, depending on the kind of value asked for. As text, "key" is the
// subject's own key; as an object, the computed field steps aside and the detail named "key"
// supplies the picture.
TEST_F(ItemInfoSource, KeyAskedForAnObjectIsADetailField)
{
    RegisterImagingClasses();
    // The new field goes into a copy of the fields, which is then set as a whole. This comes
    // before the subject is made, since the subject is given a value for that field.
    CDetailsFields fields = *document->GetItemDetailFields();
    fields.Add(Field("key"));
    document->SetItemDetailFields(fields);
    // The subject's "key" detail names a picture file.
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(file, "PNG"));
    const CString s = subject("Ann", "Bell", CString(), {{"key", Variant(CString(file))}});
    CItemInfoSource source(document.get(), s);
    EXPECT_EQ(ask(source, "key"), u8(document->GetItemKey(s)));
    Variant picture;
    // The last argument, 1, asks for an object instead of text. The answer arrives as an interface
    // pointer, hence VT_UNKNOWN below. The upper-case name shows that details are found without
    // regard to case as well.
    ASSERT_TRUE(source.GetValue(nullptr, CString("KEY"), 0, &picture, 1));
    EXPECT_EQ(picture.vt, VT_UNKNOWN);
}

TEST_F(ItemInfoSource, QualifiersReachTheRelatedObjects)
{
    const CString top = folder("Top");
    const CString home = folder("Home", top, {{"Room", Variant(CString("R1"))}});
    const CString s = subject("Ann", "Bell", home);
    const CString f = family("Bells", CString(), {{"Colour", Variant(CString("blue"))}});
    document->AddFamilyMember(f, s);
    job({{"x", Variant(CString("job x"))}, {"name", Variant(CString("Job One"))}});
    CItemInfoSource source(document.get(), s);
    // Qualifiers ignore case just as names do. "family:name" must give the family's own name
    // "Bells" although the job has a detail called "name"; the folder qualifier below behaves
    // differently for the same name.
    EXPECT_EQ(expand(source, "@folder:room|@FOLDER:key|@family:colour|@family:name"),
              "R1|" + u8(document->GetFolderKey(home)) + "|blue|Bells");
    // The folder's details have no "name": a folder source answers, down its chain to the job.
    EXPECT_EQ(expand(source, "@folder:name"), "Job One");
    // "file" asks only the job's details, never the document's own fields.
    EXPECT_EQ(expand(source, "@file:x|@file:jobname|@other:x"), "job x||");
}

// An id that names no subject still leaves the job and the document to answer: "x" and "name" come
// from the job's details, "jobname" from the document, and "key" stays empty. An empty id or a
// null document ends the lookup at once, so even the job's "x" is not found.
TEST_F(ItemInfoSource, AMissingSubjectAnswersFromTheJobAndTheDocument)
{
    job({{"x", Variant(CString("job x"))}, {"name", Variant(CString("Job One"))}});
    CItemInfoSource missing(document.get(), CString("404"));
    EXPECT_EQ(expand(missing, "@x|@key|@name|@jobname"), "job x||Job One|" + u8(document->GetJobName()));
    CItemInfoSource empty(document.get(), CString());
    EXPECT_EQ(ask(empty, "x"), "(not found)");
    CItemInfoSource noDocument(nullptr, CString("1"));
    EXPECT_EQ(ask(noDocument, "x"), "(not found)");
}

// A source asked once reads each related object only when a lookup needs it: every field, however
// far down the chain or whichever qualifier it takes, gets the answer the whole source gives.
TEST_F(ItemInfoSource, ASourceAskedOnceAnswersAsTheWholeSource)
{
    const CString top = folder("Top", CString(), {{"imageno", Variant(CString("top"))}});
    const CString home = folder("Home", top, {{"Room", Variant(CString("R1"))}});
    const CString f = family("Bells", CString(), {{"Colour", Variant(CString("blue"))}});
    const CString s = subject("Ann", "Bell", home, {{"retouch", Variant(CString("detail"))}});
    document->AddFamilyMember(f, s);
    const CString bare = subject("Bob", "Bare");
    job({{"x", Variant(CString("job x"))}, {"Shared", Variant(CString("job shared"))}});
    struct Case {
        const char *what;
        // The table refers to the subject ids instead of copying them; both are locals that
        // outlive it.
        const CString &subject;
        const char *object;
        const char *field;
        // Passed on to ask() as the kind of value: 0 for text, 1 for a picture.
        int kind;
    };
    const Case cases[] = {
        {"its own detail", s, nullptr, "First", 0},
        {"a named field of the subject", s, nullptr, "key", 0},
        {"the home folder's name", s, nullptr, "folder", 0},
        {"the family's name", s, nullptr, "family", 0},
        {"the home folder's key", s, nullptr, "folderkey", 0},
        {"the family's key", s, nullptr, "familykey", 0},
        {"the home folder's detail", s, nullptr, "room", 0},
        {"the parent folder's detail", s, nullptr, "imageno", 0},
        {"the family's detail", s, nullptr, "colour", 0},
        {"the job's detail", s, nullptr, "x", 0},
        {"the document's field", s, nullptr, "jobname", 0},
        {"nowhere", s, nullptr, "unknown", 0},
        {"a detail asked for a picture", s, nullptr, "room", 1},
        {"the folder qualifier", s, "folder", "room", 0},
        {"the folder qualifier down to a folder source", s, "folder", "imageno", 0},
        {"the family qualifier", s, "family", "colour", 0},
        {"the file qualifier", s, "file", "x", 0},
        {"a subject without folder or family", bare, nullptr, "x", 0},
        {"a subject without folder, for its folder", bare, nullptr, "folder", 0},
        {"a subject without family, for the family qualifier", bare, "family", "name", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString object(c.object ? c.object : "");
        // A field without a qualifier is asked with a null pointer, not with an empty text.
        const CString *qualifier = c.object ? &object : nullptr;
        // Both sources are new in each case, so no answer can rest on an object that an earlier
        // case made the source read.
        CItemInfoSource whole(document.get(), c.subject);
        CItemInfoSource once(document.get(), c.subject, CItemInfoSource::AskedOnce{});
        EXPECT_EQ(ask(once, c.field, c.kind, qualifier), ask(whole, c.field, c.kind, qualifier));
    }
    // The answers themselves, so that both forms cannot be wrong alike.
    CItemInfoSource once(document.get(), s, CItemInfoSource::AskedOnce{});
    // Here one such source answers nine names in a row, so the form changes when objects are read
    // but does not limit the number of questions. "imageno" gives "top" because the subject has no
    // picture and only the parent folder has that detail.
    EXPECT_EQ(expand(once, "@first|@folder|@family|@room|@imageno|@colour|@x|@folder:room|@file:x"),
              "Ann|Home|Bells|R1|top|blue|job x|R1|job x");
}

// The whole source reads the job's detail values at its first lookup and keeps them: a page that
// asks it while a value changes shows one state of the job.
TEST_F(ItemInfoSource, TheWholeSourceKeepsTheValuesOfItsFirstLookup)
{
    const CString home = folder("Home", CString(), {{"Room", Variant(CString("R1"))}});
    const CString f = family("Bells", CString(), {{"Colour", Variant(CString("blue"))}});
    const CString s = subject("Ann", "Bell", home);
    document->AddFamilyMember(f, s);
    job({{"x", Variant(CString("job x"))}});
    CItemInfoSource source(document.get(), s);
    // The subject itself answers "First", yet this one question is enough to fix the values of the
    // folder, the family and the job too. It must come before the changes below, or the source
    // would read the new values.
    ASSERT_EQ(ask(source, "First"), "Ann");
    document->SetFolderDetails(home, values(*document->GetFolderDetailFields(), {{"Room", Variant(CString("R2"))}}));
    document->SetFamilyDetails(f, values(*document->GetFamilyDetailFields(), {{"Colour", Variant(CString("red"))}}));
    job({{"x", Variant(CString("job y"))}});
    // Plain and qualified names must agree: "room" and "folder:room" both still give R1, although
    // the document already holds R2.
    EXPECT_EQ(expand(source, "@room|@colour|@x|@folder:room|@family:colour|@file:x"),
              "R1|blue|job x|R1|blue|job x");
    // The kept values belong to one source, so a source made after the changes reads the new ones.
    CItemInfoSource later(document.get(), s);
    EXPECT_EQ(expand(later, "@room|@colour|@x"), "R2|red|job y");
}

TEST_F(ItemInfoSource, OrderCostIsMoneyOfTheUsersLocale)
{
    CPackages packages;
    // COleCurrency takes whole units and ten-thousandths, so the price is 1234.50. An amount above
    // a thousand with a fraction makes both the grouping mark and the decimal mark differ between
    // the two locales.
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(1234, 5000));
    document->SetPackages(packages);
    const CString s = subject("Ann", "Bell");
    const CObjectID object(2, s);
    // The test stops if no text comes back, since the cost and paid fields below need the order
    // that this call enters.
    ASSERT_FALSE(EnterPreOrderCode(*document, object, CString("A.2"), CString(), CString()).IsEmpty());
    for (const char *locale : {"de_DE", "en_US"}) {
        SCOPED_TRACE(locale);
        // The default locale belongs to the whole process and is put back at the end of each
        // round. The checks in between are EXPECT, since a failing ASSERT would leave the test
        // before that line and pass the changed locale on to later tests.
        const QLocale old;
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        CItemInfoSource source(document.get(), s);
        const std::string money = u8(FormatCurrencyText(GetOrdersCost(*document, object, CString())));
        // The expected text comes from the document's own cost and formatting functions. Without
        // this check, an empty text on both sides would pass as equal.
        EXPECT_FALSE(money.empty());
        EXPECT_EQ(expand(source, "@ordercost|@orderscost"), money + "|" + money);
        QLocale::setDefault(old);
    }
    CItemInfoSource source(document.get(), s);
    // With an order present the field has a value in both states: unpaid answers "0" and is not
    // empty, so it does not fall through to a detail as it does for a subject without orders.
    document->SetPaidState(object, false);
    EXPECT_EQ(expand(source, "@ordercode|@orderpaid"), "A.2|0");
    document->SetPaidState(object, true);
    EXPECT_EQ(expand(source, "@orderpaid"), "1");
}

TEST_F(ItemInfoSource, AFolderParentCycleInTheJobEndsTheChain)
{
    const CString a = folder("A");
    const CString b = folder("B", a);
    const CString s = subject("Ann", "Bell", b);
    job({{"imageno", Variant(CString("job"))}});
    // The job has to be saved and closed before the script reads its file, and the path is taken
    // while the job is still open.
    ASSERT_TRUE(document->SaveJob());
    const CString file = document->GetJobPath();
    ASSERT_TRUE(document->CloseJob());
    // A is B's parent and B is A's: links are stored child first.
    const QString damaged = file.qstring() + QStringLiteral(".cycle");
    // The script writes a second job file from the first, with the folder links replaced by those
    // sent as JSON on its standard input. The ids of the folders and the subject stay valid in the
    // copy.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TEST_SOURCE_DIR "/../filestore/jobfile.py"),
                                                      QStringLiteral("rebuild"), damaged, file.qstring()});
    python.write(
        QJsonDocument(QJsonObject{{"@Details/@Folders/@Links",
                                   QJsonArray{gqvtest::V("word", 0x0100),
                                              gqvtest::V("links", QJsonArray{QJsonArray{b.qstring(), a.qstring()},
                                                                             QJsonArray{a.qstring(), b.qstring()}})}}})
            .toJson());
    // Closing the channel gives the script the end of its input; a script that reads to the end
    // would otherwise wait until the timeout.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    ASSERT_TRUE(document->OpenJob(CString(damaged), 0));
    // The job file store cuts the cycle as it opens the job.
    EXPECT_TRUE(document->GetFolderParent(a).IsEmpty() || document->GetFolderParent(b).IsEmpty());
    CItemInfoSource source(document.get(), s);
    // "unknown" is defined nowhere, so its lookup has to walk the complete chain. An endless walk
    // would show here as a test that never returns.
    EXPECT_EQ(expand(source, "@imageno|@unknown"), "job|");
}

// A job file store that answers the folder parents the test gives, as a store that keeps a cycle
// of parents would.
class ParentsStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    CString GetFolderParent(const CString &folderId) override
    {
        // Only folders listed in the map get a made-up parent; the others keep the one that the
        // job file holds.
        const auto given = parents.find(folderId);
        return given != parents.end() ? given->second : CTheDocumentGQV::GetFolderParent(folderId);
    }
    // The map is static because the document creates the store through the registered function,
    // which leaves the test no store object to set it on. It is shared by all instances and so has
    // to be emptied after use.
    static inline std::map<CString, CString> parents;
};

TEST_F(ItemInfoSource, AStoreWithAParentCycleEndsTheChainAtTheFirstRepeat)
{
    // The registration holds for the whole process. It returns the previous functions for kind 2,
    // which are put back at the end, after the inner block has destroyed the document that uses
    // this store.
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<ParentsStore>(owner); }, {}});
    {
        CTheDocument cyclic(2);
        ASSERT_TRUE(cyclic.CreateJob(path("cycle.gqv"), 0, {}, false));
        // The new job takes over the field definitions of the fixture's job, so that "Room" and
        // "imageno" can have values in it.
        cyclic.SetFolderDetailFields(*document->GetFolderDetailFields());
        cyclic.SetFileDetailFields(*document->GetFileDetailFields());
        const CString a = cyclic.AddFolder(CString(), CString("A"), CDetailsValues());
        const CString b = cyclic.AddFolder(a, CString("B"), CDetailsValues());
        cyclic.SetFolderDetails(a, values(*cyclic.GetFolderDetailFields(), {{"Room", Variant(CString("in A"))}}));
        cyclic.SetJobDetails(values(*cyclic.GetFileDetailFields(), {{"imageno", Variant(CString("job"))}}));
        const CString s = cyclic.AddItem(b, CString("Ann"), CDetailsValues());
        // The link can be given only now, when both ids exist. B's parent is A in the job itself
        // and A's parent becomes B, which closes the circle.
        ParentsStore::parents = {{a, b}};
        ASSERT_EQ(cyclic.GetFolderParent(a), b);
        CItemInfoSource source(&cyclic, s);
        // From the subject the chain visits B, which has no room, then A, which answers "in A".
        // For "imageno" it goes on from A, meets B a second time, leaves the folders there and
        // asks the job.
        EXPECT_EQ(expand(source, "@room|@imageno|@unknown"), "in A|job|");
        // Starting at A, the folder source walks the same circle from the other side and must stop
        // by the same rule.
        CFolderInfoSource folderSource(&cyclic, a);
        EXPECT_EQ(expand(folderSource, "@room|@imageno"), "in A|job");
        ParentsStore::parents.clear();
    }
    CTheDocument::RegisterStoreKind(2, previous);
}

} // namespace

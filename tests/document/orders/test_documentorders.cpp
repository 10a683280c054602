// The document's pre-order texts, order-code entry and check, order-item summary and the other
// order operations composed over the job file store.
#include "tests/document/orders/orderstest.h"

#include "document/orders/preordertexts.h"
#include "foundation/text/localetext.h"
#include "foundation/errors/myexception.h"

#include <exception>
#include <vector>

using namespace doctest;

namespace {

// A code entered for the row's subject in the default set (0) or the first or second named set.
struct Entered {
    const char *code;
    // One more than the index into `sets`: 2 means sets[1], while 0 is turned into an empty set
    // key.
    int set;
};

// Each row enters its codes for a subject of its own and compares the code text, the short summary
// and the description in words. The codes can be typed in again, the summary shows components and
// copies, and the description uses the package names of the job's list.
TEST_F(DocumentOrders, PreOrderTextsShowEveryEntryInThreeForms)
{
    usePackages();
    // A braced list is evaluated from left to right, so Spring gets key 1 and Autumn key 2. The
    // row that asks for set "1" relies on this.
    const IdList sets{document->AddPreOrderSet(CString("Spring")), document->AddPreOrderSet(CString("Autumn"))};
    ASSERT_EQ(sets, (IdList{CString("1"), CString("2")}));
    struct Row {
        const char *what;
        std::vector<Entered> entered;
        // An empty text asks for the default set, "*" for every set, and anything else is the key
        // of one set.
        const char *ask;
        const char *codes;
        const char *summary;
        const char *description;
        // Turns JobSentToSQL on for the row, so that the choices are kept as options.
        bool optionsForm = false;
    };
    // Codes entered together form one pre-order and codes entered apart form several. The code
    // text does not show the difference: "A//B.2" comes out the same either way. The summary does,
    // with " / " inside a pre-order and " | " between two of them.
    const Row rows[] = {
        {"no pre-orders", {}, "", "", "", ""},
        {"no pre-orders, every set", {}, "*", "", "", ""},
        {"copies 1 and 2 of packages", {{"A//B.2", 0}}, "", "A//B.2", "[A]  / [B].2 ", "Album / Basic"},
        {"two pre-orders of one pair", {{"A", 0}, {"B.2", 0}}, "", "A//B.2", "[A]  | [B].2 ", "Album / Basic"},
        {"components with copies",
         {{"/P%12.2/C.2/G", 0}},
         "",
         "/P%12.2/C.2/G",
         "pp(•12).2 cmp.2 grp",
         "Portrait Pack •12 x 2 / Composite Group x 2 / Traditional Group"},
        {"components with keys",
         {{"/C%1/G2%3", 0}},
         "",
         "/C%1/G2%3",
         "cmp(•1) grp(2•3)",
         "Composite Group / Traditional Group"},
        {"a package with choices", {{"A/P%12", 0}}, "", "A/P%12", "[A] pp(•12)", "Album"},
        {"an amendment on the lowest key",
         {{"A/P1", 0}, {"B/P2", 0}, {"+/P2x", 0}},
         "",
         "A/P1%x//B/P2",
         "[A] pp(1•x) | [B] pp(2)",
         "Album / Basic"},
        {"an unknown package", {{"z.3", 0}}, "", "z.3", "[z].3 ", "Package z"},
        {"a package in another letter case", {{"a", 0}}, "", "a", "[a] ", "Album"},
        {"every set: a set with an empty summary adds nothing",
         {{"A", 0}, {"B", 1}, {"", 2}},
         "*",
         "A//B",
         "[A]  Spring: [B] ",
         "Album / Basic"},
        {"every set: the default set empty", {{"B", 2}}, "*", "B", "Autumn: [B] ", "Basic"},
        {"one named set", {{"A", 0}, {"B", 1}}, "1", "B", "[B] ", "Basic"},
        {"the default set", {{"A", 0}, {"B", 1}}, "", "A", "[A] ", "Album"},
        {"choices kept as options",
         {{"A.2/P%12%2/C%1", 0}},
         "",
         "A.2/P%12%2/C%1",
         "[A].2 pp(•12•2) cmp(•1) ",
         "Album",
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Set for each row before its codes are entered, because the option decides how they are
        // parsed and stored. The fixture restores it afterwards.
        GetOptions().JobSentToSQL = row.optionsForm;
        const CObjectID subject = newSubject();
        // Even the empty code in the row for every set must be accepted and get a key. That gives
        // Autumn a pre-order with nothing to show, and the summary must then leave out the set's
        // name as well.
        for (const Entered &e : row.entered)
            ASSERT_FALSE(enter(subject, e.code, CString(), e.set ? sets[e.set - 1] : CString()).IsEmpty()) << e.code;
        const CString ask(row.ask);
        EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, ask)), row.codes);
        EXPECT_EQ(u8(GetPreOrderSummary(*document, subject, ask)), row.summary);
        EXPECT_EQ(u8(GetPreOrderDescription(*document, subject, ask)), row.description);
    }
}

// Keys are texts that hold numbers. Compared as text, "10" would come before "9", which would
// change both the order shown and the pre-order that an amendment picks.
TEST_F(DocumentOrders, PreOrdersFollowTheirKeysAsNumbers)
{
    const CObjectID other = newSubject("Other"), subject = newSubject();
    // Keys are counted across the subjects of the job, so these eight use up 1 to 8 and the next
    // two entries fall on either side of the step to two digits.
    for (int i = 0; i < 8; ++i)
        enter(other, "A");
    ASSERT_EQ(enter(subject, "B/P1"), CString("9"));
    ASSERT_EQ(enter(subject, "A/P2"), CString("10"));
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString())), "B/P1//A/P2");
    // An amendment answers the key of the pre-order it changed. That is the lowest one, 9 and not
    // 10, so the x lands on B/P1 and A/P2 stays as it was.
    EXPECT_EQ(enter(subject, "+/P2x"), CString("9"));
    EXPECT_EQ(u8(GetPreOrderSummary(*document, subject, CString())), "[B] pp(1•x) | [A] pp(2)");
}

// What GetPreOrderCodes writes must parse back into equal entries, including copies on components,
// a negative number of copies and entries without a package, both with and without the options
// form.
TEST_F(DocumentOrders, TheCodeTextReadsBackAsTheSameEntries)
{
    const char *codes[] = {"A", "B.3/P%12%2.2/C%1//A", "/P1/G.4", "A.-2//B.2/G%1.3"};
    for (const bool optionsForm : {false, true}) {
        GetOptions().JobSentToSQL = optionsForm;
        for (const char *code : codes) {
            SCOPED_TRACE(std::string(code) + (optionsForm ? " as options" : ""));
            const CObjectID subject = newSubject();
            if (enter(subject, code).IsEmpty())
                continue; // the options form needs a package code
            // A second pre-order makes the text span two of them, so the join between pre-orders
            // is read back as well.
            enter(subject, "A/G2");
            // Pre-orders in number order of their keys, as the text has them.
            std::map<CString, PreOrderItemList, IdLess> byKey;
            // Sorted again with IdLess, since the comparison below depends on the order of the
            // entries and the text follows the keys as numbers.
            for (const auto &[key, entries] : document->GetPreOrders(subject, CString(), CString()))
                byKey[key] = entries;
            PreOrderItemList stored, readBack;
            for (const auto &[key, entries] : byKey)
                stored += entries;
            // Parsed in the same form in which the codes were entered. The two forms store choices
            // differently, so a mixed pair would not compare equal.
            ASSERT_TRUE(ParsePreOrderCodes(readBack, GetPreOrderCodes(*document, subject, CString()), optionsForm));
            EXPECT_EQ(readBack, stored);
        }
    }
}

// The number comes from the user name and not from the last name: "Order#AB12CD34" puts
// "#AB12CD34" before each package. Another prefix, or "Order#" with nothing after it, adds
// nothing.
TEST_F(DocumentOrders, TheSummaryNamesTheOrderNumberOfACardCustomer)
{
    struct Row {
        const char *what;
        const char *userName;
        const char *lastName;
        const char *summary;
    } rows[] = {
        {"a card customer", "Order#AB12CD34", "", "#AB12CD34 [A]  / #AB12CD34 [B] "},
        {"a card customer without a number", "Order#", "Smith", "[A]  / [B] "},
        {"a subject target", "Subject#7", "Smith", "[A]  / [B] "},
        {"no user name", "", "Smith", "[A]  / [B] "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        CCustomer record;
        record.Username = CString(row.userName);
        record.Lastname = CString(row.lastName);
        const CString customer = document->AddCustomer(record);
        const CObjectID subject = newSubject();
        ASSERT_FALSE(enter(subject, "A//B", customer).IsEmpty());
        // Only a set is asked for, yet a named customer's pre-order is included: the texts cover
        // all customers of the set.
        EXPECT_EQ(u8(GetPreOrderSummary(*document, subject, CString())), row.summary);
        // The code text leaves the order number out, so it stays a text that can be entered again.
        EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString("*"))), "A//B");
    }
}

TEST_F(DocumentOrders, TheTextsAreTheSameAfterSaveAndReopen)
{
    usePackages();
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CObjectID ann = newSubject("Ann"), bob = newSubject("Bob");
    enter(ann, "A.2/P%12.3//B");
    enter(ann, "/C%1/G");
    // Amends Ann's first pre-order. The text expected below has the new component on B, its last
    // entry, while A keeps its own P%12.3.
    enter(ann, "+/P3x");
    enter(bob, "z", CString(), spring);
    // Gives 18 texts: 2 objects, 3 sets and 3 forms, with the form changing fastest. Index 13 is 9
    // + 3 + 1, which is Bob, every set, summary. Index 0 is Ann, default set, codes.
    const auto texts = [&] {
        std::vector<std::string> all;
        for (const CObjectID &object : {ann, bob})
            for (const char *set : {"", "*", "1"})
                for (const CString &text : {GetPreOrderCodes(*document, object, CString(set)),
                                            GetPreOrderSummary(*document, object, CString(set)),
                                            GetPreOrderDescription(*document, object, CString(set))})
                    all.push_back(u8(text));
        return all;
    };
    const std::vector<std::string> before = texts();
    // The three slashes in a row are the separator "//" followed by the slash that opens "/C%1/G".
    EXPECT_EQ(before[0], "A.2/P%12.3//B/P%%x///C%1/G"); // the second pre-order has no package code
    EXPECT_EQ(before[13], "Spring: [z] ");
    // The job must be saved before it is closed, since the texts are then built from the reopened
    // file. They are asked for with the same object ids and set key, so those must survive too.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("orders.gqv"), 0));
    EXPECT_EQ(texts(), before);
}

// A refused code answers an empty key and leaves the pre-orders alone. Callers tell refusal from
// success by that key, so it must not be filled when nothing was stored or changed.
TEST_F(DocumentOrders, CodesThatDoNotParseOrAmendNothingChangeNothing)
{
    const CObjectID subject = newSubject();
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    struct Row {
        const char *what;
        const char *code;
        CString set;
    } rows[] = {
        {"an amendment without pre-orders", "+/P2x", CString()},
        {"a percent code without pre-orders", "%P%1", CString()},
        {"a bad code", "A/X1", CString()},
        {"a single slash", "A/", CString()},
        {"an invalid modifier", "+/Q2x", CString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(enter(subject, row.code, CString(), row.set), CString());
        // Replacing refuses the same codes as entering does.
        EXPECT_EQ(ReplacePreOrderCode(*document, subject, CString(row.code), CString(), row.set), CString());
        // Asks about every set, so a pre-order stored under the wrong set would be noticed too.
        EXPECT_FALSE(document->HasPreOrders(subject, CString("*")));
    }
    // A job file amends only pre-orders of the default set and customer; elsewhere the amendment is
    // refused instead of answering a key while nothing changed.
    const CString key = enter(subject, "A/P1", CString(), spring);
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_EQ(enter(subject, "+/P2x", CString(), spring), CString());
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, spring)), "A/P1");
    const CString customerKey = enter(subject, "B/P1", CString("someone"));
    ASSERT_FALSE(customerKey.IsEmpty());
    EXPECT_EQ(enter(subject, "%P%9", CString("someone")), CString());
    // The other customer's pre-order appears in the text of the default set but has not taken the
    // 9.
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString())), "B/P1");
    // The default set's and customer's pre-orders take it.
    const CString own = enter(subject, "C/P1");
    // Two pre-orders are now in the default set. The amendment skips B/P1, although it was entered
    // first, because that one belongs to a named customer.
    EXPECT_EQ(enter(subject, "%P%9"), own);
    // C/P1 comes first although it was entered later: the pre-orders without a customer are listed
    // ahead of those of "someone".
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString())), "C/P1%9//B/P1");
}

// A replacement removes all pre-orders of the same customer and set, here both A and B, and stores
// the new code as one. The A in set 7 belongs to another pair and must survive.
TEST_F(DocumentOrders, ReplacingACodeReplacesThePairsPreOrders)
{
    const CObjectID subject = newSubject();
    enter(subject, "A");
    enter(subject, "B");
    enter(subject, "A", CString(), CString("7"));
    const CString key = ReplacePreOrderCode(*document, subject, CString("B.3/G"), CString(), CString());
    EXPECT_EQ(document->GetPreOrders(subject, CString(), CString()).size(), 1u);
    // The key answered is that of the pre-order now stored, so the caller can go on using it.
    EXPECT_EQ(document->GetPreOrders(subject, CString(), CString()).count(key), 1u);
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString("*"))), "B.3/G//A");
}

// With the option on, every entry needs a package code, so "/P1" is refused by the check and by
// the entry alike. With it off, both accept the code.
TEST_F(DocumentOrders, TheOptionJobSentToSqlMakesParsingStrict)
{
    const CObjectID subject = newSubject();
    for (const bool sentToSql : {false, true}) {
        SCOPED_TRACE(sentToSql ? "sent to SQL" : "job file");
        GetOptions().JobSentToSQL = sentToSql;
        EXPECT_EQ(CheckPreOrderCode(*document, CString("/P1")), !sentToSql);
        EXPECT_EQ(enter(subject, "/P1").IsEmpty(), sentToSql);
    }
    GetOptions().JobSentToSQL = true;
    // A new subject, because the first one still holds the "/P1" accepted in the loop.
    const CObjectID other = newSubject();
    enter(other, "A/P%5%6");
    // In the options form the values after the percent signs are named by position: of P%5%6, 5
    // becomes the item key and 6 the pose.
    EXPECT_EQ(FormatPreOrderItem(document->GetPreOrders(other, CString(), CString()).begin()->second.at(0)),
              CString("<portrait>item-key=5,pose=6</portrait>"));
}

// The job file store with the entry check of a store that knows its offer's packages.
class CheckingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // Stands for an offer that holds package A alone. An empty list passes.
    bool ValidatePreOrderEntries(const QList<PreOrderItem> &entries) override
    {
        // One unknown package refuses the whole list, so "A//B" fails although A would pass.
        for (const PreOrderItem &entry : entries)
            if (entry.PackageCode != "A")
                return false;
        return true;
    }
};

// Uses no fixture, because the document has to be created with a store kind of its own. Entries
// are put to that store, while the amendments and the percent and dollar commands in the table are
// accepted without a matching package.
TEST(DocumentOrderChecks, CheckAcceptsCommandsAndAsksTheStoreForEntries)
{
    uitest::AppReady app;
    QTemporaryDir dir;
    gqvtest::FakeHost host;
    StartFileStore();
    // The registration replaces kind 2 for the whole process, so the previous one is kept to be
    // put back at the end.
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<CheckingStore>(owner); }, {}});
    {
        // Lives in an inner scope, so the document and its checking store are gone before the kind
        // is registered back.
        CTheDocument document(2);
        ASSERT_TRUE(document.CreateJob(CString(dir.filePath("check.gqv")), 0, {}, false));
        // The check judges the code and not the job: "+/P2x" is accepted here with no pre-order to
        // amend, whereas entering it in that state is refused.
        struct Row {
            const char *code;
            bool accepted;
        } rows[] = {
            {"A", true},     {"A//A.2/P1", true}, {"B", false},    {"A//B", false}, {"", true},
            {"A/X1", false}, {"A/", false},       {"+/P2x", true}, {"+/Q0", true},  {"%P%1", true},
            {"%", true},     {"$", true},         {"$junk", true}, {"$/P32", true},
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.code);
            EXPECT_EQ(CheckPreOrderCode(document, CString(row.code)), row.accepted);
        }
    }
    CTheDocument::RegisterStoreKind(2, previous);
}

// Parsing "$/P32" sets a default that later codes pick up. A check parses too, so it must leave no
// default behind, or the code entered next would not read back as typed.
TEST_F(DocumentOrders, CheckingACodeChangesNoDefaults)
{
    EXPECT_TRUE(CheckPreOrderCode(*document, CString("$/P32")));
    const CObjectID subject = newSubject();
    enter(subject, "A/P%1");
    EXPECT_EQ(u8(GetPreOrderCodes(*document, subject, CString())), "A/P%1");
}

// An object is listed once its pre-order is in the asked set, whichever customer holds it: a
// counts for the default set through "someone" alone. The folder must not appear among the
// subjects.
TEST_F(DocumentOrders, ObjectKeysOfOneTypeInTheSet)
{
    const CObjectID b = newSubject("b"), a = newSubject("a");
    // Type 1 is the folder and type 2 the subjects, as newSubject() makes them.
    const CObjectID folder(1, home);
    enter(b, "A");
    enter(folder, "A");
    enter(a, "A", CString("someone"));
    enter(a, "B", CString(), CString("3"));
    // The ids come from the store, so the sorted order is worked out here instead of being assumed
    // from the order of creation.
    const IdList expected = a.id < b.id ? IdList{a.id, b.id} : IdList{b.id, a.id};
    EXPECT_EQ(GetPreOrderObjectKeys(*document, 2, CString()), expected);
    EXPECT_EQ(GetPreOrderObjectKeys(*document, 1, CString()), IdList{home});
    // A type without pre-orders gives an empty list.
    EXPECT_EQ(GetPreOrderObjectKeys(*document, 4, CString()), IdList());
    EXPECT_EQ(GetPreOrderObjectKeys(*document, 2, CString("3")), IdList{a.id});
}

// Autumn has the last key given out, so after reopening a new set may receive the same one.
// Pre-orders left behind under that key would then turn up in Winter.
TEST_F(DocumentOrders, ADeletedSetsPreOrdersStayOutOfANewSetAfterReopening)
{
    const CObjectID subject = newSubject();
    document->AddPreOrderSet(CString("Spring"));
    const CString autumn = document->AddPreOrderSet(CString("Autumn"));
    enter(subject, "A", CString(), autumn);
    document->DeletePreOrderSet(autumn);
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("orders.gqv"), 0));
    const CString winter = document->AddPreOrderSet(CString("Winter"));
    EXPECT_FALSE(document->HasPreOrders(subject, winter));
    EXPECT_EQ(GetPreOrderSummary(*document, subject, winter), CString());
    // Asking for every set must not bring the deleted set's pre-order back either.
    EXPECT_EQ(u8(GetPreOrderSummary(*document, subject, CString("*"))), "");
}

// An item of the order for the subject of `key`.
COrderItem item(const char *itemKey, const CString &subjectKey, const char *packageKey, const char *name, LONG copies)
{
    COrderItem i;
    i.Init(CString(itemKey), CString(), 0, subjectKey, CString(), CString(packageKey), CString(), CString(name),
           CString(), CString(), copies);
    return i;
}

COrder order(const char *key, LONG source, QList<COrderItem> items)
{
    COrder o(source, 1, 0, CString(key), CString(), CObjectID());
    // The items carry the key of their order. It is filled in before the list is copied into the
    // order, since a later change to `items` would not reach that copy.
    for (COrderItem &i : items)
        i.orderKey = o.key;
    o.items = items;
    return o;
}

// The summary lists the subject's items order by order. Without an offer it shows product names.
// With one it shows the code found by package key, and k9, which the offer lacks, gives "[]". One
// copy is not mentioned, but 0 and 3 are.
TEST_F(DocumentOrders, OrderItemsSummaryNamesOrdersAndProducts)
{
    const CObjectID subject = newSubject(), other = newSubject();
    // Items refer to a subject by its item key, which is asked from the store, and not by its id.
    const CString key = store().GetItemKey(subject.id);
    document->ImportOrder(
        order("O1", 0, {item("a", key, "k1", "Large print", 1), item("b", key, "k2", "Small print", 3)}));
    document->ImportOrder(order("O2", 1, {item("c", key, "k1", "Large print", 1), item("d", key, "k9", "Poster", 0)}));
    struct Row {
        const char *what;
        // The order sources to include: {1} leaves only O2, and an empty list lets every order
        // through.
        QList<INT32> sources;
        const char *withoutOffer;
        const char *withOffer;
    } rows[] = {
        {"every order",
         {},
         "#O1 [Large print] [Small print] x 3 / #O2 [Large print] [Poster] x 0",
         "#O1 [L1] [S2] x 3 / #O2 [L1] [] x 0"},
        {"online orders", {1}, "#O2 [Large print] [Poster] x 0", "#O2 [L1] [] x 0"},
        {"none pass", {2}, "", ""},
    };
    // This pass has to run before SaveOffer, because the saved offer changes the text for the same
    // calls.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(u8(GetOrderItemsSummary(*document, subject, row.sources, {})), row.withoutOffer);
    }
    EXPECT_EQ(GetOrderItemsSummary(*document, other, {}, {}), CString());

    COffer offer;
    offer.Present = true;
    for (const auto &[packageKey, code] : {std::pair{"k1", "L1"}, std::pair{"k2", "S2"}}) {
        COfferPackage package;
        package.PackageKey = CString(packageKey);
        package.Code = CString(code);
        offer.Packages.push_back(package);
    }
    ASSERT_TRUE(document->SaveOffer(offer));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(u8(GetOrderItemsSummary(*document, subject, row.sources, {})), row.withOffer);
    }
}

TEST_F(DocumentOrders, OrderErrorsShowTheContextAndTheErrorText)
{
    std::exception_ptr error;
    try {
        throw CMyException(E_FAIL, CString("The connection was reset."));
    } catch (...) {
        // Keeps the exception alive after the handler has ended, so that its text can still be
        // read when the box is shown.
        error = std::current_exception();
    }
    prompter.answers = {IDRETRY};
    // The answer and the box flags pass through unchanged, which leaves it to the caller to offer
    // and handle a retry.
    EXPECT_EQ(ShowOrderError(CString("Cannot download the orders."), error, MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(u8(prompter.boxes[0].text), "Cannot download the orders.\n\nThe connection was reset.");
    EXPECT_EQ(prompter.boxes[0].flags, MB_RETRYCANCEL | MB_ICONERROR);
}

// The search takes the identification without taking it over: it is const here and still readable
// afterwards, even while the iterator exists.
TEST_F(DocumentOrders, TheCallerKeepsTheIdentificationItSearchesWith)
{
    const COrderItemIdentifiySubject nobody(CString("Nobody"), CString(), CString(), CString(), CString());
    const std::unique_ptr<COrderItemIdentifyIterator> candidates = document->FindIdentifyCandidates(nobody);
    // A subject search that finds nobody gives an iterator with no candidates. A family search
    // gives no iterator at all, so callers have to test for null before calling Next().
    ASSERT_NE(candidates, nullptr);
    EXPECT_FALSE(candidates->Next());
    EXPECT_EQ(u8(nobody.lastName), "Nobody");
    const COrderItemIdentifiyFamily family(CString("Smith"), CString(), CString(), CString(), CString());
    EXPECT_EQ(document->FindIdentifyCandidates(family), nullptr);
}

} // namespace

// Defaults set by a "$" code live outside the document, so closing the job has to clear them.
TEST_F(DocumentOrders, ClosingTheJobForgetsTheDollarDefaults)
{
    PreOrderItemList items;
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("$/P32"), false));
    ASSERT_TRUE(document->CloseJob());
    // Parsed after the close: a default that survived would show up as a selection on A, which was
    // entered without any.
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("A"), false));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items.front().Selections.isEmpty()) << "a default of the closed job reached the next one";
}

// A date of 0 counts as no date: the text then starts with the space that otherwise follows the
// date.
TEST_F(DocumentOrders, OrderTextIsTheDateAndTheKey)
{
    const DATE date = 45000;
    document->ImportOrder(COrder(0, 1, date, CString("O1"), CString(), CObjectID()));
    document->ImportOrder(COrder(0, 1, 0, CString("O2"), CString(), CObjectID()));
    // Built with the same formatter, since the short date depends on the locale. The next check
    // makes sure that this date part is not empty, which would make the comparison meaningless.
    EXPECT_EQ(GetOrderText(*document, CString("O1")), FormatShortDateText(date) + " #O1");
    EXPECT_FALSE(FormatShortDateText(date).IsEmpty());
    EXPECT_EQ(u8(GetOrderText(*document, CString("O2"))), " #O2");
}

// The sets of one object: each set once however many customers hold pre-orders there.
TEST_F(DocumentOrders, TheSetsInWhichAnObjectHasPreOrders)
{
    const CObjectID a = newSubject("a"), b = newSubject("b"), none = newSubject("none");
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CString autumn = document->AddPreOrderSet(CString("Autumn"));
    // Four pre-orders over two customers, but only two sets, so each set must be reported once.
    enter(a, "A");
    enter(a, "A", CString("someone"));
    enter(a, "B", CString("someone"), autumn);
    enter(a, "A", CString(), autumn);
    enter(b, "B", CString(), spring);
    // The default set is the empty key and is listed like the others. The expected order follows
    // from comparing the keys.
    const IdList both = CString() < autumn ? IdList{CString(), autumn} : IdList{autumn, CString()};
    EXPECT_EQ(GetPreOrderSets(*document, a), both);
    EXPECT_EQ(GetPreOrderSets(*document, b), IdList{spring});
    EXPECT_EQ(GetPreOrderSets(*document, none), IdList());
}

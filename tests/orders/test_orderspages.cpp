// The "View all orders" and "Text" pages over the fixture job: their texts, the reload by order
// equality, the sort, the finds and the text page's marker row and edits.
#include "filestore/documentgqv.h"
#include "orders/orderkeyindex.h"
#include "orders/orderrowkey.h"
#include "tests/orders/orderspagestest.h"

#include "controls/appchannel.h"
#include "foundation/text/localetext.h"
#include "model/orders/offer.h"

#include <QTest>

namespace {

using namespace orderspagestest;
using Rows = std::vector<std::string>;

// Row data ties a grid row to its order: the order key, the position of the item and, on the text
// page, the name of the text. A key or a name may itself hold a colon or a quote, so each case is
// formatted and parsed back rather than compared with a fixed string.
TEST(OrderRowData, ReadsBackTheKeyWholeWhateverItHolds)
{
    struct Case {
        const char *key;
        // Position -1 stands for the header row of an order; 0 and up number its items.
        int position;
        const char *name; // null: the orders page's form
    } cases[] = {
        {"A1", 3, nullptr}, {"x:1", -1, nullptr}, {"\"q", 2, nullptr}, {"", -1, nullptr},
        {"A1", 0, "Name"},  {"x:1", 1, "a:b"},    {"\"q:", -1, ""},
    };
    for (const Case &c : cases) {
        const CString data = c.name ? FormatRowData(CString(c.key), c.position, CString(c.name))
                                    : FormatRowData(CString(c.key), c.position);
        const OrderRowKey key = ParseRowData(data);
        EXPECT_EQ(key.orderKey, CString(c.key)) << data.toUtf8();
        EXPECT_EQ(key.position, c.position) << data.toUtf8();
        EXPECT_EQ(key.name, CString(c.name ? c.name : "")) << data.toUtf8();
    }
    // For a plain key the exact form matters too, as the tests below compare row data with
    // literals such as "P2:0" and "P1:-1:". An empty name still adds its colon, which keeps the
    // two pages' forms apart.
    EXPECT_EQ(FormatRowData(CString("A1"), 3), CString("A1:3"));
    EXPECT_EQ(FormatRowData(CString("A1"), -1, CString()), CString("A1:-1:"));
}

// The match regards case: "AB" takes "AB1" but not "ab3". Rows come back in ascending row order,
// not in key order, so the empty text over "b", "a" gives 1, 2.
TEST(OrderKeyIndex, FindsEveryKeyBeginningWithTheTextExactly)
{
    struct Case {
        std::vector<const char *> keys; // row i + 1 each
        const char *text;
        std::vector<int> rows;
    } cases[] = {
        {{"AB1", "AB2", "ab3"}, "AB", {1, 2}},
        {{"AB1", "ab2", "AB3"}, "AB", {1, 3}},
        {{"Ab", "aB"}, "Ab", {1}},
        {{"Ab", "aB"}, "aB", {2}},
        {{"AB1", "AB2"}, "Z", {}},
        {{"AB1", "AC1", "AB2"}, "A", {1, 2, 3}},
        {{"b", "a"}, "", {1, 2}},
    };
    for (const Case &c : cases) {
        OrderKeyIndex index;
        // Rows count from 1, as in the grids, where row 0 holds the column titles.
        for (size_t i = 0; i < c.keys.size(); ++i)
            index.Add(CString(c.keys[i]), int(i) + 1);
        EXPECT_EQ(index.FindPrefix(CString(c.text)), c.rows) << c.text;
    }
}

// Fixture with the filled job open and the rows in ascending key order. The tests that list header
// keys without setting a sort of their own rely on that order.
class OrdersPages : public OrdersPagesTest {
protected:
    void SetUp() override
    {
        // The pages take filter and sort from these shared options, so they are set before the job
        // is opened and filled. Sort 1 is the order by key, see the sort cases below.
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersSort = 1;
        GetOptions().OrdersSortDescending = false;
        openJob();
        fillJob();
    }
    // The selected rows of a grid.
    static std::vector<int> selected(const CGridCtrl &grid)
    {
        return std::vector<int>(grid.GetSelectedRows().begin(), grid.GetSelectedRows().end());
    }
    // The header row of an order.
    static int headerRow(const CGridCtrl &grid, const char *orderKey)
    {
        // Works on either page's grid, as "P1:-1" and "P1:-1:" both parse to key P1 and position
        // -1. Row 0 is skipped because it holds the column titles. The answer is -1 if the order
        // has no header here.
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            const OrderRowKey key = ParseRowData(grid.GetRowData(row).toText());
            if (key.orderKey == CString(orderKey) && key.position == -1)
                return row;
        }
        return -1;
    }
};

// A reload compares the orders it shows with the document's and writes the rows of unequal ones.
// The grid counts its writes by row data, so a rewrite of an unchanged row would show up even
// though its text stayed the same.
TEST_F(OrdersPages, AReloadRewritesOnlyTheRowsOfTheChangedOrder)
{
    CountingGrid &grid = ordersPage->Grid();
    // Ann's matches are O1, P1, P2, P3 and T1, so one FindNext leaves a match on either side. Both
    // directions are checked here so that their loss after the reload means something.
    EXPECT_TRUE(ordersPage->FindSubject(ann));
    EXPECT_TRUE(ordersPage->CanFindNext());
    ordersPage->FindNext();
    EXPECT_TRUE(ordersPage->CanFindPrevious());
    const Rows before = rows(grid);
    // Drops the counts of the first fill; from here on the map holds just what the import causes.
    grid.writes.clear();

    COrder changed = document->GetOrder(CString("P2"));
    changed.items[0].copies = 4;
    document->ImportOrder(changed); // raises the processing-end event

    // The rows outside P2 must be the same and in the same order. P2's own rows are left out of
    // both lists, since the new number of copies changes their text. rfind with start 0 is a test
    // for the beginning of the string.
    Rows expected;
    for (const std::string &row : before)
        if (row.rfind("P2:", 0) != 0)
            expected.push_back(row);
    Rows after;
    for (const std::string &row : rows(grid))
        if (row.rfind("P2:", 0) != 0)
            after.push_back(row);
    EXPECT_EQ(after, expected);
    for (const auto &[data, count] : grid.writes)
        EXPECT_EQ(data.rfind("P2:", 0), 0u) << data << " written " << count << " times";
    // Without this the loop above would also pass if nothing had been written at all. A missing
    // entry reads as 0 and fails the check.
    EXPECT_GT(grid.writes["P2:0"], 0);
    // The found matches do not outlive a reload that changed something.
    EXPECT_FALSE(ordersPage->CanFindNext());
    EXPECT_FALSE(ordersPage->CanFindPrevious());

    // The same event with no order changed: all orders compare equal, so not one cell is written.
    grid.writes.clear();
    document->RaiseEvent(ProcessOrdersEndEvent());
    EXPECT_TRUE(grid.writes.empty());
}

// An order appears on the text page while an item of it has a text. Of the six fixture orders
// these are O1 and P1.
TEST_F(OrdersPages, TheTextPageShowsOnlyOrdersWithTexts)
{
    EXPECT_EQ(headerKeys(textPage->Grid()), (Rows{"O1", "P1"}));
    EXPECT_EQ(headerKeys(ordersPage->Grid()), (Rows{"L1", "O1", "P1", "P2", "P3", "T1"}));

    // One changed text rewrites that order's rows only.
    textPage->Grid().writes.clear();
    // GetOrder hands out an order to edit and ImportOrder puts it back under the same key. The
    // fixture's value of this text is "4B", so the order becomes unequal to the one shown.
    COrder changed = document->GetOrder(CString("P1"));
    changed.items[0].texts[CString("Class")] = CString("5C");
    document->ImportOrder(changed);
    for (const auto &[data, count] : textPage->Grid().writes)
        EXPECT_EQ(data.rfind("P1:", 0), 0u) << data << " written " << count << " times";
    // The row of the changed text counts two writes, against the single write of an
    // identification, which touches the target text alone.
    EXPECT_EQ(textPage->Grid().writes["P1:0:Class"], 2);

    // With the texts of its item gone O1 has nothing left for this page, so its header must go as
    // well, while the orders page would still list it.
    COrder bare = document->GetOrder(CString("O1"));
    bare.items[0].texts.clear();
    document->ImportOrder(bare);
    EXPECT_EQ(headerKeys(textPage->Grid()), (Rows{"P1"}));
}

// Sort 0 goes by date with the key breaking ties: T1 has date 0, then L1, P1 and P3 are early, O1
// and P2 late. Descending is the exact reverse for sorts 0 and 1. For sort 2 it is not: the paper
// orders P1, P2 and P3 stay in front both ways and the direction turns each of the two groups
// within itself.
TEST_F(OrdersPages, SortsByTheFilterSettingWithHeadersAboveTheirRows)
{
    struct Case {
        int sort;
        bool descending;
        Rows orders;
    } cases[] = {
        {1, false, {"L1", "O1", "P1", "P2", "P3", "T1"}}, {1, true, {"T1", "P3", "P2", "P1", "O1", "L1"}},
        {0, false, {"T1", "L1", "P1", "P3", "O1", "P2"}}, {0, true, {"P2", "O1", "P3", "P1", "L1", "T1"}},
        {2, false, {"P3", "P1", "P2", "T1", "L1", "O1"}}, {2, true, {"P2", "P1", "P3", "O1", "L1", "T1"}},
    };
    for (const Case &c : cases) {
        GetOptions().OrdersSort = c.sort;
        GetOptions().OrdersSortDescending = c.descending;
        // Writing the options does not tell the pages anything; this event makes them sort again.
        document->RaiseEvent(OrdersSortEvent());
        for (CGridCtrl *grid :
             {static_cast<CGridCtrl *>(&ordersPage->Grid()), static_cast<CGridCtrl *>(&textPage->Grid())}) {
            // The text page shows fewer orders, so the expected list is cut down to the keys
            // shown. For sort 0 ascending that leaves P1, O1 on the text page.
            Rows expected;
            const Rows shown = headerKeys(*grid);
            for (const std::string &key : c.orders)
                if (std::find(shown.begin(), shown.end(), key) != shown.end())
                    expected.push_back(key);
            EXPECT_EQ(shown, expected) << "sort " << c.sort << (c.descending ? " descending" : "");
            // Each order's rows follow its header in position order.
            std::string current;
            // Below -1, the position of a header. The first row must be a header in any case,
            // since an item row there would fail the comparison with the still empty current key.
            int position = -2;
            for (int row = 1; row < grid->GetRowCount(false); ++row) {
                const OrderRowKey key = ParseRowData(grid->GetRowData(row).toText());
                if (key.position == -1) {
                    current = key.orderKey.toUtf8();
                    position = -1;
                    continue;
                }
                EXPECT_EQ(key.orderKey.toUtf8(), current) << "row " << row;
                // Not strictly greater: on the text page an item with several texts has several
                // rows of one position, such as "P1:0:Class" and "P1:0:Name".
                EXPECT_GE(key.position, position) << "row " << row;
                position = key.position;
            }
        }
    }
}

// Fixture with an open job that is left without orders, so that a test decides itself which keys
// there are.
class OrderFinds : public OrdersPagesTest {
protected:
    void SetUp() override
    {
        GetOptions().OrdersFilter = 0;
        GetOptions().OrdersSort = 1;
        openJob();
    }
    // Adds one order per key, with a single item. The item has a text so that the order shows on
    // the text page too and the same finds can run on both pages.
    void orders(std::initializer_list<const char *> keys)
    {
        for (const char *key : keys) {
            COrderItem text = item((std::string(key) + "-1").c_str(), kSubjectTarget, CString(), "A", 1);
            text.AddText(CString("Name"), CString(key));
            add(order(1, 1, kEarly, key, ""), {text});
        }
    }
    // The order keys of the selected rows, after a find and after each FindNext.
    static Rows walk(COrderRowsPage &page, CGridCtrl &grid, const char *text)
    {
        // The rows of the first match are noted before the first FindNext, so a single match is
        // recorded as well. The loop ends because CanFindNext turns false on the last match; a
        // find that wrapped around would never leave it.
        Rows found;
        if (!page.FindOrder(CString(text)))
            return found;
        for (;;) {
            for (int row : grid.GetSelectedRows())
                found.push_back(ParseRowData(grid.GetRowData(row).toText()).orderKey.toUtf8());
            if (!page.CanFindNext())
                return found;
            page.FindNext();
        }
    }
};

// The prefix rules of the key index again, now through the pages. The keys with a colon or a quote
// also pass through the row data here, as walk reads the keys back from it.
TEST_F(OrderFinds, FindOrderTakesEveryKeyBeginningWithTheText)
{
    struct Case {
        std::initializer_list<const char *> keys;
        const char *text;
        Rows found;
    } cases[] = {
        {{"AB1", "AB2", "ab3"}, "AB", {"AB1", "AB2"}},
        {{"AB1", "ab2", "AB3"}, "AB", {"AB1", "AB3"}},
        {{"Ab", "aB"}, "Ab", {"Ab"}},
        {{"Ab", "aB"}, "aB", {"aB"}},
        {{"x:1", "x:2", "\"q"}, "x:1", {"x:1"}},
        {{"x:1", "\"q"}, "\"q", {"\"q"}},
    };
    for (const Case &c : cases) {
        // Each case starts from a new job, otherwise the keys of the case before would be found
        // too. Adding orders needs an open job, hence the ASSERT.
        document->CloseJob();
        ASSERT_TRUE(document->CreateJob(path("finds.gqv"), 0, {}, false));
        orders(c.keys);
        EXPECT_EQ(walk(*ordersPage, ordersPage->Grid(), c.text), c.found) << c.text;
        EXPECT_EQ(walk(*textPage, textPage->Grid(), c.text), c.found) << c.text;
    }
}

// A find that fails must not leave the result of the one before. The first find selects a row and
// has AB2 as a next match, so the empty selection and the two false answers come from the failed
// find.
TEST_F(OrderFinds, TextThatBeginsNoKeyAnswersFalseAndSelectsNothing)
{
    orders({"AB1", "AB2"});
    ASSERT_TRUE(ordersPage->FindOrder(CString("AB")));
    EXPECT_FALSE(ordersPage->FindOrder(CString("ABC")));
    EXPECT_TRUE(ordersPage->Grid().GetSelectedRows().empty());
    EXPECT_FALSE(ordersPage->CanFindNext());
    EXPECT_FALSE(ordersPage->CanFindPrevious());
}

TEST_F(OrdersPages, FindsBySubjectFamilyAndCustomer)
{
    CGridCtrl &grid = ordersPage->Grid();
    // The argument is evaluated before the body runs, so the find has already been made when the
    // loop starts to step through its matches. A false answer gives an empty list without looking
    // at the selection.
    auto found = [&](bool answer) {
        Rows keys;
        if (!answer)
            return keys;
        for (;;) {
            for (int row : grid.GetSelectedRows())
                keys.push_back(ParseRowData(grid.GetRowData(row).toText()).orderKey.toUtf8());
            if (!ordersPage->CanFindNext())
                return keys;
            ordersPage->FindNext();
        }
    };
    // One key per order, in the order of the rows. L1 is missing because its item is for the
    // family, which the next line finds.
    EXPECT_EQ(found(ordersPage->FindSubject(ann)), (Rows{"O1", "P1", "P2", "P3", "T1"}));
    EXPECT_EQ(found(ordersPage->FindFamily(brown)), (Rows{"L1"}));
    // FindCustomer takes the document's id of a customer, not the customer key, so "WEB7" is
    // looked up first. An id that no order carries answers false.
    EXPECT_EQ(found(ordersPage->FindCustomer(document->FindCustomerByKey(CString("WEB7")))), (Rows{"O1", "P2"}));
    EXPECT_EQ(found(ordersPage->FindCustomer(CString("nobody"))), Rows{});
}

// On the visible text page, picking a subject or a family adds a marker row below the orders. It
// has to stay last while orders come and go, and GetMarkerRow answers -1 when there is none.
TEST_F(OrdersPages, TheMarkerRowStaysLastAndGoesWithTheDeactivation)
{
    CGridCtrl &grid = textPage->Grid();
    document->RaiseEvent(SelectOrderItemEvent(ann));
    EXPECT_EQ(textPage->GetMarkerRow(), -1) << "picked while hidden";

    view->SelectPage(3);
    view->SetActive(true);
    // Taken before the pick, so it counts the order rows without the marker. The column titles are
    // not among them either: in the fixture these are 5 rows.
    const Rows orderRows = rows(grid);
    document->RaiseEvent(SelectOrderItemEvent(ann));
    ASSERT_EQ(textPage->GetMarkerRow(), grid.GetRowCount(false) - 1);
    // The text has the form of an order header with neither a date nor a key; compare " #T1", the
    // header of the order with date 0.
    EXPECT_EQ(grid.GetItemText(textPage->GetMarkerRow(), 1), CString(" #"));

    // A0 sorts before the present orders and Z9 behind them. Z9 is the harder case, as its rows
    // must go in above the marker and not below it.
    COrderItem text = item("A0-1", kSubjectTarget, annKey, "A", 1);
    text.AddText(CString("Name"), CString("first"));
    add(order(1, 1, kEarly, "A0", ""), {text});
    add(order(1, 1, kEarly, "Z9", ""), {text});
    EXPECT_EQ(headerKeys(grid), (Rows{"A0", "O1", "P1", "Z9"}));
    EXPECT_EQ(textPage->GetMarkerRow(), grid.GetRowCount(false) - 1);

    document->RaiseEvent(SelectOrderFamilyEvent(brown));
    EXPECT_EQ(textPage->GetMarkerRow(), grid.GetRowCount(false) - 1);
    // Five rows from before, the row of titles, a header and a text row for each of the two new
    // orders, and the marker: 5 + 1 + 4 + 1 = 11. A second marker from the family pick would make
    // it 12.
    EXPECT_EQ(grid.GetRowCount(false), int(orderRows.size()) + 1 + 4 + 1) << "one marker at a time";

    view->SetActive(false);
    EXPECT_EQ(textPage->GetMarkerRow(), -1);
    EXPECT_EQ(headerKeys(grid), (Rows{"A0", "O1", "P1", "Z9"}));
    EXPECT_EQ(grid.GetRowCount(false), int(orderRows.size()) + 1 + 4);
}

// A job file store that notes the item texts it is given.
class TextRecordingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // Notes the text as "order/item/name=value" and does not pass it on to the base class. The
    // order key comes last in the parameters but first in the note.
    void SetOrderItemText(const CString &itemKey, const CString &name, const CString &value,
                          const CString &orderKey) override
    {
        texts.push_back((orderKey + "/" + itemKey + "/" + name + "=" + value).toUtf8());
    }
    // Static because the document creates and owns its store, so a test has no pointer to it. The
    // list therefore lives on between tests and has to be cleared.
    static Rows texts;
};
Rows TextRecordingStore::texts;

// The fixture over a document whose store notes the item texts.
class EditedTexts : public OrdersPages {
protected:
    // Runs before SetUp, so the job is opened and filled on the document made here and not on the
    // one of the base fixture.
    EditedTexts()
    {
        // Store kind 2 is replaced just while the document is made, and the former kind is put
        // back right after it. Without that later documents of kind 2 in this program would get
        // the recording store.
        const CTheDocument::StoreKind old = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<TextRecordingStore>(owner); }, {}, {}});
        document = std::make_unique<CTheDocument>(2);
        // The base fixture's sink was attached to the document just replaced, so the new one needs
        // it again.
        document->Attach(&events);
        CTheDocument::RegisterStoreKind(2, old);
        TextRecordingStore::texts.clear();
    }
};

// An edit goes to the store as a single text and the page does not reload for it, which would
// write over the cell in use.
TEST_F(EditedTexts, AnEditedValueIsStoredAsTheItemsTextWithoutARebuild)
{
    CountingGrid &grid = textPage->Grid();
    int row = -1;
    for (int r = 1; r < grid.GetRowCount(false); ++r)
        if (grid.GetRowData(r).toText() == FormatRowData(CString("P1"), 0, CString("Name")))
            row = r;
    ASSERT_GT(row, 0);
    // A text row can be edited in column 2, its value. The caption beside it and the header row
    // are read-only.
    EXPECT_FALSE(grid.IsItemReadOnly(row, 2));
    EXPECT_TRUE(grid.IsItemReadOnly(row, 1));
    EXPECT_TRUE(grid.IsItemReadOnly(headerRow(grid, "P1"), 2));
    grid.writes.clear();
    // The text is put into the cell before the notification goes out, as that carries just the
    // row, the column and the code. SetItemText itself is counted, which is the one entry expected
    // in the writes below.
    grid.SetItemText(row, 2, u"Anne");
    grid.SendMessageToParent(row, 2, GVN_ENDLABELEDIT);
    EXPECT_EQ(TextRecordingStore::texts, (Rows{"P1/P1-1/Name=Anne"}));
    EXPECT_EQ(grid.writes.size(), 1u) << "only the edit itself";
    EXPECT_EQ(grid.GetItemText(row, 2), CString("Anne"));
}

// One table for both pages: a row is looked up by its data, then its two texts, picture, font
// weight and background are compared.
TEST_F(OrdersPages, ShowTheOrdersTextsAndPictures)
{
    // The date text depends on the locale, so the expected texts are put together with the same
    // function the locale gives.
    const std::string early = FormatShortDateText(kEarly).toUtf8();
    const std::string late = FormatShortDateText(kLate).toUtf8();
    // The number of copies is added from two on: "A: Pack A x3" but "B: Pack B". An item shows
    // ".." when its target is the subject already named in the header, and the target's name when
    // the header names a customer instead.
    struct Case {
        bool textPage;
        const char *row;
        std::string order; // column 1
        std::string other; // column 2
        int image;         // header rows: the picture of the order's kind
    } cases[] = {
        // A paper order without a customer: the subject it was entered for with its home folder, its set.
        {false, "P1:-1", early + " #P1", "Ann, Lee (Room 4) [Spring]", 0},
        {false, "P1:0", "A: Pack A x3", "..", -1},
        {false, "P1:1", "B: Pack B", "..", -1},
        // A paper order with a named customer: "last, first"; its items name their targets.
        {false, "P2:-1", late + " #P2", "Lee, Ann", 0},
        {false, "P2:0", "C: Pack C", "Ann, Lee (Room 4)", -1},
        // A customer whose user name names a subject is not a named customer.
        {false, "P3:-1", early + " #P3", "Ann, Lee (Room 4)", 0},
        {false, "P3:0", "C: Pack C", "..", -1},
        // Online: "key: last, first"; the single image's two poses and its background.
        {false, "O1:-1", late + " #O1", "WEB7: Lee, Ann", 1},
        {false, "O1:0", "D: Pack D", "Ann, Lee (Room 4) - Side \u00B7 Smile / Blue", -1},
        // Online to the laboratory, no customer; a family item with its identification.
        {false, "L1:-1", early + " #L1", "", 2},
        {false, "L1:0", "E: Pack E", "Brown (Room 4) { Brown - Tom, Sue [4B] }", -1},
        // Trunvel, date 0.
        {false, "T1:-1", " #T1", "", 3},
        {false, "T1:0", "F: Pack F x2", "Ann, Lee (Room 4)", -1},
        // The text page: the same headers, a row per text, names without regard to case.
        {true, "P1:-1:", early + " #P1", "Ann, Lee (Room 4) [Spring]", 0},
        {true, "P1:0:Class", "A: Pack A | Class x3", "4B", -1},
        {true, "P1:0:Name", "A: Pack A | Name x3", "Ann", -1},
        {true, "O1:-1:", late + " #O1", "WEB7: Lee, Ann", 1},
        {true, "O1:0:Note", "D: Pack D | Note", "gloss", -1},
    };
    for (const Case &c : cases) {
        const CGridCtrl &grid = c.textPage ? static_cast<CGridCtrl &>(textPage->Grid()) : ordersPage->Grid();
        int row = -1;
        for (int r = 1; r < grid.GetRowCount(false); ++r)
            if (grid.GetRowData(r).toText() == CString(c.row))
                row = r;
        ASSERT_GT(row, 0) << c.row;
        EXPECT_EQ(grid.GetItemText(row, 1).toUtf8(), c.order) << c.row;
        EXPECT_EQ(grid.GetItemText(row, 2).toUtf8(), c.other) << c.row;
        EXPECT_EQ(grid.GetItemImage(row, 1), c.image) << c.row;
        // Just headers have a picture, so the picture number also tells which weight and
        // background to expect: 700 on grey for a header, 400 on the default for the rest.
        const bool header = c.image >= 0;
        EXPECT_EQ(grid.GetItemFont(row, 2).lfWeight, header ? 700 : 400) << c.row;
        EXPECT_EQ(grid.GetCell(row, 2)->bkColour, header ? RGB(220, 220, 220) : CLR_DEFAULT) << c.row;
    }
    // The header and two texts of P1, the header and one text of O1. The table lists these five,
    // so the text page has no further row.
    EXPECT_EQ(rows(textPage->Grid()).size(), 5u);
    // The four pictures of bitmap 832, 10 by 12, the mask colour transparent.
    for (CGridCtrl *grid : {ordersPage->GetGrid(), textPage->GetGrid()}) {
        ASSERT_TRUE(grid->GetImageList());
        ASSERT_EQ(grid->GetImageList()->size(), 4u);
        for (const QImage &image : *grid->GetImageList()) {
            EXPECT_EQ(image.size(), QSize(10, 12));
            // The corner lies in the mask colour and must be transparent, the middle belongs to
            // the drawing and must be opaque.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(5, 6)), 255);
        }
    }
    EXPECT_EQ(ordersPage->GetGrid()->GetItemText(0, 1), CString("Order/Package"));
    EXPECT_EQ(ordersPage->GetGrid()->GetItemText(0, 2), CString("Customer/Products"));
    EXPECT_EQ(textPage->GetGrid()->GetItemText(0, 1), CString("Order/Package|Prompt"));
    EXPECT_EQ(textPage->GetGrid()->GetItemText(0, 2), CString("Customer/Text"));
}

// The orders page reacts to events from outside: scanned keys, an order picked elsewhere, an item
// identified and a customer changed.
TEST_F(OrdersPages, TheOrdersPageFollowsScansSelectionsIdentificationsAndCustomers)
{
    CountingGrid &grid = ordersPage->Grid();
    auto selectedKeys = [&] {
        Rows keys;
        for (int row : grid.GetSelectedRows())
            keys.push_back(ParseRowData(grid.GetRowData(row).toText()).orderKey.toUtf8());
        return keys;
    };
    // A scan is searched as the beginning of a key, so "P" selects P1 and leaves P2 and P3 as next
    // matches. Here the event comes through the document while the view is not active.
    BCKeyEvent hidden(CString("P"));
    document->RaiseEvent(std::move(hidden));
    EXPECT_EQ(selectedKeys(), Rows{"P1"});
    EXPECT_TRUE(ordersPage->CanFindNext());

    view->SelectPage(1);
    view->SetActive(true);
    // With the page shown and active the scan comes over the application's channel. The event is a
    // named object so that its handled flag can be read afterwards.
    BCKeyEvent shown(CString("O1"));
    AppChannel().Broadcast(shown);
    EXPECT_TRUE(shown.handled);
    EXPECT_EQ(selectedKeys(), Rows{"O1"});
    // A scan that begins no key clears the selection instead of leaving O1 selected.
    BCKeyEvent unknown(CString("Q"));
    AppChannel().Broadcast(unknown);
    EXPECT_TRUE(selectedKeys().empty());

    document->RaiseEvent(OrderSelectEvent(0, CString("L1"), EventKeys(), 0));
    EXPECT_EQ(selectedKeys(), Rows{"L1"});

    // An identification rewrites the item's target text alone.
    const CString family = document->AddFamily(CString(), CString(), CString("Grey"), CDetailsValues());
    // Cleared after the family is added, so the comparison of the whole map covers the
    // identification alone: one write, in one row.
    grid.writes.clear();
    document->IdentifyOrderItem(CString("P2-1"), 1, CObjectID(4, family));
    EXPECT_EQ(grid.writes, (std::map<std::string, int>{{"P2:0", 1}}));

    // A changed customer rewrites the headers of that customer's orders.
    const CString web7 = document->FindCustomerByKey(CString("WEB7"));
    CCustomer record = document->GetCustomer(web7);
    record.Lastname = CString("Lane");
    grid.writes.clear();
    document->UpdateCustomer(web7, record);
    // O1 and P2 are the two orders of this customer. Both headers are written anew, and as the
    // whole map is compared, no item row and no other order may be touched.
    EXPECT_EQ(grid.writes, (std::map<std::string, int>{{"O1:-1", 2}, {"P2:-1", 2}}));
    EXPECT_EQ(grid.GetItemText(headerRow(grid, "O1"), 2), CString("WEB7: Lane, Ann"));
}

// Between the begin and the end of a merge the pages keep their rows although the document already
// has the new order. The end event brings them up to date in one go.
TEST_F(OrdersPages, AMergeHoldsTheReloadAndClosingEmptiesThePages)
{
    document->RaiseEvent(MergeBeginEvent());
    add(order(1, 1, kEarly, "M1", ""), {item("M1-1", kSubjectTarget, annKey, "A", 1)});
    EXPECT_EQ(headerKeys(ordersPage->Grid()), (Rows{"L1", "O1", "P1", "P2", "P3", "T1"}));
    document->RaiseEvent(MergeEndEvent());
    EXPECT_EQ(headerKeys(ordersPage->Grid()), (Rows{"L1", "M1", "O1", "P1", "P2", "P3", "T1"}));

    // Leaves a next match open, P2 after P1, so that the false answer after closing shows that the
    // matches were dropped with the rows.
    ASSERT_TRUE(ordersPage->FindOrder(CString("P")));
    ASSERT_TRUE(document->CloseJob());
    // Just the row of column titles is left, and a find over the empty page answers false.
    EXPECT_EQ(ordersPage->Grid().GetRowCount(false), 1);
    EXPECT_EQ(textPage->Grid().GetRowCount(false), 1);
    EXPECT_FALSE(ordersPage->CanFindNext());
    EXPECT_FALSE(ordersPage->FindOrder(CString("P")));
}

TEST_F(OrdersPages, AnOfferNamesThePackagesByTheirTitles)
{
    COffer offer;
    offer.Present = true;
    offer.OfferKey = CString("OF");
    COfferPackage package;
    package.PackageKey = CString("A");
    package.Code = CString("CL");
    package.Name = CString("Classic");
    offer.Packages.push_back(package);
    document->SaveOffer(offer);
    document->RaiseEvent(FileOpenEvent());
    COrder again = document->GetOrder(CString("P1"));
    // The fixture has 3 copies here. The change makes P1 unequal to the order shown, so its rows
    // are written again and take up the package title; an equal order would be skipped.
    again.items[0].copies = 2;
    document->ImportOrder(again);
    for (int r = 1; r < textPage->Grid().GetRowCount(false); ++r)
        if (textPage->Grid().GetRowData(r).toText() == CString("P1:0:Name"))
            EXPECT_EQ(textPage->Grid().GetItemText(r, 1), document->GetPackageTitle(CString("A")) + " | Name x2");
    // Makes sure that the title compared above is a real text and not an empty one on both sides.
    EXPECT_FALSE(document->GetPackageTitle(CString("A")).IsEmpty());
}

} // namespace

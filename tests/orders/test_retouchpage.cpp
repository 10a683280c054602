// The "Retouch images" page over the fixture job of the orders pages, with a job file store whose
// retouch list, locks and releases the tests script: the rows and their order, the no-change
// refresh, the strip's cells and marks, the commands and the finds; and once over the store's own
// list of subjects marked for retouching.
#include "tests/orders/retouchtest.h"
#include "document/orders/preordertexts.h"
#include "tests/platform/ui/screenshotcheck.h"

#include "controls/appchannel.h"
#include "foundation/errors/myexception.h"
#include "foundation/files/systemutils.h"
#include "platform/ui/window/cmdrouter.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {

using namespace retouchtest;

// The tests send these ids through the page's command routing, with ui::ExecuteCommand and
// enabled(), so the enabling rules and the routing are tested along with the handlers.
constexpr UINT kCompleted = CRetouchPage::ID_RETOUCHING_COMPLETED;
constexpr UINT kEdit = CRetouchPage::ID_EDIT_IMAGE;
constexpr UINT kExport = CRetouchPage::ID_EXPORT_IMAGES;
constexpr UINT kSelectAll = CRetouchPage::ID_EDIT_SELECT_ALL;
// Text colour expected for completed requests; open ones are expected in black.
const COLORREF kGrey = RGB(128, 128, 128);
constexpr UINT kCtrlKey = 0x0008; // MK_CONTROL

// The cases put colons in either half and a quote at the front of the order key. Halves merely
// joined by a colon would not survive: "a:b" and "3" would become "a:b:3", and a cut at the first
// colon would return "a" and "b:3".
TEST(RetouchTable, RowKeysReadBackWhole)
{
    struct Case {
        const char *orderKey, *listKey;
    } cases[] = {{"P1", ""}, {"P1", "12"}, {"", ""}, {"", "~2:7"}, {"a:b", "3"}, {"\"q", ""}, {"\"q:", "x:y"}};
    for (const Case &c : cases) {
        const retouch::RowKey key = retouch::SplitRowKey(retouch::MakeRowKey(CString(c.orderKey), CString(c.listKey)));
        EXPECT_EQ(key.orderKey, CString(c.orderKey)) << c.orderKey;
        EXPECT_EQ(key.listKey, CString(c.listKey)) << c.orderKey;
    }
}

// Requests that arrive with an empty key still need distinct places in the map of their order.
// Filed under the empty key, the three would fall on one entry, so each is filed under the key
// ListKey derives for it, which IsStoreKey must tell from a real one.
TEST(RetouchTable, RequestsWithoutAKeyAreListedApartAndNeverAsStoreKeys)
{
    retouch::RetouchList list;
    for (const char *subject : {"7", "8", "9"}) {
        CRetouchRequest r;
        r.target = CObjectID(2, CString(subject));
        list.append({CString("job"), r});
    }
    const retouch::GatheredRequests gathered = retouch::GatherRequests(list, {}, 0);
    // None of the requests names an order, so all three belong to the single entry with the empty
    // order key.
    ASSERT_EQ(gathered.table.size(), 1u);
    const retouch::Requests &requests = gathered.table.at(CString()).GetRequests();
    EXPECT_EQ(requests.size(), 3u);
    for (const auto &[key, request] : requests) {
        EXPECT_FALSE(retouch::IsStoreKey(key)) << key.toUtf8();
        EXPECT_EQ(key, retouch::ListKey(request));
    }
    // The counterpart of the loop: an IsStoreKey that answered false to everything would pass the
    // checks above.
    EXPECT_TRUE(retouch::IsStoreKey(CString("12")));
}

// A copy may share its data with the source until one of them changes. The test changes copies in
// two ways, by an added image package and by a request's status, and checks that the source keeps
// its old content and that the comparison sees each difference.
TEST(RetouchTable, OrderDataIsCopiedOnWrite)
{
    retouch::OrderRetouchData a;
    CRetouchRequest r;
    r.key = CString("5");
    r.target = CObjectID(2, CString("s"));
    a.SetRequest(r);
    retouch::OrderRetouchData b = a;
    EXPECT_EQ(a, b);
    b.AddImagePackage(CString("i"), CString("A"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.GetImagePackages().empty());
    // The request still has key "5", so in the copy it meets the entry already there and differs
    // from it in the status alone.
    r.status = -1;
    retouch::OrderRetouchData c = a;
    c.SetRequest(r);
    EXPECT_NE(a, c) << "a changed status is a change";
    EXPECT_EQ(a.GetRequests().at(CString("5")).status, 0);
}

// One request with an empty target is enough to keep all of P1 off the page, including request 1,
// whose target is known. P2 is not affected.
TEST_F(RetouchPage, AnUnresolvedTargetHidesItsWholeOrderUntilIdentified)
{
    request("1", "P1", subject());
    request("2", "P1", CObjectID());
    request("3", "P2", subject());
    page->Refresh();
    EXPECT_EQ(orderRows(), Rows{"P2"});
    // Index 1 is request 2, as the scripted list keeps the order of the request() calls. The
    // change by itself does not reach the page; the event raised next does that.
    scripted().list[1].second.target = CObjectID(4, brown);
    document->RaiseEvent(OrderItemIdentifiedEvent(CString("P1"), CString("P1-1"), 1, 4, brown));
    EXPECT_EQ(orderRows(), (Rows{"P1", "P2"}));
    // P1 with its two requests and P2 with its one.
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows()[2], "P1:2 |  | Brown");
}

// Runs through every pairing of five filters, four sorts and two directions. The filter alone
// decides whether the group without an order is there; where it is, no sort or direction may move
// it from the top.
TEST_F(RetouchPage, TheGroupWithoutAnOrderShowsFirstUnderPaperAndAllOrdersOnly)
{
    request("1", "", subject());
    request("2", "P1", subject());
    request("3", "O1", subject());
    request("4", "T1", subject());
    struct Case {
        int filter;
        bool shown;
    } filters[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
    for (const Case &c : filters)
        for (int sort : {0, 1, 2, 7})
            for (bool descending : {false, true}) {
                GetOptions().OrdersFilter = c.filter;
                GetOptions().OrdersSort = sort;
                GetOptions().OrdersSortDescending = descending;
                // The options are written directly, so the event is what tells the page to apply
                // them.
                document->RaiseEvent(OrdersFilterEvent());
                const std::string where = "filter " + std::to_string(c.filter) + " sort " + std::to_string(sort) +
                                          (descending ? " descending" : "");
                const Rows all = rows();
                // Stops the test before the second row is read from an empty table.
                ASSERT_FALSE(c.shown && all.empty()) << where;
                const bool first = !all.empty() && all[0] == ": | /%R+ | ";
                EXPECT_EQ(first, c.shown) << where;
                if (c.shown)
                    EXPECT_EQ(all[1], ":1 | .. | Ann, Lee") << where;
                else
                    EXPECT_EQ(rowOf("", "1"), -1) << where;
            }
}

// Proves that a refresh compares what it gathered with what it shows and leaves the grid alone
// when they agree. Rows and selection could also look the same after a full rewrite, so the grid's
// log of writes is checked as well.
TEST_F(RetouchPage, AnIdenticalRefreshChangesNothing)
{
    request("1", "P1", subject());
    request("2", "P2", subject());
    request("3", "P2", CObjectID(2, ann), -1);
    // Request 3 has status -1, completed, and is listed only with this option on.
    GetOptions().OrdersShowCompleted = true;
    page->Refresh();
    // Out of sort order on purpose: a refresh that finds the same requests does not sort again.
    page->GetGrid()->SwapRows(1, 3);
    select({2, 4});
    // Taken after the swap, so the later comparison fails if the refresh puts the rows back in
    // order.
    const Rows before = rows();
    // Drops the writes made so far; what the log holds at the end comes from the two refreshes
    // alone.
    page->Grid().writes.clear();
    page->Refresh();
    // The end of order processing is a second way into the refresh and has to be as quiet as the
    // direct call.
    document->RaiseEvent(ProcessOrdersEndEvent());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 4}));
    EXPECT_TRUE(page->Grid().writes.empty());

    // A changed status is a change: the rows are sorted again.
    scripted().list[2].second.status = 0;
    page->Refresh();
    // P1 is above P2 again, which undoes the swap made by hand.
    EXPECT_EQ(orderRows(), (Rows{"P1", "P2"}));
    EXPECT_EQ(page->GetGrid()->GetCell(rowOf("P2", "3"), 1)->fgColour, RGB(0, 0, 0));
}

// Within an order the target's text is compared first and the request key second, as text. So "10"
// stands before "9" for the same subject, while "100" comes last because its target, Brown, sorts
// after Ann.
TEST_F(RetouchPage, RequestsOfOneTargetKeepTheirKeysTextOrder)
{
    auto product = [](const char *code, const char *description, const char *subType) {
        COfferProduct p;
        p.Code = CString(code);
        p.Description = CString(description);
        p.SubType = CString(subType);
        return p;
    };
    // The three products cover the forms of the product column: code, description and bracketed
    // subtype; the code alone; and the code with a subtype but no description, where the colon
    // goes too.
    scripted().products = {
        {"R1", product("R1", "Retouch", "skin")}, {"R2", product("R2", "", "")}, {"R3", product("R3", "", "eyes")}};
    request("9", "P2", subject(), 0, "R1");
    request("10", "P2", subject(), 0, "R2");
    request("100", "P2", CObjectID(4, brown), 0, "R3");
    // In the group without an order the column reads ".." even though this request names product
    // R1.
    request("1", "", subject(), 0, "R1");
    page->Refresh();
    EXPECT_EQ(rows(),
              (Rows{": | /%R+ | ", ":1 | .. | Ann, Lee",
                    "P2: | " + GetOrderText(*document, CString("P2")).toUtf8() + " | WEB7: Lee, Ann / ",
                    "P2:10 | R2 | Ann, Lee", "P2:9 | R1: Retouch [skin] | Ann, Lee", "P2:100 | R3 [eyes] | Brown"}));
}

// The two kinds of row are told apart by background, weight and height, so each property is
// checked on both kinds.
TEST_F(RetouchPage, OrderRowsAreBoldOnGreyAndRequestRowsPlain)
{
    request("1", "P2", subject());
    page->Refresh();
    const CGridCtrl &grid = *page->GetGrid();
    for (int col : {1, 2}) {
        EXPECT_EQ(grid.GetCell(rowOf("P2"), col)->bkColour, RGB(220, 220, 220));
        EXPECT_EQ(grid.GetItemFont(rowOf("P2"), col).lfWeight, 700);
        EXPECT_NE(grid.GetCell(rowOf("P2", "1"), col)->bkColour, RGB(220, 220, 220));
        EXPECT_NE(grid.GetItemFont(rowOf("P2", "1"), col).lfWeight, 700);
    }
    // Order rows are headings and are lower than the request rows below them.
    EXPECT_LT(grid.GetRowHeight(rowOf("P2")), grid.GetRowHeight(rowOf("P2", "1")));
}

// Everything the page derives from the job has to go when it closes: rows, strip cells, order
// table and find matches. The image marks are the exception, so the test builds up all of these
// first.
TEST_F(RetouchPage, ClosingTheJobEmptiesThePageButKeepsTheMarks)
{
    request("1", "P2", subject());
    request("2", "O1", subject());
    page->Refresh();
    // The empty text is a beginning of every key, so both orders match and there is a next match
    // to lose.
    ASSERT_TRUE(page->FindOrder(CString("")));
    ASSERT_TRUE(page->CanFindNext());
    // Toggles one mark, so the marks that have to survive include a choice made by the user.
    page->OwnerCellClicked(page->GetStrip(), 0, 0);
    const retouch::ImageMarks marks = page->GetImageMarks();
    ASSERT_FALSE(marks.empty());
    ASSERT_TRUE(document->CloseJob());
    // The one row left is the header.
    EXPECT_EQ(page->GetGrid()->GetRowCount(false), 1);
    EXPECT_EQ(page->GetStrip()->GetCellCount(), 0);
    EXPECT_TRUE(page->GetOrderTable().empty());
    EXPECT_FALSE(page->CanFindNext());
    EXPECT_EQ(page->GetImageMarks(), marks);
    // Without a job nothing is gathered.
    page->Refresh();
    EXPECT_EQ(page->GetGrid()->GetRowCount(false), 1);
}

// P3 has nothing but a completed request, so hiding completed requests takes its order row away
// too. P2 keeps its row because request 5 is still open.
TEST_F(RetouchPage, CompletedRequestsShowGreyOrLeaveWithTheirEmptyOrder)
{
    request("5", "P2", subject());
    request("6", "P2", CObjectID(4, brown), -1);
    request("7", "P3", subject(), -1);
    GetOptions().OrdersShowCompleted = true;
    page->Refresh();
    EXPECT_EQ(orderRows(), (Rows{"P2", "P3"}));
    const CGridCtrl &grid = *page->GetGrid();
    for (int col : {1, 2}) {
        EXPECT_EQ(grid.GetCell(rowOf("P2", "6"), col)->fgColour, kGrey);
        EXPECT_EQ(grid.GetCell(rowOf("P2", "5"), col)->fgColour, RGB(0, 0, 0));
    }
    GetOptions().OrdersShowCompleted = false;
    page->Refresh();
    EXPECT_EQ(orderRows(), Rows{"P2"});
    EXPECT_EQ(rowOf("P2", "6"), -1);
    EXPECT_NE(rowOf("P2", "5"), -1);
}

// The direction turns the orders around but leaves the group without an order at the top. Under
// sort 2 it also works inside each group: P1, P3, P2 becomes P2, P3, P1 and still stands before
// the online orders. Sort 1 goes by key alone and gives paper no precedence.
TEST_F(RetouchPage, SortingBySourceKeepsPaperFirstInBothDirections)
{
    // The request keys get an "r" in front so that they differ from the order keys.
    for (const char *key : {"P1", "P2", "P3", "O1", "L1", "T1"})
        request((std::string("r") + key).c_str(), key, subject());
    request("r", "", subject());
    struct Case {
        int sort;
        bool descending;
        Rows orders;
    } cases[] = {
        {1, false, {"", "L1", "O1", "P1", "P2", "P3", "T1"}},
        {1, true, {"", "T1", "P3", "P2", "P1", "O1", "L1"}},
        // Paper first; then the customer texts ("Ann, Lee (Room 4) [Spring]", "K2: …", "WEB7: …"),
        // then the dates and keys.
        {2, false, {"", "P1", "P3", "P2", "T1", "L1", "O1"}},
        {2, true, {"", "P2", "P3", "P1", "O1", "L1", "T1"}},
        {0, false, {"", "T1", "L1", "P1", "P3", "O1", "P2"}},
    };
    page->Refresh();
    for (const Case &c : cases) {
        GetOptions().OrdersSort = c.sort;
        GetOptions().OrdersSortDescending = c.descending;
        document->RaiseEvent(OrdersSortEvent());
        EXPECT_EQ(orderRows(), c.orders) << c.sort << (c.descending ? " descending" : "");
    }
    // Shows the full text P1 is sorted by in the cases of sort 2.
    EXPECT_EQ(page->GetGrid()->GetItemText(rowOf("P1"), 2).toUtf8(), "Ann, Lee (Room 4) [Spring]");
}

// The marks of the page by image: "portrait", "front", else the id.
std::map<std::string, bool> marksOf(const CRetouchPage &page, const CString &portrait, const CString &front)
{
    std::map<std::string, bool> marks;
    for (const auto &[image, marked] : page.GetImageMarks())
        marks[image == portrait ? "portrait" : image == front ? "front" : image.toUtf8()] = marked;
    return marks;
}

// The whole map is compared, so the subject's other image must have no entry at all; one that is
// present but false would fail as well.
TEST_F(RetouchPage, PreMarkingPicksTheImagesTheOrderUses)
{
    // O1's item uses the portrait, though the subject's first image in strip order is "front".
    request("1", "O1", subject());
    page->Refresh();
    EXPECT_EQ(marksOf(*page, portrait, front), (std::map<std::string, bool>{{"portrait", true}}));
}

TEST_F(RetouchPage, PreMarkingPicksTheFirstImageInStripOrderWhenTheOrderUsesNone)
{
    // Both images are the subject's; poses sort "Front" before "Side".
    request("1", "P2", subject());
    // Here the target is an image itself and not a subject, so that image is the one marked.
    request("2", "P3", CObjectID(6, loose));
    page->Refresh();
    EXPECT_EQ(marksOf(*page, portrait, front), (std::map<std::string, bool>{{"front", true}, {loose.toUtf8(), true}}));
    // A mark the user cleared stays cleared through later refreshes.
    select({rowOf("P2")});
    ASSERT_EQ(cells().size(), 2u);
    // Cell 0 of P2 is the front image that was marked beforehand; the click clears its mark.
    page->OwnerCellClicked(page->GetStrip(), 0, 0);
    // A new request for the same subject makes the refresh a real one, with front again a
    // candidate for marking. The stored false has to win over that.
    request("3", "P1", subject());
    page->Refresh();
    EXPECT_FALSE(page->GetImageMarks().at(front));
}

// When an item names no image, the pose in its package options chooses one from the subject it was
// identified as. Without a pose the subject's main image is taken; a pose that none of the
// subject's images has, such as "Back", yields no image and does not fall back to the main one.
TEST_F(RetouchPage, AnItemWithoutImagesNamesThePortraitPoseOfItsIdentifiedSubject)
{
    struct Case {
        const char *options;
        const char *image; // "portrait", "main" (the subject's main image) or none
    } cases[] = {
        {"<portrait>pose=Side,size=9</portrait>", "portrait"},
        {"x<portrait>size=9</portrait>", "main"},
        {"", "main"},
        {"<portrait>pose=Back</portrait>", nullptr},
    };
    const CString main = document->GetImageForObject(subject(), CString());
    // If both were the same image, the first case could not be told from the second.
    ASSERT_NE(main, portrait);
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets an order of its own, Q1 to Q4, so one refresh serves them all.
        const std::string key = "Q" + std::to_string(++n);
        COrderItem posed = item((key + "-1").c_str(), -1, CString(), "G", 1);
        posed.packageOptions = CString(c.options);
        posed.identification =
            std::make_shared<COrderItemIdentifiySubject>(CString("Lee"), CString("Ann"), annKey, CString(), CString());
        add(order(1, 1, kEarly, key.c_str(), ""), {posed});
        request(key.c_str(), key.c_str(), subject());
    }
    page->Refresh();
    // Counting starts again so that the second loop finds the orders under the same keys.
    n = 0;
    for (const Case &c : cases) {
        const std::string key = "Q" + std::to_string(++n);
        const retouch::ImagePackages &images = page->GetOrderTable().at(CString(key.c_str())).GetImagePackages();
        std::vector<std::string> named;
        for (const auto &entry : images)
            named.push_back(entry.first == portrait ? "portrait" : entry.first == main ? "main" : "?");
        EXPECT_EQ(named, c.image ? std::vector<std::string>{c.image} : std::vector<std::string>{}) << c.options;
    }
}

// In the expected texts a star stands for a marked cell, and "pk" with a code after the tab for
// the package in which the order uses the image. Cells belong to an order while marks are stored
// by image, and the steps below depend on that difference.
TEST_F(RetouchPage, TheStripShowsTheImagesOfTheSelectedRowsPerOrder)
{
    request("1", "O1", subject());
    request("2", "O1", CObjectID(6, loose));
    request("3", "P2", subject());
    page->Refresh();
    const std::string p = name(portrait), f = name(front), l = name(loose);
    // Pre-marked: the portrait O1 uses, the loose image, the subject's first image for P2 (front).
    // O1's item uses the portrait with package D: it comes first, with its code.
    select({rowOf("O1")});
    // Front has a star here although O1 does not use it: P2 caused the mark, and it counts for the
    // image wherever it is shown.
    EXPECT_EQ(cells(), (Rows{"*" + p + "\tpkD", "*" + f, "*" + l}));
    select({rowOf("O1", "2")});
    EXPECT_EQ(cells(), (Rows{"*" + l}));
    // Two orders sharing images give a cell per order; orders in key order.
    select({rowOf("P2"), rowOf("O1", "1")});
    // O1 comes first although P2 was selected first. The portrait has no package code in P2's
    // part, because only O1 uses it in a package.
    EXPECT_EQ(cells(), (Rows{"*" + p + "\tpkD", "*" + f, "*" + f, "*" + p}));
    // A click toggles its own cell only (also with Ctrl) and stores the mark for the image.
    page->OwnerCellClicked(page->GetStrip(), kCtrlKey, 1);
    EXPECT_EQ(cells(), (Rows{"*" + p + "\tpkD", f, "*" + f, "*" + p}));
    // Selecting something else and coming back rebuilds the cells from the stored marks. Only then
    // does P2's front cell lose its star as well, since both cells read the mark of one image.
    select({rowOf("O1", "2")});
    select({rowOf("P2"), rowOf("O1", "1")});
    EXPECT_EQ(cells(), (Rows{"*" + p + "\tpkD", f, f, "*" + p}));
    page->OwnerCellClicked(page->GetStrip(), 0, 2);
    select({rowOf("P2"), rowOf("O1", "1")});
    EXPECT_EQ(cells(), (Rows{"*" + p + "\tpkD", "*" + f, "*" + f, "*" + p}));
}

// The same image can be in the strip once per order, and a finished retouch has to redraw just its
// first marked cell. The event is therefore raised once with one marked cell of the image and once
// with none.
TEST_F(RetouchPage, ARetouchedImageRedrawsItsFirstMarkedCellOnly)
{
    request("1", "P2", subject());
    request("2", "O1", subject());
    page->Refresh();
    activate();
    select({rowOf("O1"), rowOf("P2")});
    // O1: portrait, front; P2: front, portrait. Only the portrait of O1 and the front of P2 are marked.
    ASSERT_EQ(cells().size(), 4u);
    // All four cells start out marked. Clearing 1 and 3 leaves the portrait of O1 in cell 0 and
    // the front of P2 in cell 2.
    page->OwnerCellClicked(page->GetStrip(), 0, 1);
    page->OwnerCellClicked(page->GetStrip(), 0, 3);
    ASSERT_EQ(page->GetStrip()->GetMarkedCount(), 2);
    // Lets the repaints caused by the clicks finish, so they are not counted as the event's.
    QTest::qWait(100);
    page->drawn.clear();
    // The unmarked cells of the front (1) and the portrait (3) are not redrawn.
    document->RaiseEvent(ImageRetouchedEvent(front, -1));
    // The redraw is delayed, so the wait is twice the delay before the drawn cells are counted.
    QTest::qWait(int(CRetouchPage::kRetouchedRedrawDelay) * 2);
    EXPECT_EQ(std::count(page->drawn.begin(), page->drawn.end(), 2), 1);
    EXPECT_EQ(std::count(page->drawn.begin(), page->drawn.end(), 1), 0);
    page->drawn.clear();
    // Clears the last two marks; with no marked cell left the same event must draw nothing.
    page->OwnerCellClicked(page->GetStrip(), 0, 0);
    page->OwnerCellClicked(page->GetStrip(), 0, 2);
    QTest::qWait(100);
    page->drawn.clear();
    document->RaiseEvent(ImageRetouchedEvent(front, -1));
    QTest::qWait(int(CRetouchPage::kRetouchedRedrawDelay) * 2);
    EXPECT_TRUE(page->drawn.empty()) << page->drawn.size();
}

// With an order row selected the command goes through its requests one at a time: forced lock,
// then release as completed with the token the lock returned ("L5" for request 5), and only then
// the next request.
TEST_F(RetouchPage, CompletingAnOrderRowCompletesEveryRequestOfTheOrder)
{
    request("5", "P2", subject());
    request("6", "P2", CObjectID(4, brown));
    request("7", "P3", subject());
    page->Refresh();
    activate();
    // Locks are taken in the name of user@computer, so the expected text is built from the machine
    // the test runs on.
    const std::string locker = (GetUserName() + "@" + GetComputerName()).toUtf8();
    EXPECT_FALSE(enabled(kCompleted)) << "no row selected";
    select({rowOf("P2")});
    EXPECT_TRUE(enabled(kCompleted));
    EXPECT_TRUE(ui::ExecuteCommand(*page, kCompleted));
    EXPECT_EQ(scripted().calls, (std::vector<std::string>{"lock 5 " + locker + " forced", "release 5 L5 completed",
                                                          "lock 6 " + locker + " forced", "release 6 L6 completed"}));
    EXPECT_EQ(orderRows(), Rows{"P3"});
    // P2's row was the selection and is gone; the selection must not slide to the row that took
    // its place.
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(RetouchPage, CompletingARequestRowCompletesThatRequestOnly)
{
    request("5", "P2", subject());
    request("6", "P2", CObjectID(4, brown));
    // Keeps the completed request on the page, so its row can be checked for the grey text.
    GetOptions().OrdersShowCompleted = true;
    page->Refresh();
    activate();
    select({rowOf("P2", "6")});
    EXPECT_TRUE(ui::ExecuteCommand(*page, kCompleted));
    // One lock and one release, so request 5 of the same order was not touched.
    EXPECT_EQ(scripted().calls.size(), 2u);
    EXPECT_EQ(scripted().calls[1], "release 6 L6 completed");
    EXPECT_EQ(page->GetGrid()->GetCell(rowOf("P2", "6"), 1)->fgColour, kGrey);
    EXPECT_EQ(page->GetGrid()->GetCell(rowOf("P2", "5"), 1)->fgColour, RGB(0, 0, 0));
}

// A failure at either step must not stop the rest. Request 5 completes, 6 fails at its release and
// 7 at its lock, and the user gets a single message that names the two with their keys.
TEST_F(RetouchPage, RequestsThatCouldNotBeCompletedAreNamedInOneMessage)
{
    request("5", "P2", subject());
    request("6", "P2", CObjectID(4, brown));
    request("7", "P2", CObjectID(6, loose));
    scripted().failRelease = {"6"};
    scripted().failLock = {"7"};
    page->Refresh();
    activate();
    select({rowOf("P2")});
    EXPECT_TRUE(ui::ExecuteCommand(*page, kCompleted));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    const std::string text = prompter.boxes[0].text.toUtf8();
    EXPECT_NE(text.find("6: Brown"), std::string::npos) << text;
    EXPECT_NE(text.find("7: "), std::string::npos) << text;
    EXPECT_EQ(text.find("5: "), std::string::npos) << text;
    // Both stay listed; the forced lock of the one that failed to lock was still asked for.
    EXPECT_NE(rowOf("P2", "6"), -1);
    EXPECT_NE(rowOf("P2", "7"), -1);
    EXPECT_EQ(rowOf("P2", "5"), -1);
}

// Edit and export need three things together: an active page, an available editor and at least one
// marked cell.
TEST_F(RetouchPage, ImageCommandsNeedAnEditorAndAMarkedCell)
{
    request("1", "P2", subject());
    page->Refresh();
    select({rowOf("P2")});
    // P2's front image is already marked at this point, so a marked cell alone does not enable the
    // command.
    EXPECT_FALSE(enabled(kEdit)) << "the page is not active";
    activate();
    struct Case {
        bool editor, marked, enabled;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case &c : cases) {
        page->editor = c.editor;
        // Cell 0 alone decides whether anything is marked: P2's other cell, the portrait, was not
        // marked beforehand, as no order here uses it.
        page->GetStrip()->SetCellMark(0, c.marked);
        EXPECT_EQ(enabled(kEdit), c.enabled) << c.editor << c.marked;
        EXPECT_EQ(enabled(kExport), c.enabled) << c.editor << c.marked;
    }
}

// An edit blocks further edits until it ends, and an exception ends it just as a normal return
// does.
TEST_F(RetouchPage, ASecondEditWhileTheEditorRunsIsIgnoredAndAFailedEditEndsTheEdit)
{
    request("1", "P2", subject());
    page->Refresh();
    activate();
    select({rowOf("P2")});
    int runs = 0;
    // The hook takes the place of the editor and calls back into the page by both ways an edit can
    // start. Each has to return without another run, or the hook would be entered again and the
    // count would pass 1.
    page->onEdit = [&](const IdList &) {
        ++runs;
        // The editor pumps messages: Ctrl+E and a double click reach the page meanwhile.
        QCoreApplication::processEvents();
        ui::ExecuteCommand(*page, kEdit);
        page->OwnerCellDblClicked(page->GetStrip(), 0);
    };
    EXPECT_TRUE(ui::ExecuteCommand(*page, kEdit));
    EXPECT_EQ(runs, 1);
    page->onEdit = [&](const IdList &) {
        ++runs;
        throw CMyException(E_FAIL, "editor failed");
    };
    EXPECT_THROW(page->OnEditImage(), CMyException);
    EXPECT_EQ(runs, 2);
    page->onEdit = [&](const IdList &) { ++runs; };
    // This third run is possible only if the failed edit lifted the block on its way out.
    page->OwnerCellDblClicked(page->GetStrip(), 1);
    EXPECT_EQ(runs, 3);
}

// The list follows the cells, O1 before P2, and not the order of selection. An image marked in two
// cells is handed over twice, so front appears twice.
TEST_F(RetouchPage, ExportHandsTheMarkedImagesInCellOrderWithDuplicates)
{
    request("1", "P2", subject());
    request("2", "O1", subject());
    page->Refresh();
    activate();
    select({rowOf("P2"), rowOf("O1")});
    // O1: portrait, front; P2: front, portrait; the first three marked.
    page->GetStrip()->SetCellMark(3, false);
    for (int i = 0; i < 3; ++i)
        page->GetStrip()->SetCellMark(i, true);
    EXPECT_TRUE(ui::ExecuteCommand(*page, kExport));
    // All marked images go out in one call.
    ASSERT_EQ(page->exported.size(), 1u);
    EXPECT_EQ(page->exported[0], (IdList{portrait, front, front}));
}

// Rows 1 to 4 are O1, its request, P2 and its request. The strip then has three cells: the loose
// image for O1 and the subject's two images for P2.
TEST_F(RetouchPage, SelectAllSelectsEveryRowAndFillsTheStrip)
{
    request("1", "P2", subject());
    request("2", "O1", CObjectID(6, loose));
    page->Refresh();
    ui::CmdUI state(kSelectAll);
    // The update call is sent by hand because its return value matters here: false means the page
    // did not answer and the command may go on to another target.
    ui::CmdCall update{ui::CN_UPDATE_COMMAND_UI, &state};
    EXPECT_FALSE(page->OnCmdMsg(kSelectAll, update)) << "an inactive page passes it on";
    activate();
    EXPECT_TRUE(page->OnCmdMsg(kSelectAll, update));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(ui::ExecuteCommand(*page, kSelectAll));
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(cells().size(), 3u);
}

// The search is case-sensitive and takes beginnings of order keys: "AB" finds AB1 and AB3 and
// passes over ab2, "ab" finds only ab2, "aB" nothing.
TEST_F(RetouchPage, FindsByKeyTakeExactBeginningsAndStepWithinTheirMatches)
{
    for (const char *key : {"AB1", "ab2", "AB3"}) {
        addOrder(key);
        request(key, key, subject());
    }
    page->Refresh();
    struct Case {
        const char *text;
        Rows orders;
    } cases[] = {{"AB", {"AB1", "AB3"}}, {"ab", {"ab2"}}, {"aB", {}}, {"AB3", {"AB3"}}, {"AB4", {}}};
    for (const Case &c : cases) {
        Rows found;
        bool any = page->FindOrder(CString(c.text));
        EXPECT_EQ(any, !c.orders.empty()) << c.text;
        while (any) {
            ASSERT_EQ(selectedRows().size(), 1u);
            found.push_back(
                retouch::SplitRowKey(page->GetGrid()->GetRowData(selectedRows()[0]).toText()).orderKey.toUtf8());
            // Asked before the step, so the loop ends after the last match; the FindNext made
            // there has to do nothing.
            any = page->CanFindNext();
            page->FindNext();
        }
        EXPECT_EQ(found, c.orders) << c.text;
        // A search without a match also clears the selection left by the case before.
        if (c.orders.empty()) {
            EXPECT_TRUE(selectedRows().empty()) << c.text;
        }
    }
    // At the ends the steps do nothing.
    ASSERT_TRUE(page->FindOrder(CString("AB")));
    EXPECT_FALSE(page->CanFindPrevious());
    page->FindPrevious();
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("AB1")});
    page->FindNext();
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("AB3")});
    EXPECT_TRUE(page->CanFindPrevious());
    EXPECT_EQ(cells().size(), 2u) << "the strip shows the match";
    // A refresh that changes the rows forgets the matches.
    request("x", "AB1", CObjectID(4, brown));
    page->Refresh();
    EXPECT_FALSE(page->CanFindPrevious());
    EXPECT_FALSE(page->CanFindNext());
    const std::vector<int> before = selectedRows();
    page->FindPrevious();
    EXPECT_EQ(selectedRows(), before);
}

// All three orders have a request for the same subject, yet FindSubject stops at S1 alone. So the
// finds go by what an order's items were identified as, or by its customer, and not by the targets
// of the requests.
TEST_F(RetouchPage, FindsBySubjectFamilyAndCustomerUseTheIdentifiedObjectsOfTheOrderRows)
{
    // S1's item is identified as the subject; F1's item is for the subject but identified as the
    // family, which decides.
    COrderItem bySubject = item("S1-1", -1, CString(), "G", 1);
    bySubject.identification =
        std::make_shared<COrderItemIdentifiySubject>(CString("Lee"), CString("Ann"), annKey, CString(), CString());
    COrderItem byFamily = item("F1-1", kSubjectTarget, annKey, "G", 1);
    byFamily.identification =
        std::make_shared<COrderItemIdentifiyFamily>(CString("Brown"), CString(), brownKey, CString(), CString());
    add(order(1, 1, kEarly, "S1", ""), {bySubject});
    add(order(1, 1, kEarly, "F1", ""), {byFamily});
    for (const char *key : {"P2", "S1", "F1"})
        request(key, key, subject());
    page->Refresh();
    EXPECT_TRUE(page->FindSubject(ann));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("S1")});
    EXPECT_FALSE(page->CanFindNext());
    EXPECT_TRUE(page->FindFamily(brown));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("F1")});
    EXPECT_TRUE(page->FindCustomer(document->FindCustomerByKey(CString("WEB7"))));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("P2")});
    // A failed find drops the selection made by the find before it.
    EXPECT_FALSE(page->FindCustomer(CString("nobody")));
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_FALSE(page->FindFolder(room));
}

// Both rounds expect AB1 to be selected, so an inactive page follows the scan as well. Only the
// active page sets handled; otherwise the event stays open for other receivers.
TEST_F(RetouchPage, AScannedKeyIsHandledOnlyWhileThePageIsActive)
{
    addOrder("AB1");
    request("1", "AB1", subject());
    page->Refresh();
    for (bool active : {false, true}) {
        if (active)
            activate();
        // Clears the earlier selection, so the row found afterwards comes from this scan.
        page->GetGrid()->SetAllRowsSelected(false);
        BCKeyEvent scan(CString("AB"));
        AppChannel().Broadcast(scan);
        EXPECT_EQ(scan.handled, active);
        EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("AB1")}) << active;
    }
    page->GetGrid()->SetAllRowsSelected(false);
    // Selecting an order through the document's event leads to the same row as a scan.
    OrderSelectEvent selected(0, CString("AB1"), EventKeys(), 0);
    document->RaiseEvent(std::move(selected));
    EXPECT_EQ(selectedRows(), std::vector<int>{rowOf("AB1")});
}

// Turns the script off, so the list comes from the store itself: subjects with a pending retouch,
// none of them tied to an order. Completing them through the page leaves all rows as they were and
// shows no message.
TEST_F(RetouchPage, TheJobFileStoresMarkedSubjectsAreListedAndStayAfterCompleting)
{
    scripted().scripted = false;
    std::vector<CString> subjects;
    for (const char *who : {"Cy", "Di", "Ed"}) {
        CDetailsValues names;
        names.Set(CString("id-First"), Variant(CString(who)));
        names.Set(CString("id-Last"), Variant(CString("Zed")));
        subjects.push_back(document->AddItem(room, CString(who), names));
        document->SetRetouchPending(CObjectID(2, subjects.back()), true);
    }
    const Rows listed = rows();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], ": | /%R+ | ");
    const char *names[] = {"Cy", "Di", "Ed"};
    for (size_t i = 1; i < listed.size(); ++i) {
        const std::string tail = std::string(" | .. | ") + names[i - 1] + ", Zed";
        // Only the end of the row is compared, because the key at its start comes from the store
        // and is not known here. The min keeps the start position from wrapping around when a row
        // is shorter than the expected end.
        EXPECT_EQ(listed[i].substr(listed[i].size() - std::min(listed[i].size(), tail.size())), tail) << listed[i];
    }
    activate();
    // Row 1 is the heading of the group, so the command covers all three subjects.
    select({1});
    EXPECT_TRUE(ui::ExecuteCommand(*page, kCompleted));
    EXPECT_EQ(rows(), listed);
    EXPECT_TRUE(prompter.boxes.empty());
}

// The page under Xvfb for a person to look at: requests without an order, a paper and an online
// order, one completed request shown grey, an order row selected with its images in the strip.
class RetouchScreenshots : public RetouchPage {
protected:
    // The check stands before the fixture's own SetUp, so no job is built when the test is
    // skipped. GoogleTest then leaves out the test body but still runs TearDown.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R OrdersModeUnderXvfb";
        RetouchPage::SetUp();
    }
};

TEST_F(RetouchScreenshots, TheRequestListAndTheStrip)
{
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    GetOptions().OrdersShowCompleted = true;
    scripted().products = {{"R1", COfferProduct{CString("R1"), CString("R1"), CString("Skin retouch"), 5, 0,
                                                CString("basic"), CString(), 0, CString(), CString()}}};
    request("11", "", subject());
    request("12", "P3", subject(), 0, "R1");
    request("13", "P3", CObjectID(4, brown), -1, "R1");
    request("14", "O1", subject(), 0, "R1");
    request("15", "O1", CObjectID(6, loose), 0, "R1");
    page->Refresh();
    QWidget &window = *view->window();
    window.resize(900, 560);
    view->resize(900, 560);
    activate();
    select({rowOf("O1")});
    // The window has to be on the screen before it can be captured.
    ASSERT_TRUE(uitest::WaitExposed(&window));
    // The portrait and front from request 14 and the loose image from request 15.
    ASSERT_EQ(page->GetStrip()->GetCellCount(), 3);
    uitest::ExpectWindowShot(window, folder + "/retouch-page.png");
}

// The strip over pictures: the subject's pictured images marked and unmarked, one retouched, one
// the flagged match of the subject, each with its caption and pose box; then the strip dragged away.
TEST_F(RetouchScreenshots, PicturesInTheStripAndTheStripHidden)
{
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    const std::pair<QColor, QColor> shades[] = {{QColor(40, 70, 120), QColor(200, 170, 120)},
                                                {QColor(30, 30, 30), QColor(120, 160, 90)},
                                                {QColor(150, 60, 60), QColor(240, 220, 200)}};
    std::vector<CString> pictured;
    int n = 0;
    for (const auto &[from, to] : shades) {
        QImage pixels(300, 200, QImage::Format_RGB888);
        QPainter painter(&pixels);
        QLinearGradient gradient(0, 0, 300, 200);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(pixels.rect(), gradient);
        painter.setBrush(to.lighter(130));
        painter.drawEllipse(QPoint(150, 80), 45, 55);
        // Ends the painting before the pixels are read for the picture.
        painter.end();
        ImageSource source(gqvtest::PictureOf(pixels).get());
        const std::string name = "Ann Lee " + std::to_string(++n) + ".jpg";
        source.imageFile = path(name.c_str());
        pictured.push_back(document->InsertImage(kIndividualImage, -1, source, 1 | 2));
        document->MatchImageToItem(document->GetImageNumber(pictured.back()), ann);
        // Gives the first picture a pose of its own, so the strip shows more than one pose name.
        document->SetImagePose(pictured.back(), n == 1 ? CString("Smile") : CString("Side"));
    }
    scripted().retouched = {pictured[0]};
    // Makes the second picture the flagged match of the subject.
    document->SetMatchPrimary(document->GetImageMatchKey(pictured[1]), true);
    request("21", "O1", subject(), 0);
    request("22", "P2", CObjectID(6, pictured[2]));
    page->Refresh();
    QWidget &window = *view->window();
    window.resize(900, 620);
    view->resize(900, 620);
    activate();
    select({rowOf("O1"), rowOf("P2")});
    ASSERT_TRUE(uitest::WaitExposed(&window));
    COwnerCellCtl &strip = *page->GetStrip();
    // O1 shows the subject's five images, the portrait, front and the three added here; P2 adds
    // the third picture, which its request targets directly.
    ASSERT_EQ(strip.GetCellCount(), 6);
    // Marks every second cell, so the shot has marked and unmarked cells side by side.
    for (int i = 0; i < strip.GetCellCount(); ++i)
        strip.SetCellMark(i, i % 2 == 0);
    uitest::ExpectWindowShot(window, folder + "/retouch-strip.png");

    // The line dragged to the bottom hides the strip.
    page->GetLayout().GetSplitter().SetHorzLines({page->GetClientRect().bottom - 2});
    // Setting the line only moves it; the message makes the layout act on the new position. It is
    // sent and not posted, so the strip's state can be checked right after.
    page->SendMessage(RetouchLayout::kSplitterMessage, 0, 0);
    ASSERT_TRUE(strip.isHidden());
    uitest::ExpectWindowShot(window, folder + "/retouch-strip-hidden.png");
}

} // namespace

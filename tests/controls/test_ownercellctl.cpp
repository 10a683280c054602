/*
 * Drives COwnerCellCtl, a scrolling grid or strip of cells that leaves drawing, comparing and
 * reporting to an owner object. Most tests build a shown control with make(), which empties the
 * owner's records, then call the control or send it mouse, key and wheel events, and compare the
 * recorded draws and reports with its marks, focus, anchor and top index. Deferred drawing needs
 * two steps: a paint runs the first pass, and broadcast idle events then complete the cells one at
 * a time. Timed redraws run on a manual clock. The last test draws a page of thumbnails and takes
 * a picture halfway through completion and one at the end.
 */
#include "controls/widgets/ownercellctl.h"

#include "controls/appchannel.h"
#include "foundation/events/events.h"
#include "platform/text/cstring.h"
#include "foundation/errors/myexception.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/idledriver.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QScrollBar>
#include <QTest>
#include <QPainter>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records what the control asks of its owner; cells are drawn unfinished in the first pass while
// `deferFirstPass` is set.
class CellOwner : public COwnerCellCtlOwner {
public:
    bool OwnerDrawCell(COwnerCellCtl *, CDC *, int index, const CRect &, const CRect &clip, int pass) override
    {
        // The time is noted only when a test has set a clock, and is 0 otherwise. An index of -1
        // stands for a position without a cell.
        draws.push_back({index, pass, clip, clock ? clock->Milliseconds() : 0});
        // Returning false tells the control that the cell is unfinished. Only the first pass can
        // do so, which means a completing or full pass ends the work.
        return !(pass == CELLPASS_FIRST && deferFirstPass);
    }
    void OwnerSelectionChanged(COwnerCellCtl *, int index) override { log.push_back("sel " + std::to_string(index)); }
    // The top index is read back from the control, so the log shows the value already in force
    // when the owner is told.
    void OwnerTopChanged(COwnerCellCtl *ctl) override { log.push_back("top " + std::to_string(ctl->GetTopIndex())); }
    void OwnerReleaseCellData(COwnerCellCtl *, void *data) override { released.push_back(data); }
    void OwnerCellRButtonDown(COwnerCellCtl *, int index, const CRect &, UINT, CPoint) override
    {
        log.push_back("rdown " + std::to_string(index));
    }
    void OwnerCellLButtonDown(COwnerCellCtl *, int index, const CRect &, UINT, CPoint) override
    {
        log.push_back("ldown " + std::to_string(index));
    }

    // One drawing request: the cell, the pass, the area to draw and the time on the manual clock
    // in milliseconds.
    struct Draw {
        int index;
        int pass;
        CRect clip;
        qint64 at;
    };
    std::vector<Draw> draws;
    Log log;
    std::vector<void *> released;
    bool deferFirstPass = false;
    const uitest::ManualClock *clock = nullptr;
};

// The application's idle step as the application object runs it: the idle-time event on the
// channel, more idle time while a listener asks.
struct IdleChannel {
    // The return value tells the driver whether to go on, so the count includes the last call, the
    // one in which no listener asked for more.
    ui::IdleDriver driver{[this](long) {
        ++calls;
        IdleTimeEvent event;
        AppChannel().Broadcast(event);
        return event.moreIdle;
    }};
    int calls = 0;
};

class CellCtlTest : public ::testing::Test {
protected:
    // A control of `columns` x `rows` with `cells` cells, `style` and scroll style `scroll`,
    // 100 x 100 pixels per cell, shown.
    COwnerCellCtl &make(int columns, int rows, int cells, UINT style = 0, UINT scroll = WS_VSCROLL)
    {
        // The new control is built before the old one is destroyed. Cell ids start afresh with it,
        // which the tests that expect exact ids depend on.
        ctl = std::make_unique<COwnerCellCtl>(columns, rows, style, &owner);
        ctl->Create(scroll, CRect(0, 0, 100 * columns, 100 * rows), nullptr, 1);
        // Fixing the viewport rather than the control keeps scroll bars and borders from taking
        // space, so cell n of the first row covers x from 100n to 100n + 99. The mouse tests count
        // on this.
        ctl->viewport()->setFixedSize(100 * columns, 100 * rows);
        ctl->SetCells(cells, nullptr, nullptr);
        ctl->show();
        // Lets the paints caused by showing the control happen now, so the records cleared below
        // will hold only what the test itself causes.
        QCoreApplication::processEvents();
        owner.draws.clear();
        owner.log.clear();
        return *ctl;
    }
    std::vector<int> marked() const
    {
        std::vector<int> result;
        // GetNextMarkedCell includes the index it is given in its search, hence the + 1. An index
        // of -1 ends the walk, and the result comes out in rising order.
        for (auto h = ctl->GetFirstMarkedCell(); h.index != -1; h = ctl->GetNextMarkedCell(h.index + 1))
            result.push_back(h.index);
        return result;
    }
    void wheel(int delta)
    {
        const QPoint at(10, 10);
        // Qt reports 120 for one notch of an ordinary wheel. The pixel delta is left empty, so the
        // control has only the angle to go by, and sendEvent returns after the event has been
        // handled.
        QWheelEvent event(at, ctl->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ctl->viewport(), &event);
    }

    // Members are destroyed in reverse order, so the control goes first, while the owner it points
    // to, the clock and the application are still there.
    uitest::AppReady app;
    uitest::ManualClock clock;
    CellOwner owner;
    std::unique_ptr<COwnerCellCtl> ctl;
};

Variant intValue(int v)
{
    return Variant(int32_t(v));
}

TEST_F(CellCtlTest, InsertingShiftsIdsAndMarksAndIdsAreNeverReused)
{
    make(3, 1, 3);
    ctl->SetCellMark(1, true);
    const int markNumber = ctl->GetCellMark(1);
    const int idAt1 = ctl->GetCell(1).id;
    // The cells from make() took ids 1 to 3, so this one gets 4. Inserting at the front moves the
    // old cell 1 to index 2, and its mark and id must go with it.
    const auto h = ctl->InsertCell(0, nullptr, intValue(9));
    EXPECT_EQ(h.index, 0);
    EXPECT_EQ(h.id, 4);
    EXPECT_EQ(ctl->GetCellMark(2), markNumber);
    EXPECT_EQ(ctl->GetCellMark(1), 0);
    EXPECT_EQ(ctl->ResolveIndex(COwnerCellCtl::CELLREF::ById(idAt1)), 2);

    ctl->RemoveAllCells();
    EXPECT_EQ(ctl->InsertCell(0, nullptr, intValue(1)).id, 5) << "ids continue after RemoveAllCells";
    // SetCells replaces the cells, here giving them ids 6 to 8, and resets top, focus and marks.
    // Null arrays give each cell a null data pointer and the integer value 0.
    EXPECT_EQ(ctl->SetCells(3, nullptr, nullptr), 3);
    EXPECT_EQ(ctl->GetCell(0).id, 6) << "and after SetCells";
    EXPECT_EQ(ctl->GetCell(0).value.vt, VT_INT);
    EXPECT_EQ(ctl->GetCell(0).value.intVal, 0);
    EXPECT_EQ(ctl->GetCellData(2), nullptr);
    EXPECT_EQ(ctl->GetTopIndex(), 0);
    EXPECT_EQ(ctl->GetFocusIndex(), -1);
    EXPECT_EQ(ctl->GetMarkedCount(), 0);
}

TEST_F(CellCtlTest, BadReferencesAreRefusedWithInvalidArg)
{
    make(3, 1, 3);
    const int removedId = ctl->GetCell(1).id;
    ctl->RemoveCell(1);
    const COwnerCellCtl::CELLREF removed = COwnerCellCtl::CELLREF::ById(removedId);
    // Reading data or a value through a reference that matches no cell gives an empty answer,
    // while the calls in the table below throw.
    EXPECT_EQ(ctl->GetCellData(removed), nullptr);
    EXPECT_EQ(ctl->GetCellValue(removed).vt, VT_EMPTY);
    COwnerCellCtl::CELLREF badKind(0);
    // A reference has a kind that tells how to read it, as an index or as an id; 2 is neither of
    // the two.
    badKind.kind = 2;
    // With two cells left, these are a repeated index, an index one past the end and a list of
    // three entries. A new order must name each of the two cells once.
    const std::vector<int> twice{1, 1}, past{0, 2}, longer{1, 0, 2};
    struct Case {
        const char *what;
        std::function<void()> call;
    };
    // The count is 2 here. Inserting at 2 would still append, so 3 is the first index that
    // InsertCell refuses, while GetCell already refuses 2.
    const Case cases[] = {
        {"GetCell by a removed id", [&] { ctl->GetCell(removed); }},
        {"GetCell past the cells", [&] { ctl->GetCell(2); }},
        {"GetCell with an unknown kind", [&] { ctl->GetCell(badKind); }},
        {"InsertCell beyond the count", [&] { ctl->InsertCell(3, nullptr, intValue(0)); }},
        {"InsertCell before a removed id", [&] { ctl->InsertCell(removed, nullptr, intValue(0)); }},
        {"SwapCells past the cells", [&] { ctl->SwapCells(0, 2); }},
        {"ReorderCells naming a cell twice", [&] { ctl->ReorderCells(twice); }},
        {"ReorderCells past the cells", [&] { ctl->ReorderCells(past); }},
        {"ReorderCells of another count", [&] { ctl->ReorderCells(longer); }},
        {"SelectCell past the cells", [&] { ctl->SelectCell(5, false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Reached only when the call returned normally, which would mean that the bad
            // reference was accepted.
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
        EXPECT_EQ(ctl->GetCellCount(), 2) << "nothing changed";
    }
    // Removal is the lenient case: an id that no longer exists is ignored and nothing is thrown.
    ctl->RemoveCell(removed);
    EXPECT_EQ(ctl->GetCellCount(), 2) << "removing no cell does nothing";
}

TEST_F(CellCtlTest, SortingAndSortedInsertionUseTheComparison)
{
    // A three-way comparison by difference, which answers 0 for equal values, unlike KeyOwner
    // below.
    struct ByValue : CellOwner {
        int OwnerCompareCells(COwnerCellCtl *, int, void *a, int, void *b) override
        {
            return *static_cast<int *>(a) - *static_cast<int *>(b);
        }
    } sorter;
    int values[] = {5, 1, 4, 2, 3, 0};
    // Only the first five values become cells at the start. The sixth, 0, is kept back for the
    // sorted insertion and is smaller than all of them.
    void *data[] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
    COwnerCellCtl sorted(5, 1, 0, &sorter);
    sorted.SetCells(5, data, nullptr);
    sorted.SetCellMark(0, true); // the 5 travels with its mark
    sorted.SortCells();
    std::vector<int> order;
    for (int i = 0; i < sorted.GetCellCount(); ++i)
        order.push_back(*static_cast<int *>(sorted.GetCellData(i)));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    // The 5 moved from index 0 to index 4, so the mark has to be found there, and there must still
    // be just one.
    EXPECT_NE(sorted.GetCellMark(4), 0);
    EXPECT_EQ(sorted.GetMarkedCount(), 1);
    EXPECT_EQ(sorted.InsertCellSorted(&values[5], intValue(0)).index, 0);

    COwnerCellCtl plain(5, 1, 0);
    plain.SetCells(2, nullptr, nullptr);
    // There is no owner to compare here, so the new cell goes behind the two existing ones.
    EXPECT_EQ(plain.InsertCellSorted(nullptr, intValue(0)).index, 2) << "the default comparison appends";
}

// Keys compared as the images view compares image numbers: 1 when the second is below the first,
// else -1, so equal keys never answer 0.
struct KeyOwner : CellOwner {
    int OwnerCompareCells(COwnerCellCtl *, int, void *a, int, void *b) override
    {
        // A value of n lets n comparisons through and makes the next one throw. That one also
        // lowers the counter to -1, so later comparisons are answered normally again.
        if (throwAfter >= 0 && throwAfter-- == 0)
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        return *static_cast<int *>(b) < *static_cast<int *>(a) ? 1 : -1;
    }
    int throwAfter = -1; // comparisons answered before one throws; -1: none throws
};

// Sorts lists of different shapes and checks each against std::stable_sort on the original
// indexes. Since the comparison never answers 0, keeping equal keys in order depends on how the
// control uses the answer.
TEST_F(CellCtlTest, SortingKeepsEqualKeysInOrderAndMarksAndIdsFollowTheirCells)
{
    struct Case {
        const char *what;
        std::vector<int> keys;
        std::vector<int> marked; // indexes before the sort, marked in this order
        int focus;
    };
    std::vector<int> shuffled(200);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    // A fixed seed repeats the same keys from run to run, so a failure can be reproduced.
    std::mt19937 random(186);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<int> reversed(64);
    // Filling through reverse iterators puts 0 in the last place and 63 in the first.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    std::vector<int> fewKeys(150);
    for (int &key : fewKeys)
        key = int(random() % 4);
    const Case cases[] = {
        {"no cells", {}, {}, -1},
        {"one cell", {7}, {0}, 0},
        {"already in order", {1, 2, 3, 4, 5, 6}, {2, 5}, 3},
        {"reversed", reversed, {0, 63, 30}, 0},
        {"shuffled", shuffled, {5, 199, 0, 77}, 120},
        {"equal keys keep their order", {3, 1, 3, 1, 2, 3, 1, 2}, {0, 2, 5}, 7},
        {"few keys over many cells", fewKeys, {1, 40, 149}, 10},
        {"all equal", std::vector<int>(30, 9), {4, 29}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KeyOwner sorter;
        std::vector<int> keys = c.keys;
        std::vector<void *> data;
        // The cells hold pointers into `keys`, so that vector must not grow from here on.
        // Comparing pointers instead of values also tells two cells with equal keys apart.
        for (int &key : keys)
            data.push_back(&key);
        COwnerCellCtl sorted(4, 2, OCS_MULTIMARK, &sorter);
        sorted.SetCells(int(keys.size()), data.data(), nullptr);
        std::vector<int> ids, markNumbers;
        for (int i = 0; i < sorted.GetCellCount(); ++i)
            ids.push_back(sorted.GetCell(i).id);
        for (int index : c.marked)
            sorted.SetCellMark(index, true);
        for (int index : c.marked)
            markNumbers.push_back(sorted.GetCellMark(index));
        if (c.focus >= 0)
            sorted.SelectCellRange(c.focus);
        const int focus = sorted.GetFocusIndex();
        const int anchor = sorted.GetAnchorIndex();
        const int top = sorted.GetTopIndex();
        // The marks are read after SelectCellRange, because extending a range can add marks and
        // remove others.
        std::map<int, int> marksBefore;
        for (int i = 0; i < sorted.GetCellCount(); ++i)
            if (sorted.GetCellMark(i))
                marksBefore[i] = sorted.GetCellMark(i);

        sorted.SortCells();

        // reference[k] is the old index of the cell that belongs at place k. For the keys 3, 1, 3,
        // 1, 2, 3, 1, 2 it becomes 1, 3, 6, 4, 7, 0, 2, 5, so a mark on old cell 0 must end up at
        // place 5.
        std::vector<int> reference(keys.size());
        std::iota(reference.begin(), reference.end(), 0);
        std::stable_sort(reference.begin(), reference.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        ASSERT_EQ(sorted.GetCellCount(), int(keys.size()));
        std::map<int, int> marksAfter;
        for (int k = 0; k < sorted.GetCellCount(); ++k) {
            const int from = reference[size_t(k)];
            EXPECT_EQ(sorted.GetCellData(k), data[size_t(from)]) << "place " << k;
            EXPECT_EQ(sorted.GetCell(k).id, ids[size_t(from)]);
            // Looking up by id is checked on its own, since a reference held by a caller must find
            // the cell at its new place.
            EXPECT_EQ(sorted.ResolveIndex(COwnerCellCtl::CELLREF::ById(ids[size_t(from)])), k);
            if (marksBefore.count(from))
                marksAfter[k] = marksBefore[from];
        }
        EXPECT_EQ(sorted.GetMarkedCount(), int(marksBefore.size()));
        for (const auto &[index, number] : marksAfter)
            EXPECT_EQ(sorted.GetCellMark(index), number) << "the mark of the cell now at " << index;
        EXPECT_EQ(sorted.GetFocusIndex(), focus) << "focus and anchor stay at their indexes";
        EXPECT_EQ(sorted.GetAnchorIndex(), anchor);
        EXPECT_EQ(sorted.GetTopIndex(), top);

        // Cells inserted one by one where the comparison puts them end in the same order.
        KeyOwner inserter;
        // Equal keys must be put behind those already present, or the cells would come out in a
        // different order from the stable sort.
        COwnerCellCtl inserted(4, 2, 0, &inserter);
        for (void *d : data)
            inserted.InsertCellSorted(d, intValue(0));
        for (int k = 0; k < inserted.GetCellCount(); ++k)
            EXPECT_EQ(inserted.GetCellData(k), sorted.GetCellData(k)) << "inserted, place " << k;
    }
}

TEST_F(CellCtlTest, AComparisonThatThrowsLeavesTheCellsAsTheyWere)
{
    KeyOwner sorter;
    std::vector<int> keys(40);
    // Keys that fall from 39 to 0 make sure the sort has to move cells, so a half-finished order
    // would be noticed.
    std::iota(keys.rbegin(), keys.rend(), 0);
    std::vector<void *> data;
    for (int &key : keys)
        data.push_back(&key);
    COwnerCellCtl cells(4, 2, 0, &sorter);
    cells.SetCells(int(keys.size()), data.data(), nullptr);
    cells.SetCellMark(3, true);
    // Ordering 40 cells takes at least 39 comparisons, so the eleventh, which throws, comes while
    // the sort is still under way.
    sorter.throwAfter = 10;
    EXPECT_THROW(cells.SortCells(), CMyException);
    // Both the order and the mark must be those from before the call, so a caller can catch the
    // exception and go on using the control.
    for (int k = 0; k < cells.GetCellCount(); ++k)
        EXPECT_EQ(cells.GetCellData(k), data[size_t(k)]) << "place " << k;
    EXPECT_NE(cells.GetCellMark(3), 0);
    EXPECT_EQ(cells.GetMarkedCount(), 1);
}

TEST_F(CellCtlTest, SortingRedrawsTheVisibleCellsOnlyWhenTheyMoved)
{
    KeyOwner sorter;
    int keys[] = {1, 2, 3, 4, 5, 0};
    // The key 0 belongs to the sixth entry, which is left out of the first five cells and added at
    // the end later on.
    void *data[] = {&keys[0], &keys[1], &keys[2], &keys[3], &keys[4], &keys[5]};
    // Built by hand and not with make(), because the control needs the sorting owner and cells
    // with data. Two columns and one row leave just indexes 0 and 1 in view.
    ctl = std::make_unique<COwnerCellCtl>(2, 1, 0, &sorter);
    ctl->Create(WS_VSCROLL, CRect(0, 0, 200, 100), nullptr, 1);
    ctl->viewport()->setFixedSize(200, 100);
    ctl->SetCells(5, data, nullptr);
    ctl->show();
    QCoreApplication::processEvents();
    sorter.draws.clear();
    ctl->SortCells();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sorter.draws.empty()) << "cells in order: nothing moved, nothing drawn";

    ctl->InsertCell(ctl->GetCellCount(), data[5], intValue(0));
    // Any paint caused by the insertion is taken here and then thrown away, so the draws counted
    // below come from the sort.
    QCoreApplication::processEvents();
    sorter.draws.clear();
    ctl->SortCells();
    QCoreApplication::processEvents();
    // A set is used because a cell may be painted more than once; what counts is which places were
    // drawn.
    std::set<int> drawn;
    for (const auto &draw : sorter.draws)
        drawn.insert(draw.index);
    EXPECT_EQ(drawn, (std::set<int>{0, 1})) << "both visible places took another cell";
    EXPECT_EQ(ctl->GetCellData(0), data[5]);
}

TEST_F(CellCtlTest, ScrollRangesAndHighestTops)
{
    struct Case {
        const char *what;
        int columns, rows, cells;
        UINT scroll;
        int highestTop;
        int barMax;
        int page;
    };
    // The highest scroll position is nMax - nPage + 1. With 7 cells in three columns the last row
    // number is 2, so that is 2 - 2 + 1 = 1 row, or top index 3. With 6 cells nMax is still 2,
    // which lets an empty row come into view. The strip of 5 has 7 - 5 + 1 = 3, so its last place
    // can be empty too.
    const Case cases[] = {
        {"7 cells in a 3 x 2 grid", 3, 2, 7, WS_VSCROLL, 3, 2, 2},
        {"6 cells in a 3 x 2 grid: one empty row may show", 3, 2, 6, WS_VSCROLL, 3, 2, 2},
        {"7 cells in a strip of 5", 5, 1, 7, WS_HSCROLL, 3, 7, 5},
        {"a 1 x 1 strip", 1, 1, 4, WS_HSCROLL, 3, 3, 1},
        {"no cells", 3, 2, 0, WS_VSCROLL, 0, -1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(c.columns, c.rows, c.cells, 0, c.scroll);
        // 100 is beyond the end in each case, so the control has to reduce it to the highest top
        // it allows.
        ctl->SetTopIndex(100);
        EXPECT_EQ(ctl->GetTopIndex(), c.highestTop);
        ui::SCROLLINFO info;
        ctl->GetScrollInfo(c.scroll == WS_HSCROLL ? ui::SB_HORZ : ui::SB_VERT, info);
        EXPECT_EQ(info.nMin, 0);
        EXPECT_EQ(info.nMax, c.barMax);
        EXPECT_EQ(int(info.nPage), c.page);
        // The horizontal bar counts cells, while the vertical one counts rows. A top index of 3 in
        // three columns is therefore position 1.
        EXPECT_EQ(info.nPos, c.scroll == WS_HSCROLL ? c.highestTop : c.highestTop / c.columns);
    }
}

TEST_F(CellCtlTest, ScrollBarHidesWithStyle4ElseStaysDisabled)
{
    for (UINT style : {0u, OCS_HIDESCROLL}) {
        SCOPED_TRACE(style);
        // Four cells fit into the six places, so there is nothing to scroll and the style alone
        // decides whether the bar is shown.
        make(3, 2, 4, style);
        EXPECT_EQ(ctl->verticalScrollBarPolicy(), style ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(ctl->verticalScrollBar()->isEnabled());
        // Nine cells need a third row, so the bar must come back enabled in both styles.
        ctl->SetCells(9, nullptr, nullptr);
        EXPECT_EQ(ctl->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(ctl->verticalScrollBar()->isEnabled());
    }
}

TEST_F(CellCtlTest, EnsureCellVisible)
{
    struct Case {
        const char *what;
        int columns, rows, cells;
        UINT scroll;
        int top;
        int cell;
        int expectedTop;
    };
    // A strip scrolls just far enough: for cell 6 with five places the top becomes 6 - 5 + 1 = 2.
    // A grid puts the row of the cell on top: cell 10 in three columns is in the row that starts
    // at 9. In the last case top 3 shows cells 3 to 8, so cell 8 is already in view.
    const Case cases[] = {
        {"strip: a cell after the page becomes the last shown", 5, 1, 7, WS_HSCROLL, 0, 6, 2},
        {"strip: a cell before the page becomes the first", 5, 1, 9, WS_HSCROLL, 4, 1, 1},
        {"grid: a cell below the page gives the top row", 3, 2, 12, WS_VSCROLL, 0, 10, 9},
        {"grid: a cell above the page gives the top row", 3, 2, 12, WS_VSCROLL, 6, 4, 3},
        {"a visible cell changes nothing", 3, 2, 12, WS_VSCROLL, 3, 8, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(c.columns, c.rows, c.cells, 0, c.scroll);
        ctl->SetTopIndex(c.top);
        ctl->EnsureCellVisible(c.cell);
        EXPECT_EQ(ctl->GetTopIndex(), c.expectedTop);
    }
}

TEST_F(CellCtlTest, SelectionAnchorsAndReports)
{
    make(4, 2, 10, OCS_MULTIMARK);
    ctl->SelectCell(3, false);
    EXPECT_EQ(owner.log, (Log{"sel 3"}));
    ctl->SelectCell(3, false);
    EXPECT_EQ(owner.log, (Log{"sel 3"})) << "selecting the only marked cell reports nothing";

    owner.log.clear();
    // An index of -1 removes the marks but leaves focus and anchor on the cell that had them, so a
    // later range can still start there.
    ctl->SelectCell(-1, false);
    EXPECT_EQ(ctl->GetMarkedCount(), 0);
    EXPECT_EQ(ctl->GetFocusIndex(), 3);
    EXPECT_EQ(ctl->GetAnchorIndex(), 3);
    EXPECT_TRUE(owner.log.empty()) << "no report without style 0x8";

    // Marks on 2 and 6, anchor 5 (unmarked): a range to 7 unmarks 2, which moves the anchor to 6.
    ctl->SelectCell(5, false);
    ctl->SetCellMark(2, true);
    ctl->SetCellMark(6, true);
    ctl->SetCellMark(5, false);
    // Removing the mark from the anchor cell does not move the anchor by itself. That happens only
    // in the range selection below.
    EXPECT_EQ(ctl->GetAnchorIndex(), 5);
    owner.log.clear();
    ctl->SelectCellRange(7);
    EXPECT_EQ(marked(), (std::vector<int>{6, 7}));
    EXPECT_EQ(ctl->GetAnchorIndex(), 6);
    EXPECT_EQ(ctl->GetFocusIndex(), 7);
    // The owner hears about the cell that lost its mark as well as the one newly marked. Cell 6
    // was marked before and stays so, and is not reported.
    EXPECT_EQ(owner.log, (Log{"sel 2", "sel 7"}));

    make(4, 2, 10, OCS_REPORTNOSEL);
    ctl->SelectCell(1, false);
    owner.log.clear();
    ctl->SelectCell(-1, false);
    EXPECT_EQ(owner.log, (Log{"sel -1"})) << "style 0x8 reports an empty selection";
}

TEST_F(CellCtlTest, RemovingCellsMovesFocusAnchorAndTop)
{
    make(3, 2, 7);
    ctl->SetTopIndex(3);
    ctl->SelectCell(6, false);
    // Cell 6 had focus and anchor, so both fall back to -1 and do not pass to a neighbour. Six
    // cells remain, for which 3 is still an allowed top.
    ctl->RemoveCell(6);
    EXPECT_EQ(ctl->GetFocusIndex(), -1);
    EXPECT_EQ(ctl->GetAnchorIndex(), -1);
    EXPECT_EQ(ctl->GetTopIndex(), 3);
    make(3, 2, 7);
    ctl->SetTopIndex(3);
    // make() does not clear this list, so it still holds the cell removed above and has to be
    // emptied by hand.
    owner.released.clear();
    // After each removal the next cell moves down to index 3, so the four calls remove the cells
    // that were 3, 4, 5 and 6.
    ctl->RemoveCell(3);
    ctl->RemoveCell(3);
    ctl->RemoveCell(3);
    ctl->RemoveCell(3);
    EXPECT_EQ(ctl->GetCellCount(), 3);
    EXPECT_EQ(ctl->GetTopIndex(), 0) << "removing the only cell of the top row pulls top back a row";
    // The owner gets one release per removed cell, even though these cells carry null data.
    EXPECT_EQ(owner.released.size(), 4u);
}

TEST_F(CellCtlTest, SetLayoutKeepsTheFocusPage)
{
    make(1, 1, 20);
    ctl->SelectCell(10, true);
    owner.log.clear();
    // In four columns cell 10 is in the row of cells 8 to 11, and that row becomes the top one.
    ctl->SetLayout(4, 2);
    EXPECT_EQ(ctl->GetTopIndex(), 8);
    EXPECT_EQ(owner.log, (Log{"top 8"}));
    ctl->SetLayout(4, 2);
    EXPECT_EQ(owner.log, (Log{"top 8"})) << "the same layout does nothing";
}

TEST_F(CellCtlTest, PagesDrawEveryPositionAndEmptyOnesWithIndexMinusOne)
{
    make(3, 2, 4);
    // repaint paints before it returns, so the draws can be checked without running the event
    // loop.
    ctl->viewport()->repaint();
    ASSERT_EQ(owner.draws.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(owner.draws[size_t(k)].index, k < 4 ? k : -1);
        // Without OCS_DEFERRED there is no split into two passes: each position is asked for once,
        // as a full draw, and nothing is left pending.
        EXPECT_EQ(owner.draws[size_t(k)].pass, CELLPASS_FULL);
    }
    EXPECT_FALSE(ctl->HasPendingCells());
}

TEST_F(CellCtlTest, DeferredCellsAreCompletedOnePerIdleEvent)
{
    // Set before make() so that the paint done while showing the control leaves its cells
    // unfinished too.
    owner.deferFirstPass = true;
    make(3, 2, 5, OCS_DEFERRED);
    IdleChannel idle;
    ctl->viewport()->repaint();
    EXPECT_EQ(owner.draws.size(), 6u) << "five first passes and one empty position";
    owner.draws.clear();
    idle.driver.RunUntilDone();
    // The empty position is missing here because only real cells are left pending. They are
    // completed in index order.
    ASSERT_EQ(owner.draws.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(owner.draws[size_t(i)].index, i);
        EXPECT_EQ(owner.draws[size_t(i)].pass, CELLPASS_COMPLETE);
    }
    EXPECT_EQ(idle.calls, 6) << "one idle call per cell, and one that finds nothing";
    owner.draws.clear();
    idle.driver.RunUntilDone();
    EXPECT_TRUE(owner.draws.empty()) << "completed once only";
}

TEST_F(CellCtlTest, ASecondUnfinishedFirstPassNarrowsTheArea)
{
    // Without an owner the completing pass gets the pending area as its clip.
    struct Plain : COwnerCellCtl {
        Plain() : COwnerCellCtl(1, 1, OCS_DEFERRED) {}
        // Overrides the control's own drawing method, so no owner is involved. It reports the
        // first pass as unfinished and notes the area handed to the completing pass.
        bool DrawCell(CDC *, int, const CRect &, const CRect &clip, int pass) override
        {
            if (pass == CELLPASS_COMPLETE)
                completedClip = clip;
            return pass != CELLPASS_FIRST;
        }
        CRect completedClip;
    } plain;
    plain.Create(WS_VSCROLL, CRect(0, 0, 100, 100), nullptr, 2);
    plain.viewport()->setFixedSize(100, 100);
    plain.SetCells(1, nullptr, nullptr);
    plain.show();
    QCoreApplication::processEvents();
    // The two paints cover 0 to 60 and 40 to 100 in both directions. What is left pending is the
    // part they share and not their union.
    plain.viewport()->repaint(QRect(0, 0, 60, 60));
    plain.viewport()->repaint(QRect(40, 40, 60, 60));
    IdleChannel idle;
    idle.driver.RunUntilDone();
    // CRect takes edges while QRect above takes a size, so the same four numbers mean a square of
    // 20 pixels here and one of 60 there.
    EXPECT_EQ(plain.completedClip, CRect(40, 40, 60, 60));
}

TEST_F(CellCtlTest, RedrawCtlCancelsCompletion)
{
    owner.deferFirstPass = true;
    make(3, 2, 5, OCS_DEFERRED);
    ctl->viewport()->repaint();
    // Asking for a full redraw makes the unfinished first passes pointless, so their completion
    // has to be dropped.
    ctl->RedrawCtl();
    owner.draws.clear();
    IdleChannel idle;
    idle.driver.RunUntilDone();
    // Other draws are allowed here; only a completing pass would show that the pending cells had
    // survived the redraw.
    for (const CellOwner::Draw &d : owner.draws)
        EXPECT_NE(d.pass, CELLPASS_COMPLETE);
}

TEST_F(CellCtlTest, TimedRedrawsDrawTheLowerIndexFirstThenOneEvery10ms)
{
    owner.clock = &clock;
    make(3, 2, 6);
    const qint64 start = clock.Milliseconds();
    // The first request alone would be due at 200 ms. The second comes at 50 ms and moves the
    // timer to 250 ms for both cells, and cell 4 follows 10 ms after cell 1.
    ctl->RedrawCellAfter(4, 200);
    clock.Advance(50);
    ctl->RedrawCellAfter(1, 200);
    clock.Advance(300);
    // Checked with ASSERT because both entries are read below. It also shows that neither cell was
    // drawn at the first deadline.
    ASSERT_EQ(owner.draws.size(), 2u);
    EXPECT_EQ(owner.draws[0].index, 1);
    EXPECT_EQ(owner.draws[0].at, start + 250) << "the second request restarted the timer";
    EXPECT_EQ(owner.draws[1].index, 4);
    EXPECT_EQ(owner.draws[1].at, start + 260);
    EXPECT_EQ(owner.draws[0].pass, CELLPASS_FULL);
}

TEST_F(CellCtlTest, RightClickSelectsAndEmptyPositionsSelectNothing)
{
    make(3, 2, 4);
    // The point lies in the second column of the first row, so it hits cell 1. The owner is told
    // about the button before the selection changes.
    QTest::mouseClick(ctl->viewport(), Qt::RightButton, {}, QPoint(150, 50));
    EXPECT_EQ(owner.log, (Log{"rdown 1", "sel 1"}));
    owner.log.clear();
    // Third column, second row is position 3 + 2 = 5, which has no cell when there are four. The
    // owner still hears of the press, with index -1, and the mark on cell 1 stays.
    QTest::mouseClick(ctl->viewport(), Qt::LeftButton, {}, QPoint(250, 150));
    EXPECT_EQ(owner.log, (Log{"ldown -1"}));
    EXPECT_EQ(marked(), (std::vector<int>{1}));
}

TEST_F(CellCtlTest, ClicksWithModifiers)
{
    struct Case {
        const char *what;
        UINT style;
        std::vector<Qt::KeyboardModifiers> clicks; // on cells 1, 3, 4, ... in turn
        std::vector<int> expected;
    };
    // With OCS_MULTIMARK, Ctrl adds the clicked cell to the marks and Shift marks the stretch from
    // the anchor, so clicks on 1 and 3 give 1, 2 and 3. Without that style both act as a plain
    // click, which leaves one mark.
    const Case cases[] = {
        {"plain clicks keep one mark", OCS_MULTIMARK, {{}, {}}, {3}},
        {"Ctrl toggles", OCS_MULTIMARK, {{}, Qt::ControlModifier, Qt::ControlModifier}, {1, 3, 4}},
        {"Shift extends from the anchor", OCS_MULTIMARK, {{}, Qt::ShiftModifier}, {1, 2, 3}},
        {"without style 0x2 modifiers do nothing", 0, {{}, Qt::ControlModifier}, {3}},
        {"Shift without an anchor is a plain click", OCS_MULTIMARK, {Qt::ShiftModifier}, {1}},
    };
    const int cells[] = {1, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(5, 1, 5, c.style, WS_HSCROLL);
        // Clicks go to the middle of each cell, so cell 3 is hit at x = 350.
        for (size_t i = 0; i < c.clicks.size(); ++i)
            QTest::mouseClick(ctl->viewport(), Qt::LeftButton, c.clicks[i], QPoint(cells[i] * 100 + 50, 50));
        EXPECT_EQ(marked(), c.expected);
    }
}

TEST_F(CellCtlTest, KeysMoveTheSelection)
{
    struct Case {
        const char *what;
        int cells;
        int focus; // -1: none
        Qt::Key key;
        std::vector<int> expected;
        int top;
    };
    // The page has four columns and two rows. Down adds 4, so 1 becomes 5; Page Down adds 8, so 1
    // becomes 9 with its row starting at 8. End goes to cell 19, whose row starts at 16, and Up
    // from the first row stays where it is.
    const Case cases[] = {
        {"Right without focus selects cell 0", 20, -1, Qt::Key_Right, {0}, 0},
        {"Down moves a row", 20, 1, Qt::Key_Down, {5}, 0},
        {"End selects the last cell and scrolls to it", 20, 1, Qt::Key_End, {19}, 16},
        {"Home on an empty control does nothing", 0, -1, Qt::Key_Home, {}, 0},
        {"Page Down scrolls a page", 20, 1, Qt::Key_PageDown, {9}, 8},
        {"Up from the top row only clamps", 20, 2, Qt::Key_Up, {2}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        make(4, 2, c.cells);
        // With no focus given, nothing is selected beforehand, so the key has to work from an
        // index of -1.
        if (c.focus != -1)
            ctl->SelectCell(c.focus, true);
        QTest::keyClick(ctl.get(), c.key);
        EXPECT_EQ(marked(), c.expected);
        EXPECT_EQ(ctl->GetTopIndex(), c.top);
    }
}

TEST_F(CellCtlTest, WheelAndScrollBar)
{
    make(5, 1, 20, 0, WS_HSCROLL);
    ctl->SetTopIndex(5);
    wheel(-240);
    EXPECT_EQ(ctl->GetTopIndex(), 7) << "240 is two steps";
    wheel(-60);
    EXPECT_EQ(ctl->GetTopIndex(), 7) << "60 is none";
    // This also shows that the 60 before was not saved up. Had it been carried over, the two would
    // add up to half a step and the top would stay at 7.
    wheel(120);
    EXPECT_EQ(ctl->GetTopIndex(), 6);

    make(4, 2, 30);
    // The bar counts rows, so row 3 in four columns is top index 12. A single step then adds one
    // row, giving 16, and a page step back takes off two rows, giving 8.
    ctl->verticalScrollBar()->setSliderPosition(3); // the thumb dragged to row 3
    EXPECT_EQ(ctl->GetTopIndex(), 12);
    ctl->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ctl->GetTopIndex(), 16);
    ctl->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(ctl->GetTopIndex(), 8);
}

TEST(CellCtlFrame, ColoursFollowActiveAndMarked)
{
    uitest::AppReady app;
    struct Case {
        bool active, marked;
        QRgb colour;
    };
    // Each case gives the active flag, the marked flag and the colour expected for the two
    // together.
    for (const Case &c : {Case{false, true, 0xC4C4C4}, Case{true, true, 0x808080}, Case{true, false, 0xA0A0A0}}) {
        SCOPED_TRACE(std::to_string(c.active) + std::to_string(c.marked));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        CDC dc;
        dc.CreateOverPainter(&painter);
        // The right and bottom edges are exclusive, so the frame runs over pixels 1 to 8, and the
        // corners are read at (1, 1) and (8, 8).
        const CRect r(1, 1, 9, 9);
        COwnerCellCtl::DrawCellFrame(&dc, &r, c.active, c.marked);
        // The device context draws through the painter, so it is released first. The painter is
        // then ended before the picture is read.
        dc.DeleteDC();
        painter.end();
        // The mask removes the alpha byte that QImage::pixel returns along with the colour.
        EXPECT_EQ(picture.pixel(1, 1) & 0xFFFFFF, c.colour);
        EXPECT_EQ(picture.pixel(8, 8) & 0xFFFFFF, c.colour);
        EXPECT_EQ(picture.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu) << "only the frame";
    }
}

} // namespace

#include "tests/controls/ownerdrawshots.h"

namespace {

// Thumbnails as an owner draws them: a grey placeholder first, the picture at idle time.
class Thumbnails : public COwnerCellCtlOwner {
public:
    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &, int pass) override
    {
        // The whole cell is filled first, so nothing of the placeholder remains when the
        // completing pass draws over it.
        dc->FillSolidRect(cell, RGB(255, 255, 255));
        // A position without a cell has no picture to wait for, so it is reported finished at
        // once.
        if (index < 0)
            return true;
        const CRect inner(cell.left + 6, cell.top + 6, cell.right - 6, cell.bottom - 6);
        if (pass == CELLPASS_FIRST) {
            dc->FillSolidRect(inner, RGB(220, 220, 220));
        } else {
            // Steps of 37 degrees give neighbouring cells clearly different hues, and the
            // remainder keeps the value in the range of the colour circle: cell 10 gets 370 - 360
            // = 10.
            const int hue = index * 37 % 360;
            const QColor colour = QColor::fromHsv(hue, 120, 220);
            dc->FillSolidRect(inner, RGB(colour.red(), colour.green(), colour.blue()));
            dc->FillSolidRect(CRect(inner.left + inner.Width() / 4, inner.top + inner.Height() / 3,
                                    inner.right - inner.Width() / 4, inner.bottom - 4),
                              RGB(colour.red() / 2, colour.green() / 2, colour.blue() / 2));
        }
        dc->TextOut(inner.left + 3, inner.top + 2, CString(QString::number(index)));
        const bool marked = ctl->GetCellMark(index) != 0;
        CRect frame(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
        COwnerCellCtl::DrawCellFrame(dc, &frame, true, marked);
        // A marked cell gets a second frame one pixel further in, so its border is two pixels
        // wide.
        if (marked) {
            frame = CRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
            COwnerCellCtl::DrawCellFrame(dc, &frame, true, true);
        }
        // False after the placeholder makes the control come back for this cell at idle time. The
        // other passes have drawn the picture by now.
        return pass != CELLPASS_FIRST;
    }
};

TEST_F(OwnerDrawXvfb, CellPageMidCompletionAndComplete)
{
    Thumbnails owner;
    COwnerCellCtl ctl(6, 5, OCS_DEFERRED | OCS_MULTIMARK, &owner);
    // The extra 20 pixels leave room for the vertical scroll bar beside six columns of about 90
    // pixels.
    ctl.Create(WS_VSCROLL, CRect(0, 0, 6 * 90 + 20, 5 * 90), nullptr, 1);
    ctl.SetCells(40, nullptr, nullptr);
    ctl.SelectCell(7, false);
    ctl.SetCellMark(8, true);
    ctl.show();
    EXPECT_TRUE(uitest::WaitExposed(&ctl));
    // Completion works on cells whose first pass has been drawn, so the page is painted once
    // before the idle steps start.
    ctl.viewport()->repaint();
    int steps = 0;
    ui::IdleDriver idle([&](long) {
        IdleTimeEvent event;
        AppChannel().Broadcast(event);
        // Stops after the twelfth idle event. At one cell per event that completes 12 of the 30
        // cells in view, so the first picture shows finished thumbnails and placeholders side by
        // side.
        return event.moreIdle && ++steps < 12;
    });
    idle.RunUntilDone();
    const QImage mid = shown(ctl, "cellpage-6x5-mid-completion.png");
    // A second driver without a limit picks up where the first one stopped, since the list of
    // pending cells is kept by the control and not by the driver.
    ui::IdleDriver rest([](long) {
        IdleTimeEvent event;
        AppChannel().Broadcast(event);
        return event.moreIdle;
    });
    rest.RunUntilDone();
    const QImage complete = shown(ctl, "cellpage-6x5-complete.png");
    // Every cell of the first row holds its drawn thumbnail once complete.
    for (int column = 0; column < 6; ++column) {
        // The area is set 10 pixels inside each cell of 90, which keeps it clear of the frames at
        // the cell's edge.
        SCOPED_TRACE(column);
        uitest::ExpectAreaShows(complete, QRect(column * 90 + 10, 10, 70, 70));
    }
    EXPECT_FALSE(mid.isNull());
}

} // namespace

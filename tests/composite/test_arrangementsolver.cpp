#include "arrangementtesting.h"
#include "imaging/include/hvz/framemaths.h"

#include "tests/foundation/python.h"

#include <QDir>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace arrangementtesting;

namespace {

constexpr int kCorpusSize = 300;
constexpr unsigned kCorpusSeed = 20261215;

} // namespace

// Our solver and the python reference agree on a seeded corpus of small requests.
TEST(ArrangementSolver, AgreesWithTheReference)
{
    std::mt19937 random(kCorpusSeed);
    std::vector<Request> requests;
    QJsonArray json;
    for (int i = 0; i < kCorpusSize; ++i) {
        requests.push_back(randomRequest(random, Mix()));
        json.append(toJson(requests.back()));
    }
    const QJsonArray answers = referenceAnswers(json);
    ASSERT_EQ(answers.size(), kCorpusSize);
    int solved = 0;
    for (int i = 0; i < kCorpusSize; ++i) {
        std::vector<Placement> placements;
        const auto [ok, message] = solve(requests[size_t(i)], placements);
        solved += ok;
        EXPECT_EQ(compareWithReference(ok, message, placements, answers.at(i).toObject()), "") << "request " << i;
    }
    EXPECT_GT(solved, kCorpusSize / 2);
}

// The search never finds a cell larger than the largest at which the areas' plain grids hold the
// count; for one plain area grown by columns whenever that gives larger cells, it finds that one.
TEST(ArrangementSolver, NoCellLargerThanBruteForce)
{
    std::mt19937 random(kCorpusSeed + 1);
    Mix plain;
    plain.maxHoles = 0;
    plain.groups = false;
    plain.boards = false;
    plain.fixedRows = false;
    std::vector<Request> requests;
    QJsonArray json;
    for (int i = 0; i < 120; ++i) {
        Request r = randomRequest(random, plain);
        for (CArrangement::AREA &a : r.areaSet.areas)
            a.frame = hvzImage::ConvertRectUnits(a.frame, CArrangement::UnitsMillimetres);
        const int modes[] = {1, 2, 3, 5};
        r.flags = (r.flags & ~CArrangement::LayoutModeMask) | modes[i % 4];
        if (i % 2 == 0) {
            r.areaSet.areas.resize(1);
            if (i % 8 != 6)
                r.flags |= CArrangement::WideGrowth;
        }
        requests.push_back(r);
        json.append(toJson(r));
    }
    const QJsonArray answers = referenceAnswers(json, true);
    ASSERT_EQ(answers.size(), int(requests.size()));
    int equal = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        const Request &r = requests[i];
        std::vector<Placement> placements;
        if (!solve(r, placements).first)
            continue;
        const double brute = answers.at(int(i)).toObject()["brute"].toDouble();
        const double width = placements[0].cellSize.w;
        EXPECT_LE(width, brute * (1 + 1e-9));
        const int mode = r.flags & CArrangement::LayoutModeMask;
        if (r.areaSet.areas.size() == 1 && (r.flags & CArrangement::WideGrowth) && mode <= 3) {
            EXPECT_NEAR(width, brute, brute * 1e-9);
            ++equal;
        }
    }
    EXPECT_GT(equal, 10);
}

namespace {

CArrangement::AREA blockArea(double w, double h, int board = 0)
{
    CArrangement::AREA a;
    a.frame = {CArrangement::UnitsMillimetres, w / 2, h / 2, w, h, 0};
    a.board = board;
    return a;
}

Request single(const CArrangement::AREA &a, int count, int flags)
{
    Request r;
    r.areaSet.areas.push_back(a);
    r.count = count;
    r.flags = flags;
    return r;
}

// The rows of a placement: the distinct centres y of its cells, top to bottom, each with its cells.
std::map<double, std::vector<hvzImage::THvzFrame>> rowsOf(const Placement &p)
{
    std::map<double, std::vector<hvzImage::THvzFrame>> rows;
    for (const hvzImage::THvzFrame &f : p.cells)
        rows[f.cy].push_back(f);
    for (auto &[y, cells] : rows)
        std::sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.cx < b.cx; });
    return rows;
}

} // namespace

// A pivot whose first cells measure at most 20 mm² is left untried, so a lone small area gives no
// cell size; relative units are compared unconverted.
TEST(ArrangementSolver, SmallestCellArea)
{
    struct Case {
        const char *what;
        int32_t units;
        double w, h;
        bool solved;
    } cases[] = {
        {"20 mm² exactly", CArrangement::UnitsMillimetres, 4, 5, false},
        {"just above 20 mm²", CArrangement::UnitsMillimetres, 4, 5.1, true},
        {"0.2 in square is 25.8 mm²", CArrangement::UnitsInches, 0.2, 0.2, true},
        {"240 twips square is 17.9 mm²", CArrangement::UnitsTwips, 240, 240, false},
        {"relative 4 by 5", CArrangement::UnitsRelative, 4, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CArrangement::AREA a;
        a.frame = {c.units, 0, 0, c.w, c.h, 0};
        Request r = single(a, 1, 1);
        r.cellShape = {CArrangement::UnitsRelative, c.w, c.h, 0};
        std::vector<Placement> p;
        const auto [ok, message] = solve(r, p);
        EXPECT_EQ(ok, c.solved);
        EXPECT_EQ(message, c.solved ? CString() : CString(CArrangement::kNoBlockSize));
        EXPECT_EQ(p.size(), c.solved ? 1u : 0u);
    }
    // Larger relative cells are tried, but cells cannot be fitted into a relative frame.
    Request relative = single(blockArea(5, 5), 1, 1);
    relative.areaSet.areas[0].frame.units = CArrangement::UnitsRelative;
    std::vector<Placement> p;
    EXPECT_THROW(solve(relative, p), hvzImage::IllegalParentFrameUnits);
}

// The board row by code, searched from the top (1 to 3) or the bottom (4, 5); a hole in the row
// the search starts at moves the board to the next row in the search's direction.
TEST(ArrangementSolver, BoardRows)
{
    struct Case {
        int board;
        bool blockStart;
        double boardY; // centre of the board's row in a 100 mm square of four rows
    } cases[] = {
        {1, false, 62.5}, {2, false, 12.5}, {3, false, 37.5}, {4, false, 87.5},
        {5, false, 62.5}, {2, true, 37.5},  {4, true, 62.5},  {5, true, 37.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + (c.blockStart ? " with a hole" : ""));
        CArrangement::AREA a = blockArea(100, 100, c.board);
        const double startY[] = {0, 62.5, 12.5, 37.5, 87.5, 62.5};
        if (c.blockStart)
            a.holes.push_back({CArrangement::UnitsMillimetres, 50, startY[c.board], 10, 10, 0});
        Request r = single(a, 12, 1);
        r.boardSize = {CArrangement::UnitsRelative, 2, 1, 0};
        std::vector<Placement> p;
        ASSERT_TRUE(solve(r, p).first);
        EXPECT_TRUE(p[0].hasBoard);
        EXPECT_DOUBLE_EQ(p[0].boardFrame.cy, c.boardY);
        EXPECT_DOUBLE_EQ(p[0].boardFrame.w, 50);
        for (const hvzImage::THvzFrame &cell : p[0].cells)
            EXPECT_FALSE(cell.cy == c.boardY && std::fabs(cell.cx - 50) < 25) << cell.cx;
    }
}

// A board box wider than the columns offers no cells until the grid has grown wide enough.
TEST(ArrangementSolver, WideBoardWaitsForColumns)
{
    Request r = single(blockArea(100, 100, 2), 2, 1);
    r.boardSize = {CArrangement::UnitsRelative, 10, 1, 0};
    std::vector<Placement> p;
    ASSERT_TRUE(solve(r, p).first);
    EXPECT_LE(p[0].cellSize.w, 10 + 1e-9);
    EXPECT_DOUBLE_EQ(p[0].boardFrame.w, 10 * p[0].boardFrame.h);
    EXPECT_EQ(p[0].cells.size(), 2u);
}

// Mode 3 with full single-run rows: the second row holds one cell more than its neighbours and
// their cells sit half a step to the side of its cells.
TEST(ArrangementSolver, StaggeredRows)
{
    for (const int count : {7, 16}) {
        SCOPED_TRACE(count);
        std::vector<Placement> p;
        ASSERT_TRUE(solve(single(blockArea(100, 100), count, 3), p).first);
        const auto rows = rowsOf(p[0]);
        ASSERT_GE(rows.size(), 3u);
        auto row = rows.begin();
        const auto &first = (row++)->second;
        const auto &second = (row++)->second;
        const auto &third = row->second;
        EXPECT_EQ(second.size(), first.size() + 1);
        EXPECT_EQ(third.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_DOUBLE_EQ(first[i].cx, (second[i].cx + second[i + 1].cx) / 2);
            EXPECT_DOUBLE_EQ(third[i].cx, first[i].cx);
        }
    }
}

// A first row wider than any row of the first grids fails CanHold until the pivot has grown; the
// top row then holds what it wants, more than the share, as no other row can give it up.
TEST(ArrangementSolver, FirstRowMakesThePivotGrow)
{
    CArrangement::AREA a = blockArea(100, 100);
    a.firstRow = 9;
    std::vector<Placement> p;
    ASSERT_TRUE(solve(single(a, 3, 1), p).first);
    EXPECT_LE(p[0].cellSize.w, 100.0 / 9 + 1e-9);
    const auto rows = rowsOf(p[0]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->second.size(), 9u);
}

// Exactly one of mirror and fill reverses the rows of the reading order.
TEST(ArrangementSolver, MirrorAndFillReverseTheReadingOrder)
{
    struct Case {
        int mirror, fill;
        bool reversed;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mirror) + " " + std::to_string(c.fill));
        CArrangement::AREA a = blockArea(120, 90);
        a.mirror = c.mirror;
        a.fill = c.fill;
        a.place = 1; // right to left: fill order and reading order differ within each row
        std::vector<Placement> p;
        ASSERT_TRUE(solve(single(a, 10, 1), p).first);
        const std::vector<int32_t> &order = p[0].order;
        ASSERT_EQ(order.size(), 10u);
        std::vector<int32_t> sorted(order);
        std::sort(sorted.begin(), sorted.end());
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_EQ(sorted[size_t(i)], i);
        for (size_t i = 1; i < order.size(); ++i) {
            const hvzImage::THvzFrame &before = p[0].cells[size_t(order[i - 1])];
            const hvzImage::THvzFrame &after = p[0].cells[size_t(order[i])];
            if (before.cy == after.cy)
                EXPECT_LT(before.cx, after.cx);
            else
                EXPECT_EQ(before.cy > after.cy, c.reversed);
        }
    }
}

// A group whose share is 0 empties its area; the ungrouped area takes every subject.
TEST(ArrangementSolver, ShareOfZeroEmptiesTheArea)
{
    Request r;
    r.areaSet.areas = {blockArea(100, 100, 0), blockArea(100, 100, 3)};
    r.areaSet.areas[1].grouped = true;
    r.areaSet.areas[1].groups = {CString("team")};
    CArrangement::GROUP group;
    group.id = 7;
    group.count = 1;
    group.areas = {1};
    r.areaSet.groups[{CString("team")}] = group;
    r.ownNames = {CString("team")}; // the group's one subject is this arrangement's own: quota 0
    r.count = 6;
    r.flags = 1;
    std::vector<Placement> p;
    ASSERT_TRUE(solve(r, p).first);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].cells.size(), 6u);
    EXPECT_TRUE(p[1].cells.empty());
    EXPECT_FALSE(p[1].hasBoard);
}

// An area that holds many times its share gives up most of its grid, so that every trimming rule
// of every mode and order runs over many passes: the cells left are those the reference leaves.
TEST(ArrangementSolver, TrimmingFarBelowTheGrid)
{
    const int orders[] = {0, CArrangement::WideGrowth, CArrangement::TopDownTrim,
                          CArrangement::WideGrowth | CArrangement::TopDownTrim};
    std::vector<Request> requests;
    QJsonArray json;
    for (const int mode : {1, 2, 3, 5}) // a single row (4) has no rows to trim
        for (const int order : orders)
            for (const bool fixedRowsAndOverlaps : {false, true}) {
                Request r;
                // A small group area sets the cell size; the rest of the subjects, a few, go to a
                // large area split by a hole down its middle and cut at a corner.
                CArrangement::AREA team = blockArea(40, 40);
                team.grouped = true;
                team.groups = {CString("team")};
                CArrangement::AREA rest = blockArea(300, 200);
                rest.frame.cx += 60;
                const double cx = rest.frame.cx;
                const double cy = rest.frame.cy;
                rest.holes = {{CArrangement::UnitsMillimetres, cx, cy, 30, 150, 0},
                              {CArrangement::UnitsMillimetres, cx - 130, cy - 85, 40, 30, 0}};
                r.flags = mode | order;
                if (fixedRowsAndOverlaps) {
                    rest.firstRow = 3;
                    rest.lastRow = 2;
                    r.flags |= CArrangement::Overlaps;
                    r.horizontalOverlap = 0.2;
                    r.verticalOverlap = 0.1;
                }
                r.areaSet.areas = {team, rest};
                CArrangement::GROUP group;
                group.id = 1;
                group.count = 30;
                group.areas = {0};
                r.areaSet.groups[team.groups] = group;
                r.count = group.count + 6 + mode;
                requests.push_back(r);
                json.append(toJson(r));
            }
    const QJsonArray answers = referenceAnswers(json);
    ASSERT_EQ(answers.size(), int(requests.size()));
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("flags " + std::to_string(requests[i].flags));
        std::vector<Placement> p;
        const auto [ok, message] = solve(requests[i], p);
        ASSERT_TRUE(ok);
        EXPECT_EQ(compareWithReference(ok, message, p, answers.at(int(i)).toObject()), "");
        EXPECT_GE(p[1].cells.size(), size_t(requests[i].count - 30));
    }
}

namespace {

bool meets(const hvzImage::THvzFrame &a, const hvzImage::THvzFrame &b)
{
    constexpr double kTouch = 1e-9;
    return std::min(a.cx + a.w / 2, b.cx + b.w / 2) - std::max(a.cx - a.w / 2, b.cx - b.w / 2) > kTouch &&
           std::min(a.cy + a.h / 2, b.cy + b.h / 2) - std::max(a.cy - a.h / 2, b.cy - b.h / 2) > kTouch;
}

bool finite(const hvzImage::THvzFrame &f)
{
    return std::isfinite(f.cx) && std::isfinite(f.cy) && std::isfinite(f.w) && std::isfinite(f.h) &&
           std::isfinite(f.rotation);
}

} // namespace

// Large requests keep the layout's promises: without overlaps cells apart, inside their areas and
// clear of the boards; every subject seated; plain rows even; every number finite.
TEST(ArrangementSolver, LargeRequestInvariants)
{
    std::mt19937 random(kCorpusSeed + 2);
    int solved = 0;
    for (const int subjects : {500, 1500, 4000}) {
        for (int i = 0; i < 10; ++i) {
            Mix mix;
            mix.maxAreas = 8;
            mix.minCount = mix.maxCount = subjects;
            mix.maxHoles = i % 2 == 0 ? 0 : 40;
            Request r = randomRequest(random, mix);
            r.flags = (r.flags & ~CArrangement::LayoutModeMask) | (1 + i % 5);
            r.areaSet.scaleX = r.areaSet.scaleY = 1;
            r.areaSet.offsetX = r.areaSet.offsetY = 0;
            for (CArrangement::AREA &a : r.areaSet.areas) {
                a.frame = hvzImage::ConvertRectUnits(a.frame, CArrangement::UnitsMillimetres);
                a.frame.w *= 3;
                a.frame.h *= 3;
                for (hvzImage::THvzFrame &hole : a.holes)
                    hole = hvzImage::ConvertRectUnits(hole, CArrangement::UnitsMillimetres);
            }
            SCOPED_TRACE(std::to_string(subjects) + " subjects, request " + std::to_string(i));
            std::vector<Placement> placements;
            if (!solve(r, placements).first)
                continue;
            ++solved;
            const bool overlaps = r.flags & CArrangement::Overlaps;
            size_t cells = 0;
            for (size_t a = 0; a < placements.size(); ++a) {
                const Placement &p = placements[a];
                const CArrangement::AREA &area = r.areaSet.areas[a];
                cells += p.cells.size();
                EXPECT_TRUE(finite(p.boardFrame));
                for (size_t i = 0; i < p.cells.size(); ++i) {
                    const hvzImage::THvzFrame &c = p.cells[i];
                    ASSERT_TRUE(finite(c));
                    if (overlaps)
                        continue; // overlapping rows reach into the board's row too
                    if (p.hasBoard) {
                        EXPECT_FALSE(meets(c, p.boardFrame)) << "area " << a << " cell " << i;
                    }
                    const double slack = 1e-9 * (area.frame.w + area.frame.h);
                    EXPECT_GE(c.cx - c.w / 2, area.frame.cx - area.frame.w / 2 - slack) << "area " << a;
                    EXPECT_LE(c.cx + c.w / 2, area.frame.cx + area.frame.w / 2 + slack) << "area " << a;
                    EXPECT_GE(c.cy - c.h / 2, area.frame.cy - area.frame.h / 2 - slack) << "area " << a;
                    EXPECT_LE(c.cy + c.h / 2, area.frame.cy + area.frame.h / 2 + slack) << "area " << a;
                    for (size_t j = i + 1; j < p.cells.size(); ++j)
                        if (meets(c, p.cells[j])) {
                            ADD_FAILURE() << "area " << a << " cells " << i << " and " << j << " overlap";
                            break;
                        }
                }
                const bool plain = area.holes.empty() && area.groups.empty() && area.board == 0 && area.firstRow == 0 &&
                                   area.lastRow == 0;
                if (plain && (r.flags & CArrangement::LayoutModeMask) == 1 && !p.cells.empty()) {
                    size_t fewest = SIZE_MAX, most = 0;
                    for (const auto &[y, row] : rowsOf(p)) {
                        fewest = std::min(fewest, row.size());
                        most = std::max(most, row.size());
                    }
                    EXPECT_LE(most - fewest, 1u) << "area " << a;
                }
            }
            EXPECT_GE(cells, size_t(subjects));
        }
    }
    EXPECT_GT(solved, 15);
}

// Rows given up above the board's row close up; the board moves with its row and stays clear of the
// cells (left where the grid first put it, it would sit across the rows that moved).
TEST(ArrangementSolver, BoardStaysInItsRow)
{
    struct Case {
        double w, h;
        int board, firstRow, align, count, flags;
        double shapeW, shapeH, boardW;
    } cases[] = {
        {100, 90, 5, 2, 0, 4, 0x101, 4, 2, 2},
        {100, 90, 5, 2, 2, 3, 2, 2, 2, 3},
        {100, 60, 1, 2, 0, 3, 3, 4, 2, 2},
        {150, 118, 5, 2, 0, 3, 2, 3, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " count " + std::to_string(c.count));
        CArrangement::AREA a = blockArea(c.w, c.h, c.board);
        a.firstRow = c.firstRow;
        a.align = c.align;
        Request r = single(a, c.count, c.flags);
        r.cellShape = {CArrangement::UnitsRelative, c.shapeW, c.shapeH, 0};
        r.boardSize = {CArrangement::UnitsRelative, c.boardW, 1, 0};
        std::vector<Placement> p;
        ASSERT_TRUE(solve(r, p).first);
        ASSERT_TRUE(p[0].hasBoard);
        for (const hvzImage::THvzFrame &cell : p[0].cells)
            EXPECT_FALSE(meets(cell, p[0].boardFrame)) << cell.cx << " " << cell.cy;
    }
}

// A cancel test that first answers "cancelled" at its k-th call, for every k until a run
// completes: each run ends as the reference's does, (false, "") without placements up to the
// shares and with the placements of the areas done so far after them.
TEST(ArrangementSolver, CancelledAtEveryPollPoint)
{
    std::mt19937 random(kCorpusSeed + 3);
    Mix mix;
    mix.minAreas = 3;
    mix.maxHoles = 2;
    for (int request = 0; request < 4; ++request) {
        Request r = randomRequest(random, mix);
        std::vector<Placement> full;
        if (!solve(r, full).first) {
            --request;
            continue;
        }
        QJsonArray json;
        std::vector<std::pair<bool, CString>> results;
        std::vector<std::vector<Placement>> placements;
        for (int k = 1;; ++k) {
            int calls = 0;
            std::vector<Placement> p;
            const auto result = CArrangement::Solve(r, p, [&] { return ++calls >= k; });
            if (result.first)
                break;
            EXPECT_EQ(result.second, CString());
            if (!p.empty()) {
                ASSERT_EQ(p.size(), full.size());
            }
            results.push_back(result);
            placements.push_back(p);
            json.append(toJson(r, k));
        }
        ASSERT_GT(results.size(), size_t(r.areaSet.areas.size()));
        EXPECT_FALSE(placements.front().size());
        const QJsonArray answers = referenceAnswers(json);
        ASSERT_EQ(answers.size(), int(results.size()));
        for (size_t k = 0; k < results.size(); ++k)
            EXPECT_EQ(
                compareWithReference(results[k].first, results[k].second, placements[k], answers.at(int(k)).toObject()),
                "")
                << "request " << request << " cancelled at call " << k + 1;
    }
}

// Requests a template file can carry that no cell size fits: sizes that are not positive and
// finite end every pivot, as do grids past 2^22 cells; nothing is infinite or NaN in an answer.
TEST(ArrangementSolver, UnusableSizes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        hvzImage::THvzFrame frame;
        hvzImage::THvzSize shape;
        hvzImage::THvzSize board;
        int boardCode;
    } cases[] = {
        {"shape width 0", {4, 50, 50, 100, 100, 0}, {2, 0, 1, 0}, {2, 1, 1, 0}, 0},
        {"negative shape", {4, 50, 50, 100, 100, 0}, {2, -1, 1, 0}, {2, 1, 1, 0}, 0},
        {"infinite shape", {4, 50, 50, 100, 100, 0}, {2, inf, 1, 0}, {2, 1, 1, 0}, 0},
        {"NaN shape", {4, 50, 50, 100, 100, 0}, {2, 1, nan, 0}, {2, 1, 1, 0}, 0},
        {"NaN board size", {4, 50, 50, 100, 100, 0}, {2, 1, 1, 0}, {2, nan, 1, 0}, 1},
        {"zero board height", {4, 50, 50, 100, 100, 0}, {2, 1, 1, 0}, {2, 1, 0, 0}, 3},
        {"infinite frame", {4, 50, 50, inf, 100, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}, 0},
        {"NaN centre", {4, nan, 50, 100, 100, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}, 0},
        {"near-flat frame", {4, 50, 50, 1e12, 1e-3, 0}, {2, 1, 1, 0}, {2, 1, 1, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CArrangement::AREA a;
        a.frame = c.frame;
        a.board = c.boardCode;
        Request r = single(a, 10, 1);
        r.cellShape = c.shape;
        r.boardSize = c.board;
        std::vector<Placement> p;
        const auto [ok, message] = solve(r, p);
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, CString(CArrangement::kNoBlockSize));
        EXPECT_TRUE(p.empty());
    }
}

// A page whose subjects are not matched yet asks for 0 subjects: its areas get no cells and their
// boards finite frames.
TEST(ArrangementSolver, NoSubjectsWithBoards)
{
    for (const int flags : {1, 3, 5, 0x12}) {
        SCOPED_TRACE(flags);
        Request r;
        r.areaSet.areas = {blockArea(100, 80, 1), blockArea(60, 120, 4)};
        r.count = 0;
        r.flags = flags;
        r.boardSize = {CArrangement::UnitsRelative, 2, 1, 0};
        std::vector<Placement> p;
        ASSERT_TRUE(solve(r, p).first);
        for (const Placement &placement : p) {
            EXPECT_TRUE(placement.cells.empty());
            EXPECT_TRUE(finite(placement.boardFrame));
            EXPECT_TRUE(std::isfinite(placement.cellSize.w) && std::isfinite(placement.cellSize.h));
        }
    }
}

// Twelve arrangements drawn to PNG with PIL (build/tests/composite/arrangements/), one per kind of
// request, for a person to look at; the test checks only that they were written.
TEST(ArrangementSolver, DrawsArrangements)
{
    std::mt19937 random(kCorpusSeed + 4);
    const QString folder = QStringLiteral(TEST_BINARY_DIR "/arrangements");
    QDir().mkpath(folder);
    QJsonArray drawings;
    for (int i = 0; drawings.size() < 12; ++i) {
        Mix mix;
        mix.minCount = 20;
        mix.maxCount = 120;
        Request r = randomRequest(random, mix);
        r.flags = (r.flags & ~CArrangement::LayoutModeMask) | (1 + drawings.size() % 5);
        r.areaSet.scaleX = r.areaSet.scaleY = 1;
        r.areaSet.offsetX = r.areaSet.offsetY = 0;
        double x = 0; // the areas side by side, so that none hides another
        for (CArrangement::AREA &a : r.areaSet.areas) {
            a.frame = hvzImage::ConvertRectUnits(a.frame, CArrangement::UnitsMillimetres);
            const double dx = x + a.frame.w / 2 - a.frame.cx;
            const double dy = a.frame.h / 2 - a.frame.cy;
            a.frame.cx += dx;
            a.frame.cy += dy;
            x += a.frame.w + 10;
            for (hvzImage::THvzFrame &hole : a.holes) {
                hole = hvzImage::ConvertRectUnits(hvzImage::FrameBoundingFrame(hole), CArrangement::UnitsMillimetres);
                hole.cx += dx;
                hole.cy += dy;
            }
        }
        std::vector<Placement> placements;
        if (!solve(r, placements).first)
            continue;
        const QJsonObject request = toJson(r);
        QJsonArray answers;
        for (const Placement &p : placements) {
            QJsonArray cells, order;
            for (const hvzImage::THvzFrame &f : p.cells)
                cells.append(QJsonArray{f.units, f.cx, f.cy, f.w, f.h, f.rotation});
            for (const int32_t k : p.order)
                order.append(k);
            const hvzImage::THvzFrame &b = p.boardFrame;
            answers.append(QJsonObject{{"cells", cells},
                                       {"order", order},
                                       {"hasBoard", p.hasBoard},
                                       {"board", QJsonArray{b.units, b.cx, b.cy, b.w, b.h, b.rotation}}});
        }
        drawings.append(
            QJsonObject{{"name", QStringLiteral("arrangement-%1-mode%2").arg(drawings.size()).arg(r.flags & 0xf)},
                        {"areas", request["areas"]},
                        {"placements", answers}});
    }
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/draw_arrangements.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray out = RunPython(QString::fromUtf8(script.readAll()),
                                     QJsonDocument(QJsonObject{{"folder", folder}, {"drawings", drawings}}).toJson());
    EXPECT_EQ(out.trimmed(), "12");
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("arrangement-%1-*.png").arg(i)}).size() == 1) << i;
}

// A group whose area list names an area of other group names: the group's cells do not count that
// area's, and an area holding more cells than the group has left takes the rest of the quota (the
// proportional share would divide by the group's 0 cells left).
TEST(ArrangementSolver, GroupListingAnotherArea)
{
    Request r;
    r.areaSet.areas = {blockArea(100, 100), blockArea(100, 100), blockArea(100, 100)};
    r.areaSet.areas[1].grouped = true;
    r.areaSet.areas[1].groups = {CString("blue")};
    r.areaSet.areas[2].grouped = true;
    r.areaSet.areas[2].groups = {CString("red")};
    CArrangement::GROUP blue;
    blue.id = 1;
    blue.count = 4;
    blue.areas = {1, 2}; // area 2 shows red
    r.areaSet.groups[{CString("blue")}] = blue;
    r.count = 10;
    r.flags = 1;
    std::vector<Placement> p;
    ASSERT_TRUE(solve(r, p).first);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].cells.size(), 6u);
    EXPECT_EQ(p[1].cells.size(), 4u);
    EXPECT_TRUE(p[2].cells.empty());
}

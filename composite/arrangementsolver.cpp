// CArrangement: the solver. A search over a pivot area's grid finds the largest cell size that
// seats every subject, the subjects are shared over the areas, each area's rows are trimmed to its
// share in the pattern of the layout mode, and the cells are laid out as frames.
#include "composite/arrangement.h"
#include "composite/layoutmodes.h"
#include "composite/lengthunits.h"
#include "imaging/include/hvz/framemaths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using hvzImage::ConvertRectUnits;
using hvzImage::ConvertUnits;
using hvzImage::FrameFitSize;
using hvzImage::THvzFrame;
using hvzImage::THvzSize;

namespace {

using AREA = CArrangement::AREA;

// Cells of at most this area (square millimetres; other units compared unconverted) end a pivot.
constexpr double kSmallestCellArea = 20;
// The largest grid a part may have; a request that needs more ends the pivot.
constexpr int64_t kMaxGridCells = int64_t(1) << 22;
// Without WideGrowth a column is added only while the row left unused stays below this share of a
// row's height.
constexpr double kGrowthSlack = 0.3;
constexpr double kTwipsPerMillimetre = 56.69291338582677;

// Thrown while sizing a grid that would pass kMaxGridCells or whose size is not a number: the
// pivot being searched ends.
struct GridOutOfRange {};

struct EdgeBox {
    double left, top, right, bottom;
};

EdgeBox edgesOf(const THvzFrame &f)
{
    return {f.cx - f.w * 0.5, f.cy - f.h * 0.5, f.cx + f.w * 0.5, f.cy + f.h * 0.5};
}

bool isFinite(const THvzFrame &f)
{
    return std::isfinite(f.cx) && std::isfinite(f.cy) && std::isfinite(f.w) && std::isfinite(f.h) &&
           std::isfinite(f.rotation);
}

bool isPositiveFinite(const THvzSize &s)
{
    return std::isfinite(s.w) && std::isfinite(s.h) && s.w > 0 && s.h > 0;
}

// A corner of a frame turned with it, computed as the frame helpers compute theirs.
hvzImage::PlanePoint turned(const THvzFrame &f, double x, double y)
{
    return hvzImage::RotatePoint(x, y, f.cx, f.cy, f.rotation);
}
hvzImage::PlanePoint topLeft(const THvzFrame &f)
{
    return turned(f, f.cx - f.w * 0.5, f.cy - f.h * 0.5);
}
hvzImage::PlanePoint topRight(const THvzFrame &f)
{
    return turned(f, (f.w - f.w * 0.5) + f.cx, f.cy - f.h * 0.5);
}
hvzImage::PlanePoint bottomLeft(const THvzFrame &f)
{
    return turned(f, f.cx - f.w * 0.5, (f.h - f.h * 0.5) + f.cy);
}
hvzImage::PlanePoint bottomRight(const THvzFrame &f)
{
    return turned(f, (f.w - f.w * 0.5) + f.cx, (f.h - f.h * 0.5) + f.cy);
}

bool inside(const hvzImage::PlanePoint &p, const EdgeBox &b)
{
    return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
}

// A hole's bounding box in the given units.
EdgeBox holeBox(const THvzFrame &hole, int32_t units)
{
    return edgesOf(ConvertRectUnits(hvzImage::FrameBoundingFrame(hole), units));
}

// A column or row index, truncated and kept within 0 and `last` (NaN gives 0).
int64_t cellIndex(double q, int32_t last)
{
    return q >= 0 ? int64_t(std::min(std::trunc(q), double(last))) : 0;
}

int64_t truncated(double q)
{
    if (!(std::fabs(q) < double(kMaxGridCells)))
        throw GridOutOfRange();
    return int64_t(std::trunc(q));
}

// How many lengths k span: k cells of length c overlapping by o span c × span(k, o).
double span(int64_t k, double o)
{
    return double(k) - double(k - 1) * o;
}

// The number of cells of length c that fit in L with overlap o.
int32_t countFor(double L, double c, double o)
{
    int64_t k = truncated(L / c) + 1;
    while (L / span(k, o) > c)
        if (++k > kMaxGridCells)
            throw GridOutOfRange();
    return int32_t(k - 1);
}

int32_t RowsThatFit(double L, double c, double o)
{
    int64_t n = truncated(L / c);
    while (c < L / (double(n + 1) - double(n) * o))
        if (++n > kMaxGridCells)
            throw GridOutOfRange();
    return int32_t(n);
}

double toMillimetres(double length, int32_t units)
{
    if (units == CArrangement::UnitsInches)
        return length * kMillimetresPerInch;
    if (units == CArrangement::UnitsTwips)
        return length / kTwipsPerMillimetre;
    return length;
}

int64_t triangle(int64_t rows)
{
    return rows * (rows + 1) / 2;
}

// The rows of a part as runs of consecutive available cells.
struct GRID {
    struct RUN {
        double centre;    // in cell widths from the row's left edge
        int64_t count;    // cells in use
        int64_t capacity; // the run's length
        int64_t spare;    // starts as the length; compared with count for parity
    };
    // A row's runs: a slice of the grid's list of runs, which never grows once made (a grid of
    // millions of rows makes no allocation per row).
    struct RUNS {
        RUN *first = nullptr;
        size_t n = 0;

        size_t size() const { return n; }
        bool empty() const { return n == 0; }
        RUN *begin() const { return first; }
        RUN *end() const { return first + n; }
        RUN &front() const { return first[0]; }
        RUN &back() const { return first[n - 1]; }
        RUN &operator[](size_t i) const { return first[i]; }
    };
    struct ROW {
        RUNS runs;
        int64_t cells = 0;  // the runs' counts added up
        bool gap = false;   // the row had an unavailable cell when the grid was made
        bool board = false; // the row holds the board box
    };

    GRID(int32_t columns, int32_t rowCount, const std::vector<uint8_t> &cells, int32_t boardRow = -1) : width(columns)
    {
        rows.resize(size_t(rowCount));
        changed.assign(size_t(rowCount), 0);
        if (boardRow >= 0 && boardRow < rowCount)
            rows[size_t(boardRow)].board = true;
        // A run starts at every cell that can take a subject after one that cannot or a row's start.
        size_t runStarts = 0;
        for (int32_t r = 0; r < rowCount; ++r) {
            const uint8_t *bits = cells.data() + size_t(r) * size_t(columns);
            for (int32_t j = 0; j < columns; ++j)
                runStarts += bits[j] && (j == 0 || !bits[j - 1]);
        }
        allRuns.reserve(runStarts);
        for (int32_t r = 0; r < rowCount; ++r) {
            const size_t runsBefore = allRuns.size();
            const uint8_t *bits = cells.data() + size_t(r) * size_t(columns);
            ROW &row = rows[size_t(r)];
            for (int32_t j = 0; j < columns;) {
                if (!bits[j]) {
                    row.gap = true;
                    ++j;
                    continue;
                }
                int32_t k = 0;
                while (j + k < columns && bits[j + k])
                    ++k;
                allRuns.push_back({j + k * 0.5, k, k, k});
                row.cells += k;
                j += k;
            }
            row.runs.n = allRuns.size() - runsBefore;
            total += row.cells;
        }
        RUN *first = allRuns.data();
        for (ROW &row : rows) {
            row.runs.first = first;
            first += row.runs.n;
        }
    }
    GRID(const GRID &) = delete; // the rows point into allRuns
    GRID &operator=(const GRID &) = delete;

    int32_t rowCount() const { return int32_t(rows.size()); }

    int64_t RowCells(int32_t r) const { return rows[size_t(r)].cells; }

    double LeadingExtent(int32_t r) const
    {
        const RUNS &runs = rows[size_t(r)].runs;
        if (runs.empty())
            return 0;
        const RUN &first = runs.front();
        if (runs.size() == 1)
            return width / 2.0 - (first.centre - first.count / 2.0);
        return width / 2.0 - (first.capacity / 2.0 + first.centre - first.count);
    }

    double TrailingExtent(int32_t r) const
    {
        const RUNS &runs = rows[size_t(r)].runs;
        if (runs.empty())
            return 0;
        const RUN &last = runs.back();
        if (runs.size() == 1)
            return last.count / 2.0 + last.centre - width / 2.0;
        return last.centre - last.capacity / 2.0 + last.count - width / 2.0;
    }

    // Drops the last row.
    void RemoveLastRow()
    {
        total -= rows.back().cells;
        rows.pop_back();
        changed.pop_back();
        changedRows.erase(std::remove(changedRows.begin(), changedRows.end(), rowCount()), changedRows.end());
    }

    // One cell less in run i of row r; a run with no cell left gives none (answers false).
    bool GiveUp(int32_t r, size_t i)
    {
        RUN &run = rows[size_t(r)].runs[i];
        if (run.count <= 0)
            return false;
        --run.count;
        --rows[size_t(r)].cells;
        --total;
        ++givenUp;
        Touch(r);
        return true;
    }

    // The first and the last run of row r each give up a cell; true when either did.
    bool GiveUpEnds(int32_t r)
    {
        const bool first = GiveUp(r, 0);
        const bool last = GiveUp(r, rows[size_t(r)].runs.size() - 1);
        return first || last;
    }

    // n more cells in run i of row r.
    void Add(int32_t r, size_t i, int64_t n)
    {
        rows[size_t(r)].runs[i].count += n;
        rows[size_t(r)].cells += n;
        total += n;
        Touch(r);
    }

    // Notes a row whose runs changed since the changes were last taken.
    void Touch(int32_t r)
    {
        if (!changed[size_t(r)]) {
            changed[size_t(r)] = 1;
            changedRows.push_back(r);
        }
    }

    // The rows changed since the last call, each once; runs that have no cell left are dropped
    // from them (only a changed row can hold one).
    std::vector<int32_t> TakeChanges()
    {
        std::vector<int32_t> taken;
        taken.swap(changedRows);
        for (const int32_t r : taken) {
            changed[size_t(r)] = 0;
            RUNS &runs = rows[size_t(r)].runs;
            runs.n = size_t(std::remove_if(runs.begin(), runs.end(), [](const RUN &run) { return run.count == 0; }) -
                            runs.begin());
        }
        return taken;
    }

    int32_t width;
    int64_t total = 0;
    int64_t givenUp = 0; // cells given up, the work of the trimming
    std::vector<ROW> rows;

private:
    std::vector<RUN> allRuns;
    std::vector<uint8_t> changed; // per row: listed in changedRows
    std::vector<int32_t> changedRows;
};

// Layout's result for one part.
struct LAYOUT {
    struct SEGMENT {
        size_t first;
        size_t count;
    };
    std::vector<THvzFrame> frames;              // row by row, runs and cells left to right
    std::vector<std::vector<size_t>> fillOrder; // per row the frame indices in fill order
    std::vector<std::vector<SEGMENT>> segments; // per row one segment per run
    THvzFrame board;                            // the board box, sized to the cells
    bool cancelled = false;                     // the layout stopped before its last row
};

// The fill order of a run of k cells (positions from the left) by the place option.
std::vector<int64_t> placeOrder(int64_t k, int32_t place, int32_t align, int32_t row)
{
    std::vector<int64_t> order;
    order.reserve(size_t(k));
    switch (place) {
    case CArrangement::PlaceRightToLeft:
        for (int64_t p = k - 1; p >= 0; --p)
            order.push_back(p);
        break;
    case CArrangement::PlaceAlternate: {
        int64_t p = row % 2 == 0 ? 1 : 0;
        if (align == CArrangement::AlignLeft)
            p = 1;
        else if (align == CArrangement::AlignRight)
            p = k % 2 == 0 ? 0 : 1;
        for (int64_t q = p; q < k; q += 2)
            order.push_back(q);
        for (int64_t q = 1 - p; q < k; q += 2)
            order.push_back(q);
        break;
    }
    case CArrangement::PlaceFromTheEnds:
        for (int64_t i = 0; i < k; ++i)
            order.push_back(i % 2 == 0 ? k - 1 - i / 2 : i / 2);
        break;
    case CArrangement::PlaceFromTheMiddle: {
        if (k == 0)
            break;
        int64_t l = k % 2 == 1 ? (k - 1) / 2 : k / 2 - 1;
        int64_t r = l + 1;
        order.push_back(l--);
        if (k % 2 == 0)
            order.push_back(r++);
        while (l >= 0 || r < k) {
            if (l >= 0)
                order.push_back(l--);
            if (r < k)
                order.push_back(r++);
        }
        break;
    }
    default:
        for (int64_t p = 0; p < k; ++p)
            order.push_back(p);
    }
    return order;
}

// The working object of one area during a search pass.
class PART {
public:
    PART(const AREA &area, const THvzSize &boardSize, double horizontalOverlap, double verticalOverlap, bool singleRow,
         int64_t &marked);

    int32_t BuildCells();
    int32_t FitToCells();
    int32_t SetCellSize(const THvzSize &size);
    void Grow(int32_t flags);
    bool CanHold(int32_t count) const;
    // Polls `cancelled` before each pass of its removal loop and stops trimming once it answers true.
    double Distribute(int64_t share, int32_t flags, bool grouped, const std::function<bool()> &cancelled);
    // Polls `cancelled` before each row; once it answers true the layout stops and says so.
    LAYOUT Layout(double fillRatio, int32_t flags, const std::function<bool()> &cancelled) const;
    // Gives up every cell: the part offers nothing and lays out nothing.
    void Empty();
    void SetShape(const THvzSize &shape);
    // Sizes the grid; throws GridOutOfRange beyond kMaxGridCells.
    void SetGrid(int32_t columns, int32_t rows);

    THvzFrame frame;
    const AREA &area;
    const THvzSize &boardSize;
    double horizontalOverlap;
    double verticalOverlap;
    bool singleRow;
    double shapeWidth = 1;
    double shapeHeight = 1;
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<uint8_t> cells; // rows × columns, row by row; 1 = can take a subject
    int32_t available = 0;
    int32_t boardRow = -1; // the grid row of the board box
    THvzFrame usedFrame{CArrangement::UnitsRelative, 0, 0, 1, 1, 0};
    THvzSize cellSize{CArrangement::UnitsRelative, 1.0, 1.0, 0};
    THvzFrame boardFrame{CArrangement::UnitsRelative, 0, 0, 1, 1, 0};
    std::shared_ptr<GRID> grid;
    int64_t &marked; // the solve's count of cells marked by BuildCells

private:
    void fitUsedFrame();
    void trimFixedRow(GRID &g, int32_t row, int32_t wanted) const;
    static void topUp(GRID &g, int64_t share, int32_t firstFree, int32_t lastFree);
};

PART::PART(const AREA &a, const THvzSize &board, double ho, double vo, bool single, int64_t &markedCells)
    : frame(a.frame), area(a), boardSize(board), horizontalOverlap(ho), verticalOverlap(vo), singleRow(single),
      marked(markedCells)
{
    cellSize.units = frame.units;
    // Holes that cover a whole edge cut the frame; the rest are left to BuildCells.
    for (const THvzFrame &hole : area.holes) {
        const EdgeBox box = holeBox(hole, frame.units);
        const auto bl = bottomLeft(frame);
        if (inside(bl, box) && inside(bottomRight(frame), box)) {
            const double d = std::fabs(bl.y - box.top);
            frame.h -= d;
            frame.cy -= d / 2;
        }
        const auto tl = topLeft(frame);
        if (inside(tl, box) && inside(topRight(frame), box)) {
            const double d = std::fabs(tl.y - box.bottom);
            frame.h -= d;
            frame.cy += d / 2;
        }
        const auto tr = topRight(frame);
        if (inside(tr, box) && inside(bottomRight(frame), box)) {
            const double d = std::fabs(tr.x - box.left);
            frame.w -= d;
            frame.cx -= d / 2;
        }
        const auto tl2 = topLeft(frame);
        if (inside(tl2, box) && inside(bottomLeft(frame), box)) {
            const double d = std::fabs(tl2.x - box.right);
            frame.w -= d;
            frame.cx += d / 2;
        }
    }
    if (frame.w < 0)
        frame.w = 0;
    if (frame.h < 0)
        frame.h = 0;
}

void PART::SetShape(const THvzSize &shape)
{
    shapeWidth = shape.w;
    shapeHeight = shape.h;
}

void PART::SetGrid(int32_t c, int32_t r)
{
    if (int64_t(c) * int64_t(r) > kMaxGridCells)
        throw GridOutOfRange();
    columns = c;
    rows = r;
}

void PART::fitUsedFrame()
{
    usedFrame = frame;
    usedFrame.w = frame.w + 2 * ((cellSize.w * span(columns, horizontalOverlap) - frame.w) * 0.5);
    usedFrame.h = frame.h + 2 * ((cellSize.h * span(rows, verticalOverlap) - frame.h) * 0.5);
}

int32_t PART::BuildCells()
{
    available = 0;
    boardRow = -1;
    if (rows < 1 || columns < 1)
        return 0;
    const size_t C = size_t(columns);
    cells.assign(size_t(rows) * C, 1);
    marked += int64_t(cells.size());
    int64_t left = int64_t(rows) * columns;
    const double stepX = usedFrame.w / span(columns, horizontalOverlap);
    const double stepY = usedFrame.h / span(rows, verticalOverlap);
    const auto corner = topLeft(usedFrame);
    const auto far = bottomRight(usedFrame);
    for (const THvzFrame &hole : area.holes) {
        const EdgeBox box = holeBox(hole, usedFrame.units);
        const double l = std::max(box.left, corner.x);
        const double r = std::min(box.right, far.x);
        const double t = std::max(box.top, corner.y);
        const double b = std::min(box.bottom, far.y);
        if (!(l < r && t < b))
            continue;
        // Every cell box has the same size: the cell fitted into one step.
        const THvzFrame cellBox = FrameFitSize({usedFrame.units, 0, 0, stepX, stepY, 0}, cellSize);
        const int64_t c0 = cellIndex((l - corner.x) / stepX, columns);
        const int64_t c1 = cellIndex((r - corner.x) / stepX, columns - 1);
        const int64_t r0 = cellIndex((t - corner.y) / stepY, rows);
        const int64_t r1 = cellIndex((b - corner.y) / stepY, rows - 1);
        for (int64_t row = r0; row <= r1; ++row) {
            const double cy = corner.y + row * stepY + stepY / 2;
            const double cellTop = cy - cellBox.h * 0.5;
            const double cellBottom = cy + cellBox.h * 0.5;
            if (!(std::min(cellBottom, box.bottom) - std::max(cellTop, box.top) > 0))
                continue;
            for (int64_t col = c0; col <= c1; ++col) {
                uint8_t &bit = cells[size_t(row) * C + size_t(col)];
                if (!bit)
                    continue;
                const double cx = corner.x + col * stepX + stepX / 2;
                const double cellLeft = cx - cellBox.w * 0.5;
                const double cellRight = cx + cellBox.w * 0.5;
                if (std::min(cellRight, box.right) - std::max(cellLeft, box.left) > 0) {
                    bit = 0;
                    --left;
                }
            }
        }
    }
    if (left > 0 && area.board != 0) {
        const double F = (boardSize.w / boardSize.h) * stepY / stepX;
        if (!(F <= columns))
            return 0;
        const int64_t O = int64_t(std::floor(columns * 0.5 - F * 0.5));
        const int64_t E = int64_t(std::ceil(F * 0.5 + columns * 0.5));
        int32_t start = 0;
        int32_t d = 1;
        switch (area.board) {
        case CArrangement::BoardMiddle:
            start = rows / 2;
            break;
        case CArrangement::BoardSecond:
            start = rows > 1 ? 1 : 0;
            break;
        case CArrangement::BoardBottom:
            start = rows - 1;
            d = -1;
            break;
        case CArrangement::BoardSecondLast:
            start = rows > 1 ? rows - 2 : rows - 1;
            d = -1;
            break;
        default:
            break;
        }
        auto freeRow = [&](int32_t row) {
            for (int64_t j = O; j < E; ++j)
                if (!cells[size_t(row) * C + size_t(j)])
                    return false;
            return true;
        };
        int32_t found = -1;
        for (int32_t row = start; row >= 0 && row < rows && found < 0; row += d)
            if (freeRow(row))
                found = row;
        for (int32_t row = start - d; row >= 0 && row < rows && found < 0; row -= d)
            if (freeRow(row))
                found = row;
        if (found < 0)
            return 0;
        for (int64_t j = O; j < E; ++j)
            cells[size_t(found) * C + size_t(j)] = 0;
        left -= E - O;
        if (left > 0) {
            boardFrame = {usedFrame.units, usedFrame.cx, found * stepY + corner.y + stepY / 2, F * stepX, stepY, 0};
            boardRow = found;
        }
    }
    if (left > 0)
        available = int32_t(left);
    return available;
}

int32_t PART::FitToCells()
{
    const double s = std::min(frame.w / span(columns, horizontalOverlap) / shapeWidth,
                              frame.h / span(rows, verticalOverlap) / shapeHeight);
    cellSize.w = s * shapeWidth;
    cellSize.h = s * shapeHeight;
    fitUsedFrame();
    return BuildCells();
}

int32_t PART::SetCellSize(const THvzSize &size)
{
    cellSize.w = ConvertUnits(size.w, size.units, cellSize.units);
    cellSize.h = ConvertUnits(size.h, size.units, cellSize.units);
    cellSize.rotation = size.rotation;
    const int32_t c = countFor(frame.w, cellSize.w, horizontalOverlap);
    SetGrid(c, singleRow ? 1 : countFor(frame.h, cellSize.h, verticalOverlap));
    fitUsedFrame();
    return BuildCells();
}

void PART::Grow(int32_t flags)
{
    if (singleRow) {
        SetGrid(columns + 1, rows);
        FitToCells();
        return;
    }
    const double W = frame.w;
    const double H = frame.h;
    const double ho = horizontalOverlap;
    const double vo = verticalOverlap;
    const double cw = cellSize.w;
    const double ch = cellSize.h;
    for (;;) {
        const int32_t C = columns;
        const int32_t R = rows;
        const int64_t widerC = int64_t(C) + 1;
        const double wA = W / span(widerC, ho);
        const double hA = ch * wA / cw;
        const double hB = H / (double(int64_t(R) + 1) - double(R) * vo);
        const double wB = cw * hB / ch;
        const bool columnsWin =
            hA * wA > wB * hB &&
            ((flags & CArrangement::WideGrowth) ||
             kGrowthSlack * hA > (H - span(R, vo) * hA) / (double(int64_t(R) - 1) - double(int64_t(R) - 2) * vo));
        if (columnsWin) {
            if (widerC > kMaxGridCells)
                throw GridOutOfRange();
            const int32_t newRows = std::max(RowsThatFit(H, hA, vo), R);
            SetGrid(int32_t(widerC), newRows != 0 ? newRows : 1);
            if (newRows != 0)
                break;
        } else {
            if (int64_t(R) + 1 > kMaxGridCells)
                throw GridOutOfRange();
            const int32_t newColumns = std::max(countFor(W, wB, ho), C);
            SetGrid(newColumns != 0 ? newColumns : 1, R + 1);
            if (newColumns != 0)
                break;
        }
    }
    FitToCells();
}

bool PART::CanHold(int32_t count) const
{
    if (area.firstRow == 0 && area.lastRow == 0)
        return true;
    if (area.firstRow != 0 && area.lastRow != 0 && rows < 2)
        return false;
    if (rows < 1)
        return false;
    // The cells that can take a subject in rows of the grid, counted where they are marked.
    const auto available = [this](size_t firstRow, size_t rowCount) -> int64_t {
        if (columns < 1)
            return 0;
        const auto from = cells.begin() + std::ptrdiff_t(firstRow * size_t(columns));
        return std::count(from, from + std::ptrdiff_t(rowCount * size_t(columns)), uint8_t(1));
    };
    const int64_t F = available(0, 1);
    const int64_t L = available(size_t(rows) - 1, 1);
    if (area.firstRow > F || area.lastRow > L)
        return false;
    return available(0, size_t(rows)) + (area.firstRow - F) + (area.lastRow - L) > count;
}

void PART::Empty()
{
    columns = 0;
    rows = 0;
    cells.clear();
    available = 0;
}

// A fixed first or last row gives up cells until it holds the wanted number; a row whose runs have
// nothing left to give keeps what it has.
void PART::trimFixedRow(GRID &g, int32_t row, int32_t wanted) const
{
    const GRID::RUNS &runs = g.rows[size_t(row)].runs;
    while (runs.size() > 0) {
        const int64_t cellsNow = g.RowCells(row);
        if (!(wanted < cellsNow))
            break;
        const bool gave = runs.size() == 1 || cellsNow - wanted < 2 ? g.GiveUp(row, 0) : g.GiveUpEnds(row);
        if (!gave)
            break;
    }
}

// Modes 3 and 5 fill the last free row that has a run up to the share.
void PART::topUp(GRID &g, int64_t share, int32_t firstFree, int32_t lastFree)
{
    if (g.total >= share)
        return;
    int32_t r = lastFree;
    while (r >= firstFree && g.rows[size_t(r)].runs.empty())
        --r;
    if (r < firstFree)
        return;
    const size_t runs = g.rows[size_t(r)].runs.size();
    const int64_t need = share - g.total;
    if (runs == 1) {
        g.Add(r, 0, need);
    } else {
        const int64_t steps = (need + 1) / 2;
        g.Add(r, 0, steps);
        g.Add(r, runs - 1, steps);
    }
}

// A binary tree over the places of a sequence in which every node joins its two children, kept up
// to date one place at a time in O(log places). Place sets a place alone; Build then brings the
// tree up to date with every placed one.
template <typename T, typename JOIN> class JOIN_TREE {
public:
    JOIN_TREE(size_t places, T none, JOIN join) : m_leaves(1), m_join(join)
    {
        while (m_leaves < places)
            m_leaves *= 2;
        m_nodes.assign(2 * m_leaves, none);
    }

    void Place(size_t place, T value) { m_nodes[m_leaves + place] = value; }
    void Build()
    {
        for (size_t k = m_leaves - 1; k >= 1; --k)
            join(k);
    }
    void Set(size_t place, T value)
    {
        Place(place, value);
        for (size_t k = (m_leaves + place) / 2; k >= 1; k /= 2)
            join(k);
    }

    // The join of every place; node k's children are 2k and 2k + 1, the leaves start at Leaves().
    T Root() const { return m_nodes[1]; }
    T Node(size_t k) const { return m_nodes[k]; }
    size_t Leaves() const { return m_leaves; }

private:
    void join(size_t k) { m_nodes[k] = m_join(m_nodes[2 * k], m_nodes[2 * k + 1]); }

    size_t m_leaves;
    JOIN m_join;
    std::vector<T> m_nodes;
};

// Rows by the kinds a pass looks for (bits), for the first or the last row of some kinds.
class ROW_KINDS {
public:
    explicit ROW_KINDS(size_t rows) : m_tree(rows, 0, std::bit_or<uint8_t>()) {}

    void Place(size_t row, uint8_t kinds) { m_tree.Place(row, kinds); }
    void Build() { m_tree.Build(); }
    void Set(size_t row, uint8_t kinds) { m_tree.Set(row, kinds); }

    // The first (or last) row of one of the kinds, or -1.
    int64_t Find(uint8_t kinds, bool last) const
    {
        if (!(m_tree.Root() & kinds))
            return -1;
        size_t k = 1;
        while (k < m_tree.Leaves()) {
            const size_t preferred = last ? 2 * k + 1 : 2 * k;
            k = (m_tree.Node(preferred) & kinds) ? preferred : preferred ^ 1;
        }
        return int64_t(k - m_tree.Leaves());
    }

private:
    JOIN_TREE<uint8_t, std::bit_or<uint8_t>> m_tree;
};

// The row of a scan order that reaches furthest from the centre among the rows that have cells:
// the first in the order among rows that reach as far.
class FARTHEST_ROW {
public:
    explicit FARTHEST_ROW(size_t places) : m_reach(places, 0), m_tree(places, -1, Farther{&m_reach}) {}
    FARTHEST_ROW(const FARTHEST_ROW &) = delete; // the tree reads m_reach
    FARTHEST_ROW &operator=(const FARTHEST_ROW &) = delete;

    // The reach of the row at a place of the order; a row without cells is never the farthest.
    void Place(size_t place, double reach, bool hasCells)
    {
        m_reach[place] = reach;
        m_tree.Place(place, hasCells ? int32_t(place) : -1);
    }
    void Build() { m_tree.Build(); }
    void Set(size_t place, double reach, bool hasCells)
    {
        m_reach[place] = reach;
        m_tree.Set(place, hasCells ? int32_t(place) : -1);
    }

    // The place in the order of the farthest row, or -1.
    int32_t Best() const { return m_tree.Root(); }

private:
    // Of two places (-1 for none), the earlier wins unless the later reaches strictly further.
    struct Farther {
        const std::vector<double> *reach;
        int32_t operator()(int32_t earlier, int32_t later) const
        {
            if (earlier < 0)
                return later;
            if (later < 0)
                return earlier;
            return (*reach)[size_t(later)] > (*reach)[size_t(earlier)] ? later : earlier;
        }
    };

    std::vector<double> m_reach;
    JOIN_TREE<int32_t, Farther> m_tree;
};

// The removal loop of the trimming, one pass at a time. The rules of a pass look at every free row;
// what they read of each row is kept in indexes that each pass brings up to date for the rows the
// last one changed, so that a pass costs what it changes rather than the grid's height.
class TRIMMER {
public:
    TRIMMER(GRID &g, int32_t flags, int32_t firstFree, int32_t lastFree);
    // One pass towards the share; false when it could change nothing.
    bool Pass(int64_t share);

private:
    enum : uint8_t { MultiRun = 1, LongSingleRun = 2 };
    // More cells than this let a single run give one up to the scan for a row to trim.
    static constexpr int64_t kLongRun = 3;

    static bool evenEnd(const GRID::ROW &row)
    {
        return (row.runs.front().spare - row.runs.front().count) % 2 == 0 ||
               (row.runs.back().spare - row.runs.back().count) % 2 == 0;
    }
    bool isFree(int32_t r) const { return r >= firstFree && r <= lastFree; }
    // Brings the indexes up to date with row r; `placeOnly` while they are first built.
    void update(int32_t r, bool placeOnly = false);
    bool trimEveryRow();
    bool trimFarthest(int64_t excess);

    GRID &g;
    int32_t flags;
    int32_t mode;
    int32_t firstFree;
    int32_t lastFree;
    // Free rows: the cells a pass that trims every row takes from each (1 from a single run, 2 from
    // a row with an even end), their sum, and the rows that may still have runs.
    std::vector<uint8_t> everyRowCells;
    int64_t everyRowTotal = 0;
    std::vector<int32_t> rowsWithRuns;
    // Rows 0 to lastFree by MultiRun and LongSingleRun.
    ROW_KINDS kinds;
    // The order in which rows are compared for their reach, and each row's place in it (or -1).
    std::vector<int32_t> scan;
    std::vector<int32_t> scanPlace;
    FARTHEST_ROW farthest;
};

// The order in which the free rows are compared for their reach: WideGrowth alone bottom up,
// TopDownTrim alone top down, otherwise from the middle outwards and then the last and the first;
// each row once, at its first place.
std::vector<int32_t> reachOrder(int32_t flags, int32_t firstFree, int32_t lastFree, int32_t rowCount)
{
    std::vector<int32_t> scan;
    scan.reserve(size_t(std::max(0, lastFree - firstFree + 1)) + 2);
    const int32_t growth = flags & (CArrangement::WideGrowth | CArrangement::TopDownTrim);
    if (growth == CArrangement::WideGrowth) {
        for (int32_t r = lastFree; r >= firstFree; --r)
            scan.push_back(r);
    } else if (growth == CArrangement::TopDownTrim) {
        for (int32_t r = firstFree; r <= lastFree; ++r)
            scan.push_back(r);
    } else {
        const float freeEnd = float(lastFree + 1);
        int32_t down = int32_t(std::trunc(freeEnd * 0.5f - 0.5f + float(firstFree)));
        int32_t up = int32_t(std::trunc(freeEnd * 0.5f + 0.5f + float(firstFree)));
        while (down > firstFree || up < lastFree) {
            if (down > firstFree)
                scan.push_back(down--);
            if (up < lastFree)
                scan.push_back(up++);
        }
        scan.push_back(lastFree);
        scan.push_back(firstFree);
    }
    std::vector<uint8_t> seen(size_t(std::max(0, rowCount)), 0);
    scan.erase(std::remove_if(scan.begin(), scan.end(),
                              [&](int32_t r) {
                                  if (r < 0 || r >= rowCount || seen[size_t(r)])
                                      return true;
                                  seen[size_t(r)] = 1;
                                  return false;
                              }),
               scan.end());
    return scan;
}

TRIMMER::TRIMMER(GRID &grid, int32_t f, int32_t first, int32_t last)
    : g(grid), flags(f), mode(f & CArrangement::LayoutModeMask), firstFree(first), lastFree(last),
      everyRowCells(size_t(g.rowCount()), 0), kinds(size_t(std::max(0, last + 1))),
      scan(reachOrder(f, first, last, g.rowCount())), scanPlace(size_t(g.rowCount()), -1), farthest(scan.size())
{
    for (size_t i = 0; i < scan.size(); ++i)
        scanPlace[size_t(scan[i])] = int32_t(i);
    for (int32_t r = 0; r < g.rowCount(); ++r) {
        if (isFree(r) && !g.rows[size_t(r)].runs.empty())
            rowsWithRuns.push_back(r);
        update(r, true);
    }
    kinds.Build();
    farthest.Build();
}

void TRIMMER::update(int32_t r, bool placeOnly)
{
    const GRID::ROW &row = g.rows[size_t(r)];
    const size_t runs = row.runs.size();
    if (isFree(r)) {
        const uint8_t cells = runs == 1 ? 1 : runs > 1 && evenEnd(row) ? 2 : 0;
        everyRowTotal += int64_t(cells) - int64_t(everyRowCells[size_t(r)]);
        everyRowCells[size_t(r)] = cells;
    }
    if (r <= lastFree) {
        const uint8_t rowKinds =
            uint8_t((runs >= 2 ? MultiRun : 0) | (runs == 1 && row.runs.front().count > kLongRun ? LongSingleRun : 0));
        placeOnly ? kinds.Place(size_t(r), rowKinds) : kinds.Set(size_t(r), rowKinds);
    }
    if (scanPlace[size_t(r)] >= 0) {
        const size_t place = size_t(scanPlace[size_t(r)]);
        const double reach = std::max(g.LeadingExtent(r), g.TrailingExtent(r));
        placeOnly ? farthest.Place(place, reach, row.cells != 0) : farthest.Set(place, reach, row.cells != 0);
    }
}

bool TRIMMER::Pass(int64_t share)
{
    for (const int32_t r : g.TakeChanges())
        update(r);
    const int64_t excess = g.total - share;
    // (A pass over the inner runs of the rows needs one of them fuller than every end run and than
    // its whole length; only end runs are ever topped up, so it never applies.)
    if (mode != kModePlain) {
        if (everyRowTotal <= excess)
            return trimEveryRow();
        // The first row from the top (overlaps, pyramid) or the bottom with cells to spare; every
        // run holds a cell once the pass has begun.
        const bool downwards = (flags & CArrangement::Overlaps) || mode == kModePyramid;
        const int64_t r = kinds.Find(uint8_t(LongSingleRun | (excess > 2 ? MultiRun : 0)), !downwards);
        if (r >= 0)
            return g.rows[size_t(r)].runs.size() >= 2 ? g.GiveUpEnds(int32_t(r)) : g.GiveUp(int32_t(r), 0);
    }
    return trimFarthest(excess);
}

// Every free row gives up a cell of its single run or one of each end run when their spare parity
// is even; a row with odd ends makes them even instead.
bool TRIMMER::trimEveryRow()
{
    bool changed = false;
    size_t kept = 0;
    for (const int32_t r : rowsWithRuns) {
        GRID::ROW &row = g.rows[size_t(r)];
        if (row.runs.empty())
            continue;
        rowsWithRuns[kept++] = r;
        if (row.runs.size() == 1) {
            changed = g.GiveUp(r, 0) || changed;
        } else if (evenEnd(row)) {
            changed = g.GiveUpEnds(r) || changed;
        } else {
            for (GRID::RUN *run : {&row.runs.front(), &row.runs.back()}) {
                changed = changed || run->spare != run->count;
                run->spare = run->count;
            }
            g.Touch(r);
        }
    }
    rowsWithRuns.resize(kept);
    return changed;
}

// The row that reaches furthest from the centre gives up a cell.
bool TRIMMER::trimFarthest(int64_t excess)
{
    const int32_t place = farthest.Best();
    if (place < 0)
        return false;
    const int32_t chosen = scan[size_t(place)];
    const size_t runs = g.rows[size_t(chosen)].runs.size();
    if (runs == 1)
        return g.GiveUp(chosen, 0);
    const double L = g.LeadingExtent(chosen);
    const double T = g.TrailingExtent(chosen);
    if (L == T && excess > 1)
        return g.GiveUpEnds(chosen);
    if (L < T)
        return g.GiveUp(chosen, runs - 1);
    if (L > T)
        return g.GiveUp(chosen, 0);
    // A last cell to give up (the excess is 1): the farthest single-run row gives it, else the
    // middle run of the farthest row of three runs or more. Once per trimming, so scanned.
    int32_t single = -1, many = -1;
    double singleReach = 0, manyReach = 0;
    for (const int32_t r : scan) {
        const GRID::ROW &row = g.rows[size_t(r)];
        if (row.cells == 0)
            continue;
        const double reach = std::max(g.LeadingExtent(r), g.TrailingExtent(r));
        if (row.runs.size() == 1 && (single < 0 || reach > singleReach))
            single = r, singleReach = reach;
        if (row.runs.size() >= 3 && (many < 0 || reach > manyReach))
            many = r, manyReach = reach;
    }
    if (single >= 0)
        return g.GiveUp(single, 0);
    if (many >= 0)
        return g.GiveUp(many, g.rows[size_t(many)].runs.size() / 2);
    return g.GiveUp(chosen, runs - 1);
}

double PART::Distribute(int64_t share, int32_t flags, bool grouped, const std::function<bool()> &cancelled)
{
    grid = std::make_shared<GRID>(columns, rows, cells, boardRow);
    GRID &g = *grid;
    const int32_t mode = flags & CArrangement::LayoutModeMask;
    const int32_t firstFixed = area.firstRow != 0 ? 1 : 0;
    const int32_t lastFixed = area.lastRow != 0 ? 1 : 0;

    // Short blocks: single-run rows are dropped from the bottom while the rows left hold the share.
    const int32_t keep = 1 + firstFixed + lastFixed;
    const bool singleRuns =
        std::all_of(g.rows.begin(), g.rows.end(), [](const GRID::ROW &row) { return row.runs.size() == 1; });
    if ((firstFixed || lastFixed || grouped) && g.rowCount() > keep && singleRuns) {
        do {
            const int64_t r = g.rowCount() - 1;
            if (r * g.width < share || int64_t(g.width) * 3 / 4 <= share / r)
                break;
            g.RemoveLastRow();
        } while (g.rowCount() > keep);
    }

    if (firstFixed)
        trimFixedRow(g, 0, area.firstRow);
    if (lastFixed && g.rowCount() > 0)
        trimFixedRow(g, g.rowCount() - 1, area.lastRow);
    const int32_t firstFree = firstFixed;
    const int32_t lastFree = g.rowCount() - 1 - lastFixed;

    if (mode == kModeStaggered) {
        for (GRID::ROW &row : g.rows)
            for (GRID::RUN &run : row.runs)
                run.centre = run.centre * (g.width + 1) / g.width;
        ++g.width;
        for (int32_t r = firstFree; r <= lastFree; ++r) {
            const size_t runs = g.rows[size_t(r)].runs.size();
            if ((r - firstFree) % 2 == 1 && runs == 1)
                g.Add(r, 0, 1);
            else if ((r - firstFree) % 2 == 0 && runs >= 2)
                g.GiveUpEnds(r);
        }
        topUp(g, share, firstFree, lastFree);
    } else if (mode == kModePyramid) {
        std::vector<int64_t> due(size_t(std::max(0, g.rowCount())), 0);
        for (int32_t r = firstFree; r <= lastFree; ++r)
            due[size_t(r)] = lastFree - r;
        for (int32_t r = lastFree; r >= firstFree; --r) {
            const size_t runs = g.rows[size_t(r)].runs.size();
            int64_t &d = due[size_t(r)];
            while (d != 0) {
                if (g.RowCells(r) == 0) {
                    d = 0; // a row with nothing left drops the rest of its due
                } else if (d >= 2) {
                    if (runs == 1) {
                        g.GiveUp(r, 0);
                        g.GiveUp(r, 0);
                        d -= 2;
                    } else if (g.GiveUpEnds(r)) {
                        d -= 2;
                    } else {
                        d %= 2; // the end runs are empty: the pairs still due would take nothing
                    }
                } else if (runs == 1) {
                    g.GiveUp(r, 0);
                    d = 0;
                } else {
                    d = 0;
                    if (r - 1 >= firstFree)
                        ++due[size_t(r - 1)];
                }
            }
        }
        topUp(g, share, firstFree, lastFree);
    }

    if (g.total > share) {
        TRIMMER trimmer(g, flags, firstFree, lastFree);
        while (g.total > share && !cancelled()) {
            if (!trimmer.Pass(share))
                break;
        }
    }

    g.rows.erase(std::remove_if(g.rows.begin(), g.rows.end(),
                                [](const GRID::ROW &row) {
                                    return !row.gap && std::all_of(row.runs.begin(), row.runs.end(),
                                                                   [](const GRID::RUN &run) { return run.count == 0; });
                                }),
                 g.rows.end());
    double ratio = 0;
    for (const GRID::ROW &row : g.rows)
        for (const GRID::RUN &run : row.runs)
            ratio = std::max(ratio, double(run.count) / double(run.capacity));
    return ratio;
}

LAYOUT PART::Layout(double fillRatio, int32_t flags, const std::function<bool()> &cancelled) const
{
    LAYOUT out;
    out.board = boardFrame;
    if (!grid)
        return out;
    const GRID &g = *grid;
    const int32_t Wg = g.width;
    // A grid with no rows or no cells left still sizes its board box as the part's own grid did.
    const int32_t Rg = g.rowCount() > 0 ? g.rowCount() : rows;
    const double fill = fillRatio > 0 ? fillRatio : 1;
    const double pitchX = usedFrame.w / span(Wg, horizontalOverlap) / fill;
    const double pitchY = usedFrame.h / span(Rg, verticalOverlap);
    const THvzFrame cellBox = FrameFitSize({usedFrame.units, 0, 0, pitchX, pitchY, 0}, cellSize);
    const bool overlaps = flags & CArrangement::Overlaps;
    const int32_t mode = flags & CArrangement::LayoutModeMask;
    const double s = overlaps ? cellBox.w : pitchX;
    const double v = overlaps ? -horizontalOverlap * cellBox.w : 0;
    const double h = overlaps ? cellBox.h : pitchY;
    const auto corner = topLeft(usedFrame);
    auto runSpan = [&](int64_t k) { return (k - 1) * v + k * s; };
    auto runLeft = [&](const GRID::RUN &run) {
        return run.centre * usedFrame.w / Wg + corner.x - runSpan(run.count) / 2;
    };

    const bool blockEdges = overlaps || area.align != 0 || mode == kModeBlock;
    double blockLeft = corner.x;
    double blockRight = bottomRight(usedFrame).x;
    if (blockEdges) {
        double l = blockRight;
        double r = blockLeft;
        bool any = false;
        for (const GRID::ROW &row : g.rows)
            for (const GRID::RUN &run : row.runs) {
                const double left = runLeft(run);
                l = std::min(l, left);
                r = std::max(r, left + runSpan(run.count));
                any = true;
            }
        if (any) {
            blockLeft = l;
            blockRight = r;
        }
    }
    auto rowCentre = [&](int32_t r) {
        return h / 2 + (h - h * verticalOverlap) * r + corner.y + (usedFrame.h - span(Rg, verticalOverlap) * h) / 2;
    };
    double dx = 0;
    double dy = 0;
    const double sideX = (s - cellBox.w) / 2;
    const double sideY = (h - cellBox.h) / 2;
    if (area.align == CArrangement::AlignLeft)
        dx = (topLeft(frame).x - sideX) - blockLeft;
    else if (area.align == CArrangement::AlignRight)
        dx = (bottomRight(frame).x + sideX) - blockRight;
    if (area.valign == CArrangement::VAlignBottom)
        dy = (bottomRight(frame).y + sideY) - (rowCentre(Rg - 1) + h / 2);
    else if (area.valign == CArrangement::VAlignTop)
        dy = (topLeft(frame).y - sideY) - (rowCentre(0) - h / 2);
    // The board box moves with the block, stays in its row when rows above it were given up, and
    // takes the cells' height.
    if (area.board != 0) {
        out.board.w = out.board.w * (cellBox.h / out.board.h);
        out.board.h = cellBox.h;
        out.board.cx += dx;
        const auto row = std::find_if(g.rows.begin(), g.rows.end(), [](const GRID::ROW &r) { return r.board; });
        const int32_t index = int32_t(row - g.rows.begin());
        if (row != g.rows.end() && (index != boardRow || g.rowCount() != rows))
            out.board.cy = rowCentre(index);
        out.board.cy += dy;
    }

    out.fillOrder.resize(g.rows.size());
    out.segments.resize(g.rows.size());
    out.frames.reserve(size_t(std::max<int64_t>(0, g.total)));
    for (size_t r = 0; r < g.rows.size(); ++r) {
        if (cancelled()) {
            out.cancelled = true;
            return out;
        }
        const GRID::RUNS &runs = g.rows[r].runs;
        const double cy = rowCentre(int32_t(r)) + dy;
        for (size_t i = 0; i < runs.size(); ++i) {
            const GRID::RUN &run = runs[i];
            double left = runLeft(run);
            if (!overlaps && blockEdges && runs.size() >= 2) {
                if (i == 0)
                    left = blockLeft;
                else if (i + 1 == runs.size())
                    left = blockRight - runSpan(run.count);
            }
            const size_t first = out.frames.size();
            for (int64_t j = 0; j < run.count; ++j) {
                const double cx = left + s / 2 + j * (s + v) + dx;
                out.frames.push_back(FrameFitSize({usedFrame.units, cx, cy, s, h, 0}, cellSize));
            }
            out.segments[r].push_back({first, size_t(run.count)});
            for (const int64_t p : placeOrder(run.count, area.place, area.align, int32_t(r)))
                out.fillOrder[r].push_back(first + size_t(p));
        }
    }
    return out;
}

THvzFrame MapFrame(const CArrangement::AREA_SET &set, const THvzFrame &f)
{
    return {
        f.units,   f.cx * set.scaleX + set.offsetX, f.cy * set.scaleY + set.offsetY, f.w * set.scaleX, f.h * set.scaleY,
        f.rotation};
}

} // namespace

std::pair<bool, CString> CArrangement::Solve(const REQUEST &request, std::vector<PLACEMENT> &placements,
                                             const std::function<bool()> &cancelled, SOLVE_WORK *work)
{
    // The caller's last placements lend their buffers to the new ones, so that a solve repeated
    // into the same vector neither frees nor allocates the cells.
    std::vector<PLACEMENT> previous;
    previous.swap(placements);
    const AREA_SET &set = request.areaSet;
    const std::vector<AREA> &areas = set.areas;
    const size_t n = areas.size();
    const int32_t mode = request.flags & LayoutModeMask;
    const bool pyramid = mode == kModePyramid;
    const bool singleRow = mode == kModeSingleRow;
    const double ho = request.horizontalOverlap;
    const double vo = request.verticalOverlap;
    SOLVE_WORK done;
    auto newPart = [&](size_t i) {
        return std::make_shared<PART>(areas[i], request.boardSize, ho, vo, singleRow, done.cells);
    };
    // The work is reported however the solve ends.
    struct Report {
        SOLVE_WORK &done;
        SOLVE_WORK *work;
        std::vector<std::shared_ptr<PART>> *best;
        ~Report()
        {
            if (!work)
                return;
            *work = done;
            for (const auto &part : *best)
                if (part && part->grid)
                    work->cells += part->grid->givenUp;
        }
    };

    // Quotas per group name set; the subjects of no group go to the areas without group names.
    std::map<std::set<CString>, int64_t> quotas;
    int64_t remaining = request.count;
    for (const auto &[names, group] : set.groups) {
        if (names.empty() || group.count == 0)
            continue;
        const int64_t quota = group.count - (names == request.ownNames ? 1 : 0);
        quotas[names] = quota;
        remaining -= quota;
    }
    quotas[std::set<CString>()] = remaining;

    // Requests that can give no cell size: every pivot ends at once.
    const bool boards = std::any_of(areas.begin(), areas.end(), [](const AREA &a) { return a.board != 0; });
    const bool sound = isPositiveFinite(request.cellShape) && (!boards || isPositiveFinite(request.boardSize)) &&
                       std::all_of(areas.begin(), areas.end(), [](const AREA &a) { return isFinite(a.frame); });

    std::vector<std::shared_ptr<PART>> best;
    const Report report{done, work, &best};
    double bestWidth = 0;
    double bestHeight = 0;
    int64_t bestTotal = 0;
    bool stopped = false;
    for (size_t i = 0; i < n && !stopped; ++i) {
        if (cancelled()) {
            stopped = true;
            break;
        }
        if (!sound)
            continue;
        try {
            auto pivot = newPart(i);
            PART &p = *pivot;
            const double W = p.frame.w;
            const double H = p.frame.h;
            if (W != 0 && H != 0) {
                const THvzSize &shape = request.cellShape;
                p.SetShape(shape);
                if (W / shape.w > H / shape.h)
                    p.SetGrid(std::max(1, countFor(W, (H / shape.h) * shape.w, ho)), 1);
                else
                    p.SetGrid(1, std::max(1, countFor(H, (W / shape.w) * shape.h, vo)));
                p.FitToCells();
            }
            for (;;) {
                const int64_t target = request.count + (pyramid ? triangle(p.rows) : 0);
                int64_t total = p.available;
                if (toMillimetres(p.cellSize.w, p.cellSize.units) * toMillimetres(p.cellSize.h, p.cellSize.units) <=
                    kSmallestCellArea)
                    break;
                ++done.passes;
                std::vector<std::shared_ptr<PART>> parts(n);
                parts[i] = pivot;
                for (size_t k = 1; k < n; ++k) {
                    if (cancelled()) {
                        stopped = true;
                        break;
                    }
                    const size_t j = (i + k) % n;
                    parts[j] = newPart(j);
                    total += parts[j]->SetCellSize(p.cellSize);
                    if (pyramid)
                        total -= triangle(parts[j]->rows);
                }
                if (stopped)
                    break;
                bool accepted = false;
                if (!(total < target) && p.cellSize.w * p.cellSize.h > bestWidth * bestHeight) {
                    accepted = std::all_of(quotas.begin(), quotas.end(), [&](const auto &quota) {
                        int64_t sum = 0;
                        for (size_t a = 0; a < n; ++a)
                            if (areas[a].groups == quota.first)
                                sum += parts[a]->available;
                        return quota.second <= sum;
                    });
                    accepted = accepted && std::all_of(parts.begin(), parts.end(),
                                                       [&](const auto &part) { return part->CanHold(request.count); });
                }
                if (accepted) {
                    best = parts;
                    bestWidth = p.cellSize.w;
                    bestHeight = p.cellSize.h;
                    bestTotal = total;
                } else {
                    p.Grow(request.flags);
                }
                if (target <= bestTotal)
                    break;
                if (cancelled()) {
                    stopped = true;
                    break;
                }
            }
        } catch (const GridOutOfRange &) {
            // The pivot's cells would be too many: it offers no size.
        }
    }
    if (stopped || cancelled())
        return {false, CString()};
    if (bestWidth == 0 || bestHeight == 0)
        return {false, CString(kNoBlockSize)};

    // Shares: each group's quota over its areas, then the rest over the areas without groups, in
    // proportion to their cells; an area that takes the last of its cells takes the rest.
    remaining = request.count;
    int64_t totalAvailable = bestTotal;
    double fillRatio = 0;
    for (const auto &[names, group] : set.groups) {
        if (names.empty())
            continue;
        const auto quota = quotas.find(names);
        int64_t toPlace = quota != quotas.end() ? quota->second : 0;
        int64_t groupAvailable = 0;
        for (size_t a = 0; a < n; ++a)
            if (areas[a].groups == names)
                groupAvailable += best[a]->available;
        for (const int32_t index : group.areas) {
            if (index < 0 || size_t(index) >= n || best[size_t(index)]->available <= 0)
                continue;
            if (cancelled())
                return {false, CString()};
            PART &part = *best[size_t(index)];
            const int64_t a = part.available;
            const int64_t share = a >= groupAvailable ? toPlace : a * toPlace / groupAvailable;
            if (share == 0)
                part.Empty();
            else
                fillRatio = std::max(fillRatio, part.Distribute(share, request.flags, true, cancelled));
            toPlace -= share;
            groupAvailable -= a;
            remaining -= share;
            totalAvailable -= a;
        }
    }
    for (size_t a = 0; a < n; ++a) {
        if (cancelled())
            return {false, CString()};
        if (!areas[a].grouped && !areas[a].groups.empty()) {
            totalAvailable -= best[a]->available;
            best[a]->Empty();
        }
    }
    for (size_t a = 0; a < n && totalAvailable != 0; ++a) {
        if (cancelled())
            return {false, CString()};
        PART &part = *best[a];
        if (areas[a].grouped || !areas[a].groups.empty() || part.available <= 0)
            continue;
        const int64_t share = part.available * remaining / totalAvailable;
        fillRatio = std::max(fillRatio, part.Distribute(share, request.flags, false, cancelled));
        remaining -= share;
        totalAvailable -= part.available;
    }
    if (cancelled())
        return {false, CString()};

    placements.assign(n, PLACEMENT());
    const bool anyCancel = [&] {
        for (size_t a = 0; a < n; ++a) {
            if (cancelled())
                return true;
            const PART &part = *best[a];
            if (part.available <= 0)
                continue;
            const LAYOUT L = part.Layout(fillRatio, request.flags, cancelled);
            if (L.cancelled)
                return true;
            PLACEMENT &placement = placements[a];
            placement.cellSize = part.cellSize;
            if (a < previous.size()) {
                placement.cells.swap(previous[a].cells);
                placement.order.swap(previous[a].order);
                placement.cells.clear();
            }
            // Per cell in reading order, its place in fill order.
            std::vector<int32_t> &position = placement.order;
            position.assign(L.frames.size(), 0);
            placement.cells.reserve(L.frames.size());
            for (const std::vector<size_t> &row : L.fillOrder) {
                if (cancelled()) {
                    placement = PLACEMENT();
                    return true;
                }
                for (const size_t k : row) {
                    position[k] = int32_t(placement.cells.size());
                    placement.cells.push_back(MapFrame(set, L.frames[k]));
                }
            }
            if ((areas[a].mirror == 1) != (areas[a].fill == 1)) {
                std::vector<int32_t> rowsReversed;
                rowsReversed.reserve(position.size());
                for (auto row = L.segments.rbegin(); row != L.segments.rend(); ++row)
                    for (const LAYOUT::SEGMENT &segment : *row)
                        for (size_t k = segment.first; k < segment.first + segment.count; ++k)
                            rowsReversed.push_back(position[k]);
                placement.order.swap(rowsReversed);
            }
            placement.hasBoard = areas[a].board != 0;
            placement.boardFrame = MapFrame(set, L.board);
        }
        return cancelled();
    }();
    return {!anyCancel, CString()};
}

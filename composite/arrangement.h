#pragma once
// The arrangement of a composite page: the request records (block areas, subject groups, the area
// set), the result of each area (its placement), the solver that turns one into the other, and the
// arrangement object that answers a request from a text stored in the job or else solves it on a
// worker thread of its own. The composite page names this class as its nested
// CCompositePage::ARRANGEMENT; it needs nothing of the page, so it runs and is tested on its own.
#include "imaging/include/hvz/records.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/manualresetevent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CArrangement {
public:
    // Unit codes of frames and sizes used by arrangements.
    enum : int32_t { UnitsRelative = 2, UnitsInches = 3, UnitsMillimetres = 4, UnitsTwips = 5 };

    // Flag bits: the low four bits are the layout mode (1 plain rows, 2 rows aligned as a block,
    // 3 staggered rows, 4 a single row, 5 a pyramid); Overlaps switches the overlaps on. WideGrowth
    // lets the search add a column whenever that gives larger cells; it and TopDownTrim also choose
    // the order in which rows give up cells (WideGrowth alone: bottom up; TopDownTrim alone: top
    // down; otherwise from the middle outwards).
    enum : int32_t { LayoutModeMask = 0xf, Overlaps = 0x10, WideGrowth = 0x100, TopDownTrim = 0x200 };

    // Values of the area options: "Align", "VAlign", "Place" (the order in which a run's cells are
    // filled) and the board position (the row the search for a board box starts at).
    enum : int32_t { AlignLeft = 1, AlignRight = 2 };
    enum : int32_t { VAlignBottom = 1, VAlignTop = 2 };
    enum : int32_t { PlaceRightToLeft = 1, PlaceAlternate = 2, PlaceFromTheEnds = 3, PlaceFromTheMiddle = 4 };
    enum : int32_t { BoardMiddle = 1, BoardTop = 2, BoardSecond = 3, BoardBottom = 4, BoardSecondLast = 5 };

    // One block area of the design that takes subject cells.
    struct AREA {
        hvzImage::THvzFrame frame;
        int32_t align = 0;                      // design option "Align": 1 left, 2 right
        int32_t valign = 0;                     // "VAlign": 1 bottom, 2 top
        int32_t place = 0;                      // "Place": the order in which a run's cells are filled
        int32_t mirror = 0;                     // 1 when the page places bottom up
        int32_t fill = 0;                       // "Fill"
        std::vector<hvzImage::THvzFrame> holes; // frames inside the area that take no cells
        int32_t board = 0;                      // position code of a board box reserved inside the area; 0 = none
        bool grouped = false;                   // the area was given a "Grouping" list
        std::set<CString> groups;               // group names, compared case-sensitively
        int32_t firstRow = 0;                   // subject cells wanted in the first row; 0 = free
        int32_t lastRow = 0;                    // subject cells wanted in the last row; 0 = free
    };

    // A subject group: its id, its number of subjects and the indices of the areas that show it.
    struct GROUP {
        int32_t id = 0;
        int32_t count = 0;
        std::set<int32_t> areas;
    };

    // The first argument of a request. Only the areas, the groups and the scales and offsets (which
    // map every produced frame) steer the solver; the labels and maps C and D are carried for the
    // page builder and enter the cache key.
    struct AREA_SET {
        std::vector<AREA> areas; // in design order: an area's index is its position
        std::map<int32_t, std::set<CString>> labels;
        std::map<std::set<CString>, GROUP> groups;
        std::map<int32_t, int32_t> areaGroups;            // map C: area index -> group id
        std::map<CString, int32_t, IdLess> subjectGroups; // map D: subject id -> group id
        double scaleX = 1;
        double scaleY = 1;
        double offsetX = 0;
        double offsetY = 0;
    };

    // The result for one area.
    struct PLACEMENT {
        hvzImage::THvzSize cellSize{UnitsRelative, 1.0, 1.0, 0};
        // One frame per subject cell in fill order: rows top to bottom, each run's cells in the
        // order of its place option.
        std::vector<hvzImage::THvzFrame> cells;
        // The cells in reading order as indices into cells: rows top to bottom (bottom to top when
        // exactly one of mirror and fill is 1), cells left to right.
        std::vector<int32_t> order;
        bool hasBoard = false;
        hvzImage::THvzFrame boardFrame{UnitsRelative, 0, 0, 1.0, 1.0, 0};
    };

    // What the solver reads: the request as the arrangement holds it.
    struct REQUEST {
        AREA_SET areaSet;
        hvzImage::THvzSize cellShape{UnitsRelative, 1.0, 1.0, 0}; // the proportions of one cell
        int32_t count = 0;                                        // subjects to place
        int32_t flags = 0;
        double horizontalOverlap = 0; // fraction by which neighbouring cells overlap
        double verticalOverlap = 0;
        std::set<CString> ownNames; // the group this arrangement is for; empty for a page's own
        hvzImage::THvzSize boardSize{UnitsRelative, 1.0, 1.0, 0}; // the proportions of a board box
    };

    // The answer "no acceptable cell size".
    static constexpr const char *kNoBlockSize = "Could not get valid block size";

    // Solves the request into one placement per area. `cancelled` is polled between the steps;
    // once it answers true the solve returns (false, "") with no placements when that happens up to
    // the sharing of subjects over the areas, and with the placements of the areas done so far when
    // it happens while they are laid out. No acceptable cell size gives (false, kNoBlockSize) and
    // no placements. Cell sizes that are not positive and finite, frames that are not finite and
    // grids of more than 2^22 cells are never accepted. Frames in relative units cannot be fitted:
    // a hole or layout on one throws the frame helpers' IllegalParentFrameUnits.
    // The work a solve did, the measure of its cost: every cell the search's grids marked over all
    // passes plus every cell the trimming gave up, and the passes of the search.
    struct SOLVE_WORK {
        int64_t cells = 0;
        int64_t passes = 0;
    };
    static std::pair<bool, CString> Solve(const REQUEST &request, std::vector<PLACEMENT> &placements,
                                          const std::function<bool()> &cancelled, SOLVE_WORK *work = nullptr);

    // Where finished answers are kept, keyed by MakeCacheKey: the job (CArrangementCache) or a test.
    class CACHE {
    public:
        virtual ~CACHE() = default;
        // The stored text, or an empty one.
        virtual CString Lookup(const CString &key) = 0;
        virtual void Store(const CString &key, const CString &text) = 0;
    };

    // What the worker runs: Solve unless a test gives another.
    using SolveFunction = std::function<std::pair<bool, CString>(const REQUEST &, std::vector<PLACEMENT> &,
                                                                 const std::function<bool()> &)>;

    // An idle arrangement (done) over the cache, which may be null and is not owned.
    explicit CArrangement(CACHE *cache, SolveFunction solve = nullptr);
    CArrangement(const CArrangement &) = delete;
    CArrangement &operator=(const CArrangement &) = delete;
    // Cancels a running solve and waits for its worker.
    ~CArrangement();

    // Starts an arrangement of the request. A count below 1 is taken as 0; the overlaps count only
    // with the Overlaps flag. An overlap outside [0, 1) (NaN too) ends it at once with succeeded
    // false and "Illegal horizontal overlap value" or "Illegal vertical overlap value", the done
    // event and the placements left as they were. Otherwise a text stored under the request's key
    // is taken when it reads whole, has one placement per area and its cells add up to `count`;
    // else a worker solves the request. A worker still running from the previous request is
    // waited for first (cancel it to make that quick).
    void Compute(const AREA_SET &areaSet, const hvzImage::THvzSize &cellShape, int32_t count, int32_t flags,
                 double horizontalOverlap, double verticalOverlap, const hvzImage::THvzSize &boardSize);
    void Compute(const AREA_SET &areaSet, const hvzImage::THvzSize &cellShape, int32_t count, int32_t flags,
                 double horizontalOverlap, double verticalOverlap, const std::set<CString> &ownNames,
                 const hvzImage::THvzSize &boardSize);
    // Asks a running solve to stop and waits without limit until it has; at once when idle.
    void Cancel();
    // Whether the arrangement is done, without waiting; when it is, StoreInCache.
    bool IsDone();
    // Waits without limit until the arrangement is done, then StoreInCache.
    void WaitAndStore();
    // The result, read only once done: a cancelled solve did not succeed and has an empty message;
    // a solve that threw did not succeed and carries the exception's text.
    bool Succeeded() const { return m_succeeded; }
    CString GetMessage() const { return m_message; }
    const std::vector<PLACEMENT> &Placements() const { return m_placements; }
    // The area set of the last request (its maps C and D name the groups of areas and subjects).
    const AREA_SET &GetAreaSet() const { return m_request.areaSet; }
    // Hands the answer of a solve that succeeded to the cache, once per Compute; answers read from
    // the cache, failed and cancelled solves are not stored.
    void StoreInCache();
    // The key of the current request, made on first use after each Compute (see MakeRequestKey).
    CString MakeCacheKey();

    // The key of a request: the MD5 digest of its bytes (which features the request uses, its
    // areas, groups, maps, cell shape, count, flags, names, board size and overlaps, names lower-
    // cased as UTF-16LE) as 22 characters of URL-safe base64 without padding; the keys that job
    // databases already hold for the same requests. A request with mirrored rows keys the mirror.
    static CString MakeRequestKey(const REQUEST &request);
    // The bytes MakeRequestKey digests.
    static std::string RequestKeyBytes(const REQUEST &request);

    // The text form of placements kept in the job: numbers separated by blanks in the "C" locale,
    // doubles with 6 significant digits. Version 2456500 when some placement has a reading order,
    // else 2455206 (no orders); then per placement the cell size (without rotation), the cells,
    // the order (2456500 only), has-board and the board frame.
    static CString PartsToText(const std::vector<PLACEMENT> &placements);
    // Reads such a text whole or not at all: an unknown version, a unit code other than 2 to 4, a
    // number that does not read or is not finite, or an order that is neither empty nor a
    // permutation of its cells gives no placements. Text after the last placement is ignored.
    static std::vector<PLACEMENT> PartsFromText(const CString &text);

private:
    void start();

    CACHE *m_cache;
    SolveFunction m_solve;
    bool m_stored = true; // nothing to store until a solve succeeds
    REQUEST m_request;
    CString m_key;
    std::vector<PLACEMENT> m_placements;
    bool m_succeeded = false;
    CString m_message;
    ManualResetEvent m_cancel{false};
    ManualResetEvent m_done{true};
    std::thread m_worker;
    std::thread m_finished; // the worker of an earlier request, done with its solve, not yet joined
};

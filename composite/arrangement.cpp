// CArrangement: the arrangement object, its worker thread and its use of the cache.
#include "composite/arrangement.h"

#include <exception>

namespace {

const char *const kIllegalHorizontalOverlap = "Illegal horizontal overlap value";
const char *const kIllegalVerticalOverlap = "Illegal vertical overlap value";
// What a solve that threw something other than a standard exception reports.
const char *const kUnknownFailure = "Unknown exception";

// NaN fails both comparisons and is refused. 1 is excluded because k cells would then span one
// cell's length for any k, leaving the solver's cell counts unbounded.
bool isOverlap(double overlap)
{
    return overlap >= 0 && overlap < 1;
}

} // namespace

CArrangement::CArrangement(CACHE *cache, SolveFunction solve)
    : m_cache(cache), m_solve(solve ? std::move(solve)
                                    : SolveFunction([](const REQUEST &request, std::vector<PLACEMENT> &placements,
                                                       const std::function<bool()> &cancelled) {
                                          // Solve has a fourth, defaulted parameter that a
                                          // function pointer would lose, so a lambda adapts it to
                                          // the three-argument SolveFunction.
                                          return Solve(request, placements, cancelled);
                                      }))
{
}

CArrangement::~CArrangement()
{
    Cancel();
    // Cancel only waits for the done event; the threads must still be joined, since destroying a
    // joinable std::thread terminates the program.
    for (std::thread *worker : {&m_finished, &m_worker})
        if (worker->joinable())
            worker->join();
}

void CArrangement::Compute(const AREA_SET &areaSet, const hvzImage::THvzSize &cellShape, int32_t count, int32_t flags,
                           double horizontalOverlap, double verticalOverlap, const hvzImage::THvzSize &boardSize)
{
    Compute(areaSet, cellShape, count, flags, horizontalOverlap, verticalOverlap, {}, boardSize);
}

void CArrangement::Compute(const AREA_SET &areaSet, const hvzImage::THvzSize &cellShape, int32_t count, int32_t flags,
                           double horizontalOverlap, double verticalOverlap, const std::set<CString> &ownNames,
                           const hvzImage::THvzSize &boardSize)
{
    // The request is the worker's until its solve ends. A worker that has ended its solve may not
    // have been scheduled to exit yet: it is joined later rather than waited for here.
    if (m_worker.joinable()) {
        m_done.Wait();
        // Moving onto a thread that is still joinable would terminate the program, so the earlier
        // worker, its solve already over, is joined first.
        if (m_finished.joinable())
            m_finished.join();
        m_finished = std::move(m_worker);
    }
    m_request.areaSet = areaSet;
    m_request.cellShape = cellShape;
    m_request.count = count < 1 ? 0 : count;
    m_request.flags = flags;
    // Without the flag the overlaps become 0 before the check, so a passed 1.5 is ignored, not
    // refused.
    const bool overlaps = flags & Overlaps;
    m_request.horizontalOverlap = overlaps ? horizontalOverlap : 0.0;
    m_request.verticalOverlap = overlaps ? verticalOverlap : 0.0;
    m_request.ownNames = ownNames;
    m_request.boardSize = boardSize;
    m_key = CString();
    // Stays true on a refused overlap or a cache hit, so neither is written to the cache; only the
    // worker clears it.
    m_stored = true;
    // Cancel leaves this event set even when idle; unless reset, the next solve would stop at its
    // first poll.
    m_cancel.Reset();

    if (!isOverlap(m_request.horizontalOverlap) || !isOverlap(m_request.verticalOverlap)) {
        m_succeeded = false;
        m_message =
            CString(isOverlap(m_request.horizontalOverlap) ? kIllegalVerticalOverlap : kIllegalHorizontalOverlap);
        return;
    }

    if (m_cache) {
        const CString text = m_cache->Lookup(MakeCacheKey());
        if (!text.IsEmpty()) {
            try {
                m_placements = PartsFromText(text);
                int64_t cells = 0;
                for (const PLACEMENT &placement : m_placements)
                    cells += int64_t(placement.cells.size());
                // With 2 areas and a count of 30, only 2 placements holding 30 cells in all are
                // taken.
                if (m_placements.size() == areaSet.areas.size() && cells == count) {
                    m_succeeded = true;
                    m_message = CString();
                    m_done.Set();
                    return;
                }
            } catch (const std::exception &) {
                // A text that cannot be taken is solved again.
            }
        }
    }
    start();
}

void CArrangement::start()
{
    // Reset before the thread exists, so a caller polling straight after Compute cannot take the
    // previous request's done state for this one.
    m_done.Reset();
    m_worker = std::thread([this] {
        try {
            const auto [succeeded, message] = m_solve(m_request, m_placements, [this] { return m_cancel.TryWait(); });
            m_succeeded = succeeded;
            m_message = message;
        } catch (const std::exception &e) {
            m_succeeded = false;
            m_message = CString(e.what());
        } catch (...) {
            m_succeeded = false;
            m_message = CString(kUnknownFailure);
        }
        // Only the answer of a finished solve is kept.
        m_stored = !m_succeeded || m_cancel.TryWait();
        // Set last: a waiter may read the results or overwrite the request as soon as this is
        // seen.
        m_done.Set();
    });
}

void CArrangement::Cancel()
{
    m_cancel.Set();
    m_done.Wait();
}

bool CArrangement::IsDone()
{
    if (!m_done.TryWait())
        return false;
    StoreInCache();
    return true;
}

void CArrangement::WaitAndStore()
{
    m_done.Wait();
    StoreInCache();
}

void CArrangement::StoreInCache()
{
    if (m_stored)
        return;
    // Marked before the call, so repeated IsDone polls store the answer once.
    m_stored = true;
    if (m_cache)
        m_cache->Store(MakeCacheKey(), PartsToText(m_placements));
}

CString CArrangement::MakeCacheKey()
{
    if (m_key.IsEmpty())
        m_key = MakeRequestKey(m_request);
    return m_key;
}

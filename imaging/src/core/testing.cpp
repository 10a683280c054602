/*
 * Keeps the process-wide live-object count and set of hidden interfaces, which Object updates and
 * consults, and passes the derived-cache switches on to the pictures code.
 */
#include "imaging/include/hvz/testing.h"

#include "imaging/src/pictures/derivedcache.h"
#include "imaging/src/core/object.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace imaging {

namespace {

std::atomic<long> g_liveObjects{0};

// Hidden interfaces are a test hook: detail::anyHidden keeps the lock off the path of every query
// otherwise.
struct Hidden {
    std::mutex mutex;
    std::set<std::pair<CLSID, IID>> pairs;
};

Hidden &hidden()
{
    static Hidden h;
    return h;
}

} // namespace

std::atomic<bool> detail::anyHidden{false};

void detail::countObject(int delta)
{
    // Relaxed is enough: the count orders no other memory, and only its total matters.
    g_liveObjects.fetch_add(delta, std::memory_order_relaxed);
}

bool detail::isHidden(REFCLSID clsid, REFIID iid)
{
    Hidden &h = hidden();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.pairs.count({clsid, iid}) != 0;
}

void testing::HideInterface(REFCLSID clsid, REFIID iid)
{
    Hidden &h = hidden();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.pairs.insert({clsid, iid});
    // Stored after the insert, with release, so that a query that reads true with acquire goes on
    // to find the pair.
    detail::anyHidden.store(true, std::memory_order_release);
}

void testing::ShowAllInterfaces()
{
    Hidden &h = hidden();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.pairs.clear();
    // A query that read true just before this takes the lock and finds the set empty.
    detail::anyHidden.store(false, std::memory_order_release);
}

void testing::SetDerivedCacheEnabled(bool enabled)
{
    setDerivedCacheEnabled(enabled);
}

int64_t testing::DerivedCacheHits()
{
    return derivedCacheHits();
}

long testing::LiveObjects()
{
    return g_liveObjects.load(std::memory_order_relaxed);
}

} // namespace imaging

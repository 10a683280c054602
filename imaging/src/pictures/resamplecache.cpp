#include "imaging/src/pictures/resamplecache.h"

#include <tuple>

namespace imaging {

namespace {

// Room for the pixels of a full 4K screen of 24-bit pixels twice over: a page of cells and a
// picture shown whole.
constexpr qsizetype kDrawingBudget = qsizetype(64) << 20;

auto fieldsOf(const ResampleKey &k)
{
    return std::make_tuple(k.plane, k.planeSize.width(), k.planeSize.height(), k.part.x(), k.part.y(), k.part.width(),
                           k.part.height(), k.width, k.height, k.shownX, k.shownY, k.shown.width(), k.shown.height());
}

} // namespace

bool ResampleKey::operator<(const ResampleKey &other) const
{
    return fieldsOf(*this) < fieldsOf(other);
}

QImage ResampleCache::get(const ResampleKey &key, const std::function<QImage()> &make)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            m_order.splice(m_order.begin(), m_order, found->second);
            return found->second->second;
        }
    }
    // Made outside the lock: other threads draw meanwhile. Two threads making the same key keep one.
    const QImage made = make();
    const qsizetype bytes = made.sizeInBytes();
    if (made.isNull() || bytes > m_budget)
        return made;
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_entries.count(key))
        return made;
    while (m_bytes + bytes > m_budget) {
        m_bytes -= m_order.back().second.sizeInBytes();
        m_entries.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, made);
    m_entries.emplace(key, m_order.begin());
    m_bytes += bytes;
    return made;
}

ResampleCache &ResampleCache::drawing()
{
    static ResampleCache cache(kDrawingBudget);
    return cache;
}

} // namespace imaging

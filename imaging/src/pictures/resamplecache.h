#pragma once
// Planes of pictures as last resampled for a raster device, so that repainting a picture at an
// unchanged size and place does not scale it again. An entry is found by the plane's content
// (QImage::cacheKey: every write to the pixels changes it, and no other image shares it) with the part
// drawn, the size it lands at and the pixels shown, so a changed picture, mask or size is never served
// old pixels. The bytes kept are bounded: the entries asked for least recently go first. Threads may
// ask at once.
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace imaging {

// What a resampled plane was made from and for.
struct ResampleKey {
    qint64 plane = 0; // QImage::cacheKey of the whole plane
    QSize planeSize;
    QRect part;                     // of the plane
    int64_t width = 0, height = 0;  // the part's size on the device
    int64_t shownX = 0, shownY = 0; // the first pixel made, from the part's top-left on the device
    QSize shown;                    // the pixels made

    bool operator<(const ResampleKey &other) const;
};

class ResampleCache {
public:
    explicit ResampleCache(qsizetype budget) : m_budget(budget) {}
    ResampleCache(const ResampleCache &) = delete;
    ResampleCache &operator=(const ResampleCache &) = delete;

    // The pixels kept for key, else those make gives, kept when they fit in the budget. The image
    // answered shares the kept memory: a caller that writes to it writes to a copy of its own.
    QImage get(const ResampleKey &key, const std::function<QImage()> &make);

    // The cache of pictures drawn on raster devices.
    static ResampleCache &drawing();

private:
    using Order = std::list<std::pair<ResampleKey, QImage>>; // most recently asked first

    std::mutex m_lock;
    qsizetype m_budget;
    qsizetype m_bytes = 0;
    Order m_order;
    std::map<ResampleKey, Order::iterator> m_entries;
};

} // namespace imaging

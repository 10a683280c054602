/*
 * Makes lcms2 transforms between profiles, runs rows of pixels through them and caches them.
 * TransformCache::get looks a request up by its profiles' digests and its settings; on a miss it
 * builds the transform without the lock, then locks again to store it and evict from the old end
 * of the recency list. The map, that list and the counter share one mutex. Callers get shared
 * ownership, so an evicted transform lives until its last user lets go.
 */
#include "platform/colour/colourtransforms.h"

#include <lcms2.h>

namespace colour {

namespace {

cmsUInt32Number lcmsFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb8:
        return TYPE_RGB_8;
    case PixelFormat::Grey8:
        return TYPE_GRAY_8;
    case PixelFormat::Cmyk8:
        return TYPE_CMYK_8;
    case PixelFormat::InvertedCmyk8:
        // In lcms2's reversed flavour 255 stands for no ink.
        return TYPE_CMYK_8_REV;
    case PixelFormat::Lab8:
        return TYPE_Lab_8;
    }
    return 0;
}

cmsHPROFILE handleOf(const std::shared_ptr<const Profile> &profile)
{
    return static_cast<cmsHPROFILE>(profile->handle());
}

// Makes the lcms2 transform of the request; null when lcms2 refuses it. The profiles' handles are
// only read here (lcms2 locks a profile while it reads its tags), and the transform keeps no link
// to them.
cmsHTRANSFORM makeTransform(const TransformRequest &r)
{
    const auto context = static_cast<cmsContext>(lcmsContext());
    cmsUInt32Number flags = r.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
    // With a proof, the requested intent governs the step from the source to the proof device, and
    // relative colorimetric the step from there to the destination. Without cmsFLAGS_SOFTPROOFING
    // lcms2 would ignore the proof and make the plain transform.
    if (!r.proof)
        return cmsCreateTransformTHR(context, handleOf(r.source), lcmsFormat(r.input), handleOf(r.destination),
                                     lcmsFormat(r.output), cmsUInt32Number(r.intent), flags);
    // The proof shows the destination what the proof device prints of the colours it can print.
    return cmsCreateProofingTransformTHR(context, handleOf(r.source), lcmsFormat(r.input), handleOf(r.destination),
                                         lcmsFormat(r.output), handleOf(r.proof), cmsUInt32Number(r.intent),
                                         INTENT_RELATIVE_COLORIMETRIC, flags | cmsFLAGS_SOFTPROOFING);
}

} // namespace

// One byte per channel; these counts must agree with the formats lcmsFormat chooses.
int bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Grey8:
        return 1;
    case PixelFormat::Rgb8:
    case PixelFormat::Lab8:
        return 3;
    case PixelFormat::Cmyk8:
    case PixelFormat::InvertedCmyk8:
        return 4;
    }
    return 0;
}

Transform::~Transform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_handle));
}

void Transform::apply(const uchar *in, qsizetype inStride, uchar *out, qsizetype outStride, int width, int rows) const
{
    // Must precede the unsigned casts, which would turn a width of -1 into 4294967295. Strides are
    // in bytes: a row of 100 Rgb8 pixels takes at least 300.
    if (width <= 0 || rows <= 0)
        return;
    cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(m_handle), in, out, cmsUInt32Number(width),
                             cmsUInt32Number(rows), cmsUInt32Number(inStride), cmsUInt32Number(outStride), 0, 0);
}

std::shared_ptr<const Transform> TransformCache::get(const TransformRequest &request, QString *why)
{
    if (!request.source || !request.destination) {
        if (why)
            *why = QStringLiteral("A colour transform needs a source and a destination profile.");
        return nullptr;
    }
    // A digest covers a profile's bytes, so two Profile objects opened from the same content share
    // one transform.
    const Key key{request.source->digest(),
                  request.destination->digest(),
                  request.proof ? request.proof->digest() : Digest{},
                  request.intent,
                  request.blackPointCompensation,
                  request.input,
                  request.output};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            // Relinks the key's node at the front without copying it, so the iterator kept in the
            // entry stays valid.
            m_recent.splice(m_recent.begin(), m_recent, found->second.recent);
            return found->second.transform;
        }
    }

    // Made outside the lock, as making one can take a while; should another thread make the same
    // one meanwhile, the first one kept is the one every caller gets.
    clearLcmsError();
    cmsHTRANSFORM handle = makeTransform(request);
    if (!handle) {
        if (why)
            *why = lastLcmsError().isEmpty() ? QStringLiteral("The colour transform cannot be made.") : lastLcmsError();
        return nullptr;
    }
    std::shared_ptr<const Transform> made;
    try {
        made = std::make_shared<const Transform>(handle, request.input, request.output);
    } catch (...) {
        cmsDeleteTransform(handle);
        throw;
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts a transform even when another thread stored the same one first, so the number made
    // can exceed the number kept.
    ++m_made;
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second.transform;
    // List and map must hold the same keys, since eviction finds the map entry through the list; a
    // failed emplace therefore takes the key off again.
    m_recent.push_front(key);
    try {
        m_entries.emplace(key, Entry{made, m_recent.begin()});
    } catch (...) {
        m_recent.pop_front();
        throw;
    }
    // With a capacity of 2, requests 1, 2, 1, 3 leave the order 3, 1, 2, and 2 is dropped. The map
    // entry goes first because its key is read from the list node.
    while (m_entries.size() > m_capacity) {
        m_entries.erase(m_recent.back());
        m_recent.pop_back();
    }
    return made;
}

size_t TransformCache::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

size_t TransformCache::made() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_made;
}

TransformCache &TransformCache::shared()
{
    static TransformCache cache;
    return cache;
}

} // namespace colour

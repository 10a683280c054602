#pragma once
// Colour transforms over Little CMS 2 and the process-wide cache that keeps them. A transform is
// made once per key (the digests of its source, destination and proof profiles, the intent, black-
// point compensation and both pixel formats) and then used by any number of threads at once: lcms2
// transforms hold no state of a call. The cache is guarded by a mutex; the least recently asked
// transform leaves it when it is full, and lives on while somebody still holds it.
#include "platform/colour/colour.h"

#include <QtGlobal>

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

namespace colour {

// 8-bit interleaved pixel layouts. InvertedCmyk8 is CMYK stored as 255 - value (Adobe's JPEGs);
// Lab8 is ICC's 8-bit encoding (L* 0..100 as 0..255, a* and b* offset by 128).
enum class PixelFormat : uint8_t { Rgb8, Grey8, Cmyk8, InvertedCmyk8, Lab8 };

// Bytes per pixel of a layout.
int bytesPerPixel(PixelFormat format);

struct TransformRequest {
    std::shared_ptr<const Profile> source;
    std::shared_ptr<const Profile> destination;
    std::shared_ptr<const Profile> proof; // null: no soft proofing
    int intent = kPerceptual;
    bool blackPointCompensation = false;
    PixelFormat input = PixelFormat::Rgb8;
    PixelFormat output = PixelFormat::Rgb8;
};

class Transform {
public:
    Transform(void *handle, PixelFormat input, PixelFormat output) : m_handle(handle), m_input(input), m_output(output)
    {
    }
    ~Transform();
    Transform(const Transform &) = delete;
    Transform &operator=(const Transform &) = delete;

    // Converts rows of width pixels, each row starting stride bytes after the one before. Safe to
    // call from several threads at once; in and out must not overlap.
    void apply(const uchar *in, qsizetype inStride, uchar *out, qsizetype outStride, int width, int rows) const;
    PixelFormat input() const { return m_input; }
    PixelFormat output() const { return m_output; }

private:
    void *m_handle; // cmsHTRANSFORM
    PixelFormat m_input, m_output;
};

class TransformCache {
public:
    explicit TransformCache(size_t capacity = 32) : m_capacity(capacity) {}

    // The transform of the request, made on its first use. Null, with lcms2's reason in *why when
    // given, when a profile is missing or lcms2 cannot make it (a pixel format that does not fit its
    // profile's colour space, a profile without the tables the intent needs); nothing is kept then.
    std::shared_ptr<const Transform> get(const TransformRequest &request, QString *why = nullptr);

    // How many transforms the cache holds.
    size_t size() const;
    // How many transforms it has made since it was created (a test's view of lcms2's work).
    size_t made() const;

    // The cache every part of the program shares.
    static TransformCache &shared();

private:
    using Key = std::tuple<Digest, Digest, Digest, int, bool, PixelFormat, PixelFormat>;
    struct Entry {
        std::shared_ptr<const Transform> transform;
        std::list<Key>::iterator recent;
    };

    size_t m_capacity;
    mutable std::mutex m_mutex;
    std::map<Key, Entry> m_entries;
    std::list<Key> m_recent; // most recently asked first
    size_t m_made = 0;
};

} // namespace colour

#pragma once
// Encoders that hand their bytes on a piece at a time, so that a file is written without its whole
// bytes ever being held (fresh memory for a large picture's bytes costs more than encoding them).
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace imaging {

// Takes a file's bytes in order, in pieces of any size.
using ByteSink = std::function<void(const char *bytes, size_t size)>;

// A sink that appends to bytes; std::bad_alloc when they would pass what a QByteArray holds.
inline ByteSink appendingTo(QByteArray &bytes)
{
    return [&bytes](const char *piece, size_t size) {
        if (size > size_t(std::numeric_limits<int>::max() - bytes.size()))
            throw std::bad_alloc();
        bytes.append(piece, int(size));
    };
}

// Gathers what an encoder makes into pieces of about kPieceBytes for a sink: room(n) gives space for
// up to n bytes at the end, made() counts what was put there.
class PieceBuffer {
public:
    static constexpr size_t kPieceBytes = 256 << 10;

    explicit PieceBuffer(const ByteSink &sink) : m_sink(sink) {}
    PieceBuffer(const PieceBuffer &) = delete;
    PieceBuffer &operator=(const PieceBuffer &) = delete;

    unsigned char *room(size_t n)
    {
        if (m_used + n > m_bytes.size()) {
            flush();
            if (n > m_bytes.size())
                m_bytes.resize(std::max(n, kPieceBytes));
        }
        return m_bytes.data() + m_used;
    }
    void made(size_t n) { m_used += n; }
    void flush()
    {
        if (m_used)
            m_sink(reinterpret_cast<const char *>(m_bytes.data()), m_used);
        m_used = 0;
    }

private:
    const ByteSink &m_sink;
    std::vector<unsigned char> m_bytes;
    size_t m_used = 0;
};

} // namespace imaging

/*
 * Writes a file through POSIX descriptors. Small pieces collect in a buffer, while large ones and
 * copied files go straight to the descriptor after a flush, which keeps the bytes in order. The
 * offset advances when bytes are accepted, not when they reach the file. The first failure is
 * remembered and turns later writes into mere counting. Open comes first, and Close reports the
 * outcome.
 */
#include "print/pdf/outputstream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pdf {
namespace {

// Small writes (dictionaries, numbers, content streams) gather here before they reach the file.
constexpr size_t kBufferSize = size_t(64) << 10;

// A descriptor that closes itself.
class InputFile {
public:
    explicit InputFile(const std::string &path)
    {
        // A signal can interrupt the call before it does anything, so it is repeated.
        do
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (m_fd < 0 && errno == EINTR);
    }
    ~InputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // The bytes read, 0 at the end of the file, -1 on failure.
    ssize_t Read(char *into, size_t size) const
    {
        ssize_t got;
        do
            got = ::read(m_fd, into, size);
        while (got < 0 && errno == EINTR);
        return got;
    }

private:
    int m_fd = -1;
};

} // namespace

OutputStream::~OutputStream()
{
    // The result is lost here; a caller that needs to know whether the file is complete calls
    // Close itself.
    Close();
}

bool OutputStream::Open(const std::string &path)
{
    do
        m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    // Cleared before the check, because fail records an error only on a stream that has not failed
    // yet; otherwise the initial EBADF would hide the real cause.
    m_failed = false;
    if (m_fd < 0)
        fail(errno);
    m_buffer.reserve(kBufferSize);
    return !m_failed;
}

void OutputStream::Write(std::string_view bytes)
{
    Write(bytes.data(), bytes.size());
}

void OutputStream::Write(const void *bytes, size_t size)
{
    m_offset += size;
    if (m_failed)
        return;
    const char *from = static_cast<const char *>(bytes);
    // With 60000 bytes buffered, 10000 more exceed the 65536: the buffer is flushed and the new
    // bytes start it afresh. A piece that could fill the buffer alone skips it.
    if (m_buffer.size() + size > kBufferSize) {
        flush();
        if (size >= kBufferSize) {
            writeThrough(from, size);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), from, from + size);
}

uint64_t OutputStream::CopyFrom(const std::string &path)
{
    const InputFile input(path);
    if (!input.IsOpen()) {
        fail(errno);
        return 0;
    }
    // The blocks bypass the buffer, so what was written earlier must reach the file first.
    flush();
    m_block.resize(kCopyBlock);
    uint64_t copied = 0;
    for (;;) {
        const ssize_t got = input.Read(m_block.data(), m_block.size());
        if (got < 0)
            fail(errno);
        if (got <= 0)
            break;
        m_offset += uint64_t(got);
        copied += uint64_t(got);
        // After a failed write the reading goes on, so that the offset still counts the whole
        // file.
        if (!m_failed)
            writeThrough(m_block.data(), size_t(got));
    }
    // After a read error this changes nothing, since fail keeps the first error.
    if (copied == 0)
        fail(EIO);
    return copied;
}

bool OutputStream::Close()
{
    if (m_fd < 0)
        return !m_failed;
    flush();
    if (::close(m_fd) != 0)
        fail(errno);
    // The descriptor is given up even when close fails, so it is not closed twice.
    m_fd = -1;
    return !m_failed;
}

void OutputStream::fail(int error)
{
    if (!m_failed)
        m_error = error ? error : EIO;
    m_failed = true;
}

void OutputStream::flush()
{
    if (!m_failed && !m_buffer.empty())
        writeThrough(m_buffer.data(), m_buffer.size());
    // Cleared after a failure too, as those bytes are dropped.
    m_buffer.clear();
}

void OutputStream::writeThrough(const char *bytes, size_t size)
{
    // write may take only part of the bytes; the loop continues with the rest. The offset was
    // already advanced by the caller.
    while (size > 0 && !m_failed) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : EIO);
            break;
        }
        bytes += written;
        size -= size_t(written);
    }
}

} // namespace pdf

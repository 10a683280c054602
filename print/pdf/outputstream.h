#pragma once
// The file a document writes, front to back through a buffer, with the offset of the next byte.
// Any failure (the file cannot be opened, a write or the close fails, a file to copy in cannot be
// read) puts the stream into its failed state for good: from then on bytes are dropped but still
// counted, so offsets stay those of the file that should have been written.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class OutputStream {
public:
    // Bytes copied in from another file move in blocks of this size, never held whole.
    static constexpr size_t kCopyBlock = size_t(1) << 20;

    // Not open: failed until Open succeeds.
    OutputStream() = default;
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;
    // Closes the file when it is still open.
    ~OutputStream();

    // Opens an existing file for writing, emptying it. Answers false (and fails the stream) when
    // it cannot.
    bool Open(const std::string &path);

    void Write(std::string_view bytes);
    void Write(const void *bytes, size_t size);
    // Appends every byte of the file at `path` and answers how many there were. A file that cannot
    // be opened or read to its end, or that is empty, fails the stream.
    uint64_t CopyFrom(const std::string &path);

    uint64_t Offset() const { return m_offset; }

    // Writes what is buffered and closes the file; answers whether every write and the close
    // succeeded. Later calls answer the same without doing anything.
    bool Close();
    // The errno of the first failure, 0 while there is none (EIO where the system gave none).
    int Error() const { return m_failed ? m_error : 0; }

private:
    void fail(int error);
    void flush();
    void writeThrough(const char *bytes, size_t size);

    int m_fd = -1;
    bool m_failed = true;
    int m_error = EBADF; // not open
    uint64_t m_offset = 0;
    std::vector<char> m_buffer;
    std::vector<char> m_block;
};

} // namespace pdf

#pragma once
// The data of a stream object, which Document::WriteStream frames: whether it is Flate-compressed,
// its length when known in advance, and the bytes themselves.
//
//   class                 IsCompressed   DataLength              WriteData
//   EmptyStreamObject     false          0                       nothing
//   IndirectStreamObject  false          the block's size        the caller's memory block
//   FileStreamObject      false          -1 (found by copying)   every byte of a file, in blocks
//   BufferStreamObject    its flag       compressed or text size the compressed bytes or the text
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class OutputStream;

class StreamObject {
public:
    StreamObject() = default;
    StreamObject(const StreamObject &) = default;
    StreamObject &operator=(const StreamObject &) = default;
    virtual ~StreamObject() = default;

    // Whether the data is Flate-compressed, so that the writer declares the filter "FlateDecode".
    virtual bool IsCompressed() const { return false; }
    // Writes the data at the stream's end.
    virtual void WriteData(OutputStream &) const {}
    // The number of data bytes, or -1 when only writing them finds it out.
    virtual int64_t DataLength() const { return -1; }
};

class EmptyStreamObject : public StreamObject {
public:
    int64_t DataLength() const override { return 0; }
};

// A memory block the caller keeps alive while the stream is written.
class IndirectStreamObject : public StreamObject {
public:
    IndirectStreamObject(const void *data, size_t size) : m_data(data), m_size(size) {}
    void WriteData(OutputStream &out) const override;
    int64_t DataLength() const override { return int64_t(m_size); }

private:
    const void *m_data;
    size_t m_size;
};

// A file copied in when the stream is written. A file that cannot be read, or is empty, fails the
// output (OutputStream::CopyFrom).
class FileStreamObject : public StreamObject {
public:
    explicit FileStreamObject(std::string path) : m_path(std::move(path)) {}
    void WriteData(OutputStream &out) const override;

private:
    std::string m_path;
};

// A text written in memory, stored compressed when the flag says so. The zlib stream is made once
// per length of the text: asking for DataLength and then writing compresses once. An empty text
// has no data, compressed or not. When compression fails the text is stored as it is and
// IsCompressed answers false, so the data never contradicts its filter.
class BufferStreamObject : public StreamObject {
public:
    explicit BufferStreamObject(bool compress) : m_compress(compress) {}

    bool IsCompressed() const override;
    void WriteData(OutputStream &out) const override;
    int64_t DataLength() const override;

    const std::string &Text() const { return m_text; }
    void Append(std::string_view text) { m_text += text; }

private:
    const std::vector<uint8_t> &compressed() const;

    std::string m_text;
    bool m_compress;
    mutable std::vector<uint8_t> m_compressed;
    mutable size_t m_compressedFrom = 0;
};

} // namespace pdf

/*
 * Supplies stream data from memory, a file or a collected text. For the text, flag, length and
 * bytes all rest on one cached compression result, so they agree as long as nothing is appended
 * between the calls.
 */
#include "print/pdf/streamobject.h"

#include "foundation/files/compress.h"
#include "print/pdf/outputstream.h"

namespace pdf {
namespace {

constexpr int kDefaultCompression = -1;

} // namespace

void IndirectStreamObject::WriteData(OutputStream &out) const
{
    if (m_size != 0)
        out.Write(m_data, m_size);
}

void FileStreamObject::WriteData(OutputStream &out) const
{
    // The length shows only as the growth of the stream's offset.
    out.CopyFrom(m_path);
}

bool BufferStreamObject::IsCompressed() const
{
    return m_compress && (m_text.empty() || !compressed().empty());
}

int64_t BufferStreamObject::DataLength() const
{
    return int64_t(IsCompressed() ? compressed().size() : m_text.size());
}

void BufferStreamObject::WriteData(OutputStream &out) const
{
    if (DataLength() == 0)
        return;
    if (IsCompressed())
        out.Write(compressed().data(), compressed().size());
    else
        out.Write(m_text);
}

const std::vector<uint8_t> &BufferStreamObject::compressed() const
{
    // Length serves as the cache key because the text can only grow, through Append. An empty
    // result is remembered too, so it is not tried again for the same length.
    if (m_text.size() != m_compressedFrom) {
        m_compressed = CompressBytes(m_text.data(), m_text.size(), kDefaultCompression);
        m_compressedFrom = m_text.size();
    }
    return m_compressed;
}

} // namespace pdf

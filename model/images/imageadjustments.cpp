#include "model/images/imageadjustments.h"

#include "model/objectid.h"

#include <algorithm>

namespace {

constexpr BYTE Marker = 42;
// The table bytes are read in pieces of this size, so memory follows the bytes that exist.
constexpr ULONG Piece = 64 * 1024;

// Reads the frame up to and including the byte count; answers the count.
DWORD readFrame(Archive &ar)
{
    CString id, name;
    ReadId(ar, id);
    ar.ReadString(name);
    BYTE marker = 0;
    ar.ReadByte(marker);
    if (marker != Marker)
        throw Archive::BadSchema(__FILE__, __LINE__);
    DWORD count = 0;
    ar.ReadDword(count);
    return count;
}

// An archive that copies every byte read from another one.
class RecordingArchive : public Archive {
public:
    RecordingArchive(Archive &source, std::vector<BYTE> &copy) : m_source(source), m_copy(copy) {}
    ULONG Read(void *buffer, ULONG count) override
    {
        const ULONG read = m_source.Read(buffer, count);
        const BYTE *bytes = static_cast<const BYTE *>(buffer);
        m_copy.insert(m_copy.end(), bytes, bytes + read);
        return read;
    }
    ULONG Write(const void *, ULONG) override { return 0; }
    ULONG Seek(LONG offset, DWORD origin) override { return m_source.Seek(offset, origin); }
    ULONG SetSize(ULONG) override { return 0; }

private:
    Archive &m_source;
    std::vector<BYTE> &m_copy;
};

} // namespace

bool StoredLut::HasTable() const
{
    if (record.empty())
        return false;
    ArchiveMemory ar(const_cast<BYTE *>(record.data()), ULONG(record.size()));
    return readFrame(ar) != 0;
}

void ReadStoredLut(Archive &ar, StoredLut &lut)
{
    std::vector<BYTE> record;
    RecordingArchive recording(ar, record);
    DWORD left = readFrame(recording);
    BYTE piece[Piece];
    while (left > 0) {
        const ULONG want = std::min<DWORD>(left, Piece);
        if (recording.Read(piece, want) != want)
            throw Archive::EndOfFile(__FILE__, __LINE__);
        left -= want;
    }
    lut.record = std::move(record);
}

void WriteStoredLut(Archive &ar, const StoredLut &lut)
{
    if (!lut.record.empty()) {
        ar.Write(lut.record.data(), ULONG(lut.record.size()));
        return;
    }
    WriteId(ar, CString());
    ar.WriteString(CString());
    ar.WriteByte(Marker);
    ar.WriteDword(DWORD(0));
}

bool ImageAdjustments::IsSet() const
{
    return Orientation != 0 || FlipVertical || FlipHorizontal || Lut.HasTable() || Sharpen.On;
}

#include "details/data/detailsdragdata.h"

#include "foundation/archive/archive.h"

namespace {

// The archive's growth step for the block.
constexpr ULONG kBlockSize = 4000;
// The fewest bytes a stored bare id takes: its schema word and a one-byte length.
constexpr qint64 kSmallestId = 3;

} // namespace

QByteArray WriteDetailsDragData(const DetailsDragData &data, bool withFamily)
{
    ArchiveMemory ar(kBlockSize);
    WriteId(ar, data.sourceFolder);
    if (withFamily)
        WriteId(ar, data.sourceFamily);
    ar.WriteDword(uint32_t(data.ids.size()));
    for (const CString &id : data.ids)
        WriteId(ar, id);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

bool ReadDetailsDragData(const QByteArray &bytes, DetailsDragData &data)
{
    data = DetailsDragData();
    // The archive only reads: the bytes stay the caller's.
    ArchiveMemory ar(const_cast<char *>(bytes.constData()), ULONG(bytes.size()));
    DetailsDragData read;
    try {
        ReadId(ar, read.sourceFolder);
        ReadId(ar, read.sourceFamily);
        DWORD count = 0;
        ar.ReadDword(count);
        // Nothing is reserved from the count: it is only trusted as far as the bytes left go.
        if (qint64(count) * kSmallestId > qint64(bytes.size()) - qint64(ar.GetPosition()))
            return false;
        for (DWORD i = 0; i < count; ++i) {
            CString id;
            ReadId(ar, id);
            read.ids.push_back(id);
        }
    } catch (const Archive::Exception &) {
        return false;
    }
    data = read;
    return true;
}

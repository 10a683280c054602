// The drag data of images reaches the folder tree from any program that offers the format: any
// bytes must be read without a crash, and data that is read must come back the same after being
// written again the way the images view writes it.
#include "groups/images/groupimagedrop.h"

#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr ULONG kBlock = 256;

QByteArray write(const ImageIdsDrop &drop)
{
    ArchiveMemory ar(kBlock);
    WriteId(ar, drop.sourceGroup);
    ar.WriteDword(uint32_t(drop.imageIds.size()));
    for (const CString &id : drop.imageIds)
        WriteId(ar, id);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ImageIdsDrop drop;
    if (!ReadImageIdsDrop(bytes, drop))
        return 0;
    ImageIdsDrop again;
    if (!ReadImageIdsDrop(write(drop), again) || again.sourceGroup != drop.sourceGroup ||
        again.imageIds != drop.imageIds)
        std::abort();
    return 0;
}

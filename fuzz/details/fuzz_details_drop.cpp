// The drag block of the details data pages reaches the folders tree from any program that offers
// its format: any bytes must be read without a crash, and a block that is read must come back the
// same after being written again the way the pages write it.
#include "details/data/detailsdragdata.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    DetailsDragData drop;
    if (!ReadDetailsDragData(bytes, drop))
        return 0;
    DetailsDragData again;
    if (!ReadDetailsDragData(WriteDetailsDragData(drop), again) || again.sourceFolder != drop.sourceFolder ||
        again.sourceFamily != drop.sourceFamily || again.ids != drop.ids)
        std::abort();
    return 0;
}

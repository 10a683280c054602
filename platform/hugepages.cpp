/*
 * Narrows a block to the whole 2 MiB pages inside it and advises the kernel about those.
 */
#include "platform/hugepages.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t(2) << 20;

} // namespace

void AdviseHugePages(void *bytes, size_t size)
{
    if (!bytes || size < kHugePagesFrom)
        return;
    // Start rounds up and end rounds down: 9 MiB beginning at address 1 MiB gives 2 to 10 MiB.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(kHugePageBytes - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

#include "foundation/random.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/random.h>

namespace {

std::atomic<bool> g_seeded{false};

// Uniform over [low, high], which spans at most 2^32 values: values of the last, incomplete
// stretch of the 32-bit range are drawn again so that every result is equally likely.
int64_t UniformBetween(int64_t low, int64_t high)
{
    const uint64_t count = uint64_t(high - low) + 1;
    uint32_t r = 0;
    RandomBytes(&r, sizeof r);
    if (count == (uint64_t(1) << 32))
        return low + r;
    const uint64_t limit = (uint64_t(1) << 32) - (uint64_t(1) << 32) % count;
    while (r >= limit)
        RandomBytes(&r, sizeof r);
    return low + int64_t(r % count);
}

} // namespace

bool InitRandomSource()
{
    if (!g_seeded.exchange(true))
        std::srand(unsigned(std::time(nullptr)));
    return true;
}

void RandomBytes(void *buffer, size_t count)
{
    auto *out = static_cast<unsigned char *>(buffer);
    while (count > 0) {
        ssize_t got = getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            qFatal("The system random source failed: %s", std::strerror(errno));
        }
        out += got;
        count -= size_t(got);
    }
}

int RandomInt(int max, bool fromOne)
{
    const int64_t bound = fromOne ? int64_t(max) - 1 : int64_t(max);
    const int64_t value = bound >= 0 ? UniformBetween(0, bound) : UniformBetween(bound, 0);
    return int(value + (fromOne ? 1 : 0));
}

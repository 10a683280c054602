// Numbers and dates of the ordering service's replies: any text must read without fault, a number
// is always finite, an integer stays within 32 bits, and a date is 0 or a real day at midnight.
#include "orders/online/replynumbers.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size)); // NUL-terminated
    if (!std::isfinite(ReadReplyNumber(text.constData())))
        __builtin_trap();
    ReadReplyInteger(text.constData());
    const DATE date = ReadReplyDate(text.constData());
    if (date != 0) {
        SYSTEMTIME time;
        if (!VariantTimeToSystemTime(date, &time) || time.wHour != 0 || time.wMinute != 0 || time.wSecond != 0 ||
            date != std::floor(date))
            __builtin_trap();
    }
    return 0;
}

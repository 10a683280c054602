// The poses reply comes from the ordering service: any bytes must read without fault, either into a
// list of poses or into the parser's exception.
#include "orders/online/onlineposes.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    try {
        // Every pose is an element of its own: never more poses than tags.
        if (ReadOnlinePoses(reply).size() > reply.count('<'))
            __builtin_trap();
    } catch (const rapidxml::parse_error &) {
    }
    return 0;
}

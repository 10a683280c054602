#pragma once
// The compound file stores every number little-endian.
#include <QtEndian>

#include <cstdint>

namespace cfb {

inline uint32_t Get32(const uint8_t *p)
{
    return qFromLittleEndian<uint32_t>(p);
}

inline void Put32(uint8_t *p, uint32_t v)
{
    qToLittleEndian<uint32_t>(v, p);
}

} // namespace cfb

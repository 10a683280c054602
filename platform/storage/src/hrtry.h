#pragma once
// Small helpers of the compound-file implementation.
#include "platform/com/hresult.h"

#include <cstdint>

// Returns the result from the calling function when it is a failure.
#define CFB_TRY(expr)                                                                                                  \
    do {                                                                                                               \
        const HRESULT hr_ = (expr);                                                                                    \
        if (FAILED(hr_))                                                                                               \
            return hr_;                                                                                                \
    } while (0)

namespace cfb {

constexpr uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

} // namespace cfb

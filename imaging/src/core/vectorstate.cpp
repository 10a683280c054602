#include "imaging/src/core/vectorstate.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace imaging {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Only this function is compiled for AVX; it runs only where the processor has it.
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

void releaseUpperVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpper();
}

#else

void releaseUpperVectorState() {}

#endif

} // namespace imaging

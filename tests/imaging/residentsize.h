#pragma once
// The process's peak resident size, for tests that show a refused picture took no memory.
#include <sys/resource.h>

// The peak resident size so far, in KiB.
inline long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

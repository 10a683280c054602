#pragma once
// What the benchmarks share: a steady clock with the seconds since a point of it, and sizes a run
// may set through the environment.
#include <chrono>
#include <cstdlib>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The number in the environment variable `name`, else `fallback`.
inline int SizeFromEnvironment(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

} // namespace bench

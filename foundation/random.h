#pragma once
// Random values from the operating system's random source. There is no fallback: when the source
// fails the process stops rather than go on with numbers that did not come from it.
#include <cstddef>

// Seeds the C library's generator with the time, once; later calls return true at once.
bool InitRandomSource();
// Fills the buffer from the system random source.
void RandomBytes(void *buffer, size_t count);
// Uniformly distributed: from 0 to max inclusive (from max to 0 for a negative max); with
// fromOne, 1 + RandomInt(max - 1), so from 1 to max.
int RandomInt(int max, bool fromOne = false);

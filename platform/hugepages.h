#pragma once
// Large memory that is about to be filled (a picture's packed DIB or its pixels) asks for huge pages
// before it is first touched: filling it then faults once per 2 MiB instead of once per 4 KiB page,
// and giving it back holds the freeing thread a fraction as long (a 24 MP picture's 72 MB in small
// pages took 10–20 ms to unmap, slowing every other thread of the process meanwhile).
#include <cstddef>

// From this size on memory asks for huge pages (a 24 MP packed DIB is 72 MB).
constexpr size_t kHugePagesFrom = size_t(8) << 20;

// Advises huge pages for the whole huge pages within the `size` bytes at `bytes`, when they are at
// least kHugePagesFrom; smaller memory, and a kernel without huge pages, are left as they are.
void AdviseHugePages(void *bytes, size_t size);

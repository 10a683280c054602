// The allocator's options for the programs and benchmarks that allocate with mimalloc: linked into
// each of them, set before main.
#include <mimalloc.h>

namespace {

// Large (2 MiB) pages where the system gives them on request: an open job's blocks fill tens of
// megabytes at once, and faulting them in 4 KiB at a time was a sixth of opening a large job. A
// MIMALLOC_LARGE_OS_PAGES setting in the environment still wins.
const bool kLargePages = [] {
    mi_option_set_enabled_default(mi_option_large_os_pages, true);
    return true;
}();

} // namespace

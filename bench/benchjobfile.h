#pragma once
// The application object that benchmarks of the job file store run under.
#include "bench/benchsupport.h"
#include "controls/options/options.h"
#include "filestore/filestore.h"

namespace bench {

// The benchmark's application (benchsupport.h), made under the first caller's name, with the job
// file store registered and no new job made at open.
inline void StartJobFileApplication(const char *name)
{
    app(name);
    StartFileStore();
    GetOptions().FileOnNew = false;
}

} // namespace bench

#pragma once
// The application object that benchmarks of the job file store run under.
#include "controls/options/options.h"
#include "filestore/filestore.h"
#include "platform/ui/window/winapp.h"

namespace bench {

// Made once per process under the first caller's name: the window layer's application with the
// job file store registered and no new job made at open.
inline void StartJobFileApplication(const char *name)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    static ui::WinApp *app = new ui::WinApp(argc, argv);
    (void)app;
    StartFileStore();
    GetOptions().FileOnNew = false;
}

} // namespace bench

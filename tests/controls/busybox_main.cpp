// The helper-process busy box as a program of its own, until the application's main dispatches
// "--busy-box" itself.
#include "controls/busy/busyprocess.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--busy-box") == 0)
        return RunBusyBox(argc, argv);
    std::fprintf(stderr, "usage: %s --busy-box\n", argv[0]);
    return 2;
}

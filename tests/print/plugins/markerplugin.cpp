// A library that writes the file TESSALIN_MARKER_FILE names as soon as it is loaded: the tests name
// it in the settings and check that the program never loads it.
#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leaveMarker()
{
    if (const char *path = std::getenv("TESSALIN_MARKER_FILE")) {
        if (std::FILE *marker = std::fopen(path, "w"))
            std::fclose(marker);
    }
}

#include "print/printstart.h"

void StartPrint()
{
    // Nothing below asks anything of printing yet.
}

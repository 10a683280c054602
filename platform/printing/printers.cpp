/*
 * Holds the installed backend without owning it: the installer must keep it alive until another
 * replaces it.
 */
#include "platform/printing/printers.h"

#include "platform/printing/qtprinters.h"

namespace {
PrinterBackend *installed = nullptr;
}

PrinterBackend &GetPrinterBackend()
{
    return installed ? *installed : QtPrinterBackend();
}

PrinterBackend *SetPrinterBackend(PrinterBackend *backend)
{
    PrinterBackend *previous = installed;
    installed = backend;
    return previous;
}

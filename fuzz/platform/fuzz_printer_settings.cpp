// Reads arbitrary bytes as a stored driver-settings record (the settings file's "DevMode" values):
// a record that is accepted must be one this program writes, byte for byte.
#include "platform/printing/devmode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const std::optional<DEVMODE> mode = DEVMODE::Read(bytes);
    if (mode && mode->Store() != bytes)
        std::abort();
    return 0;
}

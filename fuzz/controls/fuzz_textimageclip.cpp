// Reads arbitrary bytes as a text image from the clipboard, which any program may have put there;
// what it accepts must write back to the bytes it read.
#include "controls/images/textimageclip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), int(size));
    const std::optional<TextImageClip> clip = ReadTextImageClip(block);
    if (clip && !block.startsWith(WriteTextImageClip(*clip)))
        std::abort();
    return 0;
}

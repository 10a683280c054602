// The head of a reply comes from any server: its lines, cut anywhere, must read without fault, and
// what is read must stay within the lines (a reason or type never longer than the longest line, a
// length never below "none").
#include "platform/net/httpreplyhead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HttpReplyHead head;
    const char *text = reinterpret_cast<const char *>(data);
    size_t start = 0;
    size_t longest = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && text[i] != '\n')
            continue;
        const size_t length = i - start + (i < size ? 1 : 0);
        head.ReadLine(text + start, length);
        longest = std::max(longest, length);
        if (size_t(head.reason.size()) > longest || size_t(head.contentType.size()) > longest)
            __builtin_trap();
        if (head.contentLength < HttpReplyHead::kNoLength)
            __builtin_trap();
        start = i + 1;
    }
    return 0;
}

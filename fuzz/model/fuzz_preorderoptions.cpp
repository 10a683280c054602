// The options text of a pre-order entry, as orders bring it in, shown as one line: it may not fail,
// and the line is never longer than the text it came from (values are parts of the text, and a
// separator takes the place of at least a group's tags).
#include "model/orders/preorderitems.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CString text(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    if (DescribeOptions(text).GetLength() > text.GetLength())
        abort();
    return 0;
}

// Reads arbitrary bytes as the text form of arrangement placements, which job databases share: a
// text is taken whole or refused, and what is taken writes back to a text that reads the same.
#include "composite/arrangement.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CString text(QString::fromLatin1(reinterpret_cast<const char *>(data), int(size)));
    const std::vector<CArrangement::PLACEMENT> placements = CArrangement::PartsFromText(text);
    for (const CArrangement::PLACEMENT &p : placements)
        for (const int32_t k : p.order)
            if (k < 0 || size_t(k) >= p.cells.size())
                std::abort();
    const CString again = CArrangement::PartsToText(placements);
    if (CArrangement::PartsToText(CArrangement::PartsFromText(again)) != again)
        std::abort();
    return 0;
}

// Runs arbitrary command-line switches and scanned codes through the images view's rules over a
// fake job; a code the rules call a match must have matched, and a switch shorter than three
// characters must ask nothing.
#include "images/view/imagecodes.h"

#include <cstdlib>

namespace {

// Images 1 to 9, and one image found for the text "Smith".
class FakeJob : public ImageFinder {
public:
    int FindImages(const CString &text) override
    {
        ++calls;
        const int found = text.qstring() == QLatin1String("Smith") ? 1 : 0;
        matched |= found > 0;
        return found;
    }
    bool SelectImageByNumber(int number) override
    {
        ++calls;
        const bool found = number >= 1 && number <= 9;
        matched |= found;
        return found;
    }
    int calls = 0;
    bool matched = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const CString text(QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, int(size - 1)));
    FakeJob job;
    if (data[0] & 1) {
        if (ApplyImageBarcode(text, job) != job.matched)
            std::abort();
    } else {
        ApplyImageSwitch(text, job);
        if (text.qstring().size() < 3 && job.calls != 0)
            std::abort();
    }
    if (job.calls > 2)
        std::abort();
    return 0;
}

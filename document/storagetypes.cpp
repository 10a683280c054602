#include "document/storagetypes.h"

namespace {

// The value of a pose name that is a decimal number, or -1.
long long numericValue(const CString &name)
{
    if (name.IsEmpty() || name.GetLength() > 18)
        return -1;
    long long value = 0;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

bool PoseLess::operator()(const CString &a, const CString &b) const
{
    const long long x = numericValue(a), y = numericValue(b);
    if (x >= 0 || y >= 0) {
        if (x < 0 || y < 0)
            return x >= 0; // numbers first
        return x < y;
    }
    return a.CompareNoCase(b) < 0;
}

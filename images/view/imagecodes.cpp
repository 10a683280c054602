/*
 * Reads the leading letters of a switch or scanned code and hands the rest, as text or as a
 * number, to an ImageFinder, which does the search and the selecting.
 */
#include "images/view/imagecodes.h"

#include <climits>

namespace {

// The letter at `index`, upper-cased (ASCII only: the rules compare letters).
QChar upperAt(const CString &text, int index)
{
    // The index must lie inside the text, so both callers test the length first.
    return text.qstring().at(index).toUpper();
}

CString restAfter(const CString &text, int count)
{
    return CString(text.qstring().mid(count));
}

} // namespace

int LeadingNumber(const CString &text)
{
    constexpr int kBase = 10;
    int value = 0;
    for (const QChar c : text.qstring()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        // Tested before multiplying, so the sum cannot overflow: after 214748364 the digit 7 still
        // fits and gives 2147483647, while 8 returns INT_MAX.
        if (value > (INT_MAX - digit) / kBase)
            return INT_MAX;
        value = value * kBase + digit;
    }
    return value;
}

void ApplyImageSwitch(const CString &text, ImageFinder &finder)
{
    constexpr int kPrefix = 3; // "F", "I", then "N" or "T"
    if (text.qstring().size() < kPrefix)
        return;
    if (upperAt(text, 0) != QLatin1Char('F') || upperAt(text, 1) != QLatin1Char('I'))
        return;
    const QChar kind = upperAt(text, 2);
    const CString rest = restAfter(text, kPrefix);
    if (kind == QLatin1Char('N'))
        finder.SelectImageByNumber(LeadingNumber(rest));
    else if (kind == QLatin1Char('T'))
        finder.FindImages(rest);
}

bool ApplyImageBarcode(const CString &code, ImageFinder &finder)
{
    if (code.qstring().isEmpty())
        return false;
    const CString rest = restAfter(code, 1);
    switch (upperAt(code, 0).unicode()) {
    case '/':
        // The number is tried only when the text finds nothing; an unmatched "/abc" then asks for
        // image 0.
        return finder.FindImages(rest) > 0 || finder.SelectImageByNumber(LeadingNumber(rest));
    case 'F':
    case 'T':
        return finder.FindImages(rest) > 0;
    case 'N':
        return finder.SelectImageByNumber(LeadingNumber(rest));
    default:
        return false;
    }
}

#include "render/composition/textstyle.h"

#include "platform/com/bstr.h"

#include <cstdint>
#include <limits>

namespace {

constexpr uint32_t kByteMask = 0xFF;
constexpr int kGreenShift = 8;
constexpr int kBlueShift = 16;

bool isBlank(char16_t ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n';
}

bool isDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// The unit at p (0 <= p < size).
char16_t at(QStringView text, int p)
{
    return text[p].unicode();
}

// The next run of digits of the text before end, at p or after (non-digits before it skipped), as
// an unsigned number that saturates instead of overflowing; 0 when no digits are left.
uint32_t nextNumber(QStringView text, int &p, int end)
{
    while (p < end && !isDigit(at(text, p)))
        ++p;
    uint32_t number = 0;
    for (; p < end && isDigit(at(text, p)); ++p)
        number = number > (std::numeric_limits<uint32_t>::max() - 9) / 10 ? std::numeric_limits<uint32_t>::max()
                                                                          : number * 10 + uint32_t(at(text, p) - u'0');
    return number;
}

// The colour the numbers of the text's [p, end) give, red first; read in place, without a copy.
COLORREF colourOf(QStringView text, int p, int end)
{
    const uint32_t red = nextNumber(text, p, end) & kByteMask;
    const uint32_t green = nextNumber(text, p, end) & kByteMask;
    const uint32_t blue = nextNumber(text, p, end) & kByteMask;
    return COLORREF(red | green << kGreenShift | blue << kBlueShift);
}

// The integer value of the digits at p (an optional sign first), saturated to the int range.
int32_t integerAt(QStringView text, int p)
{
    const int length = int(text.size());
    while (p < length && isBlank(at(text, p)))
        ++p;
    bool negative = false;
    if (p < length && (at(text, p) == u'-' || at(text, p) == u'+'))
        negative = at(text, p++) == u'-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; p < length && isDigit(at(text, p)); ++p)
        value = std::min<int64_t>(kLimit, value * 10 + (at(text, p) - u'0'));
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Skips any of ": " and tab after a directive's letter.
void skipSeparators(QStringView text, int &p)
{
    while (p < int(text.size()) && (at(text, p) == u':' || at(text, p) == u' ' || at(text, p) == u'\t'))
        ++p;
}

// Moves p past the value at p, up to the next "/", and that "/"; answers where the value ends.
int skipValue(QStringView text, int &p)
{
    while (p < int(text.size()) && at(text, p) != u'/')
        ++p;
    const int end = p;
    if (p < int(text.size()))
        ++p;
    return end;
}

// The value up to the next "/", which is consumed.
QStringView valueUpToSlash(QStringView text, int &p)
{
    const int start = p;
    const int end = skipValue(text, p);
    return text.mid(start, end - start);
}

int32_t onOrOff(QStringView text, int &p)
{
    if (p < int(text.size()) && at(text, p) == u'-') {
        ++p;
        return -1;
    }
    return 1;
}

} // namespace

TextStyle ParseTextStyle(QStringView text)
{
    TextStyle style;
    const int length = int(text.size());
    int p = 0;
    while (p < length) {
        while (p < length && isBlank(at(text, p)))
            ++p;
        const int slashes = p;
        while (p < length && at(text, p) == u'/')
            ++p;
        if (p == slashes || p >= length)
            break;
        const char16_t letter = QChar(at(text, p++)).toUpper().unicode();
        switch (letter) {
        case u'B':
            style.bold = onOrOff(text, p);
            break;
        case u'I':
            style.italic = onOrOff(text, p);
            break;
        case u'U':
            style.underline = onOrOff(text, p);
            break;
        case u'S':
            style.strikeout = onOrOff(text, p);
            break;
        case u'C': {
            skipSeparators(text, p);
            const int start = p;
            style.colour = colourOf(text, start, skipValue(text, p));
            style.hasColour = true;
            break;
        }
        case u'F': {
            skipSeparators(text, p);
            CString face(valueUpToSlash(text, p).toString());
            style.face = face.Trim(u" \t\r\n");
            style.hasFace = true;
            break;
        }
        case u'O':
            style.styleNumber = uint8_t(uint32_t(integerAt(text, p)) & kByteMask);
            style.hasStyleNumber = true;
            style.any = true;
            return style;
        default:
            continue;
        }
        style.any = true;
    }
    if (!style.any && p < length) {
        int q = p;
        style.colour = colourOf(text, p, skipValue(text, q));
        style.hasColour = true;
        style.any = true;
    }
    return style;
}

TextStyle ParseTextStyleValue(const VARIANT &value)
{
    if (value.vt == VT_BSTR)
        return ParseTextStyle(QStringView(value.bstrVal, qsizetype(SysStringLen(value.bstrVal))));
    return ParseTextStyle(Variant(value).toText().qstring());
}

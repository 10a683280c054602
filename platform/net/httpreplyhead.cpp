/*
 * ReadLine takes the head one line at a time: a status line resets the record and yields the
 * reason, and later lines fill in the two headers kept, a repeated one replacing the earlier
 * value.
 */
#include "platform/net/httpreplyhead.h"

#include <limits>

namespace {

constexpr int kStatusCodeDigits = 3;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArray trimmed(const char *begin, const char *end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return QByteArray(begin, int(end - begin));
}

// "Content-Length" as a plain decimal number that fits in 63 bits, else kNoLength.
int64_t decimal(const QByteArray &text)
{
    if (text.isEmpty())
        return HttpReplyHead::kNoLength;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return HttpReplyHead::kNoLength;
        const int digit = c - '0';
        // Tests for overflow before multiplying: 922337203685477580 may still take a 7, giving the
        // largest int64_t, but not an 8.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return HttpReplyHead::kNoLength;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

void HttpReplyHead::ReadLine(const char *line, size_t length)
{
    const char *end = line + length;
    const QByteArray start(line, int(std::min<size_t>(length, 5)));
    if (start == "HTTP/") {
        // "HTTP/1.1 200 OK": the version, one blank, three digits, one blank, the reason.
        *this = HttpReplyHead();
        const char *p = line + start.size();
        while (p < end && *p != ' ')
            ++p;
        // In "HTTP/1.1 404 Not Found" this skips " 404", leaving "Not Found"; the minimum keeps p
        // within a line that is cut short.
        p += std::min<ptrdiff_t>(end - p, 1 + kStatusCodeDigits);
        reason = trimmed(p, end);
        return;
    }
    const char *colon = line;
    while (colon < end && *colon != ':')
        ++colon;
    // A line without a colon, such as the blank one that closes the head, changes nothing.
    if (colon == end)
        return;
    const QByteArray name = trimmed(line, colon).toLower();
    if (name == "content-type")
        contentType = trimmed(colon + 1, end);
    else if (name == "content-length")
        contentLength = decimal(trimmed(colon + 1, end));
}

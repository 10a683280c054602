/*
 * Feeds reply heads line by line to a fresh HttpReplyHead and compares the reason, content type
 * and content length it is left with. Each row of the table gives the lines in the order they
 * would arrive, so what the parser remembers carries from line to line within a row but not into
 * the next row. Expected values cover both what is taken and what is given up when a line is
 * malformed.
 */
#include "platform/net/httpreplyhead.h"

#include <gtest/gtest.h>

namespace {

HttpReplyHead read(const QList<QByteArray> &lines)
{
    // One object takes all the lines of a row, which is what lets an interim 100 reply be read
    // first and then dropped when the next status line comes.
    HttpReplyHead head;
    for (const QByteArray &line : lines)
        head.ReadLine(line.constData(), size_t(line.size()));
    return head;
}

} // namespace

TEST(HttpReplyHead, ReadsTheReasonTypeAndLength)
{
    struct Case {
        const char *what;
        QList<QByteArray> lines;
        QByteArray reason;
        QByteArray type;
        int64_t length;
    };
    // A length is taken whole or not at all: "12abc" is not read as 12. 9223372036854775808 is
    // 2^63, one more than an int64_t holds, so it counts as no length, while the number just below
    // it is still taken.
    const Case cases[] = {
        {"plain",
         {"HTTP/1.1 200 OK\r\n", "Content-Type: text/xml\r\n", "Content-Length: 42\r\n", "\r\n"},
         "OK",
         "text/xml",
         42},
        {"reason with blanks, names in any case, blanks around values",
         {"HTTP/1.1 503 Service Temporarily Unavailable\r\n", "content-TYPE:   text/plain; charset=utf-8 \r\n",
          "CONTENT-LENGTH:\t0\r\n"},
         "Service Temporarily Unavailable",
         "text/plain; charset=utf-8",
         0},
        {"no reason, no headers", {"HTTP/1.1 204\r\n", "\r\n"}, "", "", HttpReplyHead::kNoLength},
        {"an interim reply is forgotten",
         {"HTTP/1.1 100 Continue\r\n", "Content-Type: a/b\r\n", "\r\n", "HTTP/1.1 201 Created\r\n"},
         "Created",
         "",
         HttpReplyHead::kNoLength},
        {"lines without their ends",
         {"HTTP/1.0 404 Not Found", "Content-Type:text/html"},
         "Not Found",
         "text/html",
         HttpReplyHead::kNoLength},
        {"length not a plain number",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 12abc\r\n"},
         "OK",
         "",
         HttpReplyHead::kNoLength},
        {"negative length", {"HTTP/1.1 200 OK\r\n", "Content-Length: -5\r\n"}, "OK", "", HttpReplyHead::kNoLength},
        {"length beyond 63 bits",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 9223372036854775808\r\n"},
         "OK",
         "",
         HttpReplyHead::kNoLength},
        {"largest length",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 9223372036854775807\r\n"},
         "OK",
         "",
         INT64_C(9223372036854775807)},
        {"a line that is no header",
         {"HTTP/1.1 200 OK\r\n", "garbage\r\n", "X-Type: a\r\n"},
         "OK",
         "",
         HttpReplyHead::kNoLength},
        {"a cut status line", {"HTTP/1.1"}, "", "", HttpReplyHead::kNoLength},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReplyHead head = read(c.lines);
        EXPECT_EQ(head.reason, c.reason);
        EXPECT_EQ(head.contentType, c.type);
        EXPECT_EQ(head.contentLength, c.length);
    }
}

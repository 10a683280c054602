/*
 * Checks how a server's reply becomes the error text shown to the user, and which status codes
 * count as success. FormatHttpError gives the status and reason, and adds the body after a blank
 * line only for a plain text reply. ShowHttpError puts the caller's message before that text and
 * passes the caller's icon on. A scripted prompter stands in for the message boxes, so their text
 * and flags can be read afterwards.
 */
#include "orders/online/httperror.h"
#include "platform/ui/messagebox.h"
#include "tests/platform/ui/uitest.h"

#include <gtest/gtest.h>

TEST(HttpError, FormatsTheStatusAndAPlainTextBody)
{
    struct Case {
        const char *what;
        uint32_t status;
        QByteArray reason;
        QByteArray type;
        QByteArray body;
        QString text;
    };
    // The content type must match as a whole, but in either case: "TEXT/PLAIN" brings the body in,
    // "text/plain; charset=utf-8" does not. An empty body adds no blank line, and status 0 with no
    // reason keeps the separator.
    const Case cases[] = {
        {"plain text in capitals", 500, "Internal Server Error", "TEXT/PLAIN", "down",
         "HTTP 500 - Internal Server Error\n\ndown"},
        {"plain text", 409, "Conflict", "text/plain", "line 1\nline 2", "HTTP 409 - Conflict\n\nline 1\nline 2"},
        {"plain text, empty body", 500, "Error", "text/plain", "", "HTTP 500 - Error"},
        {"html", 500, "Error", "text/html", "<p>down</p>", "HTTP 500 - Error"},
        {"plain text with a charset", 500, "Error", "text/plain; charset=utf-8", "down", "HTTP 500 - Error"},
        {"no type", 404, "Not Found", "", "down", "HTTP 404 - Not Found"},
        {"UTF-8 reason and body", 503,
         "Dienst nicht verf\xc3\xbc"
         "gbar",
         "text/plain",
         "B\xc3\xbc"
         "ro zu",
         QStringLiteral("HTTP 503 - Dienst nicht verf\u00fcgbar\n\nB\u00fcro zu")},
        {"no reply read", 0, "", "", "", "HTTP 0 - "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OnlineOrderReply reply;
        reply.statusCode = c.status;
        reply.statusText = c.reason;
        reply.contentType = c.type;
        reply.body = c.body;
        EXPECT_EQ(FormatHttpError(reply).qstring(), c.text);
    }
}

TEST(HttpError, IsSuccessHoldsFor200To299)
{
    // 199 and 300 lie just outside the range, 200 and 299 just inside.
    for (const uint32_t status : {0u, 199u, 200u, 204u, 299u, 300u, 302u, 404u, 500u}) {
        OnlineOrderReply reply;
        reply.statusCode = status;
        EXPECT_EQ(reply.IsSuccess(), status >= 200 && status <= 299) << status;
    }
}

TEST(HttpError, ShowsTheMessageABlankLineAndTheErrorWithTheCallersIcon)
{
    uitest::App();
    uitest::ScriptedPrompter prompter;
    prompter.answers.push_back(IDOK);
    OnlineOrderReply reply;
    reply.statusCode = 500;
    reply.statusText = "Service Down";
    reply.contentType = "text/plain";
    reply.body = "down";
    EXPECT_EQ(ShowHttpError(u"Unable to read orders from the server.", reply, MB_ICONERROR), IDOK);
    // The body is still "down", so its absence from the second box comes from the type alone.
    reply.contentType = "text/html";
    ShowHttpError(u"Set processed failed.", reply, MB_ICONWARNING);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(),
              QStringLiteral("Unable to read orders from the server.\n\nHTTP 500 - Service Down\n\ndown"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_ICONERROR);
    EXPECT_EQ(prompter.boxes[1].text.qstring(), QStringLiteral("Set processed failed.\n\nHTTP 500 - Service Down"));
    EXPECT_EQ(prompter.boxes[1].flags, MB_ICONWARNING);
}

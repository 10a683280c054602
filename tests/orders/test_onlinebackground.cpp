// Fetching a background from the loopback service: only status 200 counts, other statuses show the
// message, a network failure is silent, and a key Windows-1252 cannot carry is never sent.
#include "orders/online/onlinebackground.h"
#include "platform/ui/messagebox.h"
#include "tests/orders/orderservice.h"
#include "tests/platform/ui/uitest.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Only the base address varies between the tests. The transport is the loopback service's own,
// also where the address is a closed port that the service does not own.
COnlineOrderRequest requestTo(const QString &base)
{
    return COnlineOrderRequest(CString(base), CString("user"), CString("pw"), OrderService::Get().Transport());
}

TEST(OnlineBackground, OnlyStatus200GivesThePicture)
{
    // The length is given because the bytes hold a NUL at index 8: without it the array would end
    // after 8 of its 10 bytes, and a picture cut short at a NUL could pass unnoticed.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\xff", 10);
    struct Case {
        const char *what;
        QJsonObject answer;
        bool fetched;
        // An empty text means that no box may appear. The 201 row sets no body, so the "ok" at the
        // end of its message is what the service sends by default.
        QString box;
    };
    const Case cases[] = {
        {"200", {{"status", 200}, {"base64", QString::fromLatin1(picture.toBase64())}}, true, {}},
        {"201",
         {{"status", 201}, {"reason", "Created"}},
         false,
         "Unable to read background from the server.\n\nHTTP 201 - Created\n\nok"},
        {"404 with a text",
         {{"status", 404}, {"reason", "Not Found"}, {"body", "gone"}},
         false,
         "Unable to read background from the server.\n\nHTTP 404 - Not Found\n\ngone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uitest::ScriptedPrompter prompter;
        // The key goes out as percent-encoded Windows-1252 bytes: é becomes %e9, the space %20 and
        // € %80. The offer key arrives already encoded and must pass unchanged; encoding it again
        // would give OF%25201.
        OrderService::Get().SetScenario({{"/vzf/offers/OF%201/backgrounds/caf%e9%20%80", c.answer}});
        // Starts filled, so that a failed fetch can be seen to leave the caller's bytes as they
        // were.
        QByteArray bytes("before");
        EXPECT_EQ(FetchOnlineBackground(requestTo(OrderService::Get().Base(OrderService::Https)), CString("OF%201"),
                                        CString(u"caf\u00e9 \u20ac"), bytes),
                  c.fetched);
        EXPECT_EQ(bytes, c.fetched ? picture : QByteArray("before"));
        const QList<QJsonObject> requests = OrderService::Get().Requests();
        // Asserted rather than expected, since the next lines index the first request.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0]["method"].toString(), "GET");
        EXPECT_EQ(requests[0]["target"].toString(), "/vzf/offers/OF%201/backgrounds/caf%e9%20%80");
        if (c.box.isEmpty()) {
            EXPECT_TRUE(prompter.boxes.empty());
        } else {
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text.toUtf8(), c.box.toStdString());
            EXPECT_EQ(prompter.boxes[0].flags, MB_ICONERROR);
        }
    }
}

TEST(OnlineBackground, ANetworkFailureIsSilent)
{
    uitest::ScriptedPrompter prompter;
    QByteArray bytes;
    EXPECT_FALSE(FetchOnlineBackground(requestTo(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort())),
                                       CString("OF"), CString("k"), bytes));
    EXPECT_TRUE(prompter.boxes.empty());
}

// "?" in its place would name another background.
TEST(OnlineBackground, AKeyWindows1252LacksIsNotSentAndTheMessageNamesIt)
{
    uitest::ScriptedPrompter prompter;
    OrderService::Get().SetScenario({});
    QByteArray bytes;
    EXPECT_FALSE(FetchOnlineBackground(requestTo(OrderService::Get().Base(OrderService::Https)), CString("OF"),
                                       CString(u"bg \u03a9"), bytes));
    // The refusal comes before any traffic: Ω (U+03A9) has no Windows-1252 code, so no target can
    // be built for this key.
    EXPECT_TRUE(OrderService::Get().Requests().isEmpty());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text.qstring(),
              QString::fromUtf8("Unable to read background from the server.\n\nBackground [bg \u03a9]"));
    EXPECT_EQ(prompter.boxes[0].flags, MB_ICONERROR);
}

} // namespace

/*
 * Drives the online order request against a local test service and checks both ends: the reply or
 * exception the caller gets, and the request the service logged. A test usually sets a scenario,
 * which maps request paths to prepared answers, sends a Get or Post and then reads the log.
 * Expected failures mostly go through failureOf, which turns the thrown exception into flags and
 * text. The service is one shared object, so the fixture clears the scenario before each test.
 * Closed and silent ports stand for servers that refuse the connection or never answer.
 */
#include "orders/online/httperror.h"
#include "orders/online/onlineorderrequest.h"
#include "foundation/errors/currentexception.h"
#include "foundation/errors/myexception.h"
#include "platform/net/internetexception.h"
#include "tests/orders/orderservice.h"
#include "tests/platform/net/deadport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Verb = HttpRequest::Verb;

const CString kUser(u"studio");
const CString kPassword(u"p\u00e4ss-Secret");
// The umlaut takes two bytes in UTF-8 and one in Latin-1, so comparing against these bytes also
// fixes the encoding of the login.
const QByteArray kPasswordUtf8 = QStringLiteral("p\u00e4ss-Secret").toUtf8();

class OnlineOrderRequestTest : public ::testing::Test {
protected:
    // With an empty scenario the service answers 200 to the paths asked for here; a test that
    // needs another answer sets its own.
    void SetUp() override { service.SetScenario({}); }

    // The service's own transport is the default. Tests of limits pass a changed copy of it, and
    // the stall test passes a plain HttpTransport because it talks to a dead port instead of the
    // service.
    COnlineOrderRequest request(const QString &base, const CString &password = kPassword,
                                HttpTransport transport = OrderService::Get().Transport()) const
    {
        return COnlineOrderRequest(CString(base), kUser, password, std::move(transport));
    }

    OrderService &service = OrderService::Get();
};

// The text a caller would report for the exception `call` raises, and the exception's own text.
struct Failure {
    bool internet = false;
    bool program = false;
    HRESULT hr = S_OK;
    QString reported;
};

// Runs `call` and sorts what it throws: `internet` for CInternetException, `program` for
// CMyException, neither for other types. A call that returns normally is recorded as a test
// failure and leaves the defaults, so `hr` stays S_OK.
Failure failureOf(const std::function<void()> &call)
{
    Failure failure;
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (...) {
        // Throwing again inside the handler lets the catch clauses tell the type. They are tried
        // in order and one runs, so at most one flag is set.
        try {
            throw;
        } catch (const CInternetException &) {
            failure.internet = true;
        } catch (const CMyException &) {
            failure.program = true;
        } catch (...) {
        }
        // This has to stand inside the outer handler: the inner ones have ended, but the exception
        // is still the current one here. After the closing brace there would be none to read.
        const CCurrentException current;
        failure.hr = current.GetText(failure.reported);
    }
    return failure;
}

} // namespace

// The target is the path of the base address, one added slash and the given path, with nothing
// tidied: "/api/" and "vzf/orders/J" give "/api//vzf/orders/J", and "/../", "%20" and the query
// arrive as written.
TEST_F(OnlineOrderRequestTest, SendsTheRequestAsTheBaseAddressAndPathGiveIt)
{
    const QByteArray userOnly = "studio:";
    const QByteArray userAndPassword = "studio:" + kPasswordUtf8;
    struct Case {
        const char *what;
        QString base;
        QString path;
        CString password;
        Verb verb;
        OnlineOrderBody body;
        QByteArray target;
        std::optional<QByteArray> credentials; // decoded Authorization; none: no header
        QByteArray contentType;                // empty: no header
    };
    const QString https = service.Base(OrderService::Https);
    const Case cases[] = {
        {"https, query verbatim",
         https + "/api",
         "vzf/poses/J?processed=0",
         kPassword,
         Verb::Get,
         {},
         "/api/vzf/poses/J?processed=0",
         userAndPassword,
         ""},
        {"base ending in /",
         https + "/api/",
         "vzf/orders/J",
         kPassword,
         Verb::Get,
         {},
         "/api//vzf/orders/J",
         userAndPassword,
         ""},
        {"/../ kept",
         https + "/api",
         "vzf/../offers/O/backgrounds/a%20b",
         kPassword,
         Verb::Get,
         {},
         "/api/vzf/../offers/O/backgrounds/a%20b",
         userAndPassword,
         ""},
        {"empty password", https + "/api", "vzf/poses", CString(), Verb::Get, {}, "/api/vzf/poses", userOnly, ""},
        {"http LocalHost",
         service.Base(OrderService::Http, "LocalHost") + "/api",
         "x?processing=1&paid=0,1,3",
         kPassword,
         Verb::Get,
         {},
         "/api/x?processing=1&paid=0,1,3",
         userAndPassword,
         ""},
        {"http 127.0.0.1",
         service.Base(OrderService::Http) + "/api",
         "x",
         kPassword,
         Verb::Get,
         {},
         "/api/x",
         userAndPassword,
         ""},
        {"http 127.0.0.2",
         service.Base(OrderService::HttpOther) + "/api",
         "x",
         kPassword,
         Verb::Get,
         {},
         "/api/x",
         std::nullopt,
         ""},
        {"credentials in the base address are not used",
         service.Base(OrderService::HttpOther).replace("://", "://name:secret@") + "/api",
         "x",
         kPassword,
         Verb::Get,
         {},
         "/api/x",
         std::nullopt,
         ""},
        {"post with a type",
         https + "/api",
         "vzf/orders",
         kPassword,
         Verb::Post,
         {"application/xml", "<processed/>"},
         "/api/vzf/orders",
         userAndPassword,
         "application/xml"},
        {"post without a type",
         https + "/api",
         "vzf/poses",
         kPassword,
         Verb::Post,
         {"", "k=1"},
         "/api/vzf/poses",
         userAndPassword,
         ""},
        {"large post",
         https + "/api",
         "vzf/poses",
         kPassword,
         Verb::Post,
         {"text/xml", QByteArray(3 * 1024 * 1024, 'x')},
         "/api/vzf/poses",
         userAndPassword,
         "text/xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, as the log read below must hold this case's request and no
        // other.
        service.SetScenario({});
        const COnlineOrderRequest r = request(c.base, c.password);
        const OnlineOrderReply reply = c.verb == Verb::Get ? r.Get(CString(c.path)) : r.Post(CString(c.path), c.body);
        EXPECT_EQ(reply.statusCode, 200u);
        EXPECT_TRUE(reply.IsSuccess());
        const QList<QJsonObject> requests = service.Requests();
        ASSERT_EQ(requests.size(), 1);
        const QJsonObject &logged = requests.front();
        EXPECT_EQ(logged["method"].toString(), c.verb == Verb::Get ? "GET" : "POST");
        EXPECT_EQ(logged["target"].toString().toUtf8(), c.target);
        EXPECT_EQ(logged["version"].toString(), "HTTP/1.1");
        EXPECT_EQ(HeaderOf(logged, "User-Agent"), QCoreApplication::applicationName().toUtf8());
        EXPECT_EQ(HeaderOf(logged, "Cache-Control"), "no-cache");
        // HTTP clients may announce a large post with "Expect: 100-continue" and wait for the
        // server's consent. The 3 MiB case shows that the body goes out without that step.
        EXPECT_TRUE(HeaderOf(logged, "Expect").isNull());
        // A missing header comes back as a null QByteArray, which compares equal to an empty one.
        // That is why the cases without a type can expect "".
        EXPECT_EQ(HeaderOf(logged, "Content-Type"), c.contentType);
        EXPECT_EQ(logged["body"].toString().toLatin1(), c.body.data);
        const QByteArray authorization = HeaderOf(logged, "Authorization");
        if (c.credentials) {
            ASSERT_TRUE(authorization.startsWith("Basic ")) << authorization.constData();
            // Skips the six characters of "Basic " to reach the Base64 text.
            EXPECT_EQ(PythonBase64Decode(authorization.mid(6)), *c.credentials);
        } else {
            EXPECT_TRUE(authorization.isNull()) << authorization.constData();
        }
    }
}

TEST_F(OnlineOrderRequestTest, AChallengeOverPlainHttpGetsNoCredentials)
{
    // The server asks for a login on a connection that must not carry one. A client that answered
    // the challenge would send the request a second time, so a single logged request without the
    // header shows that the 401 went straight to the caller.
    service.SetScenario(
        {{"/api/vzf/orders/J", QJsonObject{{"status", 401},
                                           {"reason", "Unauthorized"},
                                           {"headers", QJsonObject{{"WWW-Authenticate", "Basic realm=\"orders\""}}}}}});
    const OnlineOrderReply reply = request(service.Base(OrderService::HttpOther) + "/api").Get(u"vzf/orders/J");
    EXPECT_EQ(reply.statusCode, 401u);
    EXPECT_FALSE(reply.IsSuccess());
    const QList<QJsonObject> requests = service.Requests();
    ASSERT_EQ(requests.size(), 1) << "the challenge is not answered";
    EXPECT_TRUE(HeaderOf(requests[0], "Authorization").isNull());
}

TEST_F(OnlineOrderRequestTest, ARedirectIsAReplyNotFollowed)
{
    // The new address belongs to the same test service, so a followed redirect would show up as a
    // second request in the log.
    const QString elsewhere = service.Base(OrderService::HttpOther) + "/elsewhere";
    service.SetScenario({{"/api/vzf/poses/J", QJsonObject{{"status", 302},
                                                          {"reason", "Found"},
                                                          {"type", "text/html"},
                                                          {"body", "<a>moved</a>"},
                                                          {"headers", QJsonObject{{"Location", elsewhere}}}}}});
    const OnlineOrderReply reply = request(service.Base(OrderService::Https) + "/api").Get(u"vzf/poses/J");
    EXPECT_EQ(reply.statusCode, 302u);
    EXPECT_FALSE(reply.IsSuccess());
    // The body is text/html and therefore left out of the error text, which ends after the reason.
    EXPECT_EQ(FormatHttpError(reply), CString(u"HTTP 302 - Found"));
    EXPECT_EQ(service.Requests().size(), 1);
}

TEST_F(OnlineOrderRequestTest, ReadsTheWholeReplyHoweverItIsSent)
{
    const QByteArray block = "<order key=\"0123456789\"/>\n"; // 26 bytes
    // One repeat more than the whole division gives, to pass 64 MiB: 67108864 / 26 is 2581110,
    // plus one makes 2581111 blocks or 67108886 bytes, 22 above the mark.
    const int sixtyFourMiB = 64 * 1024 * 1024 / 26 + 1;
    struct Case {
        const char *what;
        QJsonObject answer;
        uint32_t status;
        QByteArray reason;
        QByteArray type;
        QByteArray body;
        QString error; // FormatHttpError
    };
    // The error text is the status and reason, followed by a blank line and the body when the type
    // is exactly text/plain in upper or lower case. With "; charset=utf-8" added the body is left
    // out, as it is for text/html.
    const Case cases[] = {
        {"500 text/plain in capitals",
         {{"status", 500}, {"reason", "Service Down"}, {"type", "TEXT/PLAIN"}, {"body", "down"}},
         500,
         "Service Down",
         "TEXT/PLAIN",
         "down",
         "HTTP 500 - Service Down\n\ndown"},
        {"text/html",
         {{"status", 503}, {"reason", "Busy"}, {"type", "text/html"}, {"body", "<p>busy</p>"}},
         503,
         "Busy",
         "text/html",
         "<p>busy</p>",
         "HTTP 503 - Busy"},
        {"text/plain with a charset",
         {{"status", 404}, {"reason", "Not Found"}, {"type", "text/plain; charset=utf-8"}, {"body", "no job"}},
         404,
         "Not Found",
         "text/plain; charset=utf-8",
         "no job",
         "HTTP 404 - Not Found"},
        {"Content-Length 0", {{"transfer", "zero"}, {"type", "text/xml"}}, 200, "OK", "text/xml", "", "HTTP 200 - OK"},
        {"no length, up to the close",
         {{"transfer", "close"}, {"body", "<orders/>"}, {"type", "text/xml"}},
         200,
         "OK",
         "text/xml",
         "<orders/>",
         "HTTP 200 - OK"},
        {"64 MiB chunked",
         {{"transfer", "chunked"},
          {"body", QString::fromLatin1(block)},
          {"repeat", sixtyFourMiB},
          {"type", "text/xml"}},
         200,
         "OK",
         "text/xml",
         block.repeated(sixtyFourMiB),
         "HTTP 200 - OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        service.SetScenario({{"/api/r", c.answer}});
        const OnlineOrderReply reply = request(service.Base(OrderService::Https) + "/api").Get(u"r");
        EXPECT_EQ(reply.statusCode, c.status);
        EXPECT_EQ(reply.statusText, c.reason);
        EXPECT_EQ(reply.contentType, c.type);
        EXPECT_EQ(reply.body.size(), c.body.size());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on a mismatch,
        // here up to 64 MiB each. The size check above gives the readable hint.
        EXPECT_TRUE(reply.body == c.body);
        EXPECT_EQ(FormatHttpError(reply).qstring(), c.error);
    }
}

TEST_F(OnlineOrderRequestTest, ACutSlowOrOversizedReplyIsAnInternetFailure)
{
    HttpTransport shortStall = service.Transport();
    shortStall.stallTime = std::chrono::seconds(1);
    HttpTransport small = service.Transport();
    // The limit is tried from both sides: 1001 bytes fail in each of the three ways of sending,
    // and 1000 pass at the end. Chunked replies and those ending at the close announce no total,
    // so there the limit has to be kept while the bytes arrive.
    small.maxBodyBytes = 1000;
    struct Case {
        const char *what;
        QJsonObject answer;
        HttpTransport transport;
    };
    const Case cases[] = {
        {"cut before its Content-Length", {{"transfer", "short"}, {"body", "<orders>"}}, service.Transport()},
        {"trickle slower than the stall limit",
         {{"transfer", "trickle"}, {"body", "abcdef"}, {"interval", 3}},
         shortStall},
        {"announced length above the limit", {{"body", "x"}, {"repeat", 1001}}, small},
        {"chunks above the limit", {{"transfer", "chunked"}, {"body", "x"}, {"repeat", 1001}}, small},
        {"no length, above the limit", {{"transfer", "close"}, {"body", "x"}, {"repeat", 1001}}, small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        service.SetScenario({{"/api/r", c.answer}});
        const COnlineOrderRequest r = request(service.Base(OrderService::Https) + "/api", kPassword, c.transport);
        // The reply is dropped on purpose: a body cut short or stopped at the limit must raise an
        // exception, not come back as a partial reply.
        const Failure failure = failureOf([&] { r.Get(u"r"); });
        EXPECT_TRUE(failure.internet);
        EXPECT_EQ(failure.hr, E_FAIL);
        EXPECT_TRUE(failure.reported.endsWith("[localhost]")) << failure.reported.toStdString();
    }
    // Exactly at the limit is still a reply.
    service.SetScenario({{"/api/r", QJsonObject{{"transfer", "chunked"}, {"body", "x"}, {"repeat", 1000}}}});
    EXPECT_EQ(request(service.Base(OrderService::Https) + "/api", kPassword, small).Get(u"r").body.size(), 1000);
}

// A server that takes the connection and never answers, in the reply or in the TLS handshake: the
// exchange ends after the stall time (a minute; a second here) as an internet failure, and at once,
// quietly, when cancelled.
TEST_F(OnlineOrderRequestTest, AStalledExchangeEndsAfterTheStallTimeOrAtCancel)
{
    // Pins the default, since the rest of the test sets its own, shorter times.
    EXPECT_EQ(HttpTransport::kDefaultStallTime, std::chrono::seconds(60));
    constexpr qint64 kCancelAtMs = 500;
    constexpr qint64 kPromptMs = 2500; // the check runs about once a second while nothing moves
    const DeadPort silent(DeadPort::Silent);
    for (const char *scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        const QString base = QStringLiteral("%1://127.0.0.1:%2/api").arg(QLatin1String(scheme)).arg(silent.Port());
        HttpTransport transport;
        transport.connectTimeout = std::chrono::seconds(20); // far beyond the stall time and the Cancel
        transport.stallTime = std::chrono::seconds(1);
        QElapsedTimer timer;
        timer.start();
        // The lower bound of 1000 ms shows that the full stall time is waited out. The upper bound
        // of 10000 ms lies below the connect timeout of 20 seconds, so it was the stall time that
        // ended the exchange, also during the TLS handshake.
        const Failure failure = failureOf([&] { request(base, kPassword, transport).Get(u"r"); });
        EXPECT_TRUE(failure.internet);
        EXPECT_TRUE(failure.reported.startsWith("Timeout was reached")) << failure.reported.toStdString();
        EXPECT_GE(timer.elapsed(), 1000);
        EXPECT_LT(timer.elapsed(), 10000);

        // Raised so that the cancel comes first: it is asked for at 500 ms and must take effect
        // before 3000 ms, far ahead of the 10 seconds.
        transport.stallTime = std::chrono::seconds(10);
        const COnlineOrderRequest r = request(base, kPassword, transport);
        // The callback reads this timer through a reference, so it has to be restarted before Get;
        // otherwise the time of the first exchange would count and cancel at once.
        timer.start();
        EXPECT_THROW(r.Cancellable([&timer] { return timer.elapsed() >= kCancelAtMs; }).Get(u"r"), HttpCancelled);
        EXPECT_LT(timer.elapsed(), kCancelAtMs + kPromptMs);
        timer.start();
        // A callback that says yes from the start must end the exchange too, without waiting for
        // the server.
        EXPECT_THROW(r.Cancellable([] { return true; }).Get(u"r"), HttpCancelled);
        EXPECT_LT(timer.elapsed(), kPromptMs);
    }
}

TEST_F(OnlineOrderRequestTest, FailuresRaiseTheirExceptionsWithoutThePassword)
{
    const int closedPort = ClosedPort();
    struct Case {
        const char *what;
        QString base;
        bool internet;
        QString text; // the whole text, or for internet failures a part of it
    };
    // Two kinds of failure: a server that cannot be reached or fails the certificate check raises
    // an internet exception whose text names the host in brackets, while an address that cannot be
    // used raises a program exception with a fixed text. An address without a scheme counts as
    // invalid, not as an unsupported scheme.
    const Case cases[] = {
        {"closed port", QStringLiteral("https://127.0.0.1:%1/api").arg(closedPort), true, "[127.0.0.1]"},
        {"certificate of another CA", service.Base(OrderService::OtherCa) + "/api", true, "[localhost]"},
        {"certificate for wrong.example", service.Base(OrderService::WrongName) + "/api", true, "[localhost]"},
        {"ftp", QStringLiteral("ftp://localhost/api"), false, "Only HTTP or HTTPS URLs supported"},
        {"unknown scheme", QStringLiteral("gopher://localhost/api"), false, "Only HTTP or HTTPS URLs supported"},
        {"no scheme", QStringLiteral("localhost/api"), false, "Invalid URL"},
        {"unparsable", QStringLiteral("https://[::1/api"), false, "Invalid URL"},
        {"empty", QString(), false, "Invalid URL"},
    };
    // Set once before the loop and not in it, so the check at the end covers the requests of all
    // cases together.
    service.SetScenario({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const COnlineOrderRequest r = request(c.base);
        const Failure failure = failureOf([&] { r.Get(u"vzf/orders/J"); });
        EXPECT_EQ(failure.internet, c.internet);
        EXPECT_EQ(failure.program, !c.internet);
        EXPECT_EQ(failure.hr, E_FAIL);
        if (c.internet)
            EXPECT_TRUE(failure.reported.contains(c.text)) << failure.reported.toStdString();
        else
            EXPECT_EQ(failure.reported, c.text);
        EXPECT_FALSE(failure.reported.contains(kPassword.qstring()));
        EXPECT_FALSE(failure.reported.contains("Authorization"));
    }
    EXPECT_TRUE(service.Requests().isEmpty()) << "no request reached a server it does not trust";
}

TEST_F(OnlineOrderRequestTest, TheLocalMachineIsNeverReachedThroughAProxy)
{
    // Nothing listens on this port, so a request sent through the proxy would fail. The two 200
    // replies therefore show that the local names were reached directly, over http and over https.
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(ClosedPort());
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy"})
        qputenv(name, proxy);
    const OnlineOrderReply plain = request(service.Base(OrderService::Http, "LocalHost") + "/api").Get(u"x");
    const OnlineOrderReply secure = request(service.Base(OrderService::Https) + "/api").Get(u"x");
    // The environment belongs to the whole process, so the names are removed before later tests
    // make their requests.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy"})
        qunsetenv(name);
    EXPECT_EQ(plain.statusCode, 200u);
    EXPECT_EQ(secure.statusCode, 200u);
    EXPECT_EQ(service.Requests().size(), 2);
}

#pragma once
// One HTTP(S) exchange over libcurl: a request sent on a connection of its own and the whole reply
// read into memory. The URL is used as given (no "/../" or "//" folded); libcurl is given no
// credentials and follows no redirect, so what the caller puts into the headers reaches only the
// URL's own host. TLS peers and host names are always verified, against the system's certificates
// and the transport's CA file when it names one. Proxies come from the environment as libcurl reads
// them, except for the local machine, which is always reached directly.
#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

struct Curl_URL;

// The limits, trust and Cancel of an exchange.
struct HttpTransport {
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{600000}; // 10 minutes
    static constexpr std::chrono::seconds kDefaultStallTime{60};
    static constexpr int64_t kDefaultMaxBodyBytes = int64_t(256) * 1024 * 1024;

    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
    // A transfer that moves no byte for this long ends (less than one byte a second over it); so
    // does a connect (name, TCP and TLS handshake) that has not ended by then.
    std::chrono::seconds stallTime = kDefaultStallTime;
    QString caFile; // PEM certificates trusted besides the system's; empty: the system's only
    int64_t maxBodyBytes = kDefaultMaxBodyBytes; // a longer reply body ends the exchange
    // Asked while the exchange runs (at least about once a second, stalled or not); true ends it
    // at once with HttpCancelled. Empty: never cancelled.
    std::function<bool()> cancelled;
};

// The exchange was ended by the transport's `cancelled`: the user's choice, nothing to report.
class HttpCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// A URL as libcurl's parser reads it, with any user name and password in it left out.
class HttpUrl {
public:
    // Null when the parser refuses the text. Schemes libcurl does not know are parsed too.
    static std::unique_ptr<HttpUrl> Parse(const QByteArray &text);
    ~HttpUrl();
    HttpUrl(const HttpUrl &) = delete;
    HttpUrl &operator=(const HttpUrl &) = delete;

    QByteArray Scheme() const; // lower case
    QByteArray Host() const;   // an IPv6 address in brackets

    Curl_URL *handle() const { return m_url; }

private:
    explicit HttpUrl(Curl_URL *url) : m_url(url) {}
    Curl_URL *m_url;
};

struct HttpRequest {
    enum class Verb { Get, Post };
    Verb verb = Verb::Get;
    QByteArray agent;          // the User-Agent
    QList<QByteArray> headers; // "Name: value" lines; a Content-Type only when the body has a type
    QByteArray body;           // sent with Post only
};

struct HttpReply {
    long status = 0;
    QByteArray reason;      // the status line's reason phrase
    QByteArray contentType; // empty when the reply has none
    QByteArray body;
};

// Sends `request` to `url` over HTTP/1.1 with no caches and no "Expect: 100-continue", and reads the
// reply to its end (by length, chunks or the closed connection). Any status is a reply. Raises
// CInternetException (platform/net/internetexception.h) for a failure of name resolution,
// connection, TLS, time-out or transfer, a body shorter than its Content-Length, and a body above
// the transport's size limit; HttpCancelled when the transport cancelled it. Blocks the calling
// thread; nothing is retried.
HttpReply PerformHttpExchange(const HttpUrl &url, const HttpRequest &request, const HttpTransport &transport);

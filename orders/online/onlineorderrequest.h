#pragma once
// The one client of the studio's online ordering service. Each call opens its own connection, sends
// one request, reads the whole reply into memory and closes again; nothing lasts between calls.
// Calls block the calling thread (the commands show their busy box, which is a process of its own).
// The user name and password go only into an explicit Basic authorisation header, and only when the
// connection counts as secure: HTTPS, or plain HTTP to "localhost" (any case) or "127.0.0.1".
#include "platform/text/cstring.h"
#include "platform/net/httpexchange.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// What a request sends.
struct OnlineOrderBody {
    QByteArray contentType; // empty for a request without a body
    QByteArray data;
};

// What a request returns.
struct OnlineOrderReply {
    static constexpr uint32_t kFirstSuccess = 200;
    static constexpr uint32_t kLastSuccess = 299;

    uint32_t statusCode = 0; // 0 until a reply was read
    QByteArray statusText;   // the reason phrase
    QByteArray contentType;
    QByteArray body;

    bool IsSuccess() const { return statusCode >= kFirstSuccess && statusCode <= kLastSuccess; }
};

class COnlineOrderRequest {
public:
    // `baseAddress` is the service's URL prefix (scheme, host, optional port and path). The transport
    // gives the time-outs, trusted certificates and size limit (by default a minute without a byte,
    // in the connect as after it, the system's certificates and 256 MiB).
    COnlineOrderRequest(const CString &baseAddress, const CString &userName, const CString &password,
                        HttpTransport transport = {});

    // The same request, its exchanges ended at once with HttpCancelled when `cancelled` answers true.
    COnlineOrderRequest Cancellable(std::function<bool()> cancelled) const;

    // A GET of `path` (relative to the base address, may carry a query).
    OnlineOrderReply Get(const CString &path) const;
    // A POST of `body` to `path`.
    OnlineOrderReply Post(const CString &path, const OnlineOrderBody &body) const;

    // The URL is the base address, "/" and the path joined as text, nothing normalised. Raises
    // CMyException with E_FAIL "Invalid URL" when it does not parse and "Only HTTP or HTTPS URLs
    // supported" for another scheme, and CInternetException (platform/net/internetexception.h) when
    // the exchange fails, HttpCancelled when it was cancelled. A status outside 200-299 is a reply,
    // not an exception.
    OnlineOrderReply Execute(HttpRequest::Verb verb, const CString &path, const OnlineOrderBody &body) const;

private:
    OnlineOrderReply Send(const HttpUrl &url, HttpRequest::Verb verb, const OnlineOrderBody &body) const;
    // Adds the Basic authorisation header when `secure`.
    void AddAuthorization(HttpRequest &request, bool secure) const;

    CString m_baseAddress;
    CString m_userName;
    CString m_password;
    HttpTransport m_transport;
};

// The request of the options' portal settings (host, user name and password).
COnlineOrderRequest OnlineOrderRequestFromOptions();

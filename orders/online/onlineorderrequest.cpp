/*
 * Turns a path into one HTTP exchange: Get and Post go through Execute, which joins and parses the
 * URL, then Send, which checks the scheme, builds the headers and converts the reply. These steps
 * only read the object's fields, so one request can serve many calls.
 */
#include "orders/online/onlineorderrequest.h"

#include "controls/options/options.h"
#include "foundation/text/base64.h"
#include "foundation/errors/myexception.h"

#include <QCoreApplication>

#include <utility>

namespace {

const char *const kInvalidUrl = "Invalid URL";
const char *const kOnlyHttp = "Only HTTP or HTTPS URLs supported";

} // namespace

COnlineOrderRequest::COnlineOrderRequest(const CString &baseAddress, const CString &userName, const CString &password,
                                         HttpTransport transport)
    : m_baseAddress(baseAddress), m_userName(userName), m_password(password), m_transport(std::move(transport))
{
}

COnlineOrderRequest COnlineOrderRequest::Cancellable(std::function<bool()> cancelled) const
{
    // The copy carries the address, the credentials and the transport's other settings; this
    // object keeps its own cancel test.
    COnlineOrderRequest request = *this;
    request.m_transport.cancelled = std::move(cancelled);
    return request;
}

OnlineOrderReply COnlineOrderRequest::Get(const CString &path) const
{
    return Execute(HttpRequest::Verb::Get, path, OnlineOrderBody());
}

OnlineOrderReply COnlineOrderRequest::Post(const CString &path, const OnlineOrderBody &body) const
{
    return Execute(HttpRequest::Verb::Post, path, body);
}

OnlineOrderReply COnlineOrderRequest::Execute(HttpRequest::Verb verb, const CString &path,
                                              const OnlineOrderBody &body) const
{
    // A base ending in "/api" and the path "vzf/poses" give "/api/vzf/poses"; a base that already
    // ends in a slash gives two in a row.
    const QByteArray text = (m_baseAddress.qstring() + u'/' + path.qstring()).toUtf8();
    const std::unique_ptr<HttpUrl> url = HttpUrl::Parse(text);
    if (!url)
        throw CMyException(E_FAIL, kInvalidUrl);
    return Send(*url, verb, body);
}

OnlineOrderReply COnlineOrderRequest::Send(const HttpUrl &url, HttpRequest::Verb verb,
                                           const OnlineOrderBody &body) const
{
    const QByteArray scheme = url.Scheme();
    bool secure = scheme == "https";
    // The host matters only for plain HTTP. A scheme that is neither of the two is refused here,
    // before the exchange starts.
    if (scheme == "http") {
        const QByteArray host = url.Host();
        secure = host.compare("localhost", Qt::CaseInsensitive) == 0 || host == "127.0.0.1";
    } else if (!secure) {
        throw CMyException(E_FAIL, kOnlyHttp);
    }
    HttpRequest request;
    request.verb = verb;
    request.agent = QCoreApplication::applicationName().toUtf8();
    // A GET passes an empty body, so it carries no Content-Type header.
    if (!body.contentType.isEmpty())
        request.headers << "Content-Type: " + body.contentType;
    AddAuthorization(request, secure);
    request.body = body.data;

    const HttpReply reply = PerformHttpExchange(url, request, m_transport);
    OnlineOrderReply result;
    result.statusCode = uint32_t(reply.status);
    result.statusText = reply.reason;
    result.contentType = reply.contentType;
    result.body = reply.body;
    return result;
}

void COnlineOrderRequest::AddAuthorization(HttpRequest &request, bool secure) const
{
    if (!secure)
        return;
    const QByteArray credentials = (m_userName.qstring() + u':' + m_password.qstring()).toUtf8();
    request.headers << "Authorization: Basic " +
                           QByteArray::fromStdString(Base64Encode(credentials.constData(), credentials.size(), false));
}

// Reads the options on each call, so changed settings reach the requests made afterwards and not
// those that exist already.
COnlineOrderRequest OnlineOrderRequestFromOptions()
{
    const COptions &options = GetOptions();
    return COnlineOrderRequest(options.SQLPortalHost, options.SQLPortalUsername, options.SQLPortalPassword);
}

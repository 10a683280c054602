/*
 * PerformHttpExchange sets up a libcurl easy handle from the parsed URL, the request and the
 * transport's limits, then blocks in curl_easy_perform. Meanwhile libcurl calls readHeader,
 * readBody and checkCancel, which share one Exchange: they collect the head and body there and
 * note why they stopped the transfer. Afterwards those notes are looked at before libcurl's own
 * result code, because a callback's stop reaches the caller as a general libcurl error. Only then
 * is the reply put together or an exception raised.
 */
#include "platform/net/httpexchange.h"

#include "platform/net/httpreplyhead.h"
#include "platform/net/internetexception.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

constexpr long kStallBytesPerSecond = 1;

QByteArray urlPart(CURLU *url, CURLUPart part)
{
    // libcurl allocates the text, so it is copied and then released with curl_free. A part the URL
    // does not have gives an empty array.
    char *text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text)
        return QByteArray();
    QByteArray result(text);
    curl_free(text);
    return result;
}

bool isLoopback(const QByteArray &host)
{
    // HttpUrl::Host keeps the brackets of an IPv6 address, hence "[::1]".
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || host.startsWith("127.") || host == "[::1]";
}

// Passed to the callbacks as their void pointer. It refers to the transport and lives on the stack
// of PerformHttpExchange, which is enough because the transfer ends before that function returns.
struct Exchange {
    const HttpTransport &transport;
    HttpReplyHead head;
    QByteArray body;
    bool tooLarge = false;
    bool cancelled = false;
};

int checkCancel(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *exchange = static_cast<Exchange *>(data);
    exchange->cancelled = exchange->transport.cancelled();
    // A non-zero answer makes libcurl abort the transfer.
    return exchange->cancelled ? 1 : 0;
}

size_t readHeader(char *line, size_t size, size_t count, void *data)
{
    auto *exchange = static_cast<Exchange *>(data);
    exchange->head.ReadLine(line, size * count);
    // An announced length above the limit ends the exchange before any of the body is read. A
    // missing or malformed length is -1 and passes; readBody then enforces the limit on what
    // arrives.
    if (exchange->head.contentLength > exchange->transport.maxBodyBytes) {
        exchange->tooLarge = true;
        return 0;
    }
    return size * count;
}

// The body grows by what arrives, never by what the server announced.
size_t readBody(char *bytes, size_t size, size_t count, void *data)
{
    auto *exchange = static_cast<Exchange *>(data);
    const size_t length = size * count;
    // With a limit of 100 bytes and 90 held, a block of 20 is refused whole. Returning fewer bytes
    // than were offered makes libcurl stop with a write error.
    if (int64_t(exchange->body.size()) + int64_t(length) > exchange->transport.maxBodyBytes) {
        exchange->tooLarge = true;
        return 0;
    }
    exchange->body.append(bytes, int(length));
    return length;
}

// Frees the header list and the easy handle on every way out, exceptions included. The list must
// live until the transfer is over, since libcurl does not copy it.
struct Handles {
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    ~Handles()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
};

} // namespace

std::unique_ptr<HttpUrl> HttpUrl::Parse(const QByteArray &text)
{
    // libcurl reads a C string and would silently drop everything after an embedded NUL.
    if (text.contains('\0'))
        return nullptr;
    CURLU *url = curl_url();
    if (!url)
        throw std::bad_alloc();
    // Unknown schemes parse here, but the exchange itself is limited to http and https by
    // CURLOPT_PROTOCOLS_STR.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;
    // Credentials reach the server only through the caller's headers.
    if (curl_url_set(url, CURLUPART_URL, text.constData(), flags) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_OPTIONS, nullptr, 0) != CURLUE_OK) {
        curl_url_cleanup(url);
        return nullptr;
    }
    return std::unique_ptr<HttpUrl>(new HttpUrl(url));
}

HttpUrl::~HttpUrl()
{
    curl_url_cleanup(m_url);
}

QByteArray HttpUrl::Scheme() const
{
    return urlPart(m_url, CURLUPART_SCHEME).toLower();
}

QByteArray HttpUrl::Host() const
{
    return urlPart(m_url, CURLUPART_HOST);
}

HttpReply PerformHttpExchange(const HttpUrl &url, const HttpRequest &request, const HttpTransport &transport)
{
    Handles handles;
    CURL *curl = handles.curl;
    if (!curl)
        throw std::bad_alloc();
    char error[CURL_ERROR_SIZE] = {};
    Exchange exchange{transport, {}, {}};
    const QByteArray host = url.Host();

    curl_easy_setopt(curl, CURLOPT_CURLU, url.handle());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.constData());
    // Keeps libcurl from using signals, which would affect the whole process when exchanges run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // libcurl's low-speed check starts only once connected: a handshake that stalls is ended by the
    // connect time-out, at the stall time at the latest.
    const std::chrono::milliseconds connectLimit =
        std::min<std::chrono::milliseconds>(transport.connectTimeout, transport.stallTime);
    // With the default 600000 ms and 60 s the limit becomes 60000 ms.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectLimit.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(transport.stallTime.count()));
    // Keeps a proxy's answer to CONNECT away from readHeader, so the head holds only what the
    // server sent.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!transport.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, transport.caFile.toLocal8Bit().constData());
    // The local machine is reached directly, as the system's proxy settings always have it.
    if (isLoopback(host))
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");

    bool typed = false;
    for (const QByteArray &line : request.headers) {
        typed = typed || line.toLower().startsWith("content-type:");
        // curl_slist_append copies the line and returns the list's head, which has to be stored
        // each time.
        handles.headers = curl_slist_append(handles.headers, line.constData());
    }
    // An empty value removes the header libcurl would add: no 100-continue wait, no accept types,
    // no form type for a body without a type.
    for (const char *line : {"Expect:", "Accept:", "Cache-Control: no-cache", "Pragma: no-cache"})
        handles.headers = curl_slist_append(handles.headers, line);
    if (!typed)
        handles.headers = curl_slist_append(handles.headers, "Content-Type:");
    if (!handles.headers)
        throw std::bad_alloc();
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.headers);

    if (request.verb == HttpRequest::Verb::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets the body contain NUL bytes. libcurl reads the body from the
        // request's own memory, which must stay unchanged during the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    if (transport.cancelled) {
        // libcurl calls the progress function only when NOPROGRESS is 0.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    }

    CURLcode code = curl_easy_perform(curl);
    // Tested first, so that a cancelled exchange is not reported as a failed one.
    if (exchange.cancelled)
        throw HttpCancelled();
    if (exchange.tooLarge) {
        // Replaces the write error that the callback's refusal caused with the actual reason.
        code = CURLE_FILESIZE_EXCEEDED;
        qsnprintf(error, sizeof error, "the reply is larger than %lld bytes", qlonglong(transport.maxBodyBytes));
    }
    if (code != CURLE_OK) {
        QString text = QString::fromUtf8(curl_easy_strerror(code));
        // The buffer holds the details of this failure, when libcurl gave any; the text before it
        // is only the general meaning of the code.
        if (error[0])
            text += QStringLiteral(": ") + QString::fromUtf8(error);
        throw CInternetException(int(code), text, QString::fromUtf8(host));
    }
    HttpReply reply;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.reason = exchange.head.reason;
    reply.contentType = exchange.head.contentType;
    reply.body = std::move(exchange.body);
    return reply;
}

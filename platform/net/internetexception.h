#pragma once
// The failure of an internet exchange that never produced a reply: name resolution, connection,
// TLS, a time-out, a broken or oversized transfer. It carries libcurl's text and the host; it never
// carries the request's headers or credentials.
#include <QByteArray>
#include <QString>
#include <stdexcept>

class CInternetException : public std::runtime_error {
public:
    // `code` is the libcurl result (CURLcode); `text` libcurl's words for the failure.
    CInternetException(int code, const QString &text, const QString &host);

    int Code() const noexcept { return m_code; }
    const QString &Host() const noexcept { return m_host; }
    // The text shown to the user: "<text> [<host>]".
    QString Message() const { return QString::fromUtf8(what()); }

private:
    int m_code;
    QString m_host;
};

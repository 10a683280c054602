/*
 * Builds the what() text in one pass, so "%2" inside `text` stays literal.
 */
#include "platform/net/internetexception.h"

CInternetException::CInternetException(int code, const QString &text, const QString &host)
    : std::runtime_error(QStringLiteral("%1 [%2]").arg(text, host).toStdString()), m_code(code), m_host(host)
{
}

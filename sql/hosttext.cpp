/*
 * Splits a host text into name and port in one pass over the digits, raising an exception that
 * quotes the whole text when it does not fit.
 */
#include "sql/hosttext.h"

namespace sql {

namespace {

constexpr unsigned kMaxPort = 65535;

} // namespace

invalid_host_exception::invalid_host_exception(const CString &hostText)
    : m_message("'" + hostText.qstring().toStdString() + "' is not a valid host:port name")
{
}

HostAndPort SplitHostText(const CString &text)
{
    const QString &whole = text.qstring();
    const int colon = whole.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {text, 0};
    unsigned port = 0;
    const QString digits = whole.mid(colon + 1);
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw invalid_host_exception(text);
        port = port * 10 + unsigned(c.unicode() - u'0');
        // Checked per digit, so a long number is refused before it can wrap.
        if (port > kMaxPort)
            throw invalid_host_exception(text);
    }
    // Port 0 stands for both "host:" without digits and "host:0"; ":3306" fails for its empty
    // host.
    if (colon == 0 || port == 0)
        throw invalid_host_exception(text);
    return {CString(whole.left(colon)), port};
}

} // namespace sql

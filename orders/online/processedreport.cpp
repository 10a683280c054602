/*
 * Wraps ready-made elements in a root and posts them, so the different acknowledgements share one
 * format. `root` goes in unescaped, twice, and must be a valid element name.
 */
#include "orders/online/processedreport.h"

namespace {

constexpr uint32_t kStatusOk = 200;

} // namespace

OnlineOrderReply PostProcessed(const COnlineOrderRequest &request, const CString &path, const QString &root,
                               const QStringList &elements)
{
    // The made-up success lets callers treat "nothing to report" like an accepted report.
    if (elements.isEmpty()) {
        OnlineOrderReply nothingSent;
        nothingSent.statusCode = kStatusOk;
        return nothingSent;
    }
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><") + root + QLatin1Char('>') +
                         elements.join(QString()) + QStringLiteral("</") + root + QLatin1Char('>');
    return request.Post(path + CString(u"?setProcessed"), {QByteArrayLiteral("text/xml"), text.toUtf8()});
}

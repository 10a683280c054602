/*
 * Words an unsuccessful reply and shows it under a caller's message, with the same blank line
 * between the parts.
 */
#include "orders/online/httperror.h"

#include "platform/ui/messagebox.h"

namespace {

const QString kParagraph = QStringLiteral("\n\n");

} // namespace

CString FormatHttpError(const OnlineOrderReply &reply)
{
    // The number is filled in first, so a percent sign in the reason cannot be taken for a place
    // marker.
    QString text = QStringLiteral("HTTP %1 - %2").arg(reply.statusCode).arg(QString::fromUtf8(reply.statusText));
    if (reply.contentType.toLower() == "text/plain" && !reply.body.isEmpty())
        text += kParagraph + QString::fromUtf8(reply.body);
    return CString(text);
}

int ShowHttpError(const CString &message, const OnlineOrderReply &reply, UINT icon)
{
    return ui::AfxMessageBox(CString(message.qstring() + kParagraph + FormatHttpError(reply).qstring()), icon);
}

#include "foundation/text/emaillist.h"

#include <QRegularExpression>

namespace {

constexpr char kAddressPattern[] =
    R"re(^[a-zA-Z0-9!#$%&'*+\/=?^_`{|}~-]+(?:\.[a-zA-Z0-9!#$%&'*+\/=?^_`{|}~-]+)*@(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\.)+[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?$)re";
static_assert(sizeof kAddressPattern - 1 == 161, "the address pattern is 161 characters long");

} // namespace

bool IsValidEmailList(const CString &text)
{
    // Anchored as a whole: "$" alone would also accept a part that ends in a line break.
    static const QRegularExpression address(QRegularExpression::anchoredPattern(QString::fromLatin1(kAddressPattern)));
    static const QRegularExpression separator(QStringLiteral("(,|;)"));
    const QStringList parts = text.qstring().split(separator);
    for (const QString &part : parts)
        if (!address.match(part).hasMatch())
            return false;
    return true;
}

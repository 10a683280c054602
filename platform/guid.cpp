/*
 * Converts between GUID records and text by way of QUuid, field by field; text is read with or
 * without braces and written with braces in upper case.
 */
#include "platform/guid.h"

#include <QUuid>

const GUID GUID_NULL{};

bool GuidFromString(const QString &text, GUID &out)
{
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('{')))
        t = QLatin1Char('{') + t + QLatin1Char('}');
    // 32 digits, four hyphens and two braces make 38.
    if (t.size() != 38)
        return false;
    const QUuid u(t);
    // QUuid is null for malformed text too, so a null value counts only when the text spells it
    // out.
    if (u.isNull() && t != QStringLiteral("{00000000-0000-0000-0000-000000000000}"))
        return false;
    out.Data1 = u.data1;
    out.Data2 = u.data2;
    out.Data3 = u.data3;
    std::memcpy(out.Data4, u.data4, 8);
    return true;
}

QString GuidToString(const GUID &g)
{
    const QUuid u(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return u.toString(QUuid::WithBraces).toUpper();
}

GUID NewGuid()
{
    const QUuid u = QUuid::createUuid();
    GUID g;
    g.Data1 = u.data1;
    g.Data2 = u.data2;
    g.Data3 = u.data3;
    std::memcpy(g.Data4, u.data4, 8);
    return g;
}

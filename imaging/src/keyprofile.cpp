#include "imaging/src/keyprofile.h"

#include <QStringList>
#include <QVector>

namespace imaging {

namespace {

const QString kHeader = QStringLiteral("HVZK1");

// "R,G,B" with each value 0 to 255, or none.
std::optional<COLORREF> colourField(const QStringRef &value)
{
    const QVector<QStringRef> parts = value.split(QLatin1Char(','));
    if (parts.size() != 3)
        return std::nullopt;
    BYTE rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return std::nullopt;
        rgb[i] = BYTE(v);
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

} // namespace

std::optional<KeyProfile> readKeyProfile(const QString &text)
{
    const QVector<QStringRef> fields = text.splitRef(QLatin1Char(';'));
    if (fields.first() != kHeader)
        return std::nullopt;
    KeyProfile profile;
    for (const QStringRef &field : fields.mid(1)) {
        if (!field.startsWith(QLatin1String("key=")))
            continue;
        if (const std::optional<COLORREF> key = colourField(field.mid(4)))
            profile.key = *key;
        break;
    }
    return profile;
}

} // namespace imaging

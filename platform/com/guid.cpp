#include "platform/com/guid.h"

#include <QRandomGenerator>
#include <QUuid>

#include <cerrno>
#include <sys/random.h>

const GUID GUID_NULL{};

bool GuidFromString(const QString &text, GUID &out)
{
    QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('{')))
        t = QLatin1Char('{') + t + QLatin1Char('}');
    if (t.size() != 38)
        return false;
    const QUuid u(t);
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

void NewGuids(GUID *guids, size_t count)
{
    // Straight from the kernel's generator: QRandomGenerator::system() draws from the CPU's seed
    // instruction first, which costs about a microsecond a word on virtual machines.
    auto *bytes = reinterpret_cast<unsigned char *>(guids);
    size_t left = count * sizeof(GUID);
    while (left > 0) {
        const ssize_t got = getrandom(bytes, left, 0);
        if (got > 0) {
            bytes += got;
            left -= size_t(got);
        } else if (errno != EINTR) {
            // No getrandom: the system generator for the rest.
            for (; left > 0; --left)
                *bytes++ = uint8_t(QRandomGenerator::system()->generate());
        }
    }
    for (size_t i = 0; i < count; ++i) {
        GUID &guid = guids[i];
        // The version (random) and variant (DCE) bits, as QUuid::createUuid sets them.
        guid.Data3 = uint16_t((guid.Data3 & 0x0FFF) | 0x4000);
        guid.Data4[0] = uint8_t((guid.Data4[0] & 0x3F) | 0x80);
    }
}

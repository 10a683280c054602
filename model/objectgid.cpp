#include "model/objectgid.h"

#include "foundation/base64.h"
#include "foundation/md5.h"
#include "platform/codepage.h"

std::string MakeObjectGid(const CString &id)
{
    if (id.IsEmpty())
        return {};
    constexpr int kKeyLength = 22;
    if (id.GetLength() == kKeyLength) {
        // A key is ASCII, whose code-page bytes are its own characters: copied without a conversion,
        // in one pass that also tells whether every unit was ASCII.
        const char16_t *units = id.GetString();
        std::string gid(kKeyLength, '\0');
        char16_t all = 0;
        for (int i = 0; i < kKeyLength; ++i) {
            all |= units[i];
            gid[size_t(i)] = char(units[i]);
        }
        if (all < 0x80)
            return gid;
        return QStringToAnsi(id.qstring()).toStdString();
    }
    const QByteArray bytes = QStringToAnsi(id.qstring());
    uint8_t digest[16];
    MD5Digest(digest, bytes.constData(), size_t(bytes.size()));
    return EncodeDigestBase64(digest);
}

#include "model/objectgid.h"

#include "foundation/text/base64.h"
#include "foundation/text/md5.h"
#include "platform/text/codepage.h"

#include <algorithm>

std::string MakeObjectGid(const CString &id)
{
    if (id.IsEmpty())
        return {};
    if (id.GetLength() == 22) {
        // A key is ASCII, whose code-page bytes are its own characters: copied without a conversion.
        const char16_t *units = id.GetString();
        if (std::all_of(units, units + 22, [](char16_t u) { return u < 0x80; }))
            return std::string(units, units + 22);
        return QStringToAnsi(id.qstring()).toStdString();
    }
    const QByteArray bytes = QStringToAnsi(id.qstring());
    uint8_t digest[16];
    MD5Digest(digest, bytes.constData(), size_t(bytes.size()));
    return EncodeDigestBase64(digest);
}

#include "model/objectgid.h"

#include "foundation/base64.h"
#include "foundation/md5.h"
#include "platform/codepage.h"

std::string MakeObjectGid(const CString &id)
{
    if (id.IsEmpty())
        return {};
    const QByteArray bytes = QStringToAnsi(id.qstring());
    if (id.GetLength() == 22)
        return bytes.toStdString();
    uint8_t digest[16];
    MD5Digest(digest, bytes.constData(), size_t(bytes.size()));
    return EncodeDigestBase64(digest);
}

// Stream names of the stores: which names a compound file accepts, and the "@Bitmaps" name of a key.
#include "imaging/include/hvz/printscript.h"

#include <QCryptographicHash>

namespace hvzImage {

namespace {
constexpr size_t kMaxNameUnits = 31;
constexpr int kHashedDigits = 30;
} // namespace

bool IsLegalStreamName(std::u16string_view name)
{
    if (name.empty() || name.size() > kMaxNameUnits)
        return false;
    for (const char16_t c : name) {
        if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    }
    return true;
}

std::u16string BitmapStreamName(std::u16string_view key)
{
    if (IsLegalStreamName(key))
        return std::u16string(key);
    QByteArray bytes;
    bytes.reserve(int(key.size() * 2));
    for (const char16_t c : key) {
        bytes.append(char(c & 0xFF));
        bytes.append(char(c >> 8));
    }
    const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(kHashedDigits);
    std::u16string name(1, u'#');
    for (const char c : hex)
        name.push_back(char16_t(c));
    return name;
}

} // namespace hvzImage

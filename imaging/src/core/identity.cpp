/*
 * Computes 16-byte identities for pictures, one from the system's random source and the others as
 * MD5 digests. The digest functions feed a fresh hash in a fixed order and finish through
 * digestOf. Integers go in as fixed-width bytes, so order, width and byte order are part of the
 * result: changing them changes the identity of unchanged input.
 */
#include "imaging/src/core/identity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace imaging {

namespace {

// An MD5 digest is exactly the 16 bytes copied; a shorter digest would be read past its end.
Identity digestOf(QCryptographicHash &hash)
{
    const QByteArray digest = hash.result();
    Identity identity;
    std::memcpy(identity.data(), digest.constData(), identity.size());
    return identity;
}

} // namespace

Identity randomIdentity()
{
    Identity identity;
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(identity.data()),
                                         reinterpret_cast<quint32 *>(identity.data() + identity.size()));
    return identity;
}

Identity bytesIdentity(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(bytes);
    return digestOf(hash);
}

Identity bytesIdentity(const uchar *bytes, size_t size)
{
    constexpr size_t kSlice = size_t(1) << 30; // what one addData takes
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData takes an int length, so 2.5 GiB goes in as 1, 1 and 0.5 GiB, with the digest of one
    // piece.
    for (size_t at = 0; at < size; at += kSlice)
        hash.addData(reinterpret_cast<const char *>(bytes + at), int(std::min(kSlice, size - at)));
    return digestOf(hash);
}

Identity pixelsIdentity(const QImage &rgb)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Without the size, 2 x 3 and 3 x 2 images with the same 18 bytes would share an identity.
    hash.addData(identityArguments({rgb.width(), rgb.height()}));
    // At width 5 a row takes 16 bytes, of which the 15 pixel bytes are hashed.
    for (int y = 0; y < rgb.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return digestOf(hash);
}

Identity fileIdentity(const QString &path, int32_t flags)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // QFileInfo has milliseconds only: a file rewritten within one would keep its identity.
    struct stat status {};
    if (::stat(QFile::encodeName(canonical).constData(), &status) != 0)
        status = {};
    const int64_t modifiedNs = int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData("file");
    hash.addData(reinterpret_cast<const char *>(canonical.utf16()), canonical.size() * 2);
    hash.addData(identityArguments({int64_t(status.st_size), modifiedNs, flags}));
    return digestOf(hash);
}

Identity derivedIdentity(const Identity &previous, const char *operation, const QByteArray &arguments)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(reinterpret_cast<const char *>(previous.data()), int(previous.size()));
    // Without it, "ab" with argument "c" and "a" with "bc" would feed the same bytes.
    hash.addData(operation, int(std::strlen(operation)) + 1); // the terminator ends the name
    hash.addData(arguments);
    return digestOf(hash);
}

QByteArray identityArguments(std::initializer_list<int64_t> values)
{
    QByteArray bytes;
    for (const int64_t v : values) {
        char le[8];
        // On any host 258 becomes 02 01 and six zero bytes.
        qToLittleEndian<qint64>(v, le);
        bytes.append(le, 8);
    }
    return bytes;
}

} // namespace imaging

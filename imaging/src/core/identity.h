#pragma once
// A picture's 16-byte identity. Loads derive it from what they read, Create makes a random one, and
// every change derives MD5(previous identity, operation name, arguments), so that reloading the same
// file or repeating the same chain of operations gives the same identity.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace imaging {

using Identity = std::array<uint8_t, 16>;

Identity randomIdentity();
// MD5 of the bytes a stream load read.
Identity bytesIdentity(const QByteArray &bytes);
// MD5 of bytes taken from memory (a packed DIB's block), of any size.
Identity bytesIdentity(const uchar *bytes, size_t size);
// MD5 of the size and the pixel bytes of an RGB888 image, row by row without row padding.
Identity pixelsIdentity(const QImage &rgb);
// MD5("file", canonical path, size, modification time in ns, flags) of a file that exists.
Identity fileIdentity(const QString &path, int32_t flags);
// MD5(previous, operation, arguments): the arguments as bytes the operation composes.
Identity derivedIdentity(const Identity &previous, const char *operation, const QByteArray &arguments = {});
// The integers as little-endian 64-bit values, for derivedIdentity's arguments.
QByteArray identityArguments(std::initializer_list<int64_t> values);

} // namespace imaging

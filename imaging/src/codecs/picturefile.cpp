#include "imaging/src/codecs/picturefile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/codecs/bmpfile.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/codecs/pcxfile.h"
#include "imaging/src/pictures/persistedpicture.h"
#include "imaging/src/codecs/pictfile.h"
#include "imaging/src/codecs/pngfile.h"
#include "imaging/src/codecs/qtformats.h"
#include "imaging/src/codecs/tgafile.h"
#include "imaging/src/codecs/tifffile.h"
#include "platform/com/globalmemory.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace imaging {

namespace {

// Files are read whole into memory: a QByteArray holds at most this much.
constexpr qint64 kMaxFileBytes = std::numeric_limits<int>::max() - 64;

constexpr int kDefaultZlibLevel = 6;
constexpr int kArchivalZlibLevel = 9;

// The formats with a signature: bytes at an offset, and for WebP a second part inside its RIFF header.
struct Signature {
    const char *format;
    const char *bytes;
    int length;
    int offset2 = 0;
    const char *bytes2 = nullptr;
};

const Signature kSignatures[] = {
    {"png", "\x89PNG\r\n\x1A\n", 8},
    {"bmp", "BM", 2},
    {"gif", "GIF87a", 6},
    {"gif", "GIF89a", 6},
    {"ico", "\0\0\1\0", 4},
    {"webp", "RIFF", 4, 8, "WEBP"},
    {"jpeg", "\xFF\xD8\xFF", 3},
    {"tiff", "II*\0", 4},
    {"tiff", "MM\0*", 4},
    {"tiff", "II+\0", 4}, // BigTIFF
    {"tiff", "MM\0+", 4},
};

const char kPersistedMagic[] = "HVZP";

// The types written besides JPEG.
const LONG kWrittenTypes[] = {BITMAP_FILE_PCX,         BITMAP_FILE_TIFF, BITMAP_FILE_TGA, BITMAP_FILE_BMP,
                              BITMAP_FILE_PNG_ARCHIVE, BITMAP_FILE_PICT, BITMAP_FILE_PNG};

// Whether a file of the type can hold a picture of this size: PCX and TGA keep 16-bit sides (PCX
// lines an even number of bytes), PICT as pictHolds says.
bool fitsFileType(LONG type, int width, int height)
{
    constexpr int kLargest16 = 0xFFFF;
    switch (type) {
    case BITMAP_FILE_PCX:
        return width < kLargest16 && height <= kLargest16 + 1;
    case BITMAP_FILE_TGA:
        return width <= kLargest16 && height <= kLargest16;
    case BITMAP_FILE_PICT:
        return pictHolds(width, height);
    default:
        return true;
    }
}

bool hasAt(const QByteArray &bytes, int offset, const char *part, int length)
{
    return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, part, size_t(length)) == 0;
}

bool readPersisted(const QByteArray &bytes, Picture &out)
{
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        FAILED(stream->Write(bytes.constData(), ULONG(bytes.size()), nullptr)) ||
        FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr)))
        throw std::bad_alloc();
    try {
        out = loadPersistedPicture(stream.get());
        return true;
    } catch (const ComFailure &) {
        return false;
    }
}

// Gives the reason of a read that failed to the caller that asks for it; false.
bool notRead(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// Reads the file whole, a progress step at a time (a file that shrinks meanwhile gives what it held).
bool readFileBytes(const QString &path, QByteArray &bytes, const FileProgress &progress, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return notRead(why, QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (file.size() > kMaxFileBytes)
        return notRead(why, QStringLiteral("The file is larger than a picture file can be."));
    const int64_t total = file.size();
    const FileProgress::Run run(progress);
    QByteArray read(int(total), Qt::Uninitialized);
    int64_t done = 0;
    while (done < total) {
        const qint64 n = file.read(read.data() + done, std::min(progress.stepBytes(total), total - done));
        if (n <= 0)
            break;
        done += n;
        progress.read(done, total);
    }
    if (file.error() != QFileDevice::NoError)
        return notRead(why, QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    read.truncate(int(done));
    bytes = std::move(read);
    return true;
}

} // namespace

const char *formatOf(const QByteArray &bytes)
{
    for (const Signature &s : kSignatures)
        if (hasAt(bytes, 0, s.bytes, s.length) && (!s.bytes2 || hasAt(bytes, s.offset2, s.bytes2, 4)))
            return s.format;
    return looksLikePcx(bytes) ? "pcx" : looksLikeTga(bytes) ? "tga" : nullptr;
}

bool readPictureBytes(const QByteArray &bytes, ColourMode mode, PictureBytes kind, Picture &out, QString *why)
{
    if (kind == PictureBytes::Stream && hasAt(bytes, 0, kPersistedMagic, 4))
        return readPersisted(bytes, out) || notRead(why, QStringLiteral("The stored picture is damaged."));
    const char *format = formatOf(bytes);
    if (!format)
        return notRead(why, QStringLiteral("The bytes are of no picture format that can be read."));
    Picture picture;
    TiffPage page;
    const bool read = std::strcmp(format, "png") == 0    ? decodePng(bytes, mode, picture)
                      : std::strcmp(format, "tiff") == 0 ? decodeTiff(bytes, mode, picture, &page)
                      : std::strcmp(format, "jpeg") == 0 ? readJpeg(bytes, mode, picture)
                      : std::strcmp(format, "bmp") == 0  ? decodeBmp(bytes, mode, picture)
                      : std::strcmp(format, "tga") == 0  ? decodeTga(bytes, mode, picture)
                      : std::strcmp(format, "pcx") == 0  ? decodePcx(bytes, mode, picture)
                                                         : decodeWithQt(bytes, format, mode, picture);
    if (!read)
        return notRead(why, page.error.isEmpty()
                                ? QStringLiteral("The %1 file is damaged, cut short or above the picture limits.")
                                      .arg(QString::fromLatin1(format).toUpper())
                                : page.error);
    picture.source = {bytes, format, mode};
    out = std::move(picture);
    return true;
}

bool readPictureFile(const QString &path, ColourMode mode, Picture &out, const FileProgress &progress, QString *why)
{
    QByteArray bytes;
    return readFileBytes(path, bytes, progress, why) && readPictureBytes(bytes, mode, PictureBytes::File, out, why);
}

bool readPictureFileImage(const QString &path, const QSize &size, ColourMode mode, Picture &out,
                          const FileProgress &progress, QString *why)
{
    if (size.isEmpty())
        return notRead(why, QStringLiteral("No picture size was asked for."));
    QByteArray bytes;
    if (!readFileBytes(path, bytes, progress, why))
        return false;
    if (!isTiff(bytes)) {
        Picture picture;
        if (!readPictureBytes(bytes, mode, PictureBytes::File, picture, why))
            return false;
        if (picture.size() != size)
            return notRead(why, QStringLiteral("The picture is %1 x %2 pixels, not %3 x %4.")
                                    .arg(picture.width())
                                    .arg(picture.height())
                                    .arg(size.width())
                                    .arg(size.height()));
        out = std::move(picture);
        return true;
    }
    TiffPage page;
    page.size = size;
    Picture picture;
    if (!decodeTiff(bytes, mode, picture, &page))
        return notRead(why, page.error);
    // The kept bytes stand for the picture only when they decode to it: the first page.
    if (page.index == 0)
        picture.source = {bytes, "tiff", mode};
    out = std::move(picture);
    return true;
}

namespace {

bool isJpegType(LONG type)
{
    return type == BITMAP_FILE_JPEG || type == BITMAP_FILE_JPEG_PROGRESSIVE;
}

// The checks of encodePictureFile, in its order; whether the picture is written grey.
bool writtenGrey(LONG type, LONG bits, LONG quality, const Picture &picture)
{
    if (!isJpegType(type) && !std::count(std::begin(kWrittenTypes), std::end(kWrittenTypes), type))
        fail(E_INVALIDARG, QStringLiteral("The picture cannot be written as a file of type %1.").arg(type));
    if (bits != 24 && bits != 8 && bits != 0)
        fail(E_INVALIDARG, QStringLiteral("The picture cannot be written with %1 bits per pixel.").arg(bits));
    if (isJpegType(type))
        jpegQuality(quality);
    if (picture.isEmpty())
        fail(E_UNEXPECTED, QStringLiteral("The picture is empty."));
    if (!fitsFileType(type, picture.width(), picture.height()))
        fail(E_INVALIDARG, QStringLiteral("A picture of %1 x %2 pixels is too large for a file of type %3.")
                               .arg(picture.width())
                               .arg(picture.height())
                               .arg(type));
    return bits == 8 || (bits == 0 && picture.grey);
}

// The types whose encoders hand on their bytes a piece at a time.
bool encodedInPieces(LONG type)
{
    return type == BITMAP_FILE_PCX || type == BITMAP_FILE_TGA;
}

void encodeInPieces(LONG type, const Picture &picture, bool grey, const ByteSink &sink)
{
    if (type == BITMAP_FILE_PCX)
        encodePcx(picture, grey, sink);
    else
        encodeTga(picture, grey, sink);
}

// Fails for a write that did not reach the disk: for want of room (a full disk, a quota, the file
// size limit) STG_E_MEDIUMFULL, else STG_E_WRITEFAULT, either with the system's text for `error`.
[[noreturn]] void failWrite(const QString &path, int error)
{
    if (error == 0)
        error = EIO;
    const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
    fail(full ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT,
         QStringLiteral("The picture file \"%1\" could not be written: %2").arg(path, qt_error_string(error)));
}

// Replaces the file at path with the total bytes that produce hands to its sink, as
// writeFileAtomically says; progress after each step's bytes (total may be 0 without progress).
void writeFileAtomically(const QString &path, int64_t total, const std::function<void(const ByteSink &)> &produce,
                         const FileProgress &progress)
{
    // Unbuffered, every write reaches the file at once and its failure is seen here: a buffered
    // last write would fail inside commit(), which renames all the same.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const bool folderExists = QFileInfo(path).dir().exists();
        fail(folderExists ? E_ACCESSDENIED : HR_ERROR_PATH_NOT_FOUND,
             QStringLiteral("The picture file \"%1\" cannot be created: %2").arg(path, file.errorString()));
    }
    // A step at a time; a stop or a failure leaves the temporary file, which goes with file, uncommitted.
    const FileProgress::Run run(progress);
    const int64_t step = progress.active() ? progress.stepBytes(total) : std::numeric_limits<int64_t>::max();
    int64_t done = 0, stepEnd = std::min(step, total);
    produce([&](const char *bytes, size_t size) {
        while (size > 0) {
            const int64_t n = stepEnd > done ? std::min<int64_t>(int64_t(size), stepEnd - done) : int64_t(size);
            errno = 0;
            if (file.write(bytes, n) != n)
                failWrite(path, errno);
            done += n;
            bytes += n;
            size -= size_t(n);
            if (done == stepEnd) {
                progress.written(done, total);
                stepEnd = done + std::min(step, total - done);
            }
        }
    });
    // commit() syncs too but does not look at the answer, and a full disk may only show there.
    if (::fsync(file.handle()) != 0)
        failWrite(path, errno);
    if (!file.commit())
        fail(STG_E_WRITEFAULT,
             QStringLiteral("The picture file \"%1\" could not be put in place: %2").arg(path, file.errorString()));
    // The new name lasts a crash only once the folder is synced; the file is in place either way.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

QByteArray encodePictureFile(LONG type, LONG bits, LONG quality, const Picture &picture)
{
    const bool grey = writtenGrey(type, bits, quality, picture);
    if (isJpegType(type))
        return encodeJpeg(picture, grey, jpegQuality(quality), type == BITMAP_FILE_JPEG_PROGRESSIVE);
    if (encodedInPieces(type)) {
        QByteArray bytes;
        encodeInPieces(type, picture, grey, appendingTo(bytes));
        return bytes;
    }
    switch (type) {
    case BITMAP_FILE_PNG:
        return encodePng(picture, grey, quality <= 0 ? kDefaultZlibLevel : std::min<LONG>(quality, 9));
    case BITMAP_FILE_PNG_ARCHIVE:
        return encodePng(picture, grey, kArchivalZlibLevel);
    case BITMAP_FILE_BMP:
        return encodeBmp(picture, grey);
    case BITMAP_FILE_PICT:
        return encodePict(picture, grey);
    default:
        return encodeTiff(picture, grey);
    }
}

void writeFileAtomically(const QString &path, const QByteArray &bytes, const FileProgress &progress)
{
    writeFileAtomically(
        path, bytes.size(), [&](const ByteSink &sink) { sink(bytes.constData(), size_t(bytes.size())); }, progress);
}

void writePictureFile(const QString &path, LONG type, LONG bits, LONG quality, const Picture &picture,
                      const FileProgress &progress)
{
    if (!encodedInPieces(type))
        return writeFileAtomically(path, encodePictureFile(type, bits, quality, picture), progress);
    const bool grey = writtenGrey(type, bits, quality, picture);
    const auto produce = [&](const ByteSink &sink) { encodeInPieces(type, picture, grey, sink); };
    // Progress needs the total first: TGA's is known, PCX's is counted by a pass that keeps nothing.
    int64_t total = 0;
    if (type == BITMAP_FILE_TGA)
        total = tgaFileBytes(picture, grey);
    else if (progress.active())
        produce([&](const char *, size_t size) { total += int64_t(size); });
    writeFileAtomically(path, total, produce, progress);
}

void writeToStream(IStream *stream, const QByteArray &bytes)
{
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
    if (FAILED(hr))
        fail(hr, QStringLiteral("The picture could not be written to the stream."));
    if (written != ULONG(bytes.size()))
        fail(STG_E_MEDIUMFULL, QStringLiteral("The stream took only part of the picture."));
}

} // namespace imaging

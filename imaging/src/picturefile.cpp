/*
 * Decodes pictures from memory or from a file, and writes them as LZW-compressed TIFF. A file is
 * probed first, then read whole and passed to the in-memory decoder, so both routes share one
 * pixel limit and both keep the source bytes with the picture. Reading reports a refusal by
 * returning false, while writing reports through fail.
 */
#include "imaging/src/picturefile.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/failure.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <limits>

namespace imaging {

namespace {

// An invalid size of -1 x -1, which a reader gives when it cannot tell the size beforehand,
// multiplies to 1 and passes. That is why readPictureBytes checks the decoded image again.
bool withinPixelLimit(const QSize &size) { return int64_t(size.width()) * size.height() <= kMaxPicturePixels; }

// Files are read whole into memory: a QByteArray holds at most this much.
constexpr qint64 kMaxFileBytes = std::numeric_limits<int>::max() - 64;

// TIFF codec option: 1 is LZW.
constexpr int kTiffLzw = 1;

} // namespace

bool readPictureBytes(const QByteArray &bytes, ColourMode mode, Picture &out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Pixels stay as stored: an orientation noted in the file's metadata is not applied.
    reader.setAutoTransform(false);
    if (!withinPixelLimit(reader.size()))
        return false;
    QImage image;
    if (!reader.read(&image) || !withinPixelLimit(image.size()))
        return false;
    out = pictureFromImage(image, mode);
    out.source = {bytes, reader.format(), mode};
    return true;
}

bool readPictureFile(const QString &path, ColourMode mode, Picture &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    // Only a file that looks like a picture is read whole.
    QImageReader probe(&file);
    probe.setDecideFormatFromContent(true);
    // The probe may have moved the file position; without the seek, readAll could miss the first
    // bytes.
    if (!probe.canRead() || !file.seek(0))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll has no failure value of its own and returns what it got, so only the file's error
    // state reveals a broken read.
    return file.error() == QFileDevice::NoError && readPictureBytes(bytes, mode, out);
}

void writePictureFile(const QString &path, LONG type, LONG bits, const Picture &picture)
{
    if (type != BITMAP_FILE_TIFF)
        fail(E_INVALIDARG, QStringLiteral("The picture cannot be written as a file of type %1.").arg(type));
    if (bits != 24 && bits != 8)
        fail(E_INVALIDARG, QStringLiteral("The picture cannot be written with %1 bits per pixel.").arg(bits));
    if (picture.isEmpty())
        fail(E_UNEXPECTED, QStringLiteral("The picture is empty."));
    // The bits decide the layout, not the picture's own flag: 8 writes a colour picture in grey,
    // and 24 writes a grey one as RGB.
    const QImage image = imageForWriting(picture, bits == 8);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const bool folderExists = QFileInfo(path).dir().exists();
        fail(folderExists ? E_ACCESSDENIED : HR_ERROR_PATH_NOT_FOUND,
             QStringLiteral("The picture file \"%1\" cannot be created: %2").arg(path, file.errorString()));
    }
    QImageWriter writer(&file, "tiff");
    writer.setCompression(kTiffLzw);
    if (!writer.write(image) || !file.commit()) {
        file.cancelWriting();
        fail(STG_E_WRITEFAULT, QStringLiteral("The picture file \"%1\" could not be written.").arg(path));
    }
}

} // namespace imaging

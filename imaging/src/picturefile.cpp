#include "imaging/src/picturefile.h"

#include "imaging/include/hvz/bitmap.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace imaging {

namespace {

bool withinPixelLimit(const QSize &size) { return int64_t(size.width()) * size.height() <= kMaxPicturePixels; }

// TIFF codec option: 1 is LZW.
constexpr int kTiffLzw = 1;

} // namespace

bool readPictureFile(const QString &path, ColourMode mode, Picture &out)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (!withinPixelLimit(reader.size()))
        return false;
    QImage image;
    if (!reader.read(&image) || !withinPixelLimit(image.size()))
        return false;
    out = pictureFromImage(image, mode);
    return true;
}

HRESULT writePictureFile(const QString &path, LONG type, LONG bits, const Picture &picture)
{
    if (type != BITMAP_FILE_TIFF || (bits != 24 && bits != 8))
        return E_INVALIDARG;
    if (picture.isEmpty())
        return E_UNEXPECTED;
    const QImage image = imageForWriting(picture, bits == 8);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QFileInfo(path).dir().exists() ? E_ACCESSDENIED : HR_ERROR_PATH_NOT_FOUND;
    QImageWriter writer(&file, "tiff");
    writer.setCompression(kTiffLzw);
    if (!writer.write(image)) {
        file.cancelWriting();
        return STG_E_WRITEFAULT;
    }
    return file.commit() ? S_OK : STG_E_WRITEFAULT;
}

} // namespace imaging

#pragma once
// Picture files: one reader that recognises a file's format from its first bytes (a table of
// signatures, never the file's name) and hands it to its decoder, and one writer per file type whose
// bytes SaveFile and SaveToStream share. PNG goes through libpng (pngfile.h), TIFF through libtiff
// (tifffile.h), JPEG through libjpeg-turbo (jpegfile.h), GIF, ICO and WebP through Qt's plugins
// (qtformats.h); BMP, TGA, PCX and PICT have their own (bmpfile.h, tgafile.h, pcxfile.h, pictfile.h).
#include "imaging/src/pictures/fileprogress.h"
#include "imaging/src/pictures/picture.h"
#include "platform/storage/storageinterfaces.h"

#include <QSize>
#include <QString>

namespace imaging {

// Streams may also hold the picture's persisted form (persistedpicture.h); files never do.
enum class PictureBytes { File, Stream };

// The format of a picture file's first bytes by their signature ("png", "bmp", "gif", "ico", "webp",
// "jpeg", "tiff"), or "pcx" or "tga" when they are a plausible header of that format; null for none
// of these.
const char *formatOf(const QByteArray &bytes);
// Decodes the bytes of a picture file; out.source holds the bytes, the format name and the mode (none
// for the persisted form). A JPEG file is checked whole but its full pixels are left for first need
// (readJpeg, jpegfile.h): out.pixels is null and out.jpeg set. False, with out untouched, when they are
// of no known format, damaged, truncated or above the picture limits (picturelimits.h); `why`, when
// given, then says why in a sentence: for a TIFF file libtiff's own text where it gave one.
bool readPictureBytes(const QByteArray &bytes, ColourMode mode, PictureBytes kind, Picture &out,
                      QString *why = nullptr);
// Reads a whole file, with its progress, and decodes it as readPictureBytes does; false also when it
// cannot be read. Fails with ComFailure E_ABORT, out untouched, when the progress is stopped.
bool readPictureFile(const QString &path, ColourMode mode, Picture &out, const FileProgress &progress = {},
                     QString *why = nullptr);
// Reads the first picture of exactly size in a file: the first such page of a TIFF file, or the
// picture of a file of another format when it has that size. False, with out untouched, when there
// is none (an empty size matches nothing) or readPictureFile would fail. A page other than a TIFF
// file's first keeps no file bytes, since they would decode to the first page.
// Its progress and `why` as readPictureFile's.
bool readPictureFileImage(const QString &path, const QSize &size, ColourMode mode, Picture &out,
                          const FileProgress &progress = {}, QString *why = nullptr);

// The bytes of the picture as a file of the type (BITMAP_FILE_* of imaging/include/hvz/bitmap.h):
// bits 24 colour, 8 grey, 0 as the picture is (8 when grey, else 24); quality is the zlib level of
// BITMAP_FILE_PNG (0 to 9; below 1 means 6, above 9 means 9), of the JPEG types as jpegQuality
// (jpegfile.h) maps it. The pixels must be decoded (PictureState::picture() gives them so). Equal
// pictures give equal bytes. Fails
// with ComFailure (failure.h): E_INVALIDARG for other types or bits, E_UNEXPECTED for an empty
// picture, E_INVALIDARG for a or one larger than the type's file can hold (16-bit sides of PCX and TGA, pictHolds of
// pictfile.h); std::bad_alloc when memory runs out.
QByteArray encodePictureFile(LONG type, LONG bits, LONG quality, const Picture &picture);

// Replaces the file at path with the bytes through a temporary file in the same folder that is put
// in place only when every write and the sync succeeded, so the path holds the old file or the
// complete new one, never a part. The temporary file has no name until then (QSaveFile), so a
// failure or a killed process leaves nothing behind. Fails with ComFailure, the system's text in its
// description: HR_ERROR_PATH_NOT_FOUND without the folder, E_ACCESSDENIED when it cannot be written,
// STG_E_MEDIUMFULL when the disk (or the file size limit) has no room, STG_E_WRITEFAULT when the
// writing fails otherwise, E_ABORT when the progress is stopped.
void writeFileAtomically(const QString &path, const QByteArray &bytes, const FileProgress &progress = {});
// Writes the picture as a file of the type at path: the bytes encodePictureFile gives, written as
// writeFileAtomically does and failing as both do. PCX and TGA are written as they are encoded,
// without their whole bytes held.
void writePictureFile(const QString &path, LONG type, LONG bits, LONG quality, const Picture &picture,
                      const FileProgress &progress = {});
// Writes the bytes at the stream's position; fails with ComFailure carrying the stream's failure, or
// STG_E_MEDIUMFULL when it takes fewer bytes than given.
void writeToStream(IStream *stream, const QByteArray &bytes);

} // namespace imaging

#pragma once
// The Exif tags the picture-file reader answers (IImageMetadata), read from untrusted bytes: an Exif
// block through libexif, or a TIFF file's own directories (tifffile.h).
#include <QByteArray>
#include <QString>

#include <optional>

namespace imaging {

// An Exif block (a TIFF header and its directories) larger than this is refused: a JPEG segment
// cannot hold more, and no other container needs more for the tags read.
constexpr int kMaxExifBlockBytes = 64 * 1024;

struct PictureTags {
    std::optional<QString> imageDescription;
    std::optional<QString> userComment;
    std::optional<int> orientation;
    std::optional<double> xResolution, yResolution;
};

// The tags of an Exif block: block starts with the TIFF header ("II*\0" or "MM\0*"), optionally
// after "Exif\0\0". A tag stored with another type or count than Exif gives it, or whose value does
// not lie within the block, is left out; a block that is damaged or above kMaxExifBlockBytes gives
// no tags.
PictureTags readExifBlock(const QByteArray &block);

// The text of a UserComment value: an 8-byte character code, then the text. "ASCII" and the
// undefined code (eight NULs) are read as Latin-1 bytes, "UNICODE" as UTF-16 in the block's byte
// order (bigEndian); trailing NULs and a second half of a cut UTF-16 unit are dropped. None for a
// value shorter than the code, or another code (JIS).
std::optional<QString> userCommentText(const unsigned char *value, size_t size, bool bigEndian);

} // namespace imaging

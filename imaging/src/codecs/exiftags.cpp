/*
 * Turns an Exif block into the few tags a picture reports, with libexif doing the parsing.
 * readExifBlock normalises the block's prefix, loads it and looks in the main and Exif
 * directories; entryOf vets every entry before its bytes are read, and rationalOf and
 * userCommentText turn values into numbers and text. A tag that fails its checks stays unset
 * without affecting the others. Results are copied out, because the entries belong to the
 * ExifData, which is released on return.
 */
#include "imaging/src/codecs/exiftags.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace imaging {

namespace {

constexpr size_t kCodeBytes = 8;
const char kAsciiCode[kCodeBytes] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
const char kUnicodeCode[kCodeBytes] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
const char kUndefinedCode[kCodeBytes] = {};
const char kExifHeader[] = "Exif\0\0";
constexpr int kExifHeaderBytes = 6;

struct ExifDataReleaser {
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

// Only NULs at the end go: "ab\0\0" becomes "ab", while a NUL between characters stays. Text of
// nothing but NULs ends up empty.
QString withoutTrailingNuls(QString text)
{
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// The entry of tag in the directory when it has the format and, for counted formats, the count, with
// its value inside the entry's data (libexif sizes the data from the block; checked again here).
const ExifEntry *entryOf(ExifContent *ifd, ExifTag tag, ExifFormat format, unsigned long count)
{
    const ExifEntry *entry = ifd ? exif_content_get_entry(ifd, tag) : nullptr;
    // A count of 0 accepts any number of components, as the text tags need.
    if (!entry || entry->format != format || !entry->data || (count && entry->components != count))
        return nullptr;
    const unsigned long unit = exif_format_get_size(format);
    // Dividing avoids the overflow that components times unit could have. One rational takes 8
    // bytes: a size of 8 gives 1 and passes, a size of 7 gives 0 and is refused.
    if (unit == 0 || entry->components > entry->size / unit)
        return nullptr;
    return entry;
}

std::optional<double> rationalOf(ExifContent *ifd, ExifTag tag, ExifByteOrder order)
{
    const ExifEntry *entry = entryOf(ifd, tag, EXIF_FORMAT_RATIONAL, 1);
    if (!entry)
        return std::nullopt;
    const ExifRational r = exif_get_rational(entry->data, order);
    if (r.denominator == 0)
        return std::nullopt;
    return double(r.numerator) / double(r.denominator);
}

} // namespace

std::optional<QString> userCommentText(const unsigned char *value, size_t size, bool bigEndian)
{
    // Must come before the subtraction below, which would wrap around for a shorter value.
    if (size < kCodeBytes)
        return std::nullopt;
    const char *code = reinterpret_cast<const char *>(value);
    const char *text = code + kCodeBytes;
    const size_t length = size - kCodeBytes;
    if (std::memcmp(code, kAsciiCode, kCodeBytes) == 0 || std::memcmp(code, kUndefinedCode, kCodeBytes) == 0)
        return withoutTrailingNuls(QString::fromLatin1(text, int(length)));
    if (std::memcmp(code, kUnicodeCode, kCodeBytes) != 0)
        return std::nullopt;
    // Halving rounds down, so 5 bytes give 2 units and the loop never reads the odd last byte.
    QString unicode(int(length / 2), Qt::Uninitialized);
    for (int i = 0; i < unicode.size(); ++i) {
        const auto first = uchar(text[2 * i]), second = uchar(text[2 * i + 1]);
        unicode[i] = QChar(bigEndian ? ushort(first << 8 | second) : ushort(second << 8 | first));
    }
    return withoutTrailingNuls(unicode);
}

PictureTags readExifBlock(const QByteArray &block)
{
    PictureTags tags;
    const bool headed = block.startsWith(QByteArray::fromRawData(kExifHeader, kExifHeaderBytes));
    const QByteArray bare = headed ? block.mid(kExifHeaderBytes) : block;
    // The limit applies to the block without its "Exif" header, so a headed block may be 6 bytes
    // longer.
    if (bare.size() > kMaxExifBlockBytes || !(bare.startsWith("II*") || bare.startsWith("MM")))
        return tags;
    std::unique_ptr<ExifData, ExifDataReleaser> data(exif_data_new());
    if (!data)
        throw std::bad_alloc();
    // Read the block as it is: libexif otherwise adds the tags the standard requires, with defaults.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // libexif wants the block behind its header.
    const QByteArray loaded = QByteArray(kExifHeader, kExifHeaderBytes) + bare;
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char *>(loaded.constData()),
                        unsigned(loaded.size()));
    // Asked for only after loading, since the load takes the order from the block; the numbers
    // below are decoded with it.
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    ExifContent *main = data->ifd[EXIF_IFD_0];
    ExifContent *exif = data->ifd[EXIF_IFD_EXIF];

    // The length comes from the component count, which entryOf has checked against the data, so
    // the text needs no closing NUL.
    if (const ExifEntry *e = entryOf(main, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII, 0))
        tags.imageDescription =
            withoutTrailingNuls(QString::fromLatin1(reinterpret_cast<const char *>(e->data), int(e->components)));
    if (const ExifEntry *e = entryOf(main, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1))
        tags.orientation = exif_get_short(e->data, order);
    tags.xResolution = rationalOf(main, EXIF_TAG_X_RESOLUTION, order);
    tags.yResolution = rationalOf(main, EXIF_TAG_Y_RESOLUTION, order);
    if (const ExifEntry *e = entryOf(exif, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED, 0))
        tags.userComment = userCommentText(e->data, e->components, order == EXIF_BYTE_ORDER_MOTOROLA);
    return tags;
}

} // namespace imaging

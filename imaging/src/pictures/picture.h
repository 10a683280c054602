#pragma once
// The content of a picture: RGB pixels, a grey flag (the three channels are equal), a resolution, the
// mask plane, what the file recorded about transparency, the file bytes kept from the load, the
// file's colour profile, and for a picture read from a JPEG file that file, whose full pixels are
// decoded only when first needed. QImage and QByteArray share their memory between copies until one
// is written.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace imaging {

// Pictures above this many pixels are refused before any pixel memory is taken.
constexpr int64_t kMaxPicturePixels = 400'000'000;

// Resolution in thousandths of a dot per inch, kept as integers so that equal pictures stay equal.
constexpr uint32_t kDefaultDpi1000 = 96'000;

// Resolution as files keep it in dots per metre (PNG, BMP). Reading takes back the whole dpi a
// writer rounded (11811 is 300 dpi), else rounds to thousandths; 0 or less, and Qt's default for
// images without one, give 96 dpi.
int dotsPerMeter(uint32_t dpi1000);
uint32_t dpi1000FromDotsPerMeter(int dpm);

// How a decoded image becomes a picture.
enum class ColourMode { AsStored, Colour, Grey };

constexpr uint32_t kNoColour = 0xFFFFFFFF;

// Transparency as the file stored it (kinds of imaging/include/hvz/bitmapadjust.h).
struct RecordedTransparency {
    int kind = 0;
    uint32_t colour = kNoColour; // COLORREF of a key-colour file
    QImage mask;                 // Format_Grayscale8, 0 opaque to 255 transparent, or null
};

// The bytes a picture was decoded from, kept while its pixels are unchanged.
struct KeptSource {
    QByteArray bytes;
    QByteArray format; // the reader's format name ("png", "jpeg", ...)
    ColourMode mode = ColourMode::AsStored;
};

// The JPEG file a picture's pixels are still those of. Reading it checked its header against the
// limits and its markers whole; its pixels are decoded from the bytes on each need, at the scale the
// need asks (jpegfile.h), and that decode checks the entropy-coded data. Copies of a picture share it.
// The last reduced decode of a JPEG origin, which its copies share: a reduction of one copy (an
// import's thumbnail) and of another (the job file's draft) that need the same scale decode once.
struct ReducedDecode {
    std::mutex lock;
    unsigned denominator = 0; // 0: none yet
    QImage pixels;
};

struct JpegOrigin {
    QByteArray bytes;
    ColourMode mode = ColourMode::AsStored;
    QSize size; // of the full pixels
    std::shared_ptr<ReducedDecode> reduced = std::make_shared<ReducedDecode>();
    // False for a stored picture's pixels: they stand for the full decode, so scalings of them start
    // from it rather than from a reduced decode, as they did when the pixels were decoded at load.
    bool reducible = true;
    // Set (atomically: copies on other threads share the origin) once a decode found the data damaged:
    // libjpeg's message, so that later needs fail at once.
    mutable std::shared_ptr<const QString> damage;
};

// Pixels still to be made: the pixels they start from (or the JPEG file whose full decode those are)
// and the changes recorded on them since, in order. Copies of a picture share it: the first that needs
// the pixels makes them for all, under its lock, and what they started from is dropped then.
class PendingPixels {
public:
    using Change = std::function<QImage(const QImage &)>;

    // Starts from the pixels, or when they are null from the JPEG file's full decode.
    PendingPixels(QImage start, std::shared_ptr<const JpegOrigin> jpeg, std::vector<Change> changes, QSize size);

    // The size of the pixels once made.
    QSize size() const { return m_size; }
    // The pixels, made on the first call. Throws what the decode or a change throws (ComFailure,
    // std::bad_alloc), leaving them still to be made.
    QImage pixels();
    // These pixels with one more change, which gives pixels of the size.
    std::shared_ptr<PendingPixels> then(Change change, QSize size);

private:
    std::mutex m_lock;
    QImage m_start;
    std::shared_ptr<const JpegOrigin> m_jpeg;
    std::vector<Change> m_changes;
    QImage m_made;
    const QSize m_size;
};

struct Picture {
    QImage pixels; // Format_RGB888 without metadata; null for the empty picture, while jpeg is set
                   // and the full pixels are not decoded yet, and while pending ones are not made yet
    bool grey = false;
    uint32_t dpiX1000 = kDefaultDpi1000;
    uint32_t dpiY1000 = kDefaultDpi1000;
    QImage mask; // Format_Grayscale8 of the pixels' size, 0 opaque to 255 transparent, or null: none
    RecordedTransparency transparency;
    KeptSource source;     // empty bytes: none kept
    QByteArray iccProfile; // the file's colour profile; empty: sRGB
    // Set while the pixels are those of a JPEG file, decoded or not; null otherwise.
    std::shared_ptr<const JpegOrigin> jpeg;
    // Set while the pixels are made by changes recorded but not yet run; jpeg is null then.
    std::shared_ptr<PendingPixels> pending;

    // The size and emptiness, right whether the pixels are made or not; with jpeg or pending set they
    // do not look at the pixels, which another thread may be filling (PictureState::picture()).
    QSize size() const { return pending ? pending->size() : jpeg ? jpeg->size : pixels.size(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    bool isEmpty() const { return !jpeg && !pending && pixels.isNull(); }
};

// The picture of a decoded image: pixels copied into a bare RGB888 image (no text, colour space or
// other metadata of the file), turned grey with luma (77R + 150G + 29B + 128) >> 8 when asked, and the
// image's resolution when it has one of its own.
Picture pictureFromImage(const QImage &image, ColourMode mode);
// The picture of RGB888 pixels a decoder wrote into an image of their own, taken as they are; grey
// when asked, the resolution from the file's dots per metre (0: none).
Picture pictureOfBareRgb(QImage pixels, int dotsPerMeterX, int dotsPerMeterY, bool grey);

// (77R + 150G + 29B + 128) >> 8 of an RGB pixel.
inline uchar luma(const uchar *rgb)
{
    return uchar((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8);
}

// The pixels as an image for a writer: Grayscale8 when grey, else RGB888, with the resolution in
// dots per metre.
QImage imageForWriting(const Picture &picture, bool grey);

} // namespace imaging

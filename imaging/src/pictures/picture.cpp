/*
 * Turns decoded images into pictures of bare RGB pixels, and pictures back into images a writer
 * can store, converting the resolution between dots per metre and thousandths of a dpi on the way.
 * Pixels whose making is put off live in a shared object that replays its recorded changes in
 * order under a lock when first asked. Writing reads the pixel plane directly, so put-off pixels
 * must be made before that.
 */
#include "imaging/src/pictures/picture.h"

#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/filters/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

constexpr double kMetresPerInch = 0.0254;

// Qt gives images without a resolution of their own its default one.
int defaultDotsPerMeter()
{
    static const int dpm = QImage(1, 1, QImage::Format_RGB888).dotsPerMeterX();
    return dpm;
}

bool storedGrey(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        // QImage::isGrayscale says false for every 1-bit image, bilevel files included.
        const QVector<QRgb> table = image.colorTable();
        // An empty table counts as grey, since all_of is true of nothing.
        return std::all_of(table.begin(), table.end(), [](QRgb c) { return qIsGray(c); });
    }
    default:
        return false;
    }
}

// The pixels as RGB888 in a new image that carries nothing else of its source.
QImage bareRgbCopy(const QImage &image)
{
    const QImage converted = image.convertToFormat(QImage::Format_RGB888);
    QImage bare(converted.width(), converted.height(), QImage::Format_RGB888);
    // A null source image ends here too, as a 0 by 0 image is null.
    if (bare.isNull())
        throw std::bad_alloc();
    // Only the pixels of a row: at width 5 that is 15 bytes, while QImage pads the row to 16.
    const size_t rowBytes = size_t(converted.width()) * 3;
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(bare.scanLine(y), converted.constScanLine(y), rowBytes);
    return bare;
}

} // namespace

PendingPixels::PendingPixels(QImage start, std::shared_ptr<const JpegOrigin> jpeg, std::vector<Change> changes,
                             QSize size)
    : m_start(std::move(start)), m_jpeg(std::move(jpeg)), m_changes(std::move(changes)), m_size(size)
{
}

QImage PendingPixels::pixels()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_made.isNull()) {
        QImage pixels = m_start.isNull() ? decodeJpegPixels(*m_jpeg) : m_start;
        for (const Change &change : m_changes)
            pixels = change(pixels);
        // Set only after every change has run: if one throws, the start and the changes are still
        // there for the next call.
        m_made = std::move(pixels);
        m_start = QImage();
        m_jpeg.reset();
        m_changes.clear();
    }
    return m_made;
}

std::shared_ptr<PendingPixels> PendingPixels::then(Change change, QSize size)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_made.isNull())
        return std::make_shared<PendingPixels>(m_made, nullptr, std::vector<Change>{std::move(change)}, size);
    // Copied, so this object stays as it was; if both are needed, each runs the earlier changes
    // for itself.
    std::vector<Change> changes = m_changes;
    changes.push_back(std::move(change));
    return std::make_shared<PendingPixels>(m_start, m_jpeg, std::move(changes), size);
}

int dotsPerMeter(uint32_t dpi1000)
{
    return int(std::lround(dpi1000 / (kMetresPerInch * 1000)));
}

// Files that keep dots per metre store a whole dpi rounded (300 dpi as 11811): that dpi is taken back.
uint32_t dpi1000FromDotsPerMeter(int dpm)
{
    if (dpm <= 0 || dpm == defaultDotsPerMeter())
        return kDefaultDpi1000;
    // 11811 gives 299.9994, so 300 dpi, which converts back to 11811 and is taken. 1000 gives 25,
    // which converts back to 984, so the exact 25400 is returned instead.
    const uint32_t whole = uint32_t(std::lround(dpm * kMetresPerInch)) * 1000;
    if (dotsPerMeter(whole) == dpm)
        return whole;
    return uint32_t(std::lround(dpm * kMetresPerInch * 1000));
}

Picture pictureFromImage(const QImage &image, ColourMode mode)
{
    // Greyness and resolution are read from the source image, because the bare copy has lost both.
    return pictureOfBareRgb(bareRgbCopy(image), image.dotsPerMeterX(), image.dotsPerMeterY(),
                            mode == ColourMode::Grey || (mode == ColourMode::AsStored && storedGrey(image)));
}

Picture pictureOfBareRgb(QImage pixels, int dotsPerMeterX, int dotsPerMeterY, bool grey)
{
    Picture picture;
    picture.pixels = std::move(pixels);
    picture.grey = grey;
    if (picture.grey)
        greyPixels(picture.pixels);
    picture.dpiX1000 = dpi1000FromDotsPerMeter(dotsPerMeterX);
    picture.dpiY1000 = dpi1000FromDotsPerMeter(dotsPerMeterY);
    return picture;
}

QImage imageForWriting(const Picture &picture, bool grey)
{
    QImage image = picture.pixels;
    if (grey) {
        QImage grey8(image.width(), image.height(), QImage::Format_Grayscale8);
        if (grey8.isNull())
            throw std::bad_alloc();
        for (int y = 0; y < image.height(); ++y) {
            const uchar *src = image.constScanLine(y);
            uchar *dst = grey8.scanLine(y);
            // A grey picture's first channel is already its luma: the weights add up to 256, so
            // 200 in all three gives 200.
            for (int x = 0; x < image.width(); ++x, src += 3)
                dst[x] = picture.grey ? src[0] : luma(src);
        }
        image = grey8;
    }
    // The image may still share the picture's memory here; QImage detaches on the change, so the
    // picture keeps its own.
    image.setDotsPerMeterX(dotsPerMeter(picture.dpiX1000));
    image.setDotsPerMeterY(dotsPerMeter(picture.dpiY1000));
    return image;
}

} // namespace imaging

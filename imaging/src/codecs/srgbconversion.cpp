/*
 * Turns CMYK or Lab samples into 8-bit RGB, through a colour transform when one is held and by
 * plain arithmetic otherwise. The two factories settle the input format and the transform once;
 * convert then chooses its path by whether the transform is null, and convertImage feeds it a
 * picture in bands of rows. fromLab throws rather than build without a transform, which keeps Lab
 * samples out of the CMYK arithmetic.
 */
#include "imaging/src/codecs/srgbconversion.h"

#include "imaging/src/core/bands.h"

#include <new>

namespace imaging {

namespace {

// The CMYK formula on one row; inverted samples are already 255 - C and 255 - K.
void cmykFormula(const uchar *cmyk, uchar *rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            // Adding 127 rounds to nearest: plain C 55 and K 155 give 200 * 100, and 20127 / 255
            // is 78. The largest product, 255 * 255, still gives 255, so the cast loses nothing.
            rgb[c] = uchar((ink * k + 127) / 255); // 255 is odd: no exact halves to round
        }
    }
}

} // namespace

colour::TransformRequest srgbRequest(std::shared_ptr<const colour::Profile> source, colour::PixelFormat input)
{
    colour::TransformRequest request;
    request.source = std::move(source);
    request.destination = colour::Profile::srgb();
    request.intent = colour::kPerceptual;
    request.blackPointCompensation = true;
    request.input = input;
    request.output = colour::PixelFormat::Rgb8;
    return request;
}

SrgbConversion SrgbConversion::fromCmyk(bool inverted, std::shared_ptr<const colour::Profile> profile)
{
    const colour::PixelFormat input = inverted ? colour::PixelFormat::InvertedCmyk8 : colour::PixelFormat::Cmyk8;
    // Stays null without a profile, which sends convert to the formula.
    std::shared_ptr<const colour::Transform> transform;
    if (profile)
        transform = colour::TransformCache::shared().get(srgbRequest(std::move(profile), input));
    // A profile usableProfile accepted makes its transform; should lcms2 still refuse, the formula
    // gives the pixels rather than no picture.
    return SrgbConversion(input, std::move(transform));
}

SrgbConversion SrgbConversion::fromLab()
{
    auto transform =
        colour::TransformCache::shared().get(srgbRequest(colour::Profile::lab(), colour::PixelFormat::Lab8));
    if (!transform)
        throw std::bad_alloc(); // built-in profiles: only memory can be short
    return SrgbConversion(colour::PixelFormat::Lab8, std::move(transform));
}

void SrgbConversion::convert(const uchar *samples, qsizetype sampleStride, uchar *rgb, qsizetype rgbStride, int width,
                             int rows) const
{
    if (m_transform) {
        m_transform->apply(samples, sampleStride, rgb, rgbStride, width, rows);
        return;
    }
    for (int y = 0; y < rows; ++y)
        cmykFormula(samples + y * sampleStride, rgb + y * rgbStride, width,
                    m_input == colour::PixelFormat::InvertedCmyk8);
}

void SrgbConversion::convertImage(const uchar *samples, qsizetype sampleStride, QImage &pixels) const
{
    const int width = pixels.width();
    // bits() detaches a shared QImage, so it is called once here, before the bands write through
    // the pointer.
    uchar *const rgb = pixels.bits();
    const qsizetype rgbStride = pixels.bytesPerLine();
    // last is exclusive: a band from 100 to 150 converts 50 rows, starting 100 strides into both
    // buffers.
    inBands(pixels.height(), width * sampleBytes(), [&](int first, int last) {
        convert(samples + first * sampleStride, sampleStride, rgb + first * rgbStride, rgbStride, width, last - first);
    });
}

} // namespace imaging

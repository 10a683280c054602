#pragma once
// CMYK and CIELab pixels of a file become the picture's sRGB pixels on load. Through a profile the
// conversion is lcms2's transform to its built-in sRGB; CMYK without a profile takes the plain
// formula c' = (255 - C)(255 - K) / 255, rounded, for each of R, G and B from C, M and Y.
// Every pixel is converted on its own, so the work runs on row bands in parallel and gives the same
// bytes however the rows are split.
#include "platform/colour/colour.h"
#include "platform/colour/colourtransforms.h"

#include <QImage>

#include <memory>

namespace imaging {

class SrgbConversion {
public:
    // CMYK samples (stored as 255 - value when inverted) through the embedded CMYK profile with the
    // perceptual intent and black-point compensation, or by the formula when profile is null.
    static SrgbConversion fromCmyk(bool inverted, std::shared_ptr<const colour::Profile> profile);
    // CIELab samples in ICC's 8-bit encoding through lcms2's D50 Lab profile.
    static SrgbConversion fromLab();

    // Bytes per pixel of the samples (4 CMYK, 3 Lab).
    int sampleBytes() const { return colour::bytesPerPixel(m_input); }
    // Whether the pixels come out in lcms2's sRGB (the picture then keeps that profile) rather than
    // by the formula.
    bool throughProfile() const { return m_transform != nullptr; }

    // Converts rows of width pixels from the samples into RGB888 rows.
    void convert(const uchar *samples, qsizetype sampleStride, uchar *rgb, qsizetype rgbStride, int width,
                 int rows) const;
    // Converts a whole image of samples (rows of sampleStride bytes) into the RGB888 pixels of the same
    // size, on row bands in parallel.
    void convertImage(const uchar *samples, qsizetype sampleStride, QImage &pixels) const;

private:
    SrgbConversion(colour::PixelFormat input, std::shared_ptr<const colour::Transform> transform)
        : m_input(input), m_transform(std::move(transform))
    {
    }

    colour::PixelFormat m_input;
    std::shared_ptr<const colour::Transform> m_transform; // null: the CMYK formula
};

// The transform request of a conversion to sRGB from a profile: perceptual intent, with black-point
// compensation, into RGB888.
colour::TransformRequest srgbRequest(std::shared_ptr<const colour::Profile> source, colour::PixelFormat input);

} // namespace imaging

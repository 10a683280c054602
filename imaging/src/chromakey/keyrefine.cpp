/*
 * Cleans up keying results by looking at a pixel's neighbours, with OpenCV matrices laid over the
 * caller's picture and value buffers. One step rewrites alpha in the transition band so that it
 * follows the picture's luma edges; the other shifts spilled pixels towards a local foreground
 * colour, weighted by alpha. Both first take alpha out into a matrix of its own, and expect one
 * value per pixel in row order.
 */
#include "imaging/src/chromakey/keyrefine.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

constexpr int kGuideRadius = 3;
constexpr double kGuideEpsilon = 1e-3;
constexpr double kBlurShareOfDiagonal = 0.01;
// Wide blurs are made on a picture shrunk so that σ is about this many of its pixels.
constexpr double kShrunkSigma = 4;
// Below this α-weight a blurred colour is not known.
constexpr float kLeastWeight = 1e-4f;

static_assert(sizeof(KeyValues) == 2 * sizeof(float), "the values are read as a two-channel float matrix");

cv::Mat alphaOf(const std::vector<KeyValues> &values, int width, int height)
{
    // This header borrows the vector's memory; extractChannel copies, so later writes to the
    // values leave the returned matrix unchanged. Alpha has to be the first float of KeyValues.
    const cv::Mat both(height, width, CV_32FC2, const_cast<KeyValues *>(values.data()));
    cv::Mat alpha;
    cv::extractChannel(both, alpha, 0);
    return alpha;
}

cv::Mat boxMean(const cv::Mat &in)
{
    cv::Mat out;
    const int side = 2 * kGuideRadius + 1;
    cv::boxFilter(in, out, CV_32F, cv::Size(side, side), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    return out;
}

cv::Mat gaussianBlur(const cv::Mat &in, double sigma)
{
    // A 4000 × 3000 picture has a diagonal of 5000 and σ = 50: shrink is 12, and a 334 × 250
    // picture is blurred with σ of about 4.2. Below σ = 8 the blur runs at full size.
    const int shrink = std::max(1, int(sigma / kShrunkSigma));
    cv::Mat out;
    if (shrink == 1) {
        cv::GaussianBlur(in, out, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
        return out;
    }
    cv::Mat small;
    cv::resize(in, small, cv::Size((in.cols + shrink - 1) / shrink, (in.rows + shrink - 1) / shrink), 0, 0,
               cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(), sigma / shrink, sigma / shrink, cv::BORDER_REFLECT);
    cv::resize(small, out, in.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

} // namespace

void refineEdges(const QImage &pixels, std::vector<KeyValues> &values)
{
    const int width = pixels.width(), height = pixels.height();
    const cv::Mat rgb(height, width, CV_8UC3, const_cast<uchar *>(pixels.constBits()), size_t(pixels.bytesPerLine()));
    cv::Mat grey, guide;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY); // BT.601 luma
    grey.convertTo(guide, CV_32F);               // on the keying space's scale of luma, 0 to 255
    const cv::Mat alpha = alphaOf(values, width, height);
    const cv::Mat meanGuide = boxMean(guide), meanAlpha = boxMean(alpha);
    const cv::Mat variance = boxMean(guide.mul(guide)) - meanGuide.mul(meanGuide);
    const cv::Mat covariance = boxMean(guide.mul(alpha)) - meanGuide.mul(meanAlpha);
    // Where the guide is flat, the covariance is near 0 and epsilon keeps the division defined:
    // the slope goes to about 0 and the offset to the mean alpha.
    const cv::Mat slope = covariance / (variance + kGuideEpsilon);
    const cv::Mat offset = meanAlpha - slope.mul(meanGuide);
    const cv::Mat refined = boxMean(slope).mul(guide) + boxMean(offset);
    for (int y = 0; y < height; ++y) {
        const float *q = refined.ptr<float>(y);
        KeyValues *v = values.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            if (v[x].alpha > 0 && v[x].alpha < 1)
                v[x].alpha = std::clamp(q[x], 0.0f, 1.0f);
    }
}

void defocusSpill(QImage &pixels, const std::vector<KeyValues> &values)
{
    const int width = pixels.width(), height = pixels.height();
    cv::Mat rgb(height, width, CV_8UC3, pixels.bits(), size_t(pixels.bytesPerLine()));
    const cv::Mat alpha = alphaOf(values, width, height);
    cv::Mat colour, alpha3;
    rgb.convertTo(colour, CV_32FC3);
    cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, alpha3);
    const double sigma = kBlurShareOfDiagonal * std::hypot(width, height);
    // Dividing one blur by the other leaves out the background: if half the weight falls on colour
    // 200 at alpha 1 and half on alpha 0, 100 / 0.5 gives 200 back.
    const cv::Mat blurred = gaussianBlur(colour.mul(alpha3), sigma), weight = gaussianBlur(alpha, sigma);
    for (int y = 0; y < height; ++y) {
        uchar *p = rgb.ptr<uchar>(y);
        const float *b = blurred.ptr<float>(y), *w = weight.ptr<float>(y);
        const KeyValues *v = values.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, p += 3, b += 3) {
            if (v[x].spill <= 0 || w[x] < kLeastWeight)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uchar>(p[c] + v[x].spill * (b[c] / w[x] - p[c]));
        }
    }
}

} // namespace imaging

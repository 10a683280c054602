#include "imaging/src/filters/layereffects.h"

#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace imaging {

namespace {

// How far a Gaussian reaches, in σ.
constexpr double kBlurReach = 3;
// Above this σ a blur runs on a plane reduced so that its σ there is about kReducedSigma.
constexpr double kLargestDirectSigma = 8;
constexpr double kReducedSigma = 4;
// Alpha from which a pixel counts as inside the item for the disk morphology.
constexpr int kInsideAlpha = 128;
constexpr int kOpaque = 255;
constexpr int kAlphaChannel = 3; // of ARGB32 in memory, little-endian: B, G, R, A

// The alpha of a premultiplied ARGB32 picture on a transparent plane grown by margin on each side.
cv::Mat alphaPlane(const QImage &item, int margin)
{
    cv::Mat plane(item.height() + 2 * margin, item.width() + 2 * margin, CV_8UC1, cv::Scalar(0));
    const cv::Mat pixels(item.height(), item.width(), CV_8UC4, const_cast<uchar *>(item.constBits()),
                         size_t(item.bytesPerLine()));
    cv::Mat inner = plane(cv::Rect(margin, margin, item.width(), item.height()));
    cv::extractChannel(pixels, inner, kAlphaChannel);
    return plane;
}

// The alpha dilated by a disk of radius r: its half-coverage edge moved r outwards, antialiased.
cv::Mat dilatedBy(const cv::Mat &alpha, double r)
{
    if (!(r > 0))
        return alpha;
    const cv::Mat outside = alpha < kInsideAlpha;
    cv::Mat distance; // from each pixel to the nearest inside one
    cv::distanceTransform(outside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    cv::Mat grown;
    distance.convertTo(grown, CV_8U, -kOpaque, (r + 1) * kOpaque); // coverage r + 1 − d, saturated
    return cv::max(alpha, grown);
}

// The alpha eroded by a disk of radius r: its half-coverage edge moved r inwards, antialiased.
cv::Mat erodedBy(const cv::Mat &alpha, double r)
{
    if (!(r > 0))
        return alpha;
    const cv::Mat inside = alpha >= kInsideAlpha;
    cv::Mat distance; // from each pixel to the nearest outside one
    cv::distanceTransform(inside, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
    cv::Mat kept;
    distance.convertTo(kept, CV_8U, kOpaque, -r * kOpaque); // coverage d − r, saturated
    return cv::min(alpha, kept);
}

// The plane blurred with σ; beyond its edges it goes on as at them.
cv::Mat blurred(const cv::Mat &plane, double sigma)
{
    cv::Mat out;
    if (!(sigma > 0))
        return plane;
    if (sigma <= kLargestDirectSigma) {
        cv::GaussianBlur(plane, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
        return out;
    }
    // Reducing by f averages f × f pixels, a blur of variance f² / 12 already.
    const int f = int(sigma / kReducedSigma);
    const double rest = std::sqrt(std::max(sigma * sigma - f * f / 12.0, 1.0)) / f;
    cv::Mat small;
    cv::resize(plane, small, cv::Size((plane.cols + f - 1) / f, (plane.rows + f - 1) / f), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(), rest, rest, cv::BORDER_REPLICATE);
    cv::resize(small, out, plane.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

cv::Mat shifted(const cv::Mat &plane, double dx, double dy)
{
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(plane, out, move, plane.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

// The plane shown only where the item is: multiplied by its alpha.
cv::Mat inside(const cv::Mat &plane, const cv::Mat &alpha)
{
    cv::Mat out;
    cv::multiply(plane, alpha, out, 1.0 / kOpaque);
    return out;
}

// The slope of the blurred alpha towards the light, scaled so that a blurred straight edge peaks
// at ±1: negative where the surface faces the light (lit), positive where it faces away.
cv::Mat slopeTowardsLight(const cv::Mat &alpha, const EffectPass &pass)
{
    cv::Mat height;
    blurred(alpha, pass.sigma).convertTo(height, CV_32F);
    // The Sobel derivatives, each divided by the 8 its weights sum to on one side.
    const cv::Mat kernel =
        (cv::Mat_<float>(3, 3) << float(-pass.lightX - pass.lightY), float(-2 * pass.lightY),
         float(pass.lightX - pass.lightY), float(-2 * pass.lightX), 0.0f, float(2 * pass.lightX),
         float(-pass.lightX + pass.lightY), float(2 * pass.lightY), float(pass.lightX + pass.lightY)) /
        8.0f;
    cv::Mat slope;
    cv::filter2D(height, slope, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    const double peak = kOpaque / (std::max(pass.sigma, 1.0) * std::sqrt(2 * M_PI));
    return slope / peak;
}

// Paints the colour with the plane, times opacity, as its alpha.
void paintPlane(QPainter &painter, const cv::Mat &plane, QRgb colour, double opacity)
{
    std::array<QRgb, kOpaque + 1> shades;
    for (int v = 0; v <= kOpaque; ++v)
        shades[size_t(v)] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), qRound(v * opacity)));
    QImage layer(plane.cols, plane.rows, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < plane.rows; ++y) {
        const uchar *from = plane.ptr<uchar>(y);
        auto *to = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < plane.cols; ++x)
            to[x] = shades[from[x]];
    }
    painter.drawImage(0, 0, layer);
}

void paintPass(QPainter &painter, const cv::Mat &alpha, const EffectPass &pass)
{
    switch (pass.kind) {
    case EffectPass::DropShadow:
        paintPlane(painter, blurred(dilatedBy(shifted(alpha, pass.dx, pass.dy), pass.grow), pass.sigma), pass.colour,
                   pass.opacity);
        return;
    case EffectPass::OuterGlow:
        paintPlane(painter, blurred(dilatedBy(alpha, pass.grow), pass.sigma), pass.colour, pass.opacity);
        return;
    case EffectPass::InnerGlow: {
        const cv::Mat outside = kOpaque - erodedBy(alpha, pass.grow);
        paintPlane(painter, inside(blurred(outside, pass.sigma), alpha), pass.colour, pass.opacity);
        return;
    }
    case EffectPass::Outline: {
        cv::Mat ring;
        cv::subtract(dilatedBy(alpha, pass.grow), alpha, ring);
        paintPlane(painter, ring, pass.colour, pass.opacity);
        return;
    }
    case EffectPass::Bevel: {
        const cv::Mat slope = slopeTowardsLight(alpha, pass);
        cv::Mat lit, shaded;
        slope.convertTo(lit, CV_8U, -kOpaque); // saturated: the negative slopes
        slope.convertTo(shaded, CV_8U, kOpaque);
        paintPlane(painter, inside(lit, alpha), pass.colour, pass.opacity);
        paintPlane(painter, inside(shaded, alpha), pass.shadow, pass.opacity);
        return;
    }
    }
}

} // namespace

bool drawnBelow(const EffectPass &pass)
{
    return pass.kind == EffectPass::DropShadow || pass.kind == EffectPass::OuterGlow;
}

int effectsMargin(const std::vector<EffectPass> &passes)
{
    double reach = 1; // the morphology inside needs an outside around the item
    for (const EffectPass &pass : passes) {
        switch (pass.kind) {
        case EffectPass::DropShadow:
            reach = std::max(reach, std::hypot(pass.dx, pass.dy) + pass.grow + kBlurReach * pass.sigma);
            break;
        case EffectPass::OuterGlow:
            reach = std::max(reach, pass.grow + kBlurReach * pass.sigma);
            break;
        case EffectPass::Outline:
            reach = std::max(reach, pass.grow);
            break;
        case EffectPass::InnerGlow:
        case EffectPass::Bevel:
            break;
        }
    }
    return int(std::min(std::ceil(reach) + 1, double(kLargestEffectMargin)));
}

QImage withEffects(const QImage &rendition, const std::vector<EffectPass> &passes, int margin)
{
    const QImage item = rendition.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(item.width() + 2 * margin, item.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    if (item.isNull() || out.isNull())
        throw std::bad_alloc();
    const cv::Mat alpha = alphaPlane(item, margin);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    for (const EffectPass &pass : passes)
        if (drawnBelow(pass))
            paintPass(painter, alpha, pass);
    painter.drawImage(margin, margin, item);
    for (const EffectPass &pass : passes)
        if (!drawnBelow(pass))
            paintPass(painter, alpha, pass);
    painter.end();
    return out;
}

} // namespace imaging

// An image holder filling 60 % of a 1000 × 700 and a 2000 × 1400 memory context, drawn with all five
// layer effects (drop shadow, outer glow, inner glow, outline, bevel), at two scales of their lengths
// (in device pixels: distance 20, size 24, spread 6, choke 4, outline 6, bevel 12; and four times
// that). The rendition cache is emptied before every draw, so each draw makes the effects anew.
// Peer, in the same run: the same holder drawn without effects into a transparent picture, then given
// the same five effects by OpenCV on that alpha (cv::dilate and cv::erode with a square element of
// the same radius, the cheapest large element OpenCV has; cv::GaussianBlur with the same σ; the
// emboss as cv::filter2D of the blurred alpha) and composited below and over it with QPainter onto
// the context. The peer does all the work each effect asks, so the ratio measures our effect code.
// Goal: ours at most 1.5 times the peer (counter effects_vs_opencv).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/effects.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/itemlayers.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QPainter>

#include <array>
#include <cmath>

namespace {

constexpr double kItemShare = 0.6;
constexpr QRgb kShadow = qRgb(0, 0, 0);
constexpr QRgb kGlow = qRgb(255, 255, 224);
constexpr QRgb kHighlight = qRgb(255, 255, 255);

// The effects' lengths in device pixels at scale 1.
struct Lengths {
    double distance = 20, size = 24, spread = 6, choke = 4, outline = 6, bevel = 12;
};

template <class I> ComPtr<I> made(REFCLSID clsid)
{
    ComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    return object;
}

ComPtr<IBitmap> photo(int width, int height)
{
    ComPtr<IBitmap> bitmap = made<IBitmap>(CLSID_Bitmap);
    HDC hdc = nullptr;
    if (!bitmap || bitmap->Create(width, height, 24, 0) != S_OK || bitmap->GetDC(&hdc) != S_OK)
        return {};
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(200, 150, 90));
    gradient.setColorAt(1, QColor(40, 70, 120));
    GetDCPainter(hdc)->fillRect(QRect(0, 0, width, height), gradient);
    bitmap->ReleaseDC(hdc);
    return bitmap;
}

// A design of one holder stretched over the middle kItemShare of it, with the five effects or none.
ComPtr<IImage> designOf(IBitmap *picture, const Lengths *effects)
{
    ComPtr<IImageHolder> holder = made<IImageHolder>(CLSID_ImageHolder);
    ComPtr<IImage> item;
    if (!holder || holder->SetPicture(picture) != S_OK || holder.query(item) != S_OK || item->SetFillMode(3) != S_OK)
        return {};
    if (effects) {
        ComPtr<ILayerEffects> list;
        holder.query(list);
        const auto add = [&](auto effect) {
            ComPtr<IUnknown> unknown;
            return effect && effect.query(unknown) == S_OK && list->Add(unknown.get()) == S_OK;
        };
        auto shadow = made<IDropShadowEffect>(CLSID_DropShadowEffect);
        auto outer = made<IOuterGlowEffect>(CLSID_OuterGlowEffect);
        auto inner = made<IInnerGlowEffect>(CLSID_InnerGlowEffect);
        auto outline = made<IOutlineEffect>(CLSID_OutlineEffect);
        auto bevel = made<IBevelEmbossEffect>(CLSID_BevelEmbossEffect);
        const Lengths &l = *effects;
        const bool set = shadow && outer && inner && outline && bevel && shadow->SetUnits(0) == S_OK &&
                         shadow->SetDistance(float(l.distance)) == S_OK && shadow->SetSize(float(l.size)) == S_OK &&
                         shadow->SetSpread(float(l.spread)) == S_OK && outer->SetUnits(0) == S_OK &&
                         outer->SetSize(float(l.size)) == S_OK && outer->SetSpread(float(l.spread)) == S_OK &&
                         inner->SetUnits(0) == S_OK && inner->SetSize(float(l.size)) == S_OK &&
                         inner->SetChoke(float(l.choke)) == S_OK && outline->SetUnits(0) == S_OK &&
                         outline->SetSize(float(l.outline)) == S_OK && bevel->SetUnits(0) == S_OK &&
                         bevel->SetSize(float(l.bevel)) == S_OK;
        if (!set || !add(shadow) || !add(outer) || !add(inner) || !add(outline) || !add(bevel))
            return {};
    }
    ComPtr<IImageItems> design = made<IImageItems>(CLSID_ImageDocument);
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, kItemShare, kItemShare, 0};
    ComPtr<IImage> image;
    if (design->Add(Variant(), nullptr, &frame, nullptr, item.get()) != S_OK || design.query(image) != S_OK)
        return {};
    return image;
}

// A memory context over a picture of the size, and the drawing record that fills it.
struct Context {
    CDC dc;
    CBitmap bitmap;
    DrawingRecord record;
    hvzImage::THvzFrame target;

    Context(int width, int height, QImage picture)
    {
        dc.CreateCompatibleDC(nullptr);
        picture.fill(Qt::transparent);
        bitmap.Attach(picture);
        dc.SelectObject(&bitmap);
        const RECT rect{0, 0, width, height};
        target = hvzImage::THvzFrame{0, width / 2.0, height / 2.0, double(width), double(height), 0};
        record.context.deviceRect = rect;
        record.context.frame = target;
        hvzImage::SetFrameMapping(record.context.mapping, target, rect);
        record.rect = rect;
    }
    bool draw(IImage *design) { return design->Draw(dc.GetSafeHdc(), &record, &target, nullptr, 1) == S_OK; }
};

// The peer's effects ------------------------------------------------------------------------------

cv::Mat square(double radius)
{
    const int side = 2 * int(std::lround(radius)) + 1;
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side));
}

cv::Mat blur(const cv::Mat &plane, double sigma)
{
    cv::Mat out;
    cv::GaussianBlur(plane, out, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

void paint(QPainter &painter, const cv::Mat &plane, QRgb colour, double opacity)
{
    std::array<QRgb, 256> shades;
    for (int v = 0; v < 256; ++v)
        shades[size_t(v)] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), qRound(v * opacity)));
    QImage layer(plane.cols, plane.rows, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < plane.rows; ++y) {
        const uchar *from = plane.ptr<uchar>(y);
        auto *to = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < plane.cols; ++x)
            to[x] = shades[from[x]];
    }
    painter.drawImage(0, 0, layer);
}

// The five effects on the item drawn (alone, on transparency) in `item`, painted with it onto painter.
void opencvEffects(const QImage &item, QPainter &painter, const Lengths &l)
{
    const cv::Mat pixels(item.height(), item.width(), CV_8UC4, const_cast<uchar *>(item.constBits()),
                         size_t(item.bytesPerLine()));
    cv::Mat alpha;
    cv::extractChannel(pixels, alpha, 3);
    const double d = l.distance / std::sqrt(2.0); // the angle −0.125
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, d, 0, 1, d);
    cv::Mat moved, grown, shrunk, ring, lit, shaded, inside;
    cv::warpAffine(alpha, moved, move, alpha.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::dilate(moved, moved, square(l.spread));
    paint(painter, blur(moved, l.size / 3), kShadow, 0.5);
    cv::dilate(alpha, grown, square(l.spread));
    paint(painter, blur(grown, l.size / 3), kGlow, 0.8);
    painter.drawImage(0, 0, item);
    cv::erode(alpha, shrunk, square(l.choke));
    cv::multiply(blur(255 - shrunk, l.size / 3), alpha, inside, 1.0 / 255);
    paint(painter, inside, kGlow, 0.8);
    cv::dilate(alpha, ring, square(l.outline));
    cv::subtract(ring, alpha, ring);
    paint(painter, ring, kGlow, 1);
    cv::Mat height, slope;
    blur(alpha, l.bevel / 3).convertTo(height, CV_32F);
    const float k = float(-1 / std::sqrt(2.0)) / 8; // light from up left
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -2 * k, -2 * k, 0, -2 * k, 0, 2 * k, 0, 2 * k, 2 * k);
    cv::filter2D(height, slope, CV_32F, kernel);
    slope /= 255 / (l.bevel / 3 * std::sqrt(2 * M_PI));
    slope.convertTo(lit, CV_8U, -255);
    slope.convertTo(shaded, CV_8U, 255);
    cv::multiply(lit, alpha, lit, 1.0 / 255);
    cv::multiply(shaded, alpha, shaded, 1.0 / 255);
    paint(painter, lit, kHighlight, 0.8);
    paint(painter, shaded, kShadow, 0.8);
}

void DrawWithEffects(benchmark::State &state)
{
    RegisterImagingClasses();
    const int width = int(state.range(0));
    const int height = width * 7 / 10;
    Lengths lengths;
    for (double *l :
         {&lengths.distance, &lengths.size, &lengths.spread, &lengths.choke, &lengths.outline, &lengths.bevel})
        *l *= double(state.range(1));
    const ComPtr<IBitmap> picture = photo(int(width * kItemShare), int(height * kItemShare));
    const ComPtr<IImage> withEffects = designOf(picture.get(), &lengths);
    const ComPtr<IImage> plain = designOf(picture.get(), nullptr);
    if (!withEffects || !plain)
        return state.SkipWithError("the designs could not be built");
    const QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    Context ours(width, height, canvas.copy());
    Context peerItem(width, height, canvas.copy());
    Context peerTarget(width, height, canvas.copy());

    double own = 0, peer = 0;
    for (auto _ : state) {
        SetRenditionCacheBudget(0);
        auto start = bench::Clock::now();
        if (!ours.draw(withEffects.get()))
            return state.SkipWithError("the draw with effects failed");
        const double took = bench::Seconds(start);
        own += took;
        state.SetIterationTime(took);

        start = bench::Clock::now();
        if (!peerItem.draw(plain.get()))
            return state.SkipWithError("the draw without effects failed");
        QPainter *painter = GetDCPainter(peerTarget.dc.GetSafeHdc());
        painter->save();
        opencvEffects(peerItem.bitmap.GetImage(), *painter, lengths);
        painter->restore();
        peer += bench::Seconds(start);
    }
    SetRenditionCacheBudget(size_t(128) << 20);
    state.counters["effects_vs_opencv"] = own / peer;
}
BENCHMARK(DrawWithEffects)
    ->ArgNames({"width", "scale"})
    ->ArgsProduct({{1000, 2000}, {1, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

// A 24 MP (6000 x 4000) photograph-like picture drawn with colour management (Adobe RGB to sRGB)
// into a memory context of w x 0.7 w pixels, for w in a series, against the same resample (the area
// average of the component's scaling) plus one cmsDoTransform over its result, in the same run.
// Goal: within 1.2 x the peer at 2000 x 1400 (counter draw_vs_resample_and_lcms2).
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/src/filters/scaling.h"
#include "platform/colour/colour.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <QPainter>

#include <vector>

namespace {

using namespace benchphoto;

const char kAdobe[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// The photograph as a picture of the component, drawn into it through its own context.
ComPtr<IBitmap> photoPicture(const QImage &photo)
{
    ComPtr<IBitmap> picture;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(picture.put()))) ||
        picture->Create(kWidth, kHeight, 24, 0) != S_OK)
        return {};
    HDC hdc = nullptr;
    if (picture->GetDC(&hdc) != S_OK)
        return {};
    QPainter *painter = GetDCPainter(hdc);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(0, 0, photo);
    picture->ReleaseDC(hdc);
    return picture;
}

void DrawWithColourManagement(benchmark::State &state)
{
    RegisterImagingClasses();
    const int width = int(state.range(0)), height = width * 7 / 10;
    const QImage photo = photoLike();
    const ComPtr<IBitmap> picture = photoPicture(photo);
    const auto adobe = colour::Profile::fromFile(kAdobe);
    if (!picture || !adobe)
        return state.SkipWithError("no picture or no Adobe RGB profile (icc-profiles-free)");

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, width, height);
    dc.SelectObject(&bitmap);
    DeviceColourState colours;
    colours.enabled = true;
    colours.source = adobe;
    SetDeviceColourState(dc.GetSafeHdc(), colours);

    cmsHPROFILE source = cmsOpenProfileFromFile(kAdobe, "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM peer = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    if (!peer)
        return state.SkipWithError("lcms2 made no transform");

    const CRect destination(0, 0, width, height), whole(0, 0, kWidth, kHeight);
    std::vector<uchar> peerOut(size_t(width) * height * 3);
    double ours = 0, theirs = 0;
    picture->Draw(dc.GetSafeHdc(), &destination, &whole, SRCCOPY); // makes the transform once, untimed
    for (auto _ : state) {
        auto start = Clock::now();
        if (picture->Draw(dc.GetSafeHdc(), &destination, &whole, SRCCOPY) != S_OK)
            return state.SkipWithError("the draw failed");
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        const QImage scaled = imaging::scaledPlane(photo, QSize(width, height), imaging::ScaleFilter::Quality);
        for (int y = 0; y < height; ++y) // rows of their own stride into one buffer, as one call takes them
            std::copy_n(scaled.constScanLine(y), size_t(width) * 3, peerOut.data() + size_t(y) * width * 3);
        cmsDoTransform(peer, peerOut.data(), peerOut.data(), cmsUInt32Number(size_t(width) * height));
        theirs += bench::Seconds(start);
    }
    cmsDeleteTransform(peer);
    state.counters["draw_vs_resample_and_lcms2"] = ours / theirs;
}
BENCHMARK(DrawWithColourManagement)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

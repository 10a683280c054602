// CMYK to sRGB conversion of a 24 MP (6000 x 4000) photograph-like CMYK picture through Ghostscript's
// default CMYK profile (perceptual, black-point compensation), against one cmsDoTransform of lcms2
// over the same buffer with a transform of the same settings, in the same run. Goals: on one core
// (the conversion's rows in one call) within 1.1 x lcms2 (counter one_core_vs_lcms2); on row bands
// over all cores a speed-up over lcms2 of at least 0.7 x the cores (counters speedup and cores).
#include "imaging/src/codecs/srgbconversion.h"
#include "platform/colour/colour.h"

#include "photolike.h"

#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace benchphoto;

const char kCmykProfile[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// The photograph's inks: C, M, Y from the colours, black from their common part.
std::vector<uchar> cmykPhoto()
{
    const QImage rgb = photoLike();
    std::vector<uchar> cmyk(size_t(kWidth) * kHeight * 4);
    uchar *to = cmyk.data();
    for (int y = 0; y < kHeight; ++y) {
        const uchar *p = rgb.constScanLine(y);
        for (int x = 0; x < kWidth; ++x, p += 3, to += 4) {
            const uchar c = uchar(255 - p[0]), m = uchar(255 - p[1]), yellow = uchar(255 - p[2]);
            const uchar k = uchar(std::min({c, m, yellow}) / 2);
            to[0] = uchar(c - k), to[1] = uchar(m - k), to[2] = uchar(yellow - k), to[3] = k;
        }
    }
    return cmyk;
}

void CmykToSrgb(benchmark::State &state)
{
    const auto profile = colour::Profile::fromFile(kCmykProfile);
    if (!profile)
        return state.SkipWithError("no CMYK profile (libgs-common)");
    const std::vector<uchar> cmyk = cmykPhoto();
    const qsizetype stride = qsizetype(kWidth) * 4;
    const imaging::SrgbConversion conversion = imaging::SrgbConversion::fromCmyk(false, profile);
    if (!conversion.throughProfile())
        return state.SkipWithError("no transform");

    cmsHPROFILE source = cmsOpenProfileFromFile(kCmykProfile, "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM peer =
        cmsCreateTransform(source, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    if (!peer)
        return state.SkipWithError("lcms2 made no transform");

    QImage oneCore(kWidth, kHeight, QImage::Format_RGB888), allCores(kWidth, kHeight, QImage::Format_RGB888);
    std::vector<uchar> peerOut(size_t(kWidth) * kHeight * 3);
    double ours = 0, banded = 0, lcms = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        conversion.convert(cmyk.data(), stride, oneCore.bits(), oneCore.bytesPerLine(), kWidth, kHeight);
        ours += bench::Seconds(start);

        start = Clock::now();
        conversion.convertImage(cmyk.data(), stride, allCores);
        const double t = bench::Seconds(start);
        banded += t;
        state.SetIterationTime(t);

        start = Clock::now();
        cmsDoTransform(peer, cmyk.data(), peerOut.data(), cmsUInt32Number(size_t(kWidth) * kHeight));
        lcms += bench::Seconds(start);
    }
    cmsDeleteTransform(peer);
    for (int y = 0; y < kHeight; ++y)
        if (std::memcmp(allCores.constScanLine(y), peerOut.data() + size_t(y) * kWidth * 3, size_t(kWidth) * 3) != 0 ||
            std::memcmp(oneCore.constScanLine(y), allCores.constScanLine(y), size_t(kWidth) * 3) != 0)
            return state.SkipWithError("the conversions disagree");
    state.counters["one_core_vs_lcms2"] = ours / lcms;
    state.counters["speedup"] = lcms / banded;
    state.counters["cores"] = double(std::max(1u, std::thread::hardware_concurrency()));
}
BENCHMARK(CmykToSrgb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

#include "imaging/src/chromakey/keysample.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/pictures/samples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace imaging {

namespace {

constexpr int kBins = 64;
// The luma weights, a tenth of full scale and the ranges of U = B − Y and V = R − Y, in thousandths.
constexpr int kPerMille = 1000;
constexpr int kRedPerMille = 299, kGreenPerMille = 587, kBluePerMille = 114;
constexpr int kLeastChromaPerMille = 25500;
constexpr int kLargestU = (kPerMille - kBluePerMille) * 255, kLargestV = (kPerMille - kRedPerMille) * 255;
constexpr double kLeastShareOfPeak = 0.01;
constexpr size_t kCountLanes = 4;
// The table of bins known by colour: 4096 entries, a colour's entry found by Fibonacci hashing; no
// colour is all ones.
constexpr int kKnownBinBits = 12;
constexpr uint32_t kColourHashFactor = 0x9E3779B1u;
constexpr COLORREF kUnknownColour = 0xFFFFFFFFu;
struct KnownBin {
    COLORREF colour;
    int bin;
};

[[noreturn]] void notASample()
{
    fail(E_INVALIDARG, QStringLiteral("The sample is neither a colour nor an array of colours."));
}

COLORREF colourOf(LONG value)
{
    if (value < 0 || value > LONG(0x00FFFFFF))
        notASample();
    return COLORREF(value);
}

// The (U, V) bin of a colour, or −1 for one too grey to key; in thousandths, integers throughout.
int binOf(COLORREF colour)
{
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if ((std::max({r, g, b}) - std::min({r, g, b})) * kPerMille < kLeastChromaPerMille)
        return -1;
    // U + its largest value and V + its, never negative: unsigned, so that the divisions need no
    // rounding towards zero and only the top needs clamping.
    const int y = kRedPerMille * r + kGreenPerMille * g + kBluePerMille * b;
    const unsigned u = std::min(unsigned(b * kPerMille - y + kLargestU) * kBins / (2 * kLargestU), kBins - 1u);
    const unsigned v = std::min(unsigned(r * kPerMille - y + kLargestV) * kBins / (2 * kLargestV), kBins - 1u);
    return int(u * kBins + v);
}

} // namespace

std::vector<COLORREF> sampleColours(const VARIANT &sample)
{
    std::vector<COLORREF> colours;
    if (sample.vt == VT_I4) {
        colours.push_back(colourOf(sample.lVal));
    } else if (sample.vt == VT_UI4) {
        colours.push_back(colourOf(LONG(std::min<ULONG>(sample.ulVal, 0x01000000))));
    } else if (sample.vt == (VT_ARRAY | VT_I4) && sample.parray && sample.parray->cDims == 2) {
        const SAFEARRAY *array = sample.parray;
        const size_t count = size_t(array->rgsabound[0].cElements) * array->rgsabound[1].cElements;
        if (count == 0)
            notASample();
        const auto *values = static_cast<const LONG *>(array->pvData);
        colours.reserve(count);
        for (size_t i = 0; i < count; ++i)
            colours.push_back(colourOf(values[i]));
    } else {
        notASample();
    }
    return colours;
}

std::vector<COLORREF> strideColours(const QImage &pixels, int limit)
{
    const int width = pixels.width(), height = pixels.height();
    const int stride = sampleStride(width, height, limit);
    std::vector<COLORREF> colours(size_t((width + stride - 1) / stride) * size_t((height + stride - 1) / stride));
    COLORREF *out = colours.data();
    const size_t step = 3 * size_t(stride);
    for (int y = 0; y < height; y += stride) {
        const uchar *p = pixels.constScanLine(y);
        for (int x = 0; x < width; x += stride, p += step)
            *out++ = RGB(p[0], p[1], p[2]);
    }
    return colours;
}

std::optional<COLORREF> dominantKey(std::vector<COLORREF> &colours)
{
    // A screen's colours fall in a few bins: counting neighbours in separate lanes keeps each count
    // from waiting on the one before.
    std::vector<int> lanes(size_t(kCountLanes) * kBins * kBins);
    // Each colour's bin, kept for finding the cluster's colours again. A screen's colours repeat: the
    // bins last worked out are kept by colour in a small table, where most colours find theirs.
    std::vector<int16_t> bins(colours.size());
    std::vector<KnownBin> known(size_t(1) << kKnownBinBits, KnownBin{kUnknownColour, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
        const COLORREF colour = colours[i];
        KnownBin &slot = known[(colour * kColourHashFactor) >> (32 - kKnownBinBits)];
        if (slot.colour != colour)
            slot = KnownBin{colour, binOf(colour)};
        if ((bins[i] = int16_t(slot.bin)) >= 0)
            ++lanes[i % kCountLanes * kBins * kBins + size_t(slot.bin)];
    }
    std::array<int, kBins * kBins> counts{};
    for (size_t lane = 0; lane < size_t(kCountLanes); ++lane)
        for (size_t bin = 0; bin < counts.size(); ++bin)
            counts[bin] += lanes[lane * kBins * kBins + bin];
    const int peak = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    if (counts[size_t(peak)] == 0)
        return std::nullopt;
    // The bins reached from the peak without climbing.
    const int least = std::max(1, int(std::ceil(kLeastShareOfPeak * counts[size_t(peak)])));
    // Entry −1, the grey colours' bin, is never in the cluster.
    std::array<bool, 1 + kBins * kBins> clustered{};
    bool *const inCluster = clustered.data() + 1;
    std::vector<int> reached = {peak};
    inCluster[peak] = true;
    while (!reached.empty()) {
        const int bin = reached.back();
        reached.pop_back();
        const int u = bin / kBins, v = bin % kBins;
        for (int du = -1; du <= 1; ++du)
            for (int dv = -1; dv <= 1; ++dv) {
                const int nu = u + du, nv = v + dv, next = nu * kBins + nv;
                if (nu < 0 || nv < 0 || nu >= kBins || nv >= kBins || inCluster[next])
                    continue;
                if (counts[size_t(next)] >= least && counts[size_t(next)] <= counts[size_t(bin)]) {
                    inCluster[next] = true;
                    reached.push_back(next);
                }
            }
    }
    // The cluster's colours kept in their order, in place: no second buffer to fill.
    size_t kept = 0;
    uint64_t sums[3] = {0, 0, 0};
    for (size_t i = 0; i < colours.size(); ++i)
        if (inCluster[bins[i]]) {
            const COLORREF colour = colours[i];
            colours[kept++] = colour;
            sums[0] += GetRValue(colour);
            sums[1] += GetGValue(colour);
            sums[2] += GetBValue(colour);
        }
    colours.resize(kept);
    const double n = double(kept);
    return RGB(BYTE(std::lround(double(sums[0]) / n)), BYTE(std::lround(double(sums[1]) / n)),
               BYTE(std::lround(double(sums[2]) / n)));
}

} // namespace imaging

#include "imaging/src/chromakey/chromakey.h"

#include "imaging/src/core/bands.h"
#include "imaging/src/chromakey/keyrefine.h"
#include "imaging/src/chromakey/keyspace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace imaging {

namespace {

constexpr double kHundredths = 100;
constexpr int kLatticeSteps = 64; // 65 nodes per channel
constexpr int kLatticeNodes = kLatticeSteps + 1;
constexpr size_t kLatticeNodeCount = size_t(kLatticeNodes) * kLatticeNodes * kLatticeNodes;
constexpr size_t kLatticeCellCount = size_t(kLatticeSteps) * kLatticeSteps * kLatticeSteps;
// A keyed byte costs about as much as this many bytes of a plain pixel loop (row bands' measure),
// and the cost varies along the picture: its rows go in several bands per thread.
constexpr int kKeyingCostPerByte = 16;
constexpr int kKeyingBandsPerThread = 4;

double smoothstep(double t)
{
    return t * t * (3 - 2 * t);
}

// std::lround clamped to a channel, without the library call: a value less its whole part is exact.
uchar channel(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    const int whole = int(value);
    return uchar(whole + (value - whole >= 0.5 ? 1 : 0));
}

// The unit (U, V) of a colour, or 0 for a grey.
void chromaDirection(COLORREF colour, double out[2])
{
    const double r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour), y = lumaOf(r, g, b);
    const double u = b - y, v = r - y, n = std::hypot(u, v);
    out[0] = n > 0 ? u / n : 0;
    out[1] = n > 0 ? v / n : 0;
}

// Where each channel value falls on the lattice: the node below it and its weights towards the node
// above (a 255th of a step apart) and the one below.
struct LatticeAxis {
    int node[256];
    float above[256], below[256];
};

const LatticeAxis &latticeAxis()
{
    static const LatticeAxis axis = [] {
        LatticeAxis made{};
        for (int value = 0; value < 256; ++value) {
            const int scaled = value * kLatticeSteps; // in 255ths of a step
            made.node[value] = std::min(scaled / 255, kLatticeSteps - 1);
            made.above[value] = float(scaled - made.node[value] * 255) / 255.0f;
            made.below[value] = 1 - made.above[value];
        }
        return made;
    }();
    return axis;
}

} // namespace

// The (α, σ) of the colours at the nodes of a 65³ lattice over RGB, each node evaluated the first time
// a colour in a cell around it is looked up, by whichever thread meets it first. A thread that meets a
// node another is evaluating evaluates it too, for itself, rather than wait: on a busy machine the
// other thread may be off its core for milliseconds.
class ChromaKey::Lattice {
public:
    explicit Lattice(const ChromaKey &key)
        : m_key(key), m_values(new KeyValues[kLatticeNodeCount]), m_nodeStates(kLatticeNodeCount),
          m_cellsReady(kLatticeCellCount)
    {
    }

    KeyValues lookUp(const uchar *rgb)
    {
        const LatticeAxis &axis = latticeAxis();
        const int r = axis.node[rgb[0]], g = axis.node[rgb[1]], b = axis.node[rgb[2]];
        const size_t cell = (size_t(r) * kLatticeSteps + size_t(g)) * kLatticeSteps + size_t(b);
        const size_t first = index(r, g, b);
        const float wr[2] = {axis.below[rgb[0]], axis.above[rgb[0]]};
        const float wg[2] = {axis.below[rgb[1]], axis.above[rgb[1]]};
        const float wb[2] = {axis.below[rgb[2]], axis.above[rgb[2]]};
        if (m_cellsReady[cell].load(std::memory_order_acquire)) {
            const KeyValues *values = m_values.get() + first;
            return interpolate(wr, wg, wb,
                               [values](int dr, int dg, int db) { return values[cornerOffset(dr, dg, db)]; });
        }
        KeyValues corners[8];
        prepare(cell, first, corners);
        return interpolate(wr, wg, wb, [&corners](int dr, int dg, int db) { return corners[dr << 2 | dg << 1 | db]; });
    }

private:
    enum NodeState : uint8_t { kEmpty, kTaken, kReady };

    // Node n stands for the channel value n·255/64.
    static double node(size_t n)
    {
        return double(n) * 255.0 / kLatticeSteps;
    }
    static constexpr size_t index(int r, int g, int b)
    {
        return (size_t(r) * kLatticeNodes + size_t(g)) * kLatticeNodes + size_t(b);
    }
    static constexpr size_t cornerOffset(int dr, int dg, int db)
    {
        return index(dr, dg, db);
    }

    // Trilinear between the cell's corners, corner(dr, dg, db) the one dr, dg and db steps up.
    template <class Corner>
    static KeyValues interpolate(const float (&wr)[2], const float (&wg)[2], const float (&wb)[2], Corner corner)
    {
        KeyValues out{0, 0};
#pragma GCC unroll 8
        for (int at = 0; at < 8; ++at) {
            const int dr = at >> 2, dg = (at >> 1) & 1, db = at & 1;
            const float w = wr[dr] * wg[dg] * wb[db];
            const KeyValues v = corner(dr, dg, db);
            out.alpha += w * v.alpha;
            out.spill += w * v.spill;
        }
        return out;
    }

    // The values of the cell's corners, each evaluated here unless another thread has; the cell is
    // marked ready when all of them are stored.
    void prepare(size_t cell, size_t first, KeyValues (&corners)[8])
    {
        bool stored = true;
        for (int corner = 0; corner < 8; ++corner)
            stored &= valueAt(first + cornerOffset(corner >> 2, (corner >> 1) & 1, corner & 1), corners[corner]);
        if (stored)
            m_cellsReady[cell].store(1, std::memory_order_release);
    }

    // The node's value; false when another thread is still evaluating it (the value is then this
    // thread's own evaluation, the same as the other's).
    bool valueAt(size_t at, KeyValues &value)
    {
        std::atomic<uint8_t> &state = m_nodeStates[at];
        uint8_t seen = state.load(std::memory_order_acquire);
        if (seen == kReady) {
            value = m_values[at];
            return true;
        }
        const size_t plane = size_t(kLatticeNodes) * kLatticeNodes;
        value = m_key.exactAt(node(at / plane), node(at / kLatticeNodes % kLatticeNodes), node(at % kLatticeNodes));
        if (seen == kEmpty && state.compare_exchange_strong(seen, kTaken, std::memory_order_acquire)) {
            m_values[at] = value;
            state.store(kReady, std::memory_order_release);
            return true;
        }
        return seen == kReady; // the other thread stored it meanwhile
    }

    const ChromaKey &m_key;
    std::unique_ptr<KeyValues[]> m_values; // written only where evaluated
    std::vector<std::atomic<uint8_t>> m_nodeStates;
    std::vector<std::atomic<uint8_t>> m_cellsReady;
};

ChromaKey::ChromaKey(const KeyProfile &profile)
    : m_profile(profile),
      m_lumaWeight(profile.lumaWeight / kHundredths), m_keyRgb{GetRValue(profile.key), GetGValue(profile.key),
                                                               GetBValue(profile.key)}
{
    m_keyPoint = keySpacePoint(profile.key, m_lumaWeight);
    chromaDirection(profile.key, m_keyChroma);
    if (profile.spill == SpillReplacement::Solid)
        chromaDirection(profile.solid, m_solidChroma);
    else
        m_solidChroma[0] = m_solidChroma[1] = 0;
}

KeyValues ChromaKey::exact(const uchar *rgb) const
{
    return exactAt(rgb[0], rgb[1], rgb[2]);
}

KeyValues ChromaKey::exactAt(double r, double g, double b) const
{
    const Direction p = keySpacePoint(r, g, b, m_lumaWeight);
    const Direction v = {p[0] - m_keyPoint[0], p[1] - m_keyPoint[1], p[2] - m_keyPoint[2]};
    const double rho = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const KeyShells &shells = m_profile.shells;
    if (rho < kSmallestInnerRadius)
        return {0, 1};
    ShellWeights weights;
    shellWeights({v[0] / rho, v[1] / rho, v[2] / rho}, weights);
    const double inner = shellRadius(shells.inner, weights), middle = shellRadius(shells.middle, weights);
    if (rho <= inner)
        return {0, 1};
    if (rho < middle)
        return {float(smoothstep((rho - inner) / (middle - inner))), 1};
    const double outer = shellRadius(shells.outer, weights);
    return {1, rho < outer ? float((outer - rho) / (outer - middle)) : 0.0f};
}

void ChromaKey::correct(uchar *rgb, const KeyValues &values) const
{
    if (values.alpha >= 1 && values.spill <= 0)
        return; // the foreground as photographed
    double c[3] = {double(rgb[0]), double(rgb[1]), double(rgb[2])};
    if (values.alpha > 0 && values.alpha < 1)
        for (int i = 0; i < 3; ++i)
            c[i] = std::clamp((c[i] - (1 - values.alpha) * m_keyRgb[i]) / values.alpha, 0.0, 255.0);
    if (values.spill > 0) {
        const double y = lumaOf(c[0], c[1], c[2]);
        double u = c[2] - y, v = c[0] - y;
        const double along = std::max(0.0, u * m_keyChroma[0] + v * m_keyChroma[1]) * values.spill;
        u += along * (m_solidChroma[0] - m_keyChroma[0]);
        v += along * (m_solidChroma[1] - m_keyChroma[1]);
        c[0] = y + v;
        c[2] = y + u;
        c[1] = (y - kRedLuma * c[0] - kBlueLuma * c[2]) / kGreenLuma;
    }
    for (int i = 0; i < 3; ++i)
        rgb[i] = channel(c[i]);
}

QImage ChromaKey::apply(QImage &pixels) const
{
    QImage mask(pixels.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        throw std::bad_alloc();
    // Detached once here: the rows are then written from several threads.
    uchar *const pixelRows = pixels.bits();
    uchar *const maskRows = mask.bits();
    const qsizetype pixelStride = pixels.bytesPerLine(), maskStride = mask.bytesPerLine();
    const int width = pixels.width();
    // The refined edge and the defocus look at neighbours: the values of all pixels are found first.
    const bool refined = m_profile.algorithm == KeyAlgorithm::RefinedEdge;
    const bool defocus = m_profile.spill == SpillReplacement::Defocus;
    const std::unique_ptr<Lattice> lattice =
        m_profile.algorithm == KeyAlgorithm::RealTime ? std::make_unique<Lattice>(*this) : nullptr;
    const auto lookUp = [&](const uchar *rgb) { return lattice ? lattice->lookUp(rgb) : exact(rgb); };
    const int bandWeight = int(pixelStride) * kKeyingCostPerByte;
    std::vector<KeyValues> values(refined || defocus ? size_t(width) * size_t(pixels.height()) : 0);
    if (!values.empty()) {
        inBands(
            pixels.height(), bandWeight,
            [&](int first, int last) {
                for (int y = first; y < last; ++y) {
                    const uchar *p = pixelRows + y * pixelStride;
                    KeyValues *v = values.data() + size_t(y) * size_t(width);
                    for (int x = 0; x < width; ++x, p += 3)
                        v[x] = lookUp(p);
                }
            },
            kKeyingBandsPerThread);
        if (refined)
            refineEdges(pixels, values);
    }
    inBands(
        pixels.height(), bandWeight,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                uchar *p = pixelRows + y * pixelStride;
                uchar *m = maskRows + y * maskStride;
                for (int x = 0; x < width; ++x, p += 3) {
                    const KeyValues v = values.empty() ? lookUp(p) : values[size_t(y) * size_t(width) + size_t(x)];
                    m[x] = maskOf(v.alpha);
                    correct(p, v);
                }
            }
        },
        kKeyingBandsPerThread);
    if (defocus)
        defocusSpill(pixels, values);
    return mask;
}

uchar maskOf(float alpha)
{
    // 255 − std::lround(255α) as channel() rounds.
    const float opaque = 255 * std::clamp(alpha, 0.0f, 1.0f);
    if (!(opaque > 0))
        return 255;
    const int whole = int(opaque);
    return uchar(255 - whole - (opaque - float(whole) >= 0.5f ? 1 : 0));
}

} // namespace imaging

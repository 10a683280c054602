/*
 * Separates a subject from a background of a known key colour. A pixel's distance from the key,
 * measured in key space against three shells, gives an alpha (how much is foreground) and a spill
 * (how much key tint to remove). apply finds these values, writes the alpha into a new mask and
 * corrects the RGB pixels in place. The real-time algorithm interpolates the values from a lattice
 * filled in the constructor; the others compute them exactly.
 */
#include "imaging/src/chromakey.h"

#include "imaging/src/bands.h"
#include "imaging/src/keyrefine.h"
#include "imaging/src/keyspace.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace imaging {

namespace {

constexpr double kHundredths = 100;
constexpr int kLatticeSteps = 64; // 65 nodes per channel
constexpr int kLatticeNodes = kLatticeSteps + 1;

// Eases t from 0 to 1 with no slope at either end: 0.25 gives 0.0625 · 2.5 = 0.15625. Expects t
// within 0 to 1.
double smoothstep(double t)
{
    return t * t * (3 - 2 * t);
}

uchar channel(double value)
{
    return uchar(std::clamp(std::lround(value), 0L, 255L));
}

// The unit (U, V) of a colour, or 0 for a grey.
void chromaDirection(COLORREF colour, double out[2])
{
    const double r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour), y = lumaOf(r, g, b);
    const double u = b - y, v = r - y, n = std::hypot(u, v);
    out[0] = n > 0 ? u / n : 0;
    out[1] = n > 0 ? v / n : 0;
}

} // namespace

// The (α, σ) of the colours at the nodes of a 65³ lattice over RGB.
class ChromaKey::Lattice {
public:
    explicit Lattice(const ChromaKey &key) : m_values(size_t(kLatticeNodes) * kLatticeNodes * kLatticeNodes)
    {
        // A plane of exact evaluations is worth a band of its own, whatever the bytes it fills.
        constexpr int kPlaneWeight = 1 << 20;
        // Bands split the red axis, so each node is written by one band only.
        inBands(kLatticeNodes, kPlaneWeight, [&](int first, int last) {
            for (int r = first; r < last; ++r)
                for (int g = 0; g < kLatticeNodes; ++g)
                    for (int b = 0; b < kLatticeNodes; ++b) {
                        m_values[index(r, g, b)] = key.exactAt(node(r), node(g), node(b));
                    }
        });
    }

    KeyValues lookUp(const uchar *rgb) const
    {
        int i[3];
        float f[3];
        for (int c = 0; c < 3; ++c) {
            // A value of 100 gives 6400, so node 25 and a fraction of 25/255. A value of 255 would
            // give node 64; the minimum holds it at 63 with a fraction of 1, so the corner above
            // is still within the lattice.
            const int scaled = rgb[c] * kLatticeSteps; // in 255ths of a step
            i[c] = std::min(scaled / 255, kLatticeSteps - 1);
            f[c] = float(scaled - i[c] * 255) / 255.0f;
        }
        KeyValues out{0, 0};
        // The three bits of corner pick the lower or upper node for red, green and blue: 5 is red
        // up, green down, blue up. The eight weights add up to 1.
        for (int corner = 0; corner < 8; ++corner) {
            const int dr = corner >> 2, dg = (corner >> 1) & 1, db = corner & 1;
            const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
            const KeyValues &v = m_values[index(i[0] + dr, i[1] + dg, i[2] + db)];
            out.alpha += w * v.alpha;
            out.spill += w * v.spill;
        }
        return out;
    }

private:
    // Node n stands for the channel value n·255/64.
    static double node(int n) { return n * 255.0 / kLatticeSteps; }
    static size_t index(int r, int g, int b)
    {
        return (size_t(r) * kLatticeNodes + size_t(g)) * kLatticeNodes + size_t(b);
    }

    std::vector<KeyValues> m_values;
};

ChromaKey::ChromaKey(const KeyProfile &profile)
    : m_profile(profile),
      m_lumaWeight(profile.lumaWeight / kHundredths), m_keyRgb{GetRValue(profile.key), GetGValue(profile.key),
                                                               GetBValue(profile.key)}
{
    m_keyPoint = keySpacePoint(profile.key, m_lumaWeight);
    chromaDirection(profile.key, m_keyChroma);
    // With no solid colour the replacement direction is zero, so correct moves the spill towards
    // grey instead of towards another hue.
    if (profile.spill == SpillReplacement::Solid)
        chromaDirection(profile.solid, m_solidChroma);
    else
        m_solidChroma[0] = m_solidChroma[1] = 0;
    // Has to come last: filling the lattice calls exactAt, which reads the profile, the luma
    // weight and the key point.
    if (profile.algorithm == KeyAlgorithm::RealTime)
        m_lattice = std::make_unique<Lattice>(*this);
}

// Defined here because deleting the lattice needs its complete type.
ChromaKey::~ChromaKey() = default;

KeyValues ChromaKey::exact(const uchar *rgb) const
{
    return exactAt(rgb[0], rgb[1], rgb[2]);
}

// Alpha is 0 up to the inner shell, rises to 1 at the middle one and stays there; spill is 1 up to
// the middle shell and falls linearly to 0 at the outer one. With radii 10, 20 and 40 along a
// direction, a distance of 15 gives alpha 0.5 and spill 1, and a distance of 30 gives alpha 1 and
// spill 0.5.
KeyValues ChromaKey::exactAt(double r, double g, double b) const
{
    const Direction p = keySpacePoint(r, g, b, m_lumaWeight);
    const Direction v = {p[0] - m_keyPoint[0], p[1] - m_keyPoint[1], p[2] - m_keyPoint[2]};
    const double rho = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const KeyShells &shells = m_profile.shells;
    // Returns before the division by rho below, which is 0 for the key colour itself.
    if (rho < kSmallestInnerRadius)
        return {0, 1};
    ShellWeights weights;
    shellWeights({v[0] / rho, v[1] / rho, v[2] / rho}, weights);
    const double inner = shellRadius(shells.inner, weights), middle = shellRadius(shells.middle, weights);
    if (rho <= inner)
        return {0, 1};
    // Being past inner and short of middle makes the divisor positive, even for shells that
    // coincide.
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
    // Takes the pixel as a mix of foreground and key and solves for the foreground: 150 over a key
    // of 200 at alpha 0.5 gives (150 − 100) / 0.5 = 100. Alpha 0 is left out, as it would divide
    // by zero.
    if (values.alpha > 0 && values.alpha < 1)
        for (int i = 0; i < 3; ++i)
            c[i] = std::clamp((c[i] - (1 - values.alpha) * m_keyRgb[i]) / values.alpha, 0.0, 255.0);
    if (values.spill > 0) {
        const double y = lumaOf(c[0], c[1], c[2]);
        double u = c[2] - y, v = c[0] - y;
        // Only the part of the chroma pointing towards the key counts; a colour on the opposite
        // side gives 0 and keeps its hue.
        const double along = std::max(0.0, u * m_keyChroma[0] + v * m_keyChroma[1]) * values.spill;
        u += along * (m_solidChroma[0] - m_keyChroma[0]);
        v += along * (m_solidChroma[1] - m_keyChroma[1]);
        c[0] = y + v;
        c[2] = y + u;
        // Green is solved from the luma equation, so the brightness stays at y until channel
        // clamps the results.
        c[1] = (y - kRedLuma * c[0] - kBlueLuma * c[2]) / kGreenLuma;
    }
    for (int i = 0; i < 3; ++i)
        rgb[i] = channel(c[i]);
}

KeyValues ChromaKey::lookUp(const uchar *rgb) const
{
    return m_lattice ? m_lattice->lookUp(rgb) : exact(rgb);
}

// Expects three bytes per pixel in the order red, green, blue. Returns the mask and leaves the
// corrected colours in pixels.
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
    std::vector<KeyValues> values(refined || defocus ? size_t(width) * size_t(pixels.height()) : 0);
    if (!values.empty()) {
        inBands(pixels.height(), int(pixelStride), [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const uchar *p = pixelRows + y * pixelStride;
                KeyValues *v = values.data() + size_t(y) * size_t(width);
                for (int x = 0; x < width; ++x, p += 3)
                    v[x] = lookUp(p);
            }
        });
        // Runs before the pass below, so it sees the pixels as they were before correction.
        if (refined)
            refineEdges(pixels, values);
    }
    inBands(pixels.height(), int(pixelStride), [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            uchar *p = pixelRows + y * pixelStride;
            uchar *m = maskRows + y * maskStride;
            for (int x = 0; x < width; ++x, p += 3) {
                // The value must be taken before correct overwrites the pixel it is looked up
                // from.
                const KeyValues v = values.empty() ? lookUp(p) : values[size_t(y) * size_t(width) + size_t(x)];
                m[x] = maskOf(v.alpha);
                correct(p, v);
            }
        }
    });
    // Works on pixels whose spill the pass above has already moved to grey.
    if (defocus)
        defocusSpill(pixels, values);
    return mask;
}

// The mask is inverted: 255 is pure background and 0 pure foreground. Alpha 0.25 gives 255 − 64 =
// 191.
uchar maskOf(float alpha)
{
    return uchar(255 - std::lround(255 * std::clamp(alpha, 0.0f, 1.0f)));
}

} // namespace imaging

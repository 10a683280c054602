/*
 * Keeps one chroma-key profile as working state: takes it in as text, tunes it by sampled colours
 * and gives it back as text. A load replaces the working profile; a text that does not read as a
 * profile is kept as foreign, with the defaults put underneath. The tuning calls hand edit a
 * lambda, which runs on a copy that is committed only when nothing failed. m_ours decides whether
 * the key colour and the text are answered from the profile or for the foreign text. No load is
 * needed first, since an edit then starts from the defaults.
 */
#include "imaging/src/chromakey/chromakeyer.h"

#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/chromakey/chromakey.h"
#include "imaging/src/core/failure.h"
#include "imaging/src/chromakey/keysample.h"
#include "imaging/src/chromakey/keytuning.h"
#include "imaging/src/core/vectorstate.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace imaging {

namespace {

constexpr double kLargestFactor = 0.5;
constexpr double kAdjustStep = 1.1;
// Margins handed to boundShell: in each call here 1.05 goes with true and 0.95 with false, so a
// change to one argument calls for a look at the other.
constexpr double kBeyond = 1.05, kInside = 0.95;
// AutoCompute looks at no more pixels than this.
constexpr int kAutoComputePixels = 250'000;

void requireWithin(double value, double largest, const QString &what)
{
    // The negated form also refuses NaN, for which the comparison is false; testing for value >
    // largest would let it through.
    if (!(std::abs(value) <= largest))
        fail(E_INVALIDARG, QStringLiteral("The %1 is out of range.").arg(what));
}

// The colours AutoCompute looks at: those of a picture of ours every k-th pixel, of another sampler
// its sample of the whole picture.
std::vector<COLORREF> pictureColours(IBitmapSampler *sampler)
{
    requirePointer(sampler);
    // The pixel limit applies only to a bitmap of ours, read directly here; another sampler
    // settles by itself how many colours its sample holds.
    if (const Bitmap *bitmap = dynamic_cast<const Bitmap *>(sampler)) {
        bitmap->state().requirePicture();
        return strideColours(bitmap->state().picture().pixels, kAutoComputePixels);
    }
    const CRect whole(0, 0, INT_MAX, INT_MAX);
    Variant sample;
    const HRESULT hr = sampler->GetSample(&whole, &sample);
    if (FAILED(hr))
        fail(hr, QStringLiteral("The picture could not be sampled."));
    return sampleColours(sample);
}

// Whether two profiles hold the same values, bit for bit (a radius of −0 or NaN is never taken for
// another).
bool sameBits(const KeyProfile &a, const KeyProfile &b)
{
    const auto sameRadii = [](const ShellRadii &x, const ShellRadii &y) {
        return std::memcmp(x.data(), y.data(), sizeof(double) * x.size()) == 0;
    };
    // A field added to KeyProfile has to be compared here too, or GetProfile could hand out the
    // cached text of a profile that differs in it.
    return a.algorithm == b.algorithm && a.key == b.key && a.lumaWeight == b.lumaWeight && a.spill == b.spill &&
           a.solid == b.solid && sameRadii(a.shells.inner, b.shells.inner) &&
           sameRadii(a.shells.middle, b.shells.middle) && sameRadii(a.shells.outer, b.shells.outer);
}

// The step of an Adjust call as an exponent of 2: more of the quality is outward for the spill, inward
// for the matte and the detail.
double stepExponent(BOOL more, bool moreIsOutward)
{
    // log2(1.1) is about 0.1375. More spill gives +0.1375, a factor of 1.1; more matte gives
    // −0.1375, a factor of about 0.909. One call each way therefore cancels out in the exponent.
    // Comparing with FALSE makes any non-zero BOOL count as more.
    const double step = std::log2(kAdjustStep);
    return (more != FALSE) == moreIsOutward ? step : -step;
}

} // namespace

HRESULT ChromaKeyer::LoadProfile(BSTR profile)
{
    return guarded<IChromaKeyer>([&] {
        // A view is enough to compare with the last text, so a repeated load copies and parses
        // nothing. A null BSTR counts as an empty text.
        const QStringView text(profile, profile ? int(SysStringLen(profile)) : 0);
        if (!m_loadedText || text != *m_loadedText) {
            m_loadedText = BstrToQString(profile);
            m_loaded = readKeyProfile(*m_loadedText);
        }
        // Taken from the cached reading even when the text is unchanged, because edits since then
        // have altered m_profile and must be dropped. S_FALSE tells the caller that the text was
        // stored but not understood.
        m_ours = bool(m_loaded);
        m_profile = m_loaded ? *m_loaded : KeyProfile{};
        m_foreign = m_loaded ? QString() : *m_loadedText;
        return m_ours ? S_OK : S_FALSE;
    });
}

HRESULT ChromaKeyer::GetKeyColour(COLORREF *colour)
{
    return guarded<IChromaKeyer>([&] {
        // Without a profile of ours the answer is white, not the key of the default profile that
        // m_profile then holds.
        requirePointer(colour);
        *colour = m_ours ? m_profile.key : kWhite;
        return S_OK;
    });
}

HRESULT ChromaKeyer::SetProfile(BSTR profile)
{
    return LoadProfile(profile);
}

HRESULT ChromaKeyer::GetProfile(BSTR *profile)
{
    return guarded<IChromaKeyerTuning>([&] {
        requirePointer(profile);
        if (!m_ours) {
            *profile = SysAllocString(m_foreign);
            return S_OK;
        }
        // The cached text belongs to the profile as it was before canonicalise. If canonicalising
        // changed any value, the bits differ and the text is written afresh from m_profile.
        const bool written = !m_writtenText.isNull() && sameBits(m_profile, m_written);
        *profile = SysAllocString(QString::fromLatin1(written ? m_writtenText : writeKeyProfile(m_profile)));
        return S_OK;
    });
}

HRESULT ChromaKeyer::edit(const std::function<void(KeyProfile &)> &change)
{
    // A failure in change or canonicalise leaves through guarded before any member is assigned, so
    // the old profile and a foreign text survive it. The members are set together at the end for
    // that reason. canonicalise alters the copy in place, hence the snapshot in written, which is
    // what the returned text describes.
    return guarded<IChromaKeyerTuning>([&] {
        KeyProfile profile = m_profile;
        change(profile);
        const KeyProfile written = profile;
        QByteArray text = canonicalise(profile);
        m_written = written;
        m_writtenText = std::move(text);
        m_profile = profile;
        m_ours = true;
        m_foreign.clear();
        return S_OK;
    });
}

HRESULT ChromaKeyer::AutoCompute(IBitmapSampler *sampler, double background, double foreground)
{
    return edit([&](KeyProfile &profile) {
        // Both factors are checked before the picture is read, so a bad argument costs no
        // sampling.
        requireWithin(background, kLargestFactor, QStringLiteral("background factor"));
        releaseUpperVectorState(); // the sampled colours' loops, often right after a paint

        requireWithin(foreground, kLargestFactor, QStringLiteral("foreground factor"));
        if (!autoKey(profile, pictureColours(sampler), background, foreground))
            fail(E_FAIL, QStringLiteral("The picture has no colour strong enough to key."));
    });
}

HRESULT ChromaKeyer::SelectBackgroundColour(VARIANT sample)
{
    return edit([&](KeyProfile &profile) {
        const std::vector<COLORREF> colours = sampleColours(sample);
        // The key is the rounded mean per channel: reds of 10 and 13 sum to 23, and 11.5 rounds to
        // 12.
        double sums[3] = {0, 0, 0};
        for (const COLORREF colour : colours) {
            sums[0] += GetRValue(colour);
            sums[1] += GetGValue(colour);
            sums[2] += GetBValue(colour);
        }
        const double n = double(colours.size());
        profile.key =
            RGB(BYTE(std::lround(sums[0] / n)), BYTE(std::lround(sums[1] / n)), BYTE(std::lround(sums[2] / n)));
        // Has to follow the new key, since shellsFromSpread receives the profile and the shells
        // are measured from its key colour.
        profile.shells = shellsFromSpread(profile, colours, 0, 0);
    });
}

// Works on the inner shell because α is 0 inside it.
HRESULT ChromaKeyer::CleanBackground(VARIANT sample)
{
    return edit([&](KeyProfile &profile) { boundShell(profile, Shell::Inner, sampleColours(sample), kBeyond, true); });
}

HRESULT ChromaKeyer::CleanForeground(VARIANT sample)
{
    return edit([&](KeyProfile &profile) {
        const std::vector<COLORREF> colours = sampleColours(sample);
        // Both shells are drawn in: beyond the middle one a colour is opaque, but only beyond the
        // outer one is it also free of spill correction.
        boundShell(profile, Shell::Outer, colours, kInside, false);
        boundShell(profile, Shell::Middle, colours, kInside, false);
    });
}

HRESULT ChromaKeyer::SpillSponge(VARIANT sample)
{
    return edit([&](KeyProfile &profile) { boundShell(profile, Shell::Outer, sampleColours(sample), kBeyond, true); });
}

// Concerns α alone: a colour beyond the middle shell is opaque, yet still gets spill correction
// while it lies within the outer one.
HRESULT ChromaKeyer::MatteSponge(VARIANT sample)
{
    return edit(
        [&](KeyProfile &profile) { boundShell(profile, Shell::Middle, sampleColours(sample), kInside, false); });
}

// The opposite of MatteSponge on the same shell: a colour inside the middle shell has α below 1.
HRESULT ChromaKeyer::MakeForegroundTransparent(VARIANT sample)
{
    return edit([&](KeyProfile &profile) { boundShell(profile, Shell::Middle, sampleColours(sample), kBeyond, true); });
}

// The opposite of CleanBackground: a colour that the inner shell no longer encloses gets an α
// above 0.
HRESULT ChromaKeyer::RestoreDetail(VARIANT sample)
{
    return edit([&](KeyProfile &profile) { boundShell(profile, Shell::Inner, sampleColours(sample), kInside, false); });
}

HRESULT ChromaKeyer::AdjustSpill(VARIANT sample, BOOL more)
{
    return edit([&](KeyProfile &profile) {
        ShellExponents exponents;
        exponents.outer = stepExponent(more, true);
        scaleShells(profile, sampleColours(sample), exponents);
    });
}

HRESULT ChromaKeyer::AdjustMatte(VARIANT sample, BOOL more)
{
    return edit([&](KeyProfile &profile) {
        ShellExponents exponents;
        exponents.middle = stepExponent(more, false);
        scaleShells(profile, sampleColours(sample), exponents);
    });
}

HRESULT ChromaKeyer::AdjustDetail(VARIANT sample, BOOL more)
{
    return edit([&](KeyProfile &profile) {
        ShellExponents exponents;
        exponents.inner = stepExponent(more, false);
        scaleShells(profile, sampleColours(sample), exponents);
    });
}

HRESULT ChromaKeyer::SetAlgorithm(LONG algorithm)
{
    return edit([&](KeyProfile &profile) {
        // Checked as a LONG before the cast, so that no value outside the enum reaches the
        // profile.
        if (algorithm < LONG(KeyAlgorithm::Standard) || algorithm > LONG(KeyAlgorithm::RefinedEdge))
            fail(E_INVALIDARG, QStringLiteral("There is no keying algorithm %1.").arg(algorithm));
        profile.algorithm = KeyAlgorithm(algorithm);
    });
}

HRESULT ChromaKeyer::SetSpillSolidColour(LONG colour)
{
    return edit([&](KeyProfile &profile) {
        // −1 switches to solid replacement and keeps the solid colour already in the profile. A
        // value with anything in its top byte is refused.
        if (colour < -1 || colour > LONG(0x00FFFFFF))
            fail(E_INVALIDARG, QStringLiteral("The solid colour is not a colour."));
        profile.spill = SpillReplacement::Solid;
        if (colour >= 0)
            profile.solid = COLORREF(colour);
    });
}

HRESULT ChromaKeyer::SetSpillComplement()
{
    return edit([&](KeyProfile &profile) { profile.spill = SpillReplacement::Complement; });
}

HRESULT ChromaKeyer::SetSpillDefocus()
{
    return edit([&](KeyProfile &profile) { profile.spill = SpillReplacement::Defocus; });
}

HRESULT ChromaKeyer::GetSpillReplacement(LONG *kind)
{
    return guarded<IChromaKeyerTuning>([&] {
        requirePointer(kind);
        // The enum value is handed out as it is, so its numbers must stay equal to the interface's
        // constants.
        static_assert(int(SpillReplacement::Solid) == CHROMA_SPILL_SOLID &&
                      int(SpillReplacement::Defocus) == CHROMA_SPILL_DEFOCUS);
        *kind = LONG(m_profile.spill);
        return S_OK;
    });
}

HRESULT ChromaKeyer::Tune(VARIANT colour, double outer, double middle, double inner, COLORREF *keyed, float *alpha)
{
    return edit([&](KeyProfile &profile) {
        requirePointer(keyed);
        requirePointer(alpha);
        // Only a plain integer is accepted, not an array of samples, because the results describe
        // a single colour.
        if (colour.vt != VT_I4 && colour.vt != VT_UI4)
            fail(E_INVALIDARG, QStringLiteral("Tuning takes one colour."));
        const std::vector<COLORREF> colours = sampleColours(colour);
        ShellExponents exponents;
        exponents.outer = outer;
        exponents.middle = middle;
        exponents.inner = inner;
        // Exponents from −1 to 1 let one call scale a shell by a factor between 0.5 and 2.
        for (const double exponent : {outer, middle, inner})
            requireWithin(exponent, 1, QStringLiteral("tuning step"));
        scaleShells(profile, colours, exponents);
        // The colour as the standard algorithm keys it (the real-time one only approximates it).
        KeyProfile exact = profile;
        exact.algorithm = KeyAlgorithm::Standard;
        const ChromaKey key(exact);
        uchar rgb[3] = {GetRValue(colours[0]), GetGValue(colours[0]), GetBValue(colours[0])};
        // The values are taken before correct overwrites rgb, as they belong to the original
        // colour. They come from the scaled profile before edit canonicalises it.
        const KeyValues values = key.exact(rgb);
        key.correct(rgb, values);
        *keyed = RGB(rgb[0], rgb[1], rgb[2]);
        *alpha = values.alpha;
    });
}

} // namespace imaging

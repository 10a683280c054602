/*
 * Gives the three colour filters their recipes, cache keys and stored forms, and finds the filter
 * behind a COM item. The range checks of FilterValues serve both the setters and loading, so a
 * stored filter cannot hold an intensity, contrast or saturation that a setter would refuse. Each
 * class reads its values back in exactly the order it writes them.
 */
#include "imaging/src/holders/filteritem.h"

#include "imaging/src/designs/storedbody.h"

#include <cmath>

namespace imaging {

namespace {

constexpr float kLargestContrast = 1;
constexpr float kSmallestSaturation = -1;
constexpr float kLargestSaturation = 4;

// The kind's tag and the values as raw little-endian bytes.
QByteArray keyOf(char kind, std::initializer_list<float> values)
{
    // One tag byte, then four bytes a value: 9 bytes for black and white, 13 for sepia and for
    // cross process. The last two have equal lengths, so the tag is what keeps their keys apart.
    QByteArray key(1, kind);
    for (const float v : values) {
        char bytes[sizeof v];
        qToLittleEndian(v, bytes);
        key.append(bytes, sizeof bytes);
    }
    return key;
}

// A stored value out of its range is damaged data.
float storedValue(StoredBodyReader &in, void (*check)(float))
{
    const float v = in.data.get<float>();
    // The check reports by throwing, and the catch turns its invalid-argument failure into the
    // reader's own report of damage.
    try {
        check(v);
    } catch (const ComFailure &) {
        in.damaged();
    }
    return v;
}

} // namespace

// Asks for IImage first, then casts from the design item behind it to the filter side. The queried
// reference is dropped on return, so the result is not owned and the caller must keep the item
// alive while using it.
const ColourFilter *colourFilterOf(IUnknown *item)
{
    ComPtr<IImage> image;
    if (!item || FAILED(item->QueryInterface(IImage::iid(), reinterpret_cast<void **>(image.put()))))
        return nullptr;
    return dynamic_cast<const ColourFilter *>(designItemOf(image.get()));
}

void FilterValues::checkA(float a)
{
    if (!(std::isfinite(a) && a >= 0))
        fail(E_INVALIDARG, QStringLiteral("An intensity of %1 is not possible.").arg(a));
}

void FilterValues::checkB(float b)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too;
    // testing for b below or above the limits would let it through.
    if (!(b >= -kLargestContrast && b <= kLargestContrast))
        fail(E_INVALIDARG, QStringLiteral("A contrast of %1 is not possible.").arg(b));
}

void FilterValues::checkC(float c)
{
    if (!(c >= kSmallestSaturation && c <= kLargestSaturation))
        fail(E_INVALIDARG, QStringLiteral("A saturation of %1 is not possible.").arg(c));
}

FilterRecipe BlackWhiteFilter::recipe() const
{
    return blackWhiteRecipe(m_values.a, m_values.b);
}
QByteArray BlackWhiteFilter::key() const
{
    return keyOf('w', {m_values.a, m_values.b});
}
void BlackWhiteFilter::saveOwn(StoredBodyWriter &out) const
{
    out.data.put<float>(m_values.a);
    out.data.put<float>(m_values.b);
}
void BlackWhiteFilter::loadOwn(StoredBodyReader &in)
{
    m_values.a = storedValue(in, &FilterValues::checkA);
    m_values.b = storedValue(in, &FilterValues::checkB);
}

HRESULT SepiaFilter::GetHue(SHORT *hue)
{
    return Base::guarded<ISepiaFilter>([&] {
        requirePointer(hue);
        *hue = m_values.hue;
        return S_OK;
    });
}
FilterRecipe SepiaFilter::recipe() const
{
    return sepiaRecipe(m_values.hue, m_values.a, m_values.b);
}
QByteArray SepiaFilter::key() const
{
    // The hue becomes a float to fit the list; a float holds each 16-bit integer exactly, so two
    // hues never share a key.
    return keyOf('s', {float(m_values.hue), m_values.a, m_values.b});
}
void SepiaFilter::saveOwn(StoredBodyWriter &out) const
{
    out.data.put<int16_t>(m_values.hue);
    out.data.put<float>(m_values.a);
    out.data.put<float>(m_values.b);
}
void SepiaFilter::loadOwn(StoredBodyReader &in)
{
    // Read without a check because setHue accepts any SHORT as well.
    m_values.hue = in.data.get<int16_t>();
    m_values.a = storedValue(in, &FilterValues::checkA);
    m_values.b = storedValue(in, &FilterValues::checkB);
}

FilterRecipe CrossProcessFilter::recipe() const
{
    return crossProcessRecipe(m_values.a, m_values.b, m_values.c);
}
QByteArray CrossProcessFilter::key() const
{
    return keyOf('x', {m_values.a, m_values.b, m_values.c});
}
void CrossProcessFilter::saveOwn(StoredBodyWriter &out) const
{
    out.data.put<float>(m_values.a);
    out.data.put<float>(m_values.b);
    out.data.put<float>(m_values.c);
}
void CrossProcessFilter::loadOwn(StoredBodyReader &in)
{
    m_values.a = storedValue(in, &FilterValues::checkA);
    m_values.b = storedValue(in, &FilterValues::checkB);
    m_values.c = storedValue(in, &FilterValues::checkC);
}

} // namespace imaging

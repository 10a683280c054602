/*
 * Checks, stores and describes the values of five kinds of layer effect. On loading, the stored
 * class code picks the class, a new object is made and its load fills it; for drawing, recipe maps
 * each kind onto one common record. The check functions serve both the setters and load, where
 * stored turns their failure into one of a damaged body. Stored values carry no tags, so each save
 * and load pair must keep the same order and types.
 */
#include "imaging/src/holders/layereffect.h"

#include <cmath>

namespace imaging {

namespace {

constexpr LONG kLargestUnitCode = 5;

// finish runs only after load has taken all its values. If reading fails by an exception, the
// ComPtr releases the partly filled object and nobody sees it.
template <class Class> ComPtr<IUnknown> loadedAs(StoredBodyReader &in)
{
    ComPtr<Class> effect(Class::made());
    effect->load(in);
    in.finish();
    // The class has two COM interfaces as bases, so the cast names the one whose IUnknown is
    // handed out.
    return ComPtr<IUnknown>(static_cast<ILayerEffect *>(effect.get()));
}

} // namespace

void checkOpacity(float opacity)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(opacity >= 0 && opacity <= 1))
        fail(E_INVALIDARG, QStringLiteral("An opacity of %1 is not possible.").arg(opacity));
}

void checkLength(float length)
{
    // Infinity would pass the comparison alone, hence isfinite, which also refuses NaN. Zero is
    // allowed.
    if (!(std::isfinite(length) && length >= 0))
        fail(E_INVALIDARG, QStringLiteral("A length of %1 is not possible.").arg(length));
}

void checkUnits(LONG units)
{
    if (units < 0 || units > kLargestUnitCode)
        fail(E_INVALIDARG, QStringLiteral("There is no unit code %1.").arg(units));
}

void checkAngle(float turns)
{
    // There is no limit to one turn: 1.25 and -0.125 are both kept as given.
    if (!std::isfinite(turns))
        fail(E_INVALIDARG, QStringLiteral("An angle of %1 is not possible.").arg(turns));
}

const LayerEffect *layerEffectOf(IUnknown *object)
{
    // LayerEffect is a plain C++ class and no COM interface, so it is reached by dynamic_cast and
    // not by QueryInterface. No reference is taken: the pointer is good only while the object is
    // held elsewhere.
    return object ? dynamic_cast<const LayerEffect *>(object) : nullptr;
}

ComPtr<IUnknown> loadedEffect(uint16_t code, StoredBodyReader &in)
{
    switch (code) {
    case kStoredDropShadowEffect:
        return loadedAs<DropShadowEffect>(in);
    case kStoredOuterGlowEffect:
        return loadedAs<OuterGlowEffect>(in);
    case kStoredInnerGlowEffect:
        return loadedAs<InnerGlowEffect>(in);
    case kStoredOutlineEffect:
        return loadedAs<OutlineEffect>(in);
    case kStoredBevelEmbossEffect:
        return loadedAs<BevelEmbossEffect>(in);
    // Nothing has been read from in at this point, so the caller may still treat the code as
    // another kind of object.
    default:
        return nullptr;
    }
}

// Drop shadow: float opacity, float angle, uint32 colour, int32 unit code, float distance, float
// size, float spread.
EffectRecipe DropShadowEffect::recipe() const
{
    EffectRecipe r;
    r.kind = EffectRecipe::DropShadow;
    r.opacity = m_opacity;
    r.colour = m_colour;
    r.units = m_units;
    r.angle = m_angle;
    r.distance = m_distance;
    r.size = m_size;
    // The spread travels in grow, the field that the inner glow uses for its choke; kind tells the
    // two apart.
    r.grow = m_spread;
    return r;
}
void DropShadowEffect::save(StoredBodyWriter &out) const
{
    out.data.put<float>(m_opacity);
    out.data.put<float>(m_angle);
    // The fixed-width types here, not COLORREF and LONG, set the stored form.
    out.data.put<uint32_t>(m_colour);
    out.data.put<int32_t>(m_units);
    out.data.put<float>(m_distance);
    out.data.put<float>(m_size);
    out.data.put<float>(m_spread);
}
// Values are assigned one by one, so a failure midway leaves the earlier ones changed; this is why
// load is meant for an object just made.
void DropShadowEffect::load(StoredBodyReader &in)
{
    m_opacity = stored<float>(in, &checkOpacity);
    m_angle = stored<float>(in, &checkAngle);
    // Read without a check, since each 32-bit value is accepted, as in SetColor.
    m_colour = stored<uint32_t>(in);
    m_units = stored<int32_t>(in, &checkUnits);
    m_distance = stored<float>(in, &checkLength);
    m_size = stored<float>(in, &checkLength);
    m_spread = stored<float>(in, &checkLength);
}

// Outer glow: float opacity, uint32 colour, int32 unit code, float size, float spread.
EffectRecipe OuterGlowEffect::recipe() const
{
    // Angle, distance and shadow keep the record's defaults of 0, as this kind has no such values.
    EffectRecipe r;
    r.kind = EffectRecipe::OuterGlow;
    r.opacity = m_opacity;
    r.colour = m_colour;
    r.units = m_units;
    r.size = m_size;
    r.grow = m_spread;
    return r;
}
void OuterGlowEffect::save(StoredBodyWriter &out) const
{
    out.data.put<float>(m_opacity);
    out.data.put<uint32_t>(m_colour);
    out.data.put<int32_t>(m_units);
    out.data.put<float>(m_size);
    out.data.put<float>(m_spread);
}
void OuterGlowEffect::load(StoredBodyReader &in)
{
    m_opacity = stored<float>(in, &checkOpacity);
    m_colour = stored<uint32_t>(in);
    m_units = stored<int32_t>(in, &checkUnits);
    m_size = stored<float>(in, &checkLength);
    m_spread = stored<float>(in, &checkLength);
}

// Inner glow: float opacity, uint32 colour, int16 reserved, int32 unit code, float choke, float size.
EffectRecipe InnerGlowEffect::recipe() const
{
    EffectRecipe r;
    r.kind = EffectRecipe::InnerGlow;
    r.opacity = m_opacity;
    r.colour = m_colour;
    r.units = m_units;
    r.size = m_size;
    // The choke takes the place that the outer glow's spread has.
    r.grow = m_choke;
    return r;
}
void InnerGlowEffect::save(StoredBodyWriter &out) const
{
    out.data.put<float>(m_opacity);
    out.data.put<uint32_t>(m_colour);
    // The reserved value plays no part in the recipe but is stored, so a body read and saved again
    // keeps it.
    out.data.put<int16_t>(m_reserved);
    out.data.put<int32_t>(m_units);
    out.data.put<float>(m_choke);
    out.data.put<float>(m_size);
}
void InnerGlowEffect::load(StoredBodyReader &in)
{
    m_opacity = stored<float>(in, &checkOpacity);
    m_colour = stored<uint32_t>(in);
    m_reserved = stored<int16_t>(in);
    m_units = stored<int32_t>(in, &checkUnits);
    // Choke comes before size here, while the outer glow stores size before spread; swapped, both
    // would still pass checkLength and go unnoticed.
    m_choke = stored<float>(in, &checkLength);
    m_size = stored<float>(in, &checkLength);
}

// Outline: int16 reserved, float opacity, uint32 colour, int32 unit code, float size.
EffectRecipe OutlineEffect::recipe() const
{
    EffectRecipe r;
    r.kind = EffectRecipe::Outline;
    r.opacity = m_opacity;
    r.colour = m_colour;
    r.units = m_units;
    // The outline's width goes into size, and grow stays 0.
    r.size = m_size;
    return r;
}
void OutlineEffect::save(StoredBodyWriter &out) const
{
    out.data.put<int16_t>(m_reserved);
    out.data.put<float>(m_opacity);
    out.data.put<uint32_t>(m_colour);
    out.data.put<int32_t>(m_units);
    out.data.put<float>(m_size);
}
void OutlineEffect::load(StoredBodyReader &in)
{
    // The reserved value comes first in this kind, ahead of the opacity, unlike in the inner glow.
    m_reserved = stored<int16_t>(in);
    m_opacity = stored<float>(in, &checkOpacity);
    m_colour = stored<uint32_t>(in);
    m_units = stored<int32_t>(in, &checkUnits);
    m_size = stored<float>(in, &checkLength);
}

// Bevel and emboss: int16 reserved A, float opacity, int16 reserved B, int32 unit code, float size,
// float depth, float soften, uint32 highlight colour, uint32 shadow colour.
EffectRecipe BevelEmbossEffect::recipe() const
{
    EffectRecipe r;
    r.kind = EffectRecipe::BevelEmboss;
    r.opacity = m_opacity;
    // This kind has two colours: the highlight uses the common colour field and only the shadow
    // needs its own.
    r.colour = m_highlight;
    r.shadow = m_shadow;
    r.units = m_units;
    r.size = m_size;
    return r;
}
void BevelEmbossEffect::save(StoredBodyWriter &out) const
{
    // The two reserved values stand on either side of the opacity and are kept apart, so each
    // returns to its own place.
    out.data.put<int16_t>(m_reservedA);
    out.data.put<float>(m_opacity);
    out.data.put<int16_t>(m_reservedB);
    out.data.put<int32_t>(m_units);
    out.data.put<float>(m_size);
    out.data.put<float>(m_depth);
    out.data.put<float>(m_soften);
    out.data.put<uint32_t>(m_highlight);
    out.data.put<uint32_t>(m_shadow);
}
void BevelEmbossEffect::load(StoredBodyReader &in)
{
    m_reservedA = stored<int16_t>(in);
    m_opacity = stored<float>(in, &checkOpacity);
    m_reservedB = stored<int16_t>(in);
    m_units = stored<int32_t>(in, &checkUnits);
    m_size = stored<float>(in, &checkLength);
    // Depth and soften are checked as lengths, so a negative or infinite one marks the body as
    // damaged.
    m_depth = stored<float>(in, &checkLength);
    m_soften = stored<float>(in, &checkLength);
    // The highlight is stored before the shadow; both accept any value, so no check would catch an
    // exchange.
    m_highlight = stored<uint32_t>(in);
    m_shadow = stored<uint32_t>(in);
}

} // namespace imaging

#pragma once
// The layer effect objects (imaging/include/hvz/effects.h): small objects holding an effect's values
// that give the drawing of the item holding them their recipe and the stored design form their body.
// They are no design items: no identity, no change event. The rendition cache keys an item's effects
// by their passes as drawn (layereffects.h), which hold every value that changes a pixel.
#include "imaging/include/hvz/effects.h"
#include "imaging/src/core/object.h"
#include "imaging/src/designs/storedbody.h"

namespace imaging {

// An effect's values as drawing needs them, lengths in the effect's unit code.
struct EffectRecipe {
    enum Kind { DropShadow, OuterGlow, InnerGlow, Outline, BevelEmboss };
    Kind kind = DropShadow;
    float opacity = 1;
    COLORREF colour = 0; // the bevel's highlight
    COLORREF shadow = 0; // the bevel's shadow
    LONG units = 2;
    float angle = 0;    // the drop shadow's, in turns
    float distance = 0; // the drop shadow's
    float size = 0;     // three times the blur's σ; the outline's width
    float grow = 0;     // the spread (drop shadow, outer glow) or the choke (inner glow)
};

// What drawing and the stored form ask of any effect object.
class LayerEffect {
public:
    virtual EffectRecipe recipe() const = 0;
    virtual uint16_t storedClass() const = 0;
    // The values in the order of the kind's interface: float, uint32 colours, int32 unit code, int16.
    virtual void save(StoredBodyWriter &out) const = 0;
    // Reads what save wrote into an object just made; a value out of its range is damaged data.
    virtual void load(StoredBodyReader &in) = 0;

protected:
    ~LayerEffect() = default;
};

// The effect object `object` stands for (one of this component's effects), or null.
const LayerEffect *layerEffectOf(IUnknown *object);
// A new effect object of the stored class code read from in, or null when the code is no effect's.
ComPtr<IUnknown> loadedEffect(uint16_t code, StoredBodyReader &in);

// The checks of the values (E_INVALIDARG): opacity 0 to 1, a finite length not below 0, a unit code
// 0 to 5, a finite angle.
void checkOpacity(float opacity);
void checkLength(float length);
void checkUnits(LONG units);
void checkAngle(float turns);

// The part the five classes share: ILayerEffect, the kind's interface IKind and their checked
// accessors.
template <class Class, class IKind> class EffectObject : public Object<Class, ILayerEffect, IKind>, public LayerEffect {
public:
    // A new object of the class, for a reader that fills it before anyone sees it.
    static ComPtr<Class> made() { return ComPtr<Class>(new Class); }

protected:
    using Base = Object<Class, ILayerEffect, IKind>;
    using Effect = EffectObject;

    template <class T> static HRESULT get(const T &field, T *value)
    {
        return Base::template guarded<IKind>([&] {
            requirePointer(value);
            *value = field;
            return S_OK;
        });
    }
    // check: fails for a value out of its range, which then changes nothing; null for none.
    template <class T> static HRESULT set(T &field, T value, void (*check)(T) = nullptr)
    {
        return Base::template guarded<IKind>([&] {
            if (check)
                check(value);
            field = value;
            return S_OK;
        });
    }
    // Reads a value of the stored body, checked as set checks it.
    template <class T> static T stored(StoredBodyReader &in, void (*check)(T) = nullptr)
    {
        const T value = in.data.get<T>();
        try {
            if (check)
                check(value);
        } catch (const ComFailure &) {
            in.damaged();
        }
        return value;
    }
};

class DropShadowEffect final : public EffectObject<DropShadowEffect, IDropShadowEffect> {
public:
    static constexpr const CLSID &kClassId = CLSID_DropShadowEffect;
    static constexpr char16_t kSource[] = u"hvzImage.DropShadowEffect";

    HRESULT SetOpacity(float v) override { return set(m_opacity, v, &checkOpacity); }
    HRESULT GetOpacity(float *v) override { return get(m_opacity, v); }
    HRESULT SetAngle(float v) override { return set(m_angle, v, &checkAngle); }
    HRESULT GetAngle(float *v) override { return get(m_angle, v); }
    HRESULT SetColor(COLORREF v) override { return set(m_colour, v); }
    HRESULT GetColor(COLORREF *v) override { return get(m_colour, v); }
    HRESULT SetUnits(LONG v) override { return set(m_units, v, &checkUnits); }
    HRESULT GetUnits(LONG *v) override { return get(m_units, v); }
    HRESULT SetDistance(float v) override { return set(m_distance, v, &checkLength); }
    HRESULT GetDistance(float *v) override { return get(m_distance, v); }
    HRESULT SetSize(float v) override { return set(m_size, v, &checkLength); }
    HRESULT GetSize(float *v) override { return get(m_size, v); }
    HRESULT SetSpread(float v) override { return set(m_spread, v, &checkLength); }
    HRESULT GetSpread(float *v) override { return get(m_spread, v); }

    EffectRecipe recipe() const override;
    uint16_t storedClass() const override { return kStoredDropShadowEffect; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Effect;
    DropShadowEffect() = default;

    float m_opacity = 0.5f;
    float m_angle = -0.125f;
    COLORREF m_colour = RGB(0, 0, 0);
    LONG m_units = 2;
    float m_distance = 0.16f;
    float m_size = 0.16f;
    float m_spread = 0;
};

class OuterGlowEffect final : public EffectObject<OuterGlowEffect, IOuterGlowEffect> {
public:
    static constexpr const CLSID &kClassId = CLSID_OuterGlowEffect;
    static constexpr char16_t kSource[] = u"hvzImage.OuterGlowEffect";

    HRESULT SetOpacity(float v) override { return set(m_opacity, v, &checkOpacity); }
    HRESULT GetOpacity(float *v) override { return get(m_opacity, v); }
    HRESULT SetColor(COLORREF v) override { return set(m_colour, v); }
    HRESULT GetColor(COLORREF *v) override { return get(m_colour, v); }
    HRESULT SetUnits(LONG v) override { return set(m_units, v, &checkUnits); }
    HRESULT GetUnits(LONG *v) override { return get(m_units, v); }
    HRESULT SetSize(float v) override { return set(m_size, v, &checkLength); }
    HRESULT GetSize(float *v) override { return get(m_size, v); }
    HRESULT SetSpread(float v) override { return set(m_spread, v, &checkLength); }
    HRESULT GetSpread(float *v) override { return get(m_spread, v); }

    EffectRecipe recipe() const override;
    uint16_t storedClass() const override { return kStoredOuterGlowEffect; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Effect;
    OuterGlowEffect() = default;

    float m_opacity = 0.8f;
    COLORREF m_colour = RGB(255, 255, 224);
    LONG m_units = 2;
    float m_size = 0.16f;
    float m_spread = 0.16f;
};

class InnerGlowEffect final : public EffectObject<InnerGlowEffect, IInnerGlowEffect> {
public:
    static constexpr const CLSID &kClassId = CLSID_InnerGlowEffect;
    static constexpr char16_t kSource[] = u"hvzImage.InnerGlowEffect";

    HRESULT SetOpacity(float v) override { return set(m_opacity, v, &checkOpacity); }
    HRESULT GetOpacity(float *v) override { return get(m_opacity, v); }
    HRESULT SetColor(COLORREF v) override { return set(m_colour, v); }
    HRESULT GetColor(COLORREF *v) override { return get(m_colour, v); }
    HRESULT SetReserved(SHORT v) override { return set(m_reserved, v); }
    HRESULT GetReserved(SHORT *v) override { return get(m_reserved, v); }
    HRESULT SetUnits(LONG v) override { return set(m_units, v, &checkUnits); }
    HRESULT GetUnits(LONG *v) override { return get(m_units, v); }
    HRESULT SetChoke(float v) override { return set(m_choke, v, &checkLength); }
    HRESULT GetChoke(float *v) override { return get(m_choke, v); }
    HRESULT SetSize(float v) override { return set(m_size, v, &checkLength); }
    HRESULT GetSize(float *v) override { return get(m_size, v); }

    EffectRecipe recipe() const override;
    uint16_t storedClass() const override { return kStoredInnerGlowEffect; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Effect;
    InnerGlowEffect() = default;

    float m_opacity = 0.8f;
    COLORREF m_colour = RGB(255, 255, 224);
    SHORT m_reserved = 0;
    LONG m_units = 2;
    float m_choke = 0.16f;
    float m_size = 0.16f;
};

class OutlineEffect final : public EffectObject<OutlineEffect, IOutlineEffect> {
public:
    static constexpr const CLSID &kClassId = CLSID_OutlineEffect;
    static constexpr char16_t kSource[] = u"hvzImage.OutlineEffect";

    HRESULT SetReserved(SHORT v) override { return set(m_reserved, v); }
    HRESULT GetReserved(SHORT *v) override { return get(m_reserved, v); }
    HRESULT SetOpacity(float v) override { return set(m_opacity, v, &checkOpacity); }
    HRESULT GetOpacity(float *v) override { return get(m_opacity, v); }
    HRESULT SetColor(COLORREF v) override { return set(m_colour, v); }
    HRESULT GetColor(COLORREF *v) override { return get(m_colour, v); }
    HRESULT SetUnits(LONG v) override { return set(m_units, v, &checkUnits); }
    HRESULT GetUnits(LONG *v) override { return get(m_units, v); }
    HRESULT SetSize(float v) override { return set(m_size, v, &checkLength); }
    HRESULT GetSize(float *v) override { return get(m_size, v); }

    EffectRecipe recipe() const override;
    uint16_t storedClass() const override { return kStoredOutlineEffect; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Effect;
    OutlineEffect() = default;

    SHORT m_reserved = 0;
    float m_opacity = 1;
    COLORREF m_colour = RGB(255, 255, 224);
    LONG m_units = 2;
    float m_size = 0.16f;
};

class BevelEmbossEffect final : public EffectObject<BevelEmbossEffect, IBevelEmbossEffect> {
public:
    static constexpr const CLSID &kClassId = CLSID_BevelEmbossEffect;
    static constexpr char16_t kSource[] = u"hvzImage.BevelEmbossEffect";

    HRESULT SetReservedA(SHORT v) override { return set(m_reservedA, v); }
    HRESULT GetReservedA(SHORT *v) override { return get(m_reservedA, v); }
    HRESULT SetOpacity(float v) override { return set(m_opacity, v, &checkOpacity); }
    HRESULT GetOpacity(float *v) override { return get(m_opacity, v); }
    HRESULT SetReservedB(SHORT v) override { return set(m_reservedB, v); }
    HRESULT GetReservedB(SHORT *v) override { return get(m_reservedB, v); }
    HRESULT SetUnits(LONG v) override { return set(m_units, v, &checkUnits); }
    HRESULT GetUnits(LONG *v) override { return get(m_units, v); }
    HRESULT SetSize(float v) override { return set(m_size, v, &checkLength); }
    HRESULT GetSize(float *v) override { return get(m_size, v); }
    HRESULT SetDepth(float v) override { return set(m_depth, v, &checkLength); }
    HRESULT GetDepth(float *v) override { return get(m_depth, v); }
    HRESULT SetSoften(float v) override { return set(m_soften, v, &checkLength); }
    HRESULT GetSoften(float *v) override { return get(m_soften, v); }
    HRESULT SetHighlightColor(COLORREF v) override { return set(m_highlight, v); }
    HRESULT GetHighlightColor(COLORREF *v) override { return get(m_highlight, v); }
    HRESULT SetShadowColor(COLORREF v) override { return set(m_shadow, v); }
    HRESULT GetShadowColor(COLORREF *v) override { return get(m_shadow, v); }

    EffectRecipe recipe() const override;
    uint16_t storedClass() const override { return kStoredBevelEmbossEffect; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Effect;
    BevelEmbossEffect() = default;

    SHORT m_reservedA = 0;
    float m_opacity = 0.8f;
    SHORT m_reservedB = 0;
    LONG m_units = 2;
    float m_size = 0.16f;
    float m_depth = 0.16f;
    float m_soften = 0;
    COLORREF m_highlight = RGB(255, 255, 255);
    COLORREF m_shadow = RGB(0, 0, 0);
};

} // namespace imaging

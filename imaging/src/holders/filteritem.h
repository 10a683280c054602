#pragma once
// The colour filter objects (imaging/include/hvz/filters.h): design items holding the filter values,
// which give the recipe of their maths (colourfilter.h) to the drawing of the holders and holes that
// hold them.
#include "imaging/include/hvz/filters.h"
#include "imaging/src/filters/colourfilter.h"
#include "imaging/src/designs/designitem.h"

namespace imaging {

// What the drawing asks of any filter object.
class ColourFilter {
public:
    // The maths of the filter's values.
    virtual FilterRecipe recipe() const = 0;
    // The filter's kind and values as bytes, for the rendition cache's key.
    virtual QByteArray key() const = 0;

protected:
    ~ColourFilter() = default;
};

// The filter object item stands for (one of this component's filters), or null.
const ColourFilter *colourFilterOf(IUnknown *item);

// The values shared by the three filters, checked as they are set.
struct FilterValues {
    float a = 1; // intensity: the master curve's gamma
    float b = 0; // contrast
    float c = 0; // saturation
    SHORT hue = 30;

    // Fail with E_INVALIDARG for a value out of its range: a finite and not below 0, b in -1..1, c in
    // -1..4.
    static void checkA(float a);
    static void checkB(float b);
    static void checkC(float c);
};

// Class lists FilterToneAdapter<Class, ITone> among its interfaces to answer the Tone interface
// ITone over its A and B.
template <class Class, class ITone> struct FilterToneAdapter : ITone {
    HRESULT GetIntensity(float *intensity) final
    {
        return self().template getValue<ITone>(&FilterValues::a, intensity);
    }
    HRESULT SetIntensity(float intensity) final { return self().template setA<ITone>(intensity); }
    HRESULT GetContrast(float *contrast) final { return self().template getValue<ITone>(&FilterValues::b, contrast); }
    HRESULT SetContrast(float contrast) final { return self().template setB<ITone>(contrast); }

private:
    Class &self() { return static_cast<Class &>(*this); }
};

// The common part of the three classes: the values, their checked setters and their stored form
// (the values the class uses, in the order A, B, C, hue as the class writes them).
template <class Class, class... Interfaces>
class FilterObject : public DesignObject<Class, Interfaces...>, public ColourFilter {
    using Designed = DesignObject<Class, Interfaces...>;

public:
    template <class I> HRESULT getValue(float FilterValues::*field, float *value)
    {
        return Designed::Base::template guarded<I>([&] {
            Designed::requirePointer(value);
            *value = m_values.*field;
            return S_OK;
        });
    }
    template <class I> HRESULT setA(float a)
    {
        return set<I>([&] { FilterValues::checkA(a), m_values.a = a; });
    }
    template <class I> HRESULT setB(float b)
    {
        return set<I>([&] { FilterValues::checkB(b), m_values.b = b; });
    }
    template <class I> HRESULT setC(float c)
    {
        return set<I>([&] { FilterValues::checkC(c), m_values.c = c; });
    }
    template <class I> HRESULT setHue(SHORT hue)
    {
        return set<I>([&] { m_values.hue = hue; });
    }

protected:
    FilterObject() = default;
    FilterObject(const FilterObject &original, CloneMemo &memo) : Designed(original, memo), m_values(original.m_values)
    {
    }

    FilterValues m_values;

private:
    template <class I, class Change> HRESULT set(Change &&change)
    {
        return Designed::Base::template guarded<I>([&] {
            change();
            this->changed();
            return S_OK;
        });
    }
};

class BlackWhiteFilter final : public FilterObject<BlackWhiteFilter, IBlackWhiteFilter,
                                                   FilterToneAdapter<BlackWhiteFilter, IBlackWhiteFilterTone>> {
public:
    static constexpr const CLSID &kClassId = CLSID_BlackWhiteFilter;
    static constexpr char16_t kSource[] = u"hvzImage.BlackWhiteFilter";
    uint16_t storedClass() const override { return kStoredBlackWhiteFilter; }

    HRESULT GetParameterA(float *a) override { return getValue<IBlackWhiteFilter>(&FilterValues::a, a); }
    HRESULT GetParameterB(float *b) override { return getValue<IBlackWhiteFilter>(&FilterValues::b, b); }

    FilterRecipe recipe() const override;
    QByteArray key() const override;

protected:
    // Stored: float A, float B.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Design;
    BlackWhiteFilter() = default;
    BlackWhiteFilter(const BlackWhiteFilter &original, CloneMemo &memo) : FilterObject(original, memo) {}
};

class SepiaFilter final
    : public FilterObject<SepiaFilter, ISepiaFilter, FilterToneAdapter<SepiaFilter, ISepiaFilterTone>> {
public:
    static constexpr const CLSID &kClassId = CLSID_SepiaFilter;
    static constexpr char16_t kSource[] = u"hvzImage.SepiaFilter";
    uint16_t storedClass() const override { return kStoredSepiaFilter; }

    HRESULT GetHue(SHORT *hue) override;
    HRESULT SetHue(SHORT hue) override { return setHue<ISepiaFilter>(hue); }
    HRESULT GetParameterA(float *a) override { return getValue<ISepiaFilter>(&FilterValues::a, a); }
    HRESULT GetParameterB(float *b) override { return getValue<ISepiaFilter>(&FilterValues::b, b); }

    FilterRecipe recipe() const override;
    QByteArray key() const override;

protected:
    // Stored: int16 hue, float A, float B.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Design;
    SepiaFilter() = default;
    SepiaFilter(const SepiaFilter &original, CloneMemo &memo) : FilterObject(original, memo) {}
};

class CrossProcessFilter final : public FilterObject<CrossProcessFilter, ICrossProcessFilter> {
public:
    static constexpr const CLSID &kClassId = CLSID_CrossProcessFilter;
    static constexpr char16_t kSource[] = u"hvzImage.CrossProcessFilter";
    uint16_t storedClass() const override { return kStoredCrossProcessFilter; }

    HRESULT GetParameterA(float *a) override { return getValue<ICrossProcessFilter>(&FilterValues::a, a); }
    HRESULT SetParameterA(float a) override { return setA<ICrossProcessFilter>(a); }
    HRESULT GetParameterB(float *b) override { return getValue<ICrossProcessFilter>(&FilterValues::b, b); }
    HRESULT SetParameterB(float b) override { return setB<ICrossProcessFilter>(b); }
    HRESULT GetParameterC(float *c) override { return getValue<ICrossProcessFilter>(&FilterValues::c, c); }
    HRESULT SetParameterC(float c) override { return setC<ICrossProcessFilter>(c); }

    FilterRecipe recipe() const override;
    QByteArray key() const override;

protected:
    // Stored: float A, float B, float C.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Design;
    CrossProcessFilter() = default;
    CrossProcessFilter(const CrossProcessFilter &original, CloneMemo &memo) : FilterObject(original, memo) {}
};

} // namespace imaging

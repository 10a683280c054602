#pragma once
// LayeredObject: a design object that carries an item mask and layer effects (IItemMask, ILayerEffects)
// and can carry a filter, for the holders and holes. The adapters let one class answer two
// interfaces whose methods share a signature but not a meaning (IItemMask::SetMask masks the whole
// item, IHolderMask::SetMask the holder's picture): each forwards to a method of its own name.
// Also the copying of the pictures these items hold.
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/itemlayers.h"
#include "imaging/src/designs/designitem.h"

#include <vector>

namespace imaging {

// The fill record of a new hole and the placement of a new image holder: no shift, zoom 1, no trim,
// centred.
constexpr HolderPlacement kNeutralPlacement{0, 0, 0, 1, 0, 0, 0.5, 0.5};

// Fails with hr and the description when hr is a failure.
void checked(HRESULT hr, const QString &description);
// Fails with E_INVALIDARG unless picture is null or a picture of this component.
void requireOwnPicture(IBitmap *picture);
// A new picture of this component copying picture (IBitmap::CopyFrom), or null for null.
ComPtr<IBitmap> copyOfPicture(IBitmap *picture);
// The copy of a filter or effect object for Clone: design items through memo, other objects shared.
ComPtr<IUnknown> copyOfLayer(IUnknown *object, CloneMemo &memo);

// The filter, item mask and effects of an item.
struct ItemLayers {
    ItemLayers() = default;
    ItemLayers(const ItemLayers &original, CloneMemo &memo);

    // Their part of a stored body: the references mask, filter, then uint32 n and n effects.
    void save(StoredBodyWriter &out) const;
    void load(StoredBodyReader &in);

    ComPtr<IUnknown> filter;
    ComPtr<IBitmap> mask;
    std::vector<ComPtr<IUnknown>> effects;
};

template <class Class> struct ItemFilterAdapter : IItemFilter {
    HRESULT GetFilter(IUnknown **filter) final
    {
        return static_cast<Class *>(this)->template getFilter<IItemFilter>(filter);
    }
    HRESULT SetFilter(IUnknown *filter) final { return static_cast<Class *>(this)->setFilter(filter); }
};

template <class Class> struct HolderFilterAdapter : IHolderFilter {
    HRESULT GetFilter(IUnknown **filter) final
    {
        return static_cast<Class *>(this)->template getFilter<IHolderFilter>(filter);
    }
};

template <class Class> struct ItemMaskAdapter : IItemMask {
    HRESULT GetMask(IBitmap **mask) final { return static_cast<Class *>(this)->getItemMask(mask); }
    HRESULT SetMask(IBitmap *mask) final { return static_cast<Class *>(this)->setItemMask(mask); }
};

template <class Class> struct HolderMaskAdapter : IHolderMask {
    HRESULT SetMask(IBitmap *mask) final { return static_cast<Class *>(this)->setHolderMask(mask); }
};

// Class lists ItemFilterAdapter<Class> (and HolderFilterAdapter<Class>) among Interfaces to answer for its
// filter.
template <class Class, class... Interfaces>
class LayeredObject : public DesignObject<Class, ItemMaskAdapter<Class>, ILayerEffects, Interfaces...> {
    using Layered = DesignObject<Class, ItemMaskAdapter<Class>, ILayerEffects, Interfaces...>;

public:
    // ILayerEffects
    HRESULT Add(IUnknown *effect) override
    {
        return guardedEffects([&] {
            Layered::requirePointer(effect);
            m_layers.effects.emplace_back(effect);
            this->changed();
            return S_OK;
        });
    }
    HRESULT Clear() override
    {
        return guardedEffects([&] {
            if (m_layers.effects.empty())
                return S_OK;
            const auto removed = std::move(m_layers.effects); // released after the event
            m_layers.effects.clear();
            this->changed();
            return S_OK;
        });
    }
    HRESULT GetCount(LONG *count) override
    {
        return guardedEffects([&] {
            Layered::requirePointer(count);
            *count = LONG(m_layers.effects.size());
            return S_OK;
        });
    }
    HRESULT GetItem(LONG index, IUnknown **effect) override
    {
        return guardedEffects([&] {
            Layered::requirePointer(effect);
            *effect = nullptr;
            if (index < 0 || size_t(index) >= m_layers.effects.size())
                fail(E_INVALIDARG, QStringLiteral("The item has no effect %1.").arg(index));
            *effect = ComPtr<IUnknown>(m_layers.effects[size_t(index)]).detach();
            return S_OK;
        });
    }

    // The filter object, or null.
    IUnknown *filter() const { return m_layers.filter.get(); }
    // The effect objects in the order they were added.
    const std::vector<ComPtr<IUnknown>> &effects() const { return m_layers.effects; }

    // What the adapters forward to.
    template <class I> HRESULT getFilter(IUnknown **filter)
    {
        return Layered::Base::template guarded<I>([&] { return handOut(m_layers.filter, filter); });
    }
    HRESULT setFilter(IUnknown *filter)
    {
        return Layered::Base::template guarded<IItemFilter>([&] { return replace(m_layers.filter, filter); });
    }
    HRESULT getItemMask(IBitmap **mask)
    {
        return Layered::Base::template guarded<IItemMask>([&] { return handOut(m_layers.mask, mask); });
    }
    HRESULT setItemMask(IBitmap *mask)
    {
        return Layered::Base::template guarded<IItemMask>([&] {
            requireOwnPicture(mask);
            return replace(m_layers.mask, mask);
        });
    }

protected:
    LayeredObject() = default;
    explicit LayeredObject(const DesignItem::Identity &given) : Layered(given) {}
    LayeredObject(const LayeredObject &original, CloneMemo &memo)
        : Layered(original, memo), m_layers(original.m_layers, memo)
    {
    }

    void saveOwn(StoredBodyWriter &out) const override { m_layers.save(out); }
    void loadOwn(StoredBodyReader &in) override { m_layers.load(in); }

    // Gives out what held holds, with a reference: S_FALSE and null when it holds nothing.
    template <class T> static HRESULT handOut(const ComPtr<T> &held, T **out)
    {
        Layered::requirePointer(out);
        *out = ComPtr<T>(held).detach();
        return held ? S_OK : S_FALSE;
    }
    // Makes held hold object (null: nothing) and raises the change event.
    template <class T> HRESULT replace(ComPtr<T> &held, T *object)
    {
        const ComPtr<T> old = std::exchange(held, ComPtr<T>(object)); // released after the event
        this->changed();
        return S_OK;
    }

    ItemLayers m_layers;

private:
    template <class Body> static HRESULT guardedEffects(Body &&body)
    {
        return Layered::Base::template guarded<ILayerEffects>(std::forward<Body>(body));
    }
};

} // namespace imaging

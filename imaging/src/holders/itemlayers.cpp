/*
 * Copies, saves and loads the filter, mask and effects that an item carries, and supplies the
 * picture check and copy used by the setters and clone constructors. Failures go out through fail
 * or the reader's damaged, not as return codes. save and load must change together, since the
 * stored values are told apart only by their order.
 */
#include "imaging/src/holders/itemlayers.h"

#include "imaging/src/pictures/bitmap.h"

namespace imaging {

void checked(HRESULT hr, const QString &description)
{
    if (FAILED(hr))
        fail(hr, description);
}

void requireOwnPicture(IBitmap *picture)
{
    if (picture && !Bitmap::of(picture))
        fail(E_INVALIDARG, QStringLiteral("The picture is not one of the image component."));
}

ComPtr<IBitmap> copyOfPicture(IBitmap *picture)
{
    if (!picture)
        return nullptr;
    ComPtr<IBitmap> copy;
    // Creation and copying share one hr, so a failure of either is reported by the single check
    // below.
    HRESULT hr = Bitmap::make(IBitmap::iid(), reinterpret_cast<void **>(copy.put()));
    if (SUCCEEDED(hr))
        hr = copy->CopyFrom(picture);
    checked(hr, QStringLiteral("The picture cannot be copied."));
    return copy;
}

ComPtr<IUnknown> copyOfLayer(IUnknown *object, CloneMemo &memo)
{
    ComPtr<IImage> item;
    // An object that does not answer IImage is shared, so a later change to it shows in both the
    // original and the clone.
    if (!object || FAILED(object->QueryInterface(IImage::iid(), reinterpret_cast<void **>(item.put()))))
        return ComPtr<IUnknown>(object);
    return ComPtr<IUnknown>(memo.copyOf(item.get()));
}

ItemLayers::ItemLayers(const ItemLayers &original, CloneMemo &memo)
    : filter(copyOfLayer(original.filter.get(), memo)), mask(copyOfPicture(original.mask.get()))
{
    effects.reserve(original.effects.size());
    for (const ComPtr<IUnknown> &effect : original.effects)
        effects.push_back(copyOfLayer(effect.get(), memo));
}

void ItemLayers::save(StoredBodyWriter &out) const
{
    out.ref(mask.get());
    out.ref(filter.get());
    out.data.put<uint32_t>(uint32_t(effects.size()));
    for (const ComPtr<IUnknown> &effect : effects)
        out.ref(effect.get());
}

void ItemLayers::load(StoredBodyReader &in)
{
    mask = in.refAs<IBitmap>();
    filter = in.ref();
    const uint32_t count = in.data.get<uint32_t>();
    // No space is reserved from count, because a damaged body could name a huge one.
    for (uint32_t i = 0; i < count; ++i) {
        ComPtr<IUnknown> effect = in.ref(); // fails once the references run out
        // Add refuses null, so a null effect cannot come from an intact list.
        if (!effect)
            in.damaged();
        effects.push_back(std::move(effect));
    }
}

} // namespace imaging

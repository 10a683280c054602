/*
 * Keeps a picture, a mask and a background together with offsets, zoom and a proportional trim,
 * and answers for them through several COM interfaces. The setters run under the guard of the
 * interface they belong to, refuse foreign pictures before touching a field, and then raise the
 * change event. withContents writes the fields of a new object directly, so it makes its own
 * checks first. Trim values stay as set; placement and currentSize apply the trim switch only when
 * asked. saveOwn and loadOwn are a pair and must keep the same field order.
 */
#include "imaging/src/holders/imageholder.h"

#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/src/pictures/bitmap.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

#include <algorithm>
#include <cmath>

namespace imaging {

namespace {

// Whether the class answers every interface whose setters NewImageHolder stands for.
bool answersEverySetter()
{
    // While nothing is hidden, one flag test replaces the seven lookups below.
    if (!detail::anyHidden.load(std::memory_order_acquire))
        return true;
    for (const IID *iid : {&IImage::iid(), &IImageHolder::iid(), &IHolderPlacement::iid(), &IHolderTrim::iid(),
                           &IHolderMask::iid(), &IHolderBackground::iid(), &IImageIdentity::iid()})
        if (detail::isHidden(CLSID_ImageHolder, *iid))
            return false;
    return true;
}

} // namespace

// Each refusal returns null before an object is made, so a caller gets either a fully filled
// holder or nothing.
ComPtr<IImage> ImageHolder::withContents(const ImageHolderContents &contents)
{
    for (IBitmap *picture : {contents.picture, contents.mask, contents.background})
        if (picture && !Bitmap::of(picture))
            return nullptr;
    if (!answersEverySetter())
        return nullptr;
    // The value is copied before the holder exists, so a failed copy leaves nothing to undo.
    // Without a property the variant stays empty and unused.
    Variant propertyValue;
    if (const ImageHolderProperty *property = contents.property) {
        const QString &name = property->name;
        if (!property->value || FAILED(VariantCopy(&propertyValue, property->value)) ||
            (!name.isEmpty() && (name[0] == QChar::ByteOrderMark || name[0] == QChar::ByteOrderSwapped)))
            return nullptr;
    }
    ComPtr<ImageHolder> holder;
    // The identity pointer carries no length: the caller must supply at least kImageIdentityBytes
    // bytes.
    if (contents.identity) {
        Identity given;
        std::copy(contents.identity, contents.identity + kImageIdentityBytes, given.begin());
        holder = ComPtr<ImageHolder>(new ImageHolder(given));
    } else {
        holder = made();
    }
    holder->m_picture = ComPtr<IBitmap>(contents.picture);
    holder->m_mask = ComPtr<IBitmap>(contents.mask);
    holder->m_background = ComPtr<IBitmap>(contents.background);
    // Only these five fields come from the contents; alignment stays as in kNeutralPlacement,
    // which is centred.
    holder->m_placement.offsetX = contents.offsetX;
    holder->m_placement.offsetY = contents.offsetY;
    holder->m_placement.zoom = contents.zoom;
    holder->m_placement.trimX = contents.trimX;
    holder->m_placement.trimY = contents.trimY;
    holder->m_trimOn = contents.trimOn;
    if (contents.property)
        holder->m_properties.set(contents.property->name, std::move(propertyValue));
    // The new object's one reference passes to the answer as it is.
    return ComPtr<IImage>::attach(holder.detach()->image());
}

// The three pictures are copied, not shared, so an edit to the clone's picture does not reach the
// original. The placement holds plain values and needs no such care.
ImageHolder::ImageHolder(const ImageHolder &original, CloneMemo &memo)
    : LayeredObject(original, memo), m_picture(copyOfPicture(original.m_picture.get())),
      m_mask(copyOfPicture(original.m_mask.get())), m_background(copyOfPicture(original.m_background.get())),
      m_placement(original.m_placement), m_trimOn(original.m_trimOn)
{
}

void ImageHolder::saveOwn(StoredBodyWriter &out) const
{
    LayeredObject::saveOwn(out);
    // A picture kept apart still takes its place as a null reference; left out, the mask would be
    // read back as the picture.
    out.ref(out.holderPictures == HolderPictures::ApartById && pictureNamedById() ? nullptr : m_picture.get());
    out.ref(m_mask.get());
    out.ref(m_background.get());
    out.placement(m_placement);
    out.data.put<uint8_t>(m_trimOn ? 1 : 0);
}

// A null picture is accepted here, since saveOwn writes one for a picture named by "id"; until a
// picture is set, currentSize then answers m_size.
void ImageHolder::loadOwn(StoredBodyReader &in)
{
    LayeredObject::loadOwn(in);
    m_picture = in.refAs<IBitmap>();
    m_mask = in.refAs<IBitmap>();
    m_background = in.refAs<IBitmap>();
    m_placement = in.placement();
    const uint8_t trimOn = in.data.get<uint8_t>();
    // saveOwn writes only 0 or 1, so another value means the body is damaged.
    if (trimOn > 1)
        in.damaged();
    m_trimOn = trimOn == 1;
}

bool ImageHolder::pictureNamedById() const
{
    // The type is tested before bstrVal is read, because a VARIANT is a union. SysStringLen gives
    // 0 for a null BSTR, so null and empty text both count as no name.
    const VARIANT *id = property(QStringLiteral("id"));
    return id && id->vt == VT_BSTR && SysStringLen(id->bstrVal) > 0;
}

HolderPlacement ImageHolder::placement() const
{
    HolderPlacement placement = m_placement;
    // The fill mode in m_placement is never the one shown; the item's own replaces it in the
    // returned copy.
    placement.fillMode = m_fillMode;
    // Zeroed in the copy only, so switching trim on again brings back the proportion last set.
    if (!m_trimOn)
        placement.trimX = placement.trimY = 0;
    return placement;
}

// The largest centred part of the proportion that fits, its larger side along the picture's longer side,
// in whole pixels as the renderer's crop rounds them.
PageSize ImageHolder::currentSize()
{
    if (!m_picture)
        return m_size;
    LONG width = 0;
    LONG height = 0;
    checked(m_picture->GetWidth(&width), QStringLiteral("The holder's picture has no width."));
    checked(m_picture->GetHeight(&height), QStringLiteral("The holder's picture has no height."));
    // Past this test both trim values and both sides are above 0, so the divisions below are
    // sound.
    if (!trimmed() || width == 0 || height == 0)
        return PageSize{0, double(width), double(height), 0};
    // Only the proportion counts, not which of the two values was given as X: 2 and 3 trim like 3
    // and 2.
    const double larger = std::max(m_placement.trimX, m_placement.trimY);
    const double smaller = std::min(m_placement.trimX, m_placement.trimY);
    const bool landscape = width > height;
    const double across = landscape ? larger : smaller;
    const double down = landscape ? smaller : larger;
    // The tighter side sets the scale. A 400 by 300 picture with trim 3 : 2 gives min(400 / 3, 300
    // / 2) = 133.33, so the size is 400 by 267 (266.67 rounded). A square picture counts as
    // upright and takes the larger value downwards.
    const double k = std::min(width / across, height / down);
    return PageSize{0, std::floor(across * k + 0.5), std::floor(down * k + 0.5), 0};
}

// Null passes the check and leaves the holder without a picture.
HRESULT ImageHolder::SetPicture(IBitmap *picture)
{
    return guardedHolder([&] {
        requireOwnPicture(picture);
        return replace(m_picture, picture);
    });
}

HRESULT ImageHolder::GetImage(IBitmap **picture)
{
    return guardedHolder([&] { return handOut(m_picture, picture); });
}

HRESULT ImageHolder::GetBitmapMask(IBitmap **copy)
{
    // The caller gets a copy it may edit freely; the holder changes only when a picture comes back
    // through SetBitmapMask.
    return guardedHolder([&] { return handOut(copyOfPicture(m_picture.get()), copy); });
}

HRESULT ImageHolder::SetBitmapMask(IBitmap *edited)
{
    return guardedHolder([&] {
        // Unlike the other picture setters this one refuses null, as it must read a mask from the
        // argument.
        requirePointer(edited);
        requireOwnPicture(edited);
        if (!m_picture)
            fail(E_UNEXPECTED, QStringLiteral("The holder has no picture to take the mask into."));
        ComPtr<IBitmapMask> source;
        checked(edited->QueryInterface(IBitmapMask::iid(), reinterpret_cast<void **>(source.put())),
                QStringLiteral("The edited picture has no mask to give."));
        ComPtr<IBitmap> mask;
        checked(source->GetMask(mask.put()), QStringLiteral("The edited picture's mask cannot be read."));
        // The mask goes onto a copy that then replaces the held picture. Whoever got the old
        // picture from GetImage sees no change, and a failure on the way leaves the holder as it
        // was.
        const ComPtr<IBitmap> masked = copyOfPicture(m_picture.get());
        // A null mask after a successful GetMask means there is none, so the copy's mask is
        // cleared.
        checked(mask ? masked->SetMask(mask.get()) : masked->ClearMask(),
                QStringLiteral("The mask cannot be given to the picture."));
        return replace(m_picture, masked.get());
    });
}

template <class I> HRESULT ImageHolder::setField(double HolderPlacement::*field, double value)
{
    return Base::guarded<I>([&] {
        m_placement.*field = value;
        changed();
        return S_OK;
    });
}

HRESULT ImageHolder::SetOffsetX(double offset)
{
    return setField<IHolderPlacement>(&HolderPlacement::offsetX, offset);
}
HRESULT ImageHolder::SetOffsetY(double offset)
{
    return setField<IHolderPlacement>(&HolderPlacement::offsetY, offset);
}
HRESULT ImageHolder::SetZoom(double zoom)
{
    return setField<IHolderPlacement>(&HolderPlacement::zoom, zoom);
}
// A value of 0 or less is kept but makes trimmed() false, so currentSize gives the whole picture.
HRESULT ImageHolder::SetTrimX(double x)
{
    return setField<IHolderTrim>(&HolderPlacement::trimX, x);
}
HRESULT ImageHolder::SetTrimY(double y)
{
    return setField<IHolderTrim>(&HolderPlacement::trimY, y);
}

HRESULT ImageHolder::SetTrimOn(LONG on)
{
    return Base::guarded<IHolderTrim>([&] {
        // Any nonzero value, such as -1, switches trim on.
        m_trimOn = on != 0;
        changed();
        return S_OK;
    });
}

// Masks the holder's picture, not the whole item; null takes the mask away.
HRESULT ImageHolder::setHolderMask(IBitmap *mask)
{
    return Base::guarded<IHolderMask>([&] {
        requireOwnPicture(mask);
        return replace(m_mask, mask);
    });
}

HRESULT ImageHolder::SetBackground(IBitmap *background)
{
    return Base::guarded<IHolderBackground>([&] {
        requireOwnPicture(background);
        return replace(m_background, background);
    });
}

} // namespace imaging

ComPtr<IImage> NewImageHolder(const ImageHolderContents &contents)
{
    return imaging::ImageHolder::withContents(contents);
}

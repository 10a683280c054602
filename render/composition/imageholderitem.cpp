/*
 * Turns a picture with its placement, mask, background, identity and property into a holder item.
 * CreateImageHolderItem gathers them in one ImageHolderContents, turning the trim to suit the
 * picture, and offers that to NewImageHolder. Only when this gives null does holderByCalls create
 * the component and set the same contents one interface at a time.
 */
#include "render/composition/imageholderitem.h"

#include "imaging/include/hvz/holders.h"
#include "render/devices/componentcalls.h"

#include <algorithm>

namespace {

constexpr int kHolderLine = 312;

// The holder made call by call, through the interfaces the class answers.
ComPtr<IImage> holderByCalls(const ImageHolderContents &contents)
{
    using namespace rendercalls;
    const auto holder = CreateComponentObject<IImageHolder>(CLSID_ImageHolder, kHolderLine);
    ComCheck(holder->SetPicture(contents.picture));
    // Placement, trim, mask and background are each left out without an error when the holder does
    // not answer their interface.
    if (const auto place = QueryOptional<IHolderPlacement>(holder)) {
        ComCheck(place->SetOffsetX(contents.offsetX));
        ComCheck(place->SetOffsetY(contents.offsetY));
        ComCheck(place->SetZoom(contents.zoom));
    }
    if (contents.trimOn)
        if (const auto trim = QueryOptional<IHolderTrim>(holder)) {
            // Both sides are given before the trim is switched on, so it does not come on with
            // sides that are not yet set.
            ComCheck(trim->SetTrimX(contents.trimX));
            ComCheck(trim->SetTrimY(contents.trimY));
            ComCheck(trim->SetTrimOn(1));
        }
    if (contents.mask)
        if (const auto holderMask = QueryOptional<IHolderMask>(holder))
            ComCheck(holderMask->SetMask(contents.mask));
    if (contents.background)
        if (const auto holderBackground = QueryOptional<IHolderBackground>(holder))
            ComCheck(holderBackground->SetBackground(contents.background));
    const ComPtr<IImage> item = QueryOptional<IImage>(holder);
    // Unlike the settings above, a requested identity is not skipped when its interface is
    // lacking: the query goes through Required.
    if (item && contents.identity)
        ComCheck(Required(QueryOptional<IImageIdentity>(item)).SetIdentity(contents.identity));
    if (item && contents.property)
        ComCheck(
            item->SetProperty(reinterpret_cast<LPCWSTR>(contents.property->name.utf16()), contents.property->value));
    return item;
}

} // namespace

ComPtr<IImage> CreateImageHolderItem(IBitmap *picture, IBitmap *mask, IBitmap *background,
                                     const PicturePlacement &placement, const BYTE *identity,
                                     const ImageHolderProperty *property)
{
    ImageHolderContents contents;
    contents.picture = picture;
    contents.mask = mask;
    contents.background = background;
    contents.offsetX = placement.offsetX;
    contents.offsetY = placement.offsetY;
    contents.zoom = placement.zoom;
    contents.identity = identity;
    contents.property = property;
    // With a trim of 16 and 9, a picture of 800 by 600 gets 16 : 9 and one of 600 by 800 gets 9 :
    // 16, in whichever order the two numbers came. Without a picture there is no side to compare,
    // and the trim stays off.
    if (placement.trimOn && picture) {
        LONG width = 0, height = 0;
        ComCheck(picture->GetHeight(&height));
        ComCheck(picture->GetWidth(&width));
        const UINT32 larger = std::max(placement.trimX, placement.trimY);
        const UINT32 smaller = std::min(placement.trimX, placement.trimY);
        const bool landscape = width > height;
        contents.trimOn = true;
        contents.trimX = landscape ? larger : smaller;
        contents.trimY = landscape ? smaller : larger;
    }
    if (ComPtr<IImage> item = NewImageHolder(contents))
        return item;
    return holderByCalls(contents);
}

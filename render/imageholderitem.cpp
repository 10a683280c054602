/*
 * Builds a holder component around a picture and passes it the offset, zoom, trim, mask and
 * background. Each group of settings goes through an interface of its own, and a group whose
 * interface the holder does not offer is skipped without an error. Calls that are made have their
 * result checked by ComCheck.
 */
#include "render/imageholderitem.h"

#include "imaging/include/hvz/holders.h"
#include "render/componentcalls.h"

#include <algorithm>

namespace {

constexpr int kHolderLine = 312;

} // namespace

ComPtr<IImage> CreateImageHolderItem(IBitmap *picture, IBitmap *mask, IBitmap *background,
                                     const PicturePlacement &placement)
{
    using namespace rendercalls;
    const auto holder = CreateComponentObject<IImageHolder>(CLSID_ImageHolder, kHolderLine);
    ComCheck(holder->SetPicture(picture));
    if (const auto place = QueryOptional<IHolderPlacement>(holder)) {
        ComCheck(place->SetOffsetX(placement.offsetX));
        ComCheck(place->SetOffsetY(placement.offsetY));
        ComCheck(place->SetZoom(placement.zoom));
    }
    // Without a picture there is no width or height to orient the trim by, so the trim is left
    // unset.
    if (placement.trimOn && picture) {
        LONG width = 0, height = 0;
        ComCheck(picture->GetHeight(&height));
        ComCheck(picture->GetWidth(&width));
        if (const auto trim = QueryOptional<IHolderTrim>(holder)) {
            // The larger trim goes along the picture's longer side, whichever way round the caller
            // gave the two. Trims 3 and 5 on a 600 by 400 picture give X 5 and Y 3; on 400 by 600,
            // or a square, X 3 and Y 5.
            const UINT32 larger = std::max(placement.trimX, placement.trimY);
            const UINT32 smaller = std::min(placement.trimX, placement.trimY);
            const bool landscape = width > height;
            ComCheck(trim->SetTrimX(landscape ? larger : smaller));
            ComCheck(trim->SetTrimY(landscape ? smaller : larger));
            ComCheck(trim->SetTrimOn(1));
        }
    }
    if (mask)
        if (const auto holderMask = QueryOptional<IHolderMask>(holder))
            ComCheck(holderMask->SetMask(mask));
    if (background)
        if (const auto holderBackground = QueryOptional<IHolderBackground>(holder))
            ComCheck(holderBackground->SetBackground(background));
    return QueryOptional<IImage>(holder);
}

#include "render/imageholderitem.h"

#include "imaging/include/hvz/holders.h"
#include "platform/comclasses.h"
#include "platform/comerror.h"

#include <algorithm>

ComPtr<IImage> CreateImageHolderItem(IBitmap *picture, IBitmap *mask, IBitmap *background,
                                     const PicturePlacement &placement)
{
    ComPtr<IUnknown> object;
    ComPtr<IImageHolder> holder;
    if (FAILED(CoCreateInstance(CLSID_ImageHolder, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(OleRun(object.get())) || FAILED(object.query(holder)) || !holder)
        RaiseComError(E_NOINTERFACE);
    ComCheck(holder->SetPicture(picture));
    ComPtr<IHolderPlacement> place;
    if (SUCCEEDED(holder.query(place)) && place) {
        place->SetOffsetX(placement.offsetX);
        place->SetOffsetY(placement.offsetY);
        place->SetZoom(placement.zoom);
    }
    ComPtr<IHolderTrim> trim;
    if (placement.trimOn && picture && SUCCEEDED(holder.query(trim)) && trim) {
        LONG width = 0, height = 0;
        picture->GetHeight(&height);
        picture->GetWidth(&width);
        const UINT32 larger = std::max(placement.trimX, placement.trimY);
        const UINT32 smaller = std::min(placement.trimX, placement.trimY);
        const bool landscape = width > height;
        trim->SetTrimX(landscape ? larger : smaller);
        trim->SetTrimY(landscape ? smaller : larger);
        trim->SetTrimOn(1);
    }
    ComPtr<IHolderMask> holderMask;
    if (mask && SUCCEEDED(holder.query(holderMask)) && holderMask)
        holderMask->SetMask(mask);
    ComPtr<IHolderBackground> holderBackground;
    if (background && SUCCEEDED(holder.query(holderBackground)) && holderBackground)
        holderBackground->SetBackground(background);
    ComPtr<IImage> item;
    holder.query(item);
    return item;
}

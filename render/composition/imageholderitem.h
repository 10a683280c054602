#pragma once
// A new image holder item around a picture, as the pages put pictures into their designs.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/newholder.h"
#include "model/images/cropscale.h"
#include "platform/com/unknown.h"

// Where a picture sits in a new holder. The neutral placement is {0, 0, 1.0, false}.
struct PicturePlacement {
    double offsetX = 0; // shift as a fraction of the picture's width
    double offsetY = 0; // shift as a fraction of the picture's height
    double zoom = 1.0;
    bool trimOn = false; // cut to trimX : trimY, the larger side along the picture's longer side
    UINT32 trimX = 0;
    UINT32 trimY = 0;
};

// A job image's crop as a holder's placement: its offsets and scale, and its aspect as the trim.
inline PicturePlacement PlacementOf(const CImageCropScale &crop)
{
    return {crop.x, crop.y, crop.scale, crop.aspect, UINT32(crop.aspectX), UINT32(crop.aspectY)};
}

// A holder with the picture, its placement, and the mask and background when given (null: none):
// the trim's larger side goes with the picture's longer side (a square counts as upright), the
// identity (kImageIdentityBytes) when given, else a random one, and the property when given. Null when
// the holder answers no IImage. A holder that cannot be made raises CMyException E_NOINTERFACE; a
// failing call of the holder or picture raises its COM error.
ComPtr<IImage> CreateImageHolderItem(IBitmap *picture, IBitmap *mask, IBitmap *background,
                                     const PicturePlacement &placement, const BYTE *identity = nullptr,
                                     const ImageHolderProperty *property = nullptr);

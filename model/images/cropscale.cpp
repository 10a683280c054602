/*
 * Stores and restores the two offsets and the scale; reading leaves the aspect fields of the
 * passed object as they were.
 */
#include "model/images/cropscale.h"

void ReadCropScale(Archive &ar, CImageCropScale &crop)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadQword(crop.x);
    ar.ReadQword(crop.y);
    ar.ReadQword(crop.scale);
}

void WriteCropScale(Archive &ar, const CImageCropScale &crop)
{
    ar.WriteSchema(0x0100);
    ar.WriteQword(crop.x);
    ar.WriteQword(crop.y);
    ar.WriteQword(crop.scale);
}

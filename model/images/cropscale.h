#pragma once
// The crop and scale of an image in one view: offsets and scale, and an aspect setting that is not
// stored with the image.
#include "foundation/archive/archive.h"
#include "platform/types.h"

struct CImageCropScale {
    double x = 0; // horizontal offset
    double y = 0; // vertical offset
    double scale = 1;
    bool aspect = false;
    LONG aspectX = 1;
    LONG aspectY = 1;
};

// Schema word (version 1), then the offsets and the scale as doubles.
void ReadCropScale(Archive &ar, CImageCropScale &crop);
void WriteCropScale(Archive &ar, const CImageCropScale &crop);

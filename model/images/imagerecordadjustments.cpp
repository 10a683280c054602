// Part of model/images/imagerecord.h: the adjustments held in the record's fields and its two memory
// archives (the stored look-up table entry and the stored sharpen values).
#include "model/images/imagerecord.h"

namespace {

// A read-only view over what a memory archive holds, so that reading leaves the record unchanged.
ArchiveMemory viewOf(const ArchiveMemory &archive)
{
    return ArchiveMemory(const_cast<BYTE *>(archive.GetData()), archive.GetSize());
}

} // namespace

ImageAdjustments CImageRecord::GetAdjustments() const
{
    ImageAdjustments adjustments;
    if (!(flags & FlagAdjustments))
        return adjustments;
    adjustments.Orientation = orientation;
    adjustments.FlipVertical = flipVertical;
    adjustments.FlipHorizontal = flipHorizontal;
    ArchiveMemory lutView = viewOf(lut);
    ReadLUTEntry(lutView, adjustments.Lut);
    ArchiveMemory sharpenView = viewOf(sharpen);
    ReadSharpenValuesRecord(sharpenView, adjustments.Sharpen);
    return adjustments;
}

void CImageRecord::SetAdjustments(const ImageAdjustments &adjustments)
{
    flags |= FlagAdjustments;
    orientation = adjustments.Orientation;
    flipVertical = adjustments.FlipVertical;
    flipHorizontal = adjustments.FlipHorizontal;
    lut.Seek(0, STREAM_SEEK_SET);
    WriteLUTEntry(lut, adjustments.Lut);
    lut.Truncate();
    sharpen.Seek(0, STREAM_SEEK_SET);
    WriteSharpenValuesRecord(sharpen, adjustments.Sharpen);
    sharpen.Truncate();
}

// CTheDocumentGQV, part: the corrections of images (crop and scale with the view sets' crops,
// colour correction, chroma key, free rotation, marks), for one image and for several.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include <cmath>

namespace {

constexpr LONG kRotationLimit = 900; // tenths of a degree, refused from here on either way

bool withinCropLimits(const CImageCropScale &crop)
{
    return crop.scale >= 0.15 && crop.scale <= 5 && std::abs(crop.x) <= 1.5 && std::abs(crop.y) <= 1.5;
}

bool withinCorrectionLimits(const ColourCorrection &c)
{
    auto within = [](LONG v, LONG low, LONG high) { return v >= low && v <= high; };
    return within(c.Red, -40, 40) && within(c.Green, -40, 40) && within(c.Blue, -40, 40) &&
           within(c.Intensity, -40, 40) && within(c.Contrast, -20, 20) && within(c.Saturation, -20, 40);
}

ColourCorrection sum(const ColourCorrection &a, const ColourCorrection &b)
{
    return {a.Red + b.Red,           a.Green + b.Green,          a.Blue + b.Blue, a.Intensity + b.Intensity,
            a.Contrast + b.Contrast, a.Saturation + b.Saturation};
}

// Whether two keys key alike: a profile key by its profile, a hue key by its numbers.
bool sameChromaKey(const ChromaKeyParameters &a, const ChromaKeyParameters &b)
{
    if (a.Method != b.Method || a.IsOn != b.IsOn || a.Opaque != b.Opaque || a.Garbage != b.Garbage)
        return false;
    if (a.Method == ChromaKeyParameters::ProfileKey)
        return a.Profile == b.Profile;
    return a.KeyColour == b.KeyColour && a.HueOffset == b.HueOffset && a.HueTolerance == b.HueTolerance &&
           a.HueSoftness == b.HueSoftness && a.LowThreshold == b.LowThreshold && a.HighThreshold == b.HighThreshold;
}

} // namespace

void CTheDocumentGQV::SetImageChanged(const CString &imageId)
{
    GetImagesList(LocateImage(imageId)).SetChanged();
    SetModified(GqvTopic::Images);
}

// ---- Getters ----

// Corrections. The single-image setters store what they are given (the rotation excepted); the
// several-images forms keep an image's old value when the new one is out of range, and stop at
// an unknown id with the images before it changed. Every setter that changes a record raises its
// event (number -1) and marks the list and the job; a cached picture takes the new setting.
// The own crop (aspect from the job's image trim when that is on), or the view set's stored
// change; the default crop for an unknown image or view set.
CImageCropScale CTheDocumentGQV::GetImageViewCrop(const CString &imageId, const CString &viewSetId)
{
    const CImageRecord *found = FindImage(imageId);
    if (!found)
        return CImageCropScale();
    const CImageRecord &record = *found;
    if (!viewSetId.IsEmpty()) {
        const auto it = record.viewCrops.find(viewSetId);
        return it == record.viewCrops.end() ? CImageCropScale() : it->second;
    }
    CImageCropScale crop = record.crop;
    if (d->m_aspectRatios.ImageTrim.IsOn) {
        crop.aspect = true;
        crop.aspectX = d->m_aspectRatios.ImageTrim.X;
        crop.aspectY = d->m_aspectRatios.ImageTrim.Y;
    }
    return crop;
}

CImageMarks CTheDocumentGQV::GetImageMarks(const CString &imageId)
{
    return ReadImage(imageId).marks;
}

ColourCorrection CTheDocumentGQV::GetImageColourCorrection(const CString &imageId)
{
    return ReadImage(imageId).colourCorrection;
}

ChromaKeyParameters CTheDocumentGQV::GetImageChromaKey(const CString &imageId)
{
    return ReadImage(imageId).chromaKey;
}

int CTheDocumentGQV::GetImageRotation(const CString &imageId)
{
    return int(ReadImage(imageId).rotation);
}

// The recorded adjustments, else the defaults.
ImageAdjustments CTheDocumentGQV::GetImageAdjustments(const CString &imageId)
{
    return ReadImage(imageId).GetAdjustments();
}

// ---- Crop and scale ----

// Without a view set: the own crop, ImageCropScaleChangeEvent. With one: the change from the own
// crop (MakeCropScale of the differences and the scale ratio) stored through SetImageViewCrop.
void CTheDocumentGQV::SetImageCropScale(const CString &imageId, const CImageCropScale &crop, const CString &viewSetId)
{
    if (!viewSetId.IsEmpty()) {
        ImageOf(imageId);
        const CImageCropScale own = GetImageViewCrop(imageId, CString());
        SetImageViewCrop(imageId, viewSetId, MakeCropScale(crop.x - own.x, crop.y - own.y, crop.scale / own.scale));
        return;
    }
    ImageOf(imageId).crop = crop;
    SetImageChanged(imageId);
    RaiseEvent(ImageCropScaleChangeEvent(imageId, false, CString()));
}

// With a view set: stores the crop as that view's change, ImageViewChangeEvent and
// ImageCropScaleChangeEvent; without: SetImageCropScale.
void CTheDocumentGQV::SetImageViewCrop(const CString &imageId, const CString &viewSetId, const CImageCropScale &crop)
{
    if (viewSetId.IsEmpty()) {
        SetImageCropScale(imageId, crop, CString());
        return;
    }
    ImageOf(imageId).viewCrops[viewSetId] = crop;
    // The view crops are saved with the record: without the marks a close would drop the change.
    SetImageChanged(imageId);
    RaiseEvent(ImageViewChangeEvent(imageId, false, viewSetId));
    RaiseEvent(ImageCropScaleChangeEvent(imageId, false, viewSetId));
}

void CTheDocumentGQV::AdjustOwnCrop(const CString &imageId, const CImageCropScale &change, bool throughSetter)
{
    CImageCropScale crop = ImageOf(imageId).crop;
    CImageCropScale moved = crop;
    moved.x += change.x;
    moved.y += change.y;
    moved.scale *= change.scale;
    if (withinCropLimits(moved))
        crop = moved;
    if (throughSetter) {
        SetImageCropScale(imageId, crop, CString());
        return;
    }
    ImageOf(imageId).crop = crop;
    SetImageChanged(imageId);
    RaiseEvent(ImageCropScaleChangeEvent(imageId, false, CString()));
}

// Moves and scales each own crop by the change (offsets added, scale multiplied) when the result
// lies within 0.15..5 and +-1.5; ImageCropScaleChangeEvent either way. The view set is not used.
void CTheDocumentGQV::AdjustImagesCropScale(const IdList &imageIds, const CImageCropScale &change, const CString &)
{
    for (const CString &id : imageIds)
        AdjustOwnCrop(id, change, false);
}

// Adjusts the own crops as AdjustImagesCropScale does (with a view set through SetImageCropScale).
void CTheDocumentGQV::AdjustImagesViewCrop(const IdList &imageIds, const CString &viewSetId,
                                           const CImageCropScale &change)
{
    if (viewSetId.IsEmpty()) {
        AdjustImagesCropScale(imageIds, change, CString());
        return;
    }
    for (const CString &id : imageIds)
        AdjustOwnCrop(id, change, true);
}

// ---- Colour correction, chroma key, rotation, marks ----

void CTheDocumentGQV::SetImageColourCorrection(const CString &imageId, const ColourCorrection &steps)
{
    ImageOf(imageId).colourCorrection = steps;
    SetImageChanged(imageId);
    d->m_pictureCache.SetColourCorrection(imageId, steps);
    RaiseEvent(ImageColorCorrectChangeEvent(imageId, false));
}

// Adds the change to each image's steps when all six stay within their ranges.
void CTheDocumentGQV::AdjustImagesColourCorrection(const IdList &imageIds, const ColourCorrection &change)
{
    for (const CString &id : imageIds) {
        CImageRecord &record = ImageOf(id);
        const ColourCorrection adjusted = sum(record.colourCorrection, change);
        if (withinCorrectionLimits(adjusted))
            record.colourCorrection = adjusted;
        SetImageChanged(id);
        d->m_pictureCache.SetColourCorrection(id, record.colourCorrection);
        RaiseEvent(ImageColorCorrectChangeEvent(id, false));
    }
}

// A key that keys like the image's (method, on byte and areas equal, and the profile or the hue
// settings) changes nothing and raises nothing.
void CTheDocumentGQV::SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &key)
{
    CImageRecord &record = ImageOf(imageId);
    if (sameChromaKey(record.chromaKey, key))
        return;
    record.chromaKey = key;
    SetImageChanged(imageId);
    d->m_pictureCache.SetChromaKey(imageId, ChromaKeyOf(record));
    RaiseEvent(ImageChromaKeyChangeEvent(imageId, false));
}

void CTheDocumentGQV::SetImagesChromaKey(const IdList &imageIds, const ChromaKeyParameters &key)
{
    for (const CString &id : imageIds)
        SetImageChromaKey(id, key);
}

// Adds the change; a result of 900 (90 degrees) or more either way changes nothing, no event.
void CTheDocumentGQV::SetImageRotation(const CString &imageId, int change)
{
    CImageRecord &record = ImageOf(imageId);
    const LONG rotation = record.rotation + change;
    if (std::abs(rotation) >= kRotationLimit)
        return;
    record.rotation = rotation;
    SetImageChanged(imageId);
    d->m_pictureCache.SetRotation(imageId, rotation);
    RaiseEvent(ImageRotationChangeEvent(imageId, false));
}

void CTheDocumentGQV::AdjustImagesRotation(const IdList &imageIds, int change)
{
    for (const CString &id : imageIds)
        SetImageRotation(id, change);
}

void CTheDocumentGQV::SetImageMarks(const CString &imageId, const CImageMarks &marks)
{
    ImageOf(imageId).marks = marks;
    SetImageChanged(imageId);
    RaiseEvent(ImageMarksChangeEvent(imageId, false));
}

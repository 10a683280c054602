// CTheDocumentGQV, part: the simple facets of images (identity, key, GID, number, files, status
// flags, details and extras, mask and background keys), look-ups by them, and the job's view sets.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/images/imagerecordflags.h"
#include "model/keycode.h"
#include "model/objectgid.h"

namespace {

constexpr DWORD kPreference = 0x0030;
constexpr int kPreferenceShift = 4;

} // namespace

// ---- Identity, keys and look-ups ----

// The id itself when it has 22 characters, else the URL-safe base64 of its MD5 digest; kept with
// the record (no event, not modified).
std::string CTheDocumentGQV::GetImageGID(const CString &imageId)
{
    CImageRecord &record = ImageOf(imageId);
    if (record.gid.empty() && !record.id.IsEmpty()) {
        record.gid = MakeObjectGid(record.id);
        ReindexImage(imageId);
    }
    return ImageOf(imageId).gid;
}

// Lists in ascending kind order; "" when none holds it.
CString CTheDocumentGQV::FindImageByGID(const std::string &gid)
{
    for (auto &[kind, list] : d->m_imageLists)
        if (list.ContainsGid(gid))
            return list.GetByGid(gid).id;
    return CString();
}

void CTheDocumentGQV::ReindexImage(const CString &imageId)
{
    CImagesList &list = GetImagesList(LocateImage(imageId));
    const CImageRecord record = list.GetImage(imageId);
    list.Remove(record.id);
    list.Add(record, kImageListGroup);
}

void CTheDocumentGQV::SetImageKeyTo(const CString &imageId, const CString &key)
{
    ImageOf(imageId).key = key;
    ReindexImage(imageId);
    SetImageChanged(imageId);
    RaiseEvent(ImageChangedEvent(imageId, int(ImageOf(imageId).number)));
}

// The key, made and stored with ImageChangedEvent when the image has none.
CString CTheDocumentGQV::EnsureImageKey(const CString &imageId)
{
    if (ImageOf(imageId).key.IsEmpty())
        SetImageKeyTo(imageId, MakeRandomKeyCode());
    return ImageOf(imageId).key;
}

// A new random key replaces the old one; ImageChangedEvent.
CString CTheDocumentGQV::SetImageKey(const CString &imageId)
{
    ImageOf(imageId);
    SetImageKeyTo(imageId, MakeRandomKeyCode());
    return ImageOf(imageId).key;
}

CString CTheDocumentGQV::FindImageByKey(const CString &key)
{
    for (auto &[kind, list] : d->m_imageLists)
        if (list.ContainsKey(key))
            return list.GetByKey(key).id;
    return CString();
}

// In list order.
IdList CTheDocumentGQV::GetImages(int kind)
{
    IdList ids;
    const CImagesList &list = GetImagesList(kind);
    for (int i = 0; i < list.GetCount(kImageListGroup); ++i)
        ids.append(list.GetAt(i, kImageListGroup).id);
    return ids;
}

// 0 for an unknown image.
int CTheDocumentGQV::GetImageNumber(const CString &imageId)
{
    return ImageExists(imageId) ? int(ImageOf(imageId).number) : 0;
}

// "" when none.
CString CTheDocumentGQV::FindImageByNumber(int number, int kind)
{
    const CImagesList &list = GetImagesList(kind);
    return list.ContainsNumber(number, kImageListGroup) ? list.GetByNumber(number, kImageListGroup).id : CString();
}

// By file name, else by title, without regard to case.
IdList CTheDocumentGQV::FindImageByFilename(const CString &fileName, int kind)
{
    IdList ids;
    for (const CString &id : GetImagesList(kind).FindByName(fileName, kImageListGroup))
        ids.append(id);
    return ids;
}

// Takes the image file, and the mask file when given; marks list and job, no event. False for an
// unknown image.
bool CTheDocumentGQV::SetImageFile(const CString &imageId, const CString &imageFile,
                                   const std::optional<CString> &maskFile)
{
    if (!ImageExists(imageId))
        return false;
    CImageRecord &record = ImageOf(imageId);
    record.file = imageFile;
    if (maskFile)
        MaskFileOf(record) = *maskFile;
    ReindexImage(imageId);
    SetImageChanged(imageId);
    return true;
}

// ---- Flags ----

bool CTheDocumentGQV::HasImageFlags(const CString &imageId, DWORD mask, DWORD value)
{
    return (ImageOf(imageId).flags & mask) == value;
}

template <class E> void CTheDocumentGQV::SetImageFlags(const CString &imageId, DWORD mask, DWORD value)
{
    CImageRecord &record = ImageOf(imageId);
    const DWORD flags = (record.flags & ~mask) | value;
    if (flags == record.flags)
        return;
    record.flags = flags;
    SetImageChanged(imageId);
    RaiseEvent(E(imageId, int(record.number)));
}

// Whether the image has no picture (flag 0x0001).
bool CTheDocumentGQV::IsImageMissing(const CString &imageId)
{
    return HasImageFlags(imageId, kNoPicture, kNoPicture);
}
bool CTheDocumentGQV::IsImageDuplicate(const CString &imageId)
{
    return HasImageFlags(imageId, kDuplicate, kDuplicate);
}
bool CTheDocumentGQV::IsImageKeptAsFile(const CString &imageId)
{
    return HasImageFlags(imageId, CImageRecord::FlagFullPath, CImageRecord::FlagFullPath);
}

// Status flags: a setter that changes them raises ImageStatusEvent (mask and background on:
// ImageChangedEvent) and marks list and job; one that changes nothing does nothing.
#define TESSALIN_IMAGE_FLAG(Name, Flag, Changed)                                                                       \
    bool CTheDocumentGQV::IsImage##Name(const CString &imageId)                                                        \
    {                                                                                                                  \
        return HasImageFlags(imageId, Flag, Flag);                                                                     \
    }                                                                                                                  \
    void CTheDocumentGQV::SetImage##Name(const CString &imageId, bool on)                                              \
    {                                                                                                                  \
        SetImageFlags<Changed>(imageId, Flag, on ? DWORD(Flag) : 0u);                                                  \
    }
TESSALIN_IMAGE_FLAG(Off, CImageRecord::FlagOff, ImageStatusEvent)
TESSALIN_IMAGE_FLAG(Tagged, CImageRecord::FlagTagged, ImageStatusEvent)
TESSALIN_IMAGE_FLAG(InLab, CImageRecord::FlagInLab, ImageStatusEvent)
TESSALIN_IMAGE_FLAG(MaskOn, CImageRecord::FlagMaskOn, ImageChangedEvent)
TESSALIN_IMAGE_FLAG(BackgroundOn, CImageRecord::FlagBackgroundOn, ImageChangedEvent)
#undef TESSALIN_IMAGE_FLAG

#define TESSALIN_IMAGE_PREFERENCE(N)                                                                                   \
    bool CTheDocumentGQV::IsImagePreference##N(const CString &imageId)                                                 \
    {                                                                                                                  \
        return HasImageFlags(imageId, kPreference, N << kPreferenceShift);                                             \
    }                                                                                                                  \
    void CTheDocumentGQV::SetImagePreference##N(const CString &imageId)                                                \
    {                                                                                                                  \
        SetImageFlags<ImageStatusEvent>(imageId, kPreference, N << kPreferenceShift);                                  \
    }
TESSALIN_IMAGE_PREFERENCE(0)
TESSALIN_IMAGE_PREFERENCE(1)
TESSALIN_IMAGE_PREFERENCE(2)
TESSALIN_IMAGE_PREFERENCE(3)
#undef TESSALIN_IMAGE_PREFERENCE

// ---- Mask and background keys ----

void CTheDocumentGQV::SetImageKeyed(CObjectLinksOneMany &keys, GqvTopic topic, const CString &imageId,
                                    const CString &key)
{
    const LONG number = ImageOf(imageId).number;
    keys.Set(imageId, key);
    SetModified(topic);
    RaiseEvent(ImageChangedEvent(imageId, int(number)));
}

void CTheDocumentGQV::RemoveImageKeyed(CObjectLinksOneMany &keys, GqvTopic topic, const CString &imageId)
{
    const LONG number = ImageOf(imageId).number;
    keys.Remove(imageId);
    SetModified(topic);
    RaiseEvent(ImageChangedEvent(imageId, int(number)));
}

// Mask and background keys, one per image (saved with the masks and backgrounds). The setters
// and removers mark the job modified and raise ImageChangedEvent; the getters answer "" for an
// image without one or unknown.
void CTheDocumentGQV::SetImageMask(const CString &imageId, const CString &maskKey)
{
    SetImageKeyed(d->m_pictures.maskLinks, GqvTopic::Masks, imageId, maskKey);
}

CString CTheDocumentGQV::GetImageMask(const CString &imageId)
{
    return d->m_pictures.maskLinks.Get(imageId);
}

void CTheDocumentGQV::RemoveImageMask(const CString &imageId)
{
    RemoveImageKeyed(d->m_pictures.maskLinks, GqvTopic::Masks, imageId);
}

void CTheDocumentGQV::SetImageBackground(const CString &imageId, const CString &backgroundKey)
{
    SetImageKeyed(d->m_pictures.backgroundLinks, GqvTopic::Backgrounds, imageId, backgroundKey);
}

CString CTheDocumentGQV::GetImageBackground(const CString &imageId)
{
    return d->m_pictures.backgroundLinks.Get(imageId);
}

void CTheDocumentGQV::RemoveImageBackground(const CString &imageId)
{
    RemoveImageKeyed(d->m_pictures.backgroundLinks, GqvTopic::Backgrounds, imageId);
}

// ---- Details and extras ----

Variant CTheDocumentGQV::GetImageDetailValue(const CString &imageId, const CString &fieldId)
{
    return Variant(ImageOf(imageId).values.Get(fieldId));
}

void CTheDocumentGQV::SetImageDetails(const CString &imageId, const CDetailsValues &values)
{
    CImageRecord &record = ImageOf(imageId);
    record.values = values;
    SetImageChanged(imageId);
    RaiseEvent(ImageChangedEvent(imageId, int(record.number)));
}

void CTheDocumentGQV::SetImageDetailValue(const CString &imageId, const CString &fieldId, const VARIANT &value)
{
    CImageRecord &record = ImageOf(imageId);
    if (Variant(record.values.Get(fieldId)) == value)
        return;
    record.values = record.values.With(fieldId, value);
    SetImageChanged(imageId);
    RaiseEvent(ImageChangedEvent(imageId, int(record.number)));
}

void CTheDocumentGQV::SetImageExtras(const CString &imageId, const CDetails &extras)
{
    CImageRecord &record = ImageOf(imageId);
    record.details = extras;
    SetImageChanged(imageId);
    RaiseEvent(ImageChangedEvent(imageId, int(record.number)));
}

// ---- View sets ----

// A new id under the name (replacing the id of a set of that name in any case);
// ImageViewsChangeEvent; modified.
CString CTheDocumentGQV::AddImageViewSet(const CString &name)
{
    const CString id = MakeNewKey();
    d->m_imageViews[name] = id;
    SetModified();
    RaiseEvent(ImageViewsChangeEvent());
    return id;
}

// The set of that id takes the new name; modified, no event.
void CTheDocumentGQV::RenameImageViewSet(const CString &viewSetId, const CString &newName)
{
    for (auto it = d->m_imageViews.begin(); it != d->m_imageViews.end(); ++it)
        if (it->second == viewSetId) {
            d->m_imageViews.erase(it);
            break;
        }
    d->m_imageViews[newName] = viewSetId;
    SetModified();
}

// Drops the set of that id (the images' view crops stay); modified, no event.
void CTheDocumentGQV::DeleteImageViewSet(const CString &viewSetId)
{
    for (auto it = d->m_imageViews.begin(); it != d->m_imageViews.end(); ++it)
        if (it->second == viewSetId) {
            d->m_imageViews.erase(it);
            // Saved with the job: without the mark a close would keep the set without a question.
            SetModified();
            return;
        }
}

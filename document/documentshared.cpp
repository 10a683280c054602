// The storage interface's shared bodies: operations written over other operations of the
// interface, with one rule for every store.
#include "document/documentimpl.h"

#include "model/details/detailsnames.h"

#include <QSet>

#include <algorithm>
#include <functional>

#include <cmath>

namespace {

// Rounds to hundredths, half away from zero.
double hundredths(double v)
{
    // Multiplying first puts the hundredths in front of the decimal point, where std::round works:
    // 0.125 becomes 12.5, then 13, then 0.13, and -0.125 gives -0.13.
    return std::round(v * 100.0) / 100.0;
}

// The union of the poses of the images.
PoseSet posesOf(CTheDocumentImpl &store, const IdList &images)
{
    PoseSet poses;
    for (const CString &image : images)
        for (const CString &pose : store.GetImagePose(image))
            poses.insert(pose);
    return poses;
}

// The first image that has the pose, or empty.
CString imageWithPose(CTheDocumentImpl &store, const IdList &images, const CString &pose)
{
    // List order decides between several images with the pose; images after the first match are
    // not asked for their poses.
    for (const CString &image : images) {
        const PoseSet poses = store.GetImagePose(image);
        if (poses.count(pose))
            return image;
    }
    return CString();
}

// Those of the found objects whose home folder is the folder; all of them when none is.
IdList preferHomeFolder(const IdList &found, const CString &folderId,
                        const std::function<CString(const CString &)> &homeFolderOf)
{
    // The order of `found` is kept. Because of the fallback the answer is empty only when nothing
    // was found, so a caller cannot tell from it whether the folder matched.
    IdList inFolder;
    for (const CString &id : found)
        if (homeFolderOf(id) == folderId)
            inFolder.append(id);
    return inFolder.isEmpty() ? found : inFolder;
}

} // namespace

CImageCropScale MakeCropScale(double x, double y, double scale)
{
    CImageCropScale crop;
    // The limits are tested on the rounded values, so a scale of 0.146 passes as 0.15 and an x of
    // 1.504 as 1.5.
    const double rx = hundredths(x), ry = hundredths(y), rs = hundredths(scale);
    if (rs >= 0.15 && rs <= 5 && std::abs(rx) <= 1.5 && std::abs(ry) <= 1.5) {
        crop.x = rx;
        crop.y = ry;
        crop.scale = rs;
    } else {
        // One value out of range brings all three here, where they are clamped but not rounded:
        // (2, 0.333, 1) gives (1.5, 0.333, 1).
        crop.x = std::clamp(x, -1.5, 1.5);
        crop.y = std::clamp(y, -1.5, 1.5);
        crop.scale = std::clamp(scale, 0.15, 5.0);
    }
    return crop;
}

IdList CTheDocumentImpl::GetAllImages()
{
    // The lists are simply joined: the ids of -2 come first, and an id in both would appear twice.
    return GetImages(-2) + GetImages(-1);
}

CImageCropScale CTheDocumentImpl::GetImageCropScale(const CString &imageId, const CString &viewSetId)
{
    const CImageCropScale own = GetImageViewCrop(imageId, CString());
    // Without a view set the image's own crop is returned as stored; only the combined one goes
    // through the rounding and limits of MakeCropScale.
    if (viewSetId.IsEmpty())
        return own;
    const CImageCropScale change = GetImageViewCrop(imageId, viewSetId);
    // Offsets add and scales multiply, so a change of (0, 0, 1) does nothing beyond rounding and
    // limits. Own (0.1, 0, 1.2) with change (0.05, 0, 1.5) gives (0.15, 0, 1.8).
    return MakeCropScale(own.x + change.x, own.y + change.y, own.scale * change.scale);
}

PoseSet CTheDocumentImpl::GetFolderImagePoses(const CString &folderId)
{
    return posesOf(*this, GetFolderImages(folderId));
}
PoseSet CTheDocumentImpl::GetItemPoses(const CString &subjectId)
{
    return posesOf(*this, GetItemImages(subjectId));
}
PoseSet CTheDocumentImpl::GetFamilyImagePoses(const CString &familyId)
{
    return posesOf(*this, GetFamilyImages(familyId));
}

CString CTheDocumentImpl::GetFolderPoseImage(const CString &folderId, const CString &pose)
{
    return imageWithPose(*this, GetFolderImages(folderId), pose);
}
CString CTheDocumentImpl::GetItemImageForPose(const CString &subjectId, const CString &pose)
{
    return imageWithPose(*this, GetItemImages(subjectId), pose);
}
CString CTheDocumentImpl::GetFamilyPoseImage(const CString &familyId, const CString &pose)
{
    return imageWithPose(*this, GetFamilyImages(familyId), pose);
}

CString CTheDocumentImpl::AddItemWithId(const CString &homeFolderId, const VARIANT &idValue, const CString &label)
{
    const CString idField = GetIdField(GetDetailFieldSet().itemFields);
    // With no id field there is nowhere to put the value, so no item is made and the empty id
    // tells the caller.
    if (idField.IsEmpty())
        return CString();
    CDetailsValues values;
    values.Set(idField, idValue);
    return AddItem(homeFolderId, label, values);
}

IdList CTheDocumentImpl::FindItemByLabelInFolder(const CString &folderId, const CString &label)
{
    // The label search is not given the folder, which only narrows its result. With two items
    // labelled A, in folders F and G, asking for F gives the first alone and asking for H gives
    // both.
    return preferHomeFolder(FindItemByLabel(label), folderId,
                            [this](const CString &id) { return GetItemHomeFolder(id); });
}

IdList CTheDocumentImpl::FindFamilyByLabelInFolder(const CString &folderId, const CString &label)
{
    return preferHomeFolder(FindFamilyByLabel(label), folderId,
                            [this](const CString &id) { return GetFamilyHomeFolder(id); });
}

CString CTheDocumentImpl::GetItemLastName(const CString &subjectId)
{
    return GetLastName(GetDetailFieldSet().itemFields, GetItemDetails(subjectId));
}
CString CTheDocumentImpl::GetItemFirstName(const CString &subjectId)
{
    return GetFirstName(GetDetailFieldSet().itemFields, GetItemDetails(subjectId));
}
CString CTheDocumentImpl::GetItemMiddleName(const CString &subjectId)
{
    return GetMiddleName(GetDetailFieldSet().itemFields, GetItemDetails(subjectId));
}

bool CTheDocumentImpl::HasItemHomeFolder(const CString &subjectId)
{
    return !GetItemHomeFolder(subjectId).IsEmpty();
}
bool CTheDocumentImpl::FamilyHasHomeFolder(const CString &familyId)
{
    return !GetFamilyHomeFolder(familyId).IsEmpty();
}

bool CTheDocumentImpl::SetItemHeight(const CString &subjectId, const CString &heightText)
{
    const CString field = GetHeightField(GetDetailFieldSet().itemFields);
    if (field.IsEmpty())
        return false;
    // The text is stored as given, not parsed; true says only that there is a height field to take
    // it.
    SetItemDetailValue(subjectId, field, Variant(heightText));
    return true;
}

CString CTheDocumentImpl::GetItemHeight(const CString &subjectId)
{
    const CString field = GetHeightField(GetDetailFieldSet().itemFields);
    if (field.IsEmpty())
        return CString();
    const Variant value = GetItemDetailValue(subjectId, field);
    // An unset or null value becomes the empty text, which GetHeightScaledCrop skips.
    return value.vt == VT_EMPTY || value.vt == VT_NULL ? CString() : value.toText();
}

CString CTheDocumentImpl::GetItemFamilyWithoutSet(const CString &subjectId)
{
    const IdList families = GetItemFamiliesInSet(subjectId, CString());
    // When several families match, the first in the store's order is taken.
    return families.isEmpty() ? CString() : families.first();
}
bool CTheDocumentImpl::HasItemFamilyWithoutSet(const CString &subjectId)
{
    return !GetItemFamilyWithoutSet(subjectId).IsEmpty();
}

bool CTheDocumentImpl::FolderHasGroupPage(const CString &folderId)
{
    return !GetFolderGroupPage(folderId).IsEmpty();
}

CString CTheDocumentImpl::GetGroupPageFolderPath(const CString &pageId)
{
    // Older files may hold a folder-parent cycle: the walk stops at a folder already seen.
    QSet<QString> seen;
    CString path;
    for (CString folder = GetGroupPageFolder(pageId); !folder.IsEmpty(); folder = GetFolderParent(folder)) {
        if (seen.contains(folder.qstring()))
            break;
        seen.insert(folder.qstring());
        const CString name = GetFolderName(folder);
        // The walk goes upwards, so each name is put in front: for a page in C, under B, under A,
        // the path grows from "C" to "B, C" to "A, B, C".
        path = path.IsEmpty() ? name : name + u", " + path;
    }
    return path;
}

bool CTheDocumentImpl::HasPackLayout(const CString &packKey)
{
    return GetPacks().HasLayout(CPacks::KEY{-1, packKey});
}
bool CTheDocumentImpl::HasPackPlate(const CString &plateKey)
{
    return GetPacks().HasPlate(CPacks::KEY{-1, plateKey});
}

// CTheDocumentGQV, part: the image lists, adding, replacing, copying and removing images, their
// numbering, and the pictures in the image storages (through gqv::ImageStorage).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "controls/options/options.h"
#include "document/importexport/importplacement.h"
#include "filestore/images/imagefiles.h"
#include "filestore/images/imagerecordflags.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "model/details/details.h"
#include "model/keycode.h"

#include <utility>

namespace {

constexpr UINT32 kKeepAsFile = 1, kUnreducedDraft = 2, kNeutralAdjustments = 4;
constexpr int kSavedKinds[] = {kIndividualImages, -1};

// The record keeps an image's separate mask file in its name text.
CString &maskFileOf(CImageRecord &record)
{
    return record.name;
}
const CString &maskFileOf(const CImageRecord &record)
{
    return record.name;
}

[[noreturn]] void unknownImage()
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", "imageslist", __LINE__);
}

// Whether the windows follow each imported image: the images import's switch.
bool followsImports()
{
    return GetImportPlacement().ImportFollowImages;
}

} // namespace

struct CTheDocumentGQV::StoredPictures {
    CString id;
    CString key;
    IBitmapPtr draft;
};

// ---- Lists ----

CImagesList &CTheDocumentGQV::GetImagesList(int kind)
{
    return d->m_imageLists[kind];
}

int CTheDocumentGQV::LocateImage(const CString &imageId) const
{
    for (const auto &[kind, list] : d->m_imageLists)
        if (list.Contains(imageId))
            return kind;
    return 0;
}

CImageRecord &CTheDocumentGQV::ImageOf(const CString &imageId)
{
    const int kind = LocateImage(imageId);
    if (kind == 0)
        unknownImage();
    return d->m_imageLists[kind].GetImage(imageId);
}

const CImageRecord *CTheDocumentGQV::FindImage(const CString &imageId) const
{
    for (const auto &[kind, list] : d->m_imageLists)
        if (const CImageRecord *record = list.Find(imageId))
            return record;
    return nullptr;
}

const CImageRecord &CTheDocumentGQV::ReadImage(const CString &imageId) const
{
    const CImageRecord *record = FindImage(imageId);
    if (!record)
        unknownImage();
    return *record;
}

// The kind of the image; 0 when no list holds it.
int CTheDocumentGQV::GetImageType(const CString &imageId)
{
    return LocateImage(imageId);
}

void CTheDocumentGQV::ReadImageLists()
{
    for (const int kind : kSavedKinds)
        d->m_imageStorage.ReadList(kind, GetImagesList(kind), &d->m_duplicateIds);
}

void CTheDocumentGQV::WriteImageLists()
{
    // A file without a list reads as having no images: an unchanged job rewrites neither list.
    if (!d->m_changed.test(size_t(GqvTopic::Images)))
        return;
    for (const int kind : kSavedKinds)
        d->m_imageStorage.WriteList(kind, GetImagesList(kind));
}

void CTheDocumentGQV::ClearImages()
{
    d->m_pictureCache.UnloadAll();
    d->m_imageLists.clear();
    d->m_changed.reset(size_t(GqvTopic::Images));
}

bool CTheDocumentGQV::DropLinksOfMissingImages()
{
    bool changed = false;
    CObjectLinksOneMany &links = d->m_structure.imageFolders;
    for (const CString &folder : links.GetAllOne())
        for (const CString &image : links.GetMany(folder))
            if (!ImageExists(image)) {
                links.Remove(image);
                changed = true;
            }
    return changed;
}

// ---- Pictures and files ----

IBitmapPtr CTheDocumentGQV::LoadImagePicture(const CString &imageId, bool final)
{
    ImageOf(imageId);
    return d->m_imageStorage.Load(imageId, LocateImage(imageId), final);
}

CString CTheDocumentGQV::FindImageFile(const CString &name)
{
    return ::FindImageFile(name, d->m_path, ImageFilePaths[0]);
}

CString CTheDocumentGQV::ResolveImageFile(const CString &name)
{
    return ::ResolveImageFile(name, d->m_path, ImageFilePaths[0]);
}

// Every image record's file becomes its file-name part (a job about to be sent to a lab).
void CTheDocumentGQV::ReduceFilePathsToNames()
{
    for (auto &[kind, list] : d->m_imageLists) {
        for (int i = 0; i < list.GetCount(kImageListGroup); ++i) {
            CImageRecord &record = list.GetAt(i, kImageListGroup);
            record.file = GetFileName(record.file);
        }
        list.SetChanged();
    }
    SetModified(GqvTopic::Images);
    ReduceGraphicPathsToNames();
}

// Drop the processed pictures of the cache / every cached picture.
void CTheDocumentGQV::EmptyBitmapCache()
{
    d->m_pictureCache.ReleaseAll();
}

void CTheDocumentGQV::EmptyObjectCaches()
{
    d->m_pictureCache.UnloadAll();
}

// ---- Adding and replacing ----

CTheDocumentGQV::StoredPictures CTheDocumentGQV::StoreNewImagePictures(int kind, const ImageSource &source,
                                                                       bool keepAsFile, bool reduceDraft,
                                                                       const ImageAdjustments &adjustments)
{
    StoredPictures stored;
    stored.id = source.id.IsEmpty() ? MakeNewKey() : source.id;
    stored.key = source.key.IsEmpty() ? MakeRandomKeyCode() : source.key;
    stored.draft = d->m_imageStorage.WritePictures(stored.id, kind, source.picture.get(), keepAsFile,
                                                   reduceDraft ? d->m_draftSize : 0, d->m_finalImageSize, adjustments);
    return stored;
}

CImageRecord CTheDocumentGQV::NewImageRecord(int number, const CString &id, const CString &key,
                                             const ImageSource &files, bool hasPicture, bool keptAsFile,
                                             const ImageAdjustments &adjustments)
{
    CImageRecord record;
    record.id = id;
    record.key = key;
    record.number = number;
    record.file = files.imageFile;
    maskFileOf(record) = files.maskFile;
    if (!hasPicture)
        record.flags |= kNoPicture;
    if (keptAsFile) {
        record.flags |= kKeptAsFile;
        record.SetAdjustments(adjustments);
    }
    return record;
}

void CTheDocumentGQV::RaiseImageAdded(const CString &id, LONG number, bool follow)
{
    RaiseEvent(ImageAddedEvent(id, int(number), follow));
}

void CTheDocumentGQV::MakeRoomAt(CImagesList &list, int position)
{
    list.ShiftNumbersFrom(position, kImageListGroup);
}

CString CTheDocumentGQV::InsertImageAt(int kind, int position, const CString &id, const CString &key,
                                       const ImageSource &files, bool hasPicture, bool keptAsFile,
                                       const ImageAdjustments &adjustments)
{
    CImagesList &list = GetImagesList(kind);
    if (position == -1)
        position = list.GetCount(kImageListGroup);
    MakeRoomAt(list, position);
    const CImageRecord record = NewImageRecord(position + 1, id, key, files, hasPicture, keptAsFile, adjustments);
    list.Add(record, kImageListGroup);
    RaiseImageAdded(record.id, record.number, followsImports());
    SetModified(GqvTopic::Images);
    return record.id;
}

CString CTheDocumentGQV::StoreImageRecordAt(int kind, int number, const CString &id, const CString &key,
                                            const ImageSource &files, bool hasPicture, bool keptAsFile,
                                            const ImageAdjustments &adjustments, bool newFiles)
{
    CImagesList &list = GetImagesList(kind);
    if (!list.ContainsNumber(number, kImageListGroup)) {
        const CImageRecord record = NewImageRecord(number, id, key, files, hasPicture, keptAsFile, adjustments);
        list.Add(record, kImageListGroup);
        RaiseImageAdded(record.id, record.number, followsImports());
        SetModified(GqvTopic::Images);
        return record.id;
    }
    CImageRecord image = list.GetByNumber(number, kImageListGroup);
    image.flags = hasPicture ? image.flags & ~kNoPicture : image.flags | kNoPicture;
    image.flags = keptAsFile ? image.flags | kKeptAsFile : image.flags & ~kKeptAsFile;
    // The pictures were written under the new id: they take the image's own name. Written under
    // the image's own id they already replaced the old storage.
    if (id != image.id) {
        d->m_imageStorage.Destroy(kind, image.id);
        d->m_imageStorage.Rename(kind, image.id, id);
    }
    image.crop = CImageCropScale();
    image.colourCorrection = ColourCorrection();
    image.chromaKey = ChromaKeyParameters();
    if (newFiles) {
        image.file = files.imageFile;
        maskFileOf(image) = files.maskFile;
    }
    if (keptAsFile)
        image.SetAdjustments(adjustments);
    // Taken out and added again, so that the indexes follow a changed file.
    list.Remove(image.id);
    list.Add(image, kImageListGroup);
    d->m_pictureCache.Unload(image.id);
    RaiseEvent(ImageReplacedEvent(image.id, int(image.number)));
    SetModified(GqvTopic::Images);
    return image.id;
}

// Stores the pictures under the source's id and key (new ones when empty), then replaces the
// image of that number (ImageReplacedEvent) or adds one with exactly that number without moving
// others (ImageAddedEvent).
CString CTheDocumentGQV::StoreImageAt(int kind, int number, const ImageSource &source, UINT32 flags,
                                      const ImageAdjustments &adjustments)
{
    const bool keepAsFile = flags & kKeepAsFile;
    const StoredPictures stored =
        StoreNewImagePictures(kind, source, keepAsFile, !(flags & kUnreducedDraft), adjustments);
    return StoreImageRecordAt(kind, number, stored.id, stored.key, source, bool(source.picture), keepAsFile,
                              adjustments, false);
}

// Stores the pictures, then inserts a record at the 0-based position (-1: the end), moving the
// images behind it up by one without events; ImageAddedEvent.
CString CTheDocumentGQV::InsertImage(int kind, int position, const ImageSource &source, UINT32 flags,
                                     const ImageAdjustments &adjustments)
{
    const bool keepAsFile = flags & kKeepAsFile;
    const StoredPictures stored =
        StoreNewImagePictures(kind, source, keepAsFile, !(flags & kUnreducedDraft),
                              (flags & kNeutralAdjustments) ? ImageAdjustments() : adjustments);
    return InsertImageAt(kind, position, stored.id, stored.key, source, bool(source.picture), keepAsFile, adjustments);
}

// Stores the pictures, then replaces those of the image numbered index + 1 and its files;
// ImageReplacedEvent.
CString CTheDocumentGQV::UpdateImage(int kind, int index, const ImageSource &source, UINT32 flags,
                                     const ImageAdjustments &adjustments)
{
    // An absent image fails before any picture is written, so no storage is left behind.
    GetImagesList(kind).GetByNumber(index + 1, kImageListGroup);
    const bool keepAsFile = flags & kKeepAsFile;
    const StoredPictures stored =
        StoreNewImagePictures(kind, source, keepAsFile, !(flags & kUnreducedDraft), adjustments);
    return StoreImageRecordAt(kind, index + 1, stored.id, stored.key, source, bool(source.picture), keepAsFile,
                              adjustments, true);
}

// Rewrites the image's pictures from `picture` (with its kept-as-file flag and recorded
// adjustments), re-enters a cached picture, raises ImageReplacedEvent. Without a picture nothing
// is stored and the event is still raised. The record does not change.
void CTheDocumentGQV::ReplaceImagePicture(const CString &imageId, IBitmap *picture)
{
    const CImageRecord &record = ImageOf(imageId);
    const int kind = LocateImage(imageId);
    const IBitmapPtr draft =
        d->m_imageStorage.ReplacePictures(imageId, kind, picture, record.flags & kKeptAsFile, d->m_draftSize,
                                          d->m_finalImageSize, record.GetAdjustments());
    if (draft && d->m_pictureCache.Contains(imageId))
        d->m_pictureCache.Add(imageId, draft.get(), record.colourCorrection,
                              record.chromaKey.IsOn ? record.chromaKey : GetDefaultChromaKey(imageId), record.rotation);
    RaiseEvent(ImageReplacedEvent(imageId, int(record.number)));
    SetModified();
}

// ---- Copying ----

// Copies an image with its per-image storage from another job file store to the position (-1:
// the end), holding the store lock to the end; ImageAddedEvent. Another kind of store: "" and
// nothing changes.
CString CTheDocumentGQV::ImportImage(int position, CTheDocumentImpl *sourceStore, const CString &imageId, bool newKey)
{
    const int kind = sourceStore->GetImageType(imageId);
    auto *source = dynamic_cast<CTheDocumentGQV *>(sourceStore);
    if (!source)
        return CString();
    // The copy would take the place of this job's own image of that id, pictures and all.
    if (LocateImage(imageId) != 0)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "documentimagesgqv", __LINE__);
    std::lock_guard<std::recursive_mutex> hold(d->m_imageStorage.Lock());
    CImageRecord record = source->ImageOf(imageId);
    // An image added without a picture has no storage to copy.
    if (!(record.flags & kNoPicture))
        d->m_imageStorage.CopyFrom(source->d->m_imageStorage, kind, imageId);
    CImagesList &list = GetImagesList(kind);
    if (position == -1)
        position = list.GetCount(kImageListGroup);
    MakeRoomAt(list, position);
    record.number = position + 1;
    if (newKey)
        record.key = MakeRandomKeyCode();
    list.Add(record, kImageListGroup);
    RaiseImageAdded(imageId, record.number, followsImports());
    SetModified(GqvTopic::Images);
    return imageId;
}

// Adds a copy of another store's image record as it is (number, flags and files), with its
// pictures: a job file store's per-image storage is copied; of any other store only a draft of
// its full picture is written. ImageAddedEvent without follow; the modified flag is the caller's.
CString CTheDocumentGQV::CopyImageFromStore(CTheDocumentImpl *sourceStore, const CImageRecord &record)
{
    const int kind = sourceStore->GetImageType(record.id);
    if (auto *source = dynamic_cast<CTheDocumentGQV *>(sourceStore)) {
        if (!(record.flags & kNoPicture))
            d->m_imageStorage.CopyFrom(source->d->m_imageStorage, kind, record.id);
    } else {
        const IBitmapPtr full = sourceStore->GetImageFullPicture(record.id);
        d->m_imageStorage.WritePictures(record.id, kind, full.get(), true, d->m_draftSize, d->m_finalImageSize,
                                        sourceStore->GetImageAdjustments(record.id));
    }
    GetImagesList(kind).Add(record, kImageListGroup);
    RaiseImageAdded(record.id, record.number, false);
    // Saved with the job, but whether the job counts as modified is the caller's to say.
    d->m_changed.set(size_t(GqvTopic::Images));
    return record.id;
}

// A copy of the image (flag 0x0008) after its source, or after the last image where
// KeepsImageNumbers; its pictures are copied and it stays stored in the file when its source is.
// The corrections, mask and background are copied through their setters (each raising its own
// event), details and extras with copyDetails. ImageImportStartEvent ... ImageImportStopEvent(1).
// An image without a picture: "" and no event.
CString CTheDocumentGQV::DuplicateImage(const CString &imageId, bool copyDetails)
{
    const CImageRecord source = ImageOf(imageId);
    if (source.flags & kNoPicture)
        return CString();
    RaiseEvent(ImageImportStartEvent());
    const int kind = LocateImage(imageId);
    const CString copyId = MakeNewKey();
    const CString copyKey = MakeRandomKeyCode();
    d->m_imageStorage.Copy(kind, copyId, imageId);

    ImageSource files;
    files.imageFile = source.file;
    files.maskFile = maskFileOf(source);
    // The copy's pictures are those just copied; it stays kept as a file only when its source is, so
    // that the final picture of an image stored in the job is read from the job.
    const bool keptAsFile = source.flags & kKeptAsFile;
    const ImageAdjustments adjustments = source.GetAdjustments();
    CImagesList &list = GetImagesList(kind);
    CString id;
    if (KeepsImageNumbers(kind)) {
        const LONG last = list.GetAt(list.GetCount(kImageListGroup) - 1, kImageListGroup).number;
        id = StoreImageRecordAt(kind, last + 1, copyId, copyKey, files, true, keptAsFile, adjustments, false);
    } else {
        id = InsertImageAt(kind, source.number, copyId, copyKey, files, true, keptAsFile, adjustments);
    }
    CImageRecord &copy = list.GetImage(id);
    copy.flags |= kDuplicate;
    if (source.flags & CImageRecord::FlagAdjustments)
        copy.SetAdjustments(adjustments);

    if (copyDetails) {
        SetImageDetails(id, source.values);
        SetImageExtras(id, source.details);
    }
    SetImageCropScale(id, source.crop, CString());
    SetImageColourCorrection(id, source.colourCorrection);
    SetImageChromaKey(id, source.chromaKey);
    SetImageRotation(id, int(source.rotation));
    if (source.flags & CImageRecord::FlagMaskOn) {
        SetImageMask(id, GetImageMask(imageId));
        SetImageMaskOn(id, true);
    }
    if (source.flags & CImageRecord::FlagBackgroundOn) {
        SetImageBackground(id, GetImageBackground(imageId));
        SetImageBackgroundOn(id, true);
    }
    RaiseEvent(ImageImportStopEvent(1));
    return id;
}

// ---- Removing and renumbering ----

std::pair<int, LONG> CTheDocumentGQV::RemoveImage(const CString &id)
{
    // A copy: the caller's text may be the record's own id, which the removal destroys.
    const CString imageId = id;
    const LONG number = ImageOf(imageId).number;
    const int kind = LocateImage(imageId);
    RaiseEvent(ImageRemovingEvent(imageId, int(number)));
    DetachImageFromPages(imageId);
    d->m_imageStorage.Destroy(kind, imageId);
    d->m_imageLists[kind].Remove(imageId);
    d->m_pictureCache.Unload(imageId);
    RemoveImagePages(imageId);
    RaiseEvent(ImageRemovedEvent(imageId, int(number)));
    SetModified(GqvTopic::Images);
    return {kind, number};
}

int CTheDocumentGQV::RenumberImages(int kind)
{
    CImagesList &list = GetImagesList(kind);
    std::vector<std::pair<CString, LONG>> changed;
    for (int i = 0; i < list.GetCount(kImageListGroup); ++i) {
        if (list.GetAt(i, kImageListGroup).number == i + 1)
            continue;
        CImageRecord record = list.GetAt(i, kImageListGroup);
        record.number = i + 1;
        changed.emplace_back(record.id, record.number);
        list.Replace(i, std::move(record), kImageListGroup);
    }
    if (!changed.empty())
        SetModified(GqvTopic::Images);
    for (const auto &[id, number] : changed)
        RaiseEvent(ImageChangedEvent(id, int(number)));
    return int(changed.size());
}

void CTheDocumentGQV::RenumberAfterRemoval(int kind, const std::vector<LONG> &removedNumbers)
{
    if (KeepsImageNumbers(kind))
        return;
    RenumberImages(kind);
    // The next imported image still lands after the same image: the images import's position drops
    // by the images removed before it (their numbers were still index + 1).
    int &position = GetImportPlacement().ImportInsertIndex;
    if (position < 0)
        return;
    int before = 0;
    for (const LONG number : removedNumbers)
        if (number - 1 < position)
            ++before;
    position -= before;
}

// ImageRemovingEvent, ImageRemovedEvent, then ImageChangedEvent for each renumbered image (no
// renumbering where KeepsImageNumbers). Lowers the import's position by the images removed before
// it.
void CTheDocumentGQV::DeleteImage(const CString &imageId)
{
    const auto [kind, number] = RemoveImage(imageId);
    RenumberAfterRemoval(kind, {number});
}

// Removes each image in the order given (stopping at the first unknown id, leaving the earlier
// ones removed and nothing renumbered), then renumbers each kind met, in ascending order.
void CTheDocumentGQV::DeleteImages(const IdList &imageIds)
{
    std::map<int, std::vector<LONG>> removed;
    for (const CString &id : imageIds) {
        const auto [kind, number] = RemoveImage(id);
        removed[kind].push_back(number);
    }
    for (const auto &[kind, numbers] : removed)
        RenumberAfterRemoval(kind, numbers);
}

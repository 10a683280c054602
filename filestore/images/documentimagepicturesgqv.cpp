// CTheDocumentGQV, part: the pictures of images (stored, cached, fully processed and from outside
// files), their files, reloading and relinking them, and quarter turns of the stored draft.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "document/documentruntime.h"
#include "filestore/images/imagerecordflags.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "model/images/applyadjustments.h"
#include "platform/com/comerror.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

[[noreturn]] void raise(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, "documentimagesgqv", line);
}

// A new picture loaded from the file, or null when the file does not load.
IBitmapPtr loadFile(const CString &path, LONG flags)
{
    IBitmapPtr picture = CreateBitmapObject();
    if (!picture)
        raise(E_NOINTERFACE, "E_NOINTERFACE", __LINE__);
    ComCheck(picture->Initialize(0));
    ComCheck(picture->PrepareLoad(0, 0));
    return picture->LoadFile(path.GetString(), flags) == S_OK ? picture : nullptr;
}

bool isFile(const CString &path)
{
    return !path.IsEmpty() && QFileInfo(NativePath(path)).isFile();
}

QDateTime modifiedTime(const CString &path)
{
    return QFileInfo(NativePath(path)).lastModified();
}

PictureSize sizeOf(IBitmap *picture)
{
    PictureSize size;
    if (picture) {
        LONG width = 0, height = 0;
        picture->GetWidth(&width);
        picture->GetHeight(&height);
        size = {int(width), int(height)};
    }
    return size;
}

} // namespace

ChromaKeyParameters CTheDocumentGQV::ChromaKeyOf(const CImageRecord &record)
{
    return record.chromaKey.IsOn ? record.chromaKey : GetDefaultChromaKey(record.id);
}

void CTheDocumentGQV::CacheImage(const CImageRecord &record, IBitmap *draft)
{
    d->m_pictureCache.Add(record.id, draft, record.colourCorrection, ChromaKeyOf(record), record.rotation);
}

void CTheDocumentGQV::SetChromaKeyProvider(ChromaKeyProvider *provider)
{
    CTheDocumentImpl::SetChromaKeyProvider(provider);
    d->m_pictureCache.UnloadAll();
}

// GetCachedImagePicture, first entering the stored draft into the cache when it is not there.
IBitmapPtr CTheDocumentGQV::GetImagePicture(const CString &imageId, int mode)
{
    const CImageRecord &record = ImageOf(imageId);
    if (record.flags & kNoPicture)
        return nullptr;
    if (IBitmapPtr cached = GetCachedImagePicture(imageId, mode))
        return cached;
    const IBitmapPtr draft = LoadImagePicture(imageId, false);
    CacheImage(ImageOf(imageId), draft.get());
    return GetCachedImagePicture(imageId, mode);
}

// What the cache holds: mode 0 the draft as entered, 1 and 3 the processed picture without the
// chroma key, 2 and 4 the keyed one (else the processed one). Null when not cached; another mode
// raises CMyException E_UNEXPECTED (documentimagesgqv).
IBitmapPtr CTheDocumentGQV::GetCachedImagePicture(const CString &imageId, int mode)
{
    if (ImageOf(imageId).flags & kNoPicture)
        return nullptr;
    switch (mode) {
    case 0:
        return d->m_pictureCache.GetImageObject(imageId);
    case 1:
    case 3:
        return d->m_pictureCache.GetBitmap(imageId, true);
    case 2:
    case 4:
        return d->m_pictureCache.GetBitmap(imageId, false);
    default:
        raise(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    }
}

// 1 without a picture; S_OK when the final picture (stored or outside file) can be read;
// E_CANNOT_FIND_IMAGE_FILE when it or its file is missing, E_CANNOT_OPEN_IMAGE_FILE when the
// file exists but cannot be read. Never raises for a missing or unreadable picture.
HRESULT CTheDocumentGQV::CheckImagePicture(const CString &imageId)
{
    const CImageRecord &record = ImageOf(imageId);
    if (record.flags & kNoPicture)
        return S_FALSE;
    if (!(record.flags & kKeptAsFile)) {
        try {
            LoadImagePicture(imageId, true);
            return S_OK;
        } catch (const CMyException &) {
        } catch (const _com_error &) {
        } catch (const Archive::Exception &) {
        }
        return E_CANNOT_FIND_IMAGE_FILE;
    }
    const CString path = GetImageFiles(imageId).image;
    if (!isFile(path))
        return E_CANNOT_FIND_IMAGE_FILE;
    return loadFile(path, 0) ? S_OK : E_CANNOT_OPEN_IMAGE_FILE;
}

IBitmapPtr CTheDocumentGQV::LoadPictureFromFile(const CString &imageId, bool applyAdjustments)
{
    const ImageFileNames files = GetImageFiles(imageId);
    if (files.image.IsEmpty())
        raise(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    const IBitmapPtr picture = loadFile(files.image, 0);
    if (!picture)
        raise(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    if (!files.mask.IsEmpty()) {
        const IBitmapPtr mask = loadFile(files.mask, 24);
        if (!mask)
            return nullptr;
        ComCheck(picture->SetMask(mask.get()));
    }
    // Keeps the file's bytes, so that a picture written unchanged is written as the file was.
    ComPtr<IBitmapStream> stream;
    if (SUCCEEDED(picture.query(stream)) && stream)
        ComCheck(stream->SetFileMode(1));
    if (applyAdjustments && !ApplyImageAdjustments(picture.get(), ImageOf(imageId).GetAdjustments()))
        return nullptr;
    return picture;
}

// The stored final picture as it is, or for an image kept as a file LoadPictureFromFile with its
// adjustments. Raises what those raise; null when a mask file does not load.
IBitmapPtr CTheDocumentGQV::GetImageFinalPicture(const CString &imageId)
{
    if (ImageOf(imageId).flags & kKeptAsFile)
        return LoadPictureFromFile(imageId, true);
    return LoadImagePicture(imageId, true);
}

// The final picture with the record's adjustments, turned by the free rotation (with the profile
// key's colour in the corners when the picture offers IBitmapRotator), keyed by the hue key (own
// when on, else the provider's), then colour-corrected. Null without a picture or when a turn or
// keying call fails; a step whose interface the picture lacks is skipped (profile keying has none
// yet).
IBitmapPtr CTheDocumentGQV::GetImageFullPicture(const CString &imageId)
{
    const CImageRecord record = ImageOf(imageId);
    if (record.flags & kNoPicture)
        return nullptr;
    IBitmapPtr picture;
    if (record.flags & kKeptAsFile) {
        picture = LoadPictureFromFile(imageId, true);
    } else {
        // The stored final carries its import adjustments; the record adds the turns made since.
        picture = LoadImagePicture(imageId, true);
        if (picture && !ApplyImageAdjustments(picture.get(), record.GetAdjustments()))
            return nullptr;
    }
    if (!picture)
        return nullptr;
    const ChromaKeyParameters key = ChromaKeyOf(record);
    if (record.rotation != 0 && !RotatePicture(picture.get(), key, record.rotation))
        return nullptr;
    if (key.IsOn && !ApplyChromaKey(picture.get(), key, record.rotation))
        return nullptr;
    if (record.colourCorrection != ColourCorrection())
        ApplyColourCorrection(picture.get(), record.colourCorrection);
    return picture;
}

// Of the full picture, else of the cached mode-0 picture; 0 x 0 without one.
PictureSize CTheDocumentGQV::GetImagePictureSize(const CString &imageId, bool fullPicture)
{
    return sizeOf((fullPicture ? GetImageFullPicture(imageId) : GetImagePicture(imageId, 0)).get());
}

// Titles without extension, or for an image kept as a file with `withExtension` the file names;
// two empty texts for an unknown image.
ImageFileNames CTheDocumentGQV::GetImageFileNames(const CString &imageId, bool withExtension)
{
    if (!ImageExists(imageId))
        return {};
    CImageRecord &record = ImageOf(imageId);
    const bool names = withExtension && (record.flags & kKeptAsFile);
    auto name = [&](const CString &file) { return names ? GetFileName(file) : GetFileTitle(file); };
    return {name(record.file), name(MaskFileOf(record))};
}

// The record's image file as stored; empty for an unknown image.
CString CTheDocumentGQV::GetImageFile(const CString &imageId)
{
    return ImageExists(imageId) ? ImageOf(imageId).file : CString();
}

// The image and mask files resolved as ResolveImageFile does; empty texts for an unknown image.
ImageFileNames CTheDocumentGQV::GetImageFiles(const CString &imageId)
{
    if (!ImageExists(imageId))
        return {};
    CImageRecord &record = ImageOf(imageId);
    const CString &mask = MaskFileOf(record);
    return {ResolveImageFile(record.file), mask.IsEmpty() ? CString() : ResolveImageFile(mask)};
}

// For an image kept as a file: loads its files again, rewrites the draft (with the adjustments),
// re-enters a cached picture, marks the job modified and raises ImageChangedEvent. False, with
// nothing changed, for another image or when a file is missing or does not load.
bool CTheDocumentGQV::RefreshImage(const CString &imageId)
{
    if (!(ImageOf(imageId).flags & kKeptAsFile))
        return false;
    const ImageFileNames files = GetImageFiles(imageId);
    if (files.image.IsEmpty())
        return false;
    const IBitmapPtr picture = loadFile(files.image, 0);
    if (!picture)
        return false;
    if (!MaskFileOf(ImageOf(imageId)).IsEmpty()) {
        const IBitmapPtr mask = files.mask.IsEmpty() ? nullptr : loadFile(files.mask, 24);
        if (!mask)
            return false;
        ComCheck(picture->SetMask(mask.get()));
    }
    const IBitmapPtr draft = MakeColourBitmapCopy(picture, d->m_draftSize, true);
    if (!draft)
        return false;
    const CImageRecord &record = ImageOf(imageId);
    if (!ApplyImageAdjustments(draft.get(), record.GetAdjustments()))
        return false;
    d->m_imageStorage.WriteDraft(imageId, LocateImage(imageId), draft.get());
    if (d->m_pictureCache.Contains(imageId))
        CacheImage(record, draft.get());
    SetModified();
    RaiseEvent(ImageChangedEvent(imageId, int(record.number)));
    return true;
}

// Points the image at the newest existing file among its file and the same title with PNG, JPG
// and JPEG, then RefreshImage. False when none exists.
bool CTheDocumentGQV::RefreshRenamedImage(const CString &imageId)
{
    const CString stored = ImageOf(imageId).file;
    CString best = FindImageFile(stored);
    QDateTime bestTime = best.IsEmpty() ? QDateTime() : modifiedTime(best);
    const CString folder = GetDirectory(stored), title = GetFileTitle(stored);
    for (const char *extension : {"PNG", "JPG", "JPEG"}) {
        // Each as written and in lower case, as ResolveImageFile tries them: names are case-sensitive here.
        for (const CString &ext : {CString(extension), CString(extension).MakeLower()}) {
            const CString name = title + CString(".") + ext;
            const CString found = FindImageFile(folder.IsEmpty() ? name : CombinePath(folder, name));
            if (found.IsEmpty() || found == best)
                continue;
            const QDateTime time = modifiedTime(found);
            if (best.IsEmpty() || time > bestTime) {
                best = found;
                bestTime = time;
            }
        }
    }
    if (best.IsEmpty())
        return false;
    SetImageFile(imageId, folder.IsEmpty() ? GetFileName(best) : best, std::nullopt);
    return RefreshImage(imageId);
}

// Adds the quarter turns (1 to 3) to the record's adjustments and turns the stored draft alike
// (the final picture takes them when loaded); re-enters a cached picture; ImageChangedEvent.
// Answers 0, changing nothing, for an image without a draft, else 1.
int CTheDocumentGQV::SetImageOrientation(const CString &imageId, int quarterTurns)
{
    if (ImageOf(imageId).flags & kNoPicture)
        return 0;
    const IBitmapPtr draft = LoadImagePicture(imageId, false);
    if (!draft)
        return 0;
    // The draft first: a failure leaves the record and the stored pictures as they were.
    ComCheck(draft->Rotate(quarterTurns * 0.25));
    d->m_imageStorage.WriteDraft(imageId, LocateImage(imageId), draft.get());
    CImageRecord &record = ImageOf(imageId);
    ImageAdjustments adjustments = record.GetAdjustments();
    adjustments.Orientation = ((adjustments.Orientation + quarterTurns) % 4 + 4) % 4;
    record.SetAdjustments(adjustments);
    if (d->m_pictureCache.Contains(imageId))
        CacheImage(record, draft.get());
    SetImageChanged(imageId);
    RaiseEvent(ImageChangedEvent(imageId, int(record.number)));
    return 1;
}

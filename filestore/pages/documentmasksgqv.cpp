// CTheDocumentGQV, part: masks, each a key with a code and a paired picture stream in "@Masks",
// stored once per distinct picture and purged at saving once no image links to them.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/gqvfailure.h"
#include "filestore/pages/liststorage.h"
#include "filestore/pages/picturestreams.h"

#include <vector>

namespace {

constexpr const char *kMasksSource = "documentmasksgqv";
constexpr const char *kMasksStorage = "@Masks";

// The names of the mask streams of the storage that no image links to.
std::vector<CString> unlinkedStreams(IStorage *storage, const CObjectLinksOneMany &links)
{
    ComPtr<IEnumSTATSTG> elements;
    const HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.put());
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    std::vector<CString> unlinked;
    STATSTG element;
    while (elements->Next(1, &element, nullptr) == S_OK) {
        const CString name(element.pwcsName);
        if (name.GetLength() > 1 && name[0] == u'-' && links.GetMany(name.Mid(1)).empty())
            unlinked.push_back(name);
    }
    return unlinked;
}

} // namespace

// Stores the picture once under the digest of its graphic stream; a present key changes nothing.
// A null picture raises _com_error E_POINTER; a failure to store raises and adds no record.
CString CTheDocumentGQV::AddMask(IBitmap *picture, const CString &code)
{
    if (!picture)
        RaiseComError(E_POINTER);
    const CString key = gqv::ComputeStreamKey(CGraphicValue(picture, CGraphicValue::Key{}), d->m_draftSize);
    ComCheck(picture->PrepareLoad(0, 0));
    if (d->m_pictures.masks.Contains(key))
        return key;
    const IBitmapPtr draft = gqv::MakeDraftPicture(picture, d->m_draftSize, kMasksSource);
    const ComPtr<IStorage> storage = OpenTopicStorage(kMasksStorage, true);
    gqv::WritePairedPictures(OpenStream(storage.get(), MakeKeyElementName(key), true).get(), draft.get(), picture);
    d->m_pictures.masks.Set(key, CodedEntry{code, CString(), 0});
    SetModified(GqvTopic::Masks);
    return key;
}

IBitmapPtr CTheDocumentGQV::LoadMaskPicture(const CString &key, bool full)
{
    if (!StorageExists(d->m_root.get(), CString(kMasksStorage)))
        return nullptr;
    const ComPtr<IStorage> storage = OpenTopicStorage(kMasksStorage, false);
    const CString name = MakeKeyElementName(key);
    if (!StreamExists(storage.get(), name))
        return nullptr;
    try {
        return gqv::ReadPairedPicture(OpenStream(storage.get(), name, false).get(), full, kMasksSource);
    } catch (...) {
        // A mask that cannot be read cuts nothing out.
        return nullptr;
    }
}

// The mask turned by 1 to 3 quarter turns (other rotations: as stored), through the caches. Null
// for an unknown key or a picture that cannot be read; a missing picture is cached as such.
IBitmapPtr CTheDocumentGQV::GetMaskImage(const CString &maskKey, int rotation, bool full)
{
    if (!d->m_pictures.masks.Contains(maskKey))
        return nullptr;
    CMaskPictureCache &cache = full ? d->m_pictures.maskFulls : d->m_pictures.maskDrafts;
    if (cache.Contains(maskKey, rotation))
        return cache.Get(maskKey, rotation);
    try {
        const IBitmapPtr picture = LoadMaskPicture(maskKey, full);
        if (rotation >= 1 && rotation <= 3) {
            // Turning no picture fails: such a result is asked again next time.
            if (!picture)
                return nullptr;
            ComCheck(picture->Rotate(rotation * 0.25));
        }
        cache.Put(maskKey, rotation, picture.get());
        return picture;
    } catch (...) {
        // A mask that cannot be read or turned cuts nothing out.
        return nullptr;
    }
}

// Removes the record, its stream and its cached pictures; an unknown key changes nothing.
// Failures raise; the job is marked modified only when something was removed.
void CTheDocumentGQV::DeleteMask(const CString &maskKey)
{
    if (!d->m_pictures.masks.Contains(maskKey))
        return;
    d->m_pictures.maskDrafts.RemoveAllOf(maskKey);
    d->m_pictures.maskFulls.RemoveAllOf(maskKey);
    d->m_pictures.masks.Remove(maskKey);
    SetModified(GqvTopic::Masks);
    gqv::DestroyPictureStream(*this, kMasksStorage, maskKey);
}

CString CTheDocumentGQV::GetMaskCode(const CString &maskKey)
{
    return gqv::CodeOf(d->m_pictures.masks, maskKey);
}

IdList CTheDocumentGQV::GetMasks()
{
    return gqv::CodedIds(d->m_pictures.masks);
}

// None when the image's mask is off; else its mask turned like the image, full when mode is not 0.
IBitmapPtr CTheDocumentGQV::GetImageMaskPicture(const CString &imageId, int mode)
{
    if (!IsImageMaskOn(imageId))
        return nullptr;
    const CString maskKey = GetImageMask(imageId);
    // The mask turns with the image it cuts out.
    const LONG turns = ImageOf(imageId).GetAdjustments().Orientation;
    return GetMaskImage(maskKey, int(turns), mode != 0);
}

void CTheDocumentGQV::PurgeMasks()
{
    CObjectLinksOneMany &links = d->m_pictures.maskLinks;
    for (const CString &maskKey : links.GetAllOne())
        for (const CString &imageId : links.GetMany(maskKey))
            if (!ImageExists(imageId)) {
                links.Remove(imageId);
                SetModified();
            }
    const ComPtr<IStorage> storage = OpenTopicStorage(kMasksStorage, true);
    for (const CString &name : unlinkedStreams(storage.get(), links)) {
        const CString maskKey = name.Mid(1);
        if (d->m_pictures.masks.Contains(maskKey))
            d->m_pictures.masks.Remove(maskKey);
        const HRESULT hr = DestroyElementIfAny(storage.get(), name);
        if (FAILED(hr))
            RaiseStoreFailure(hr, __LINE__);
        d->m_pictures.maskDrafts.RemoveAllOf(maskKey);
        d->m_pictures.maskFulls.RemoveAllOf(maskKey);
        SetModified();
    }
}

void CTheDocumentGQV::ReadMasks()
{
    gqv::ReadListStorage(
        *this, kMasksStorage, kMasksSource, [&](Archive &ar) { ::ReadMasks(ar, d->m_pictures.masks, &d->m_duplicateIds); },
        d->m_pictures.maskLinks);
    if (!StorageExists(d->m_root.get(), CString(kMasksStorage)))
        return;
    // What no image uses (a link of a missing image, a stream no image links to) is purged by the
    // next save; the images are read by now.
    const CObjectLinksOneMany &links = d->m_pictures.maskLinks;
    bool unused = !unlinkedStreams(OpenTopicStorage(kMasksStorage, false).get(), links).empty();
    for (const CString &maskKey : links.GetAllOne())
        for (const CString &imageId : links.GetMany(maskKey))
            unused = unused || !ImageExists(imageId);
    if (unused)
        d->m_changed.set(size_t(GqvTopic::Masks));
}

void CTheDocumentGQV::WriteMasks()
{
    const bool changed = d->m_changed.test(size_t(GqvTopic::Masks));
    if (changed)
        PurgeMasks();
    gqv::WriteListStorage(
        *this, kMasksStorage, changed, [&](Archive &ar) { ::WriteMasks(ar, d->m_pictures.masks); }, d->m_pictures.maskLinks);
}

void CTheDocumentGQV::ClearMasks()
{
    d->m_pictures.masks.Clear();
    d->m_pictures.maskLinks.Clear();
    d->m_pictures.maskDrafts.Clear();
    d->m_pictures.maskFulls.Clear();
}

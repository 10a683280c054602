// CTheDocumentGQV, part: masks, each a key with a code and a paired picture stream in "@Masks",
// stored once per distinct picture and purged at saving once no image links to them.
#include "filestore/documentgqv.h"

#include "filestore/gqvfailure.h"
#include "filestore/liststorage.h"
#include "filestore/picturestreams.h"

namespace {

// The code names this file to the picture helpers and the list reader, which take it as an
// argument.
constexpr const char *kSource = "documentmasksgqv";
constexpr const char *kStorage = "@Masks";

} // namespace

// The key is computed from the picture and the draft size. A key already in the table ends the
// call early, so the earlier entry keeps its code and the one passed here is not used. A new mask
// has no image link yet: unless one is in maskLinks by the next save, PurgeMasks removes the mask
// again.
CString CTheDocumentGQV::AddMask(IBitmap *picture, const CString &code)
{
    if (!picture)
        RaiseComError(E_POINTER);
    const CString key = gqv::ComputeStreamKey(CGraphicValue(picture, CGraphicValue::Key{}), m_draftSize);
    ComCheck(picture->PrepareLoad(0, 0));
    if (m_pictures.masks.Contains(key))
        return key;
    const IBitmapPtr draft = gqv::MakeDraftPicture(picture, m_draftSize, kSource);
    const ComPtr<IStorage> storage = OpenTopicStorage(kStorage, true);
    // Written before the table entry is set, so a write that throws leaves no key in the table
    // without its picture.
    gqv::WritePairedPictures(OpenStream(storage.get(), MakeKeyElementName(key), true).get(), draft.get(), picture);
    m_pictures.masks.Set(key, CodedEntry{code, CString(), 0});
    SetModified();
    return key;
}

// Null stands for a missing storage, a missing stream and an unreadable pair alike. The existence
// tests come first because nothing is created here.
IBitmapPtr CTheDocumentGQV::LoadMaskPicture(const CString &key, bool full)
{
    if (!StorageExists(m_root.get(), CString(kStorage)))
        return nullptr;
    const ComPtr<IStorage> storage = OpenTopicStorage(kStorage, false);
    const CString name = MakeKeyElementName(key);
    if (!StreamExists(storage.get(), name))
        return nullptr;
    try {
        return gqv::ReadPairedPicture(OpenStream(storage.get(), name, false).get(), full, kSource);
    } catch (...) {
        // A mask that cannot be read cuts nothing out.
        return nullptr;
    }
}

// Each rotation is cached as a picture of its own, with separate caches for drafts and full
// pictures.
IBitmapPtr CTheDocumentGQV::GetMaskImage(const CString &maskKey, int rotation, bool full)
{
    if (!m_pictures.masks.Contains(maskKey))
        return nullptr;
    CMaskPictureCache &cache = full ? m_pictures.maskFulls : m_pictures.maskDrafts;
    if (cache.Contains(maskKey, rotation))
        return cache.Get(maskKey, rotation);
    try {
        const IBitmapPtr picture = LoadMaskPicture(maskKey, full);
        if (rotation >= 1 && rotation <= 3) {
            // Turning no picture fails: such a result is asked again next time.
            if (!picture)
                return nullptr;
            // Rotate takes a fraction of a full turn and changes the picture in place: rotation 1
            // gives 0.25, rotation 3 gives 0.75. That is why the picture is loaded anew for a
            // rotation instead of turning a cached one.
            ComCheck(picture->Rotate(rotation * 0.25));
        }
        // A rotation outside 1 to 3 is cached unturned under its own number, and for it a null
        // picture reaches the cache as well.
        cache.Put(maskKey, rotation, picture.get());
        return picture;
    } catch (...) {
        return nullptr;
    }
}

// The caches and the table drop the mask before its stream is destroyed, so when the storage call
// fails the mask is already gone from memory and the job is marked modified.
void CTheDocumentGQV::DeleteMask(const CString &maskKey)
{
    if (!m_pictures.masks.Contains(maskKey))
        return;
    m_pictures.maskDrafts.RemoveAllOf(maskKey);
    m_pictures.maskFulls.RemoveAllOf(maskKey);
    m_pictures.masks.Remove(maskKey);
    SetModified();
    const ComPtr<IStorage> storage = OpenTopicStorage(kStorage, true);
    const HRESULT hr = DestroyElementIfAny(storage.get(), MakeKeyElementName(maskKey));
    // A mask whose stream is already gone counts as deleted.
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        RaiseStoreFailure(hr, __LINE__);
}

CString CTheDocumentGQV::GetMaskCode(const CString &maskKey)
{
    return m_pictures.masks.Contains(maskKey) ? m_pictures.masks.Get(maskKey).Code : CString();
}

IdList CTheDocumentGQV::GetMasks()
{
    IdList keys;
    for (const auto &entry : m_pictures.masks)
        keys.append(entry.first);
    return keys;
}

IBitmapPtr CTheDocumentGQV::GetImageMaskPicture(const CString &imageId, int mode)
{
    if (!IsImageMaskOn(imageId))
        return nullptr;
    const CString maskKey = GetImageMask(imageId);
    // The mask turns with the image it cuts out.
    const LONG turns = ImageOf(imageId).GetAdjustments().Orientation;
    // Any mode but 0 asks for the full picture; the orientation is passed on as a count of quarter
    // turns.
    return GetMaskImage(maskKey, int(turns), mode != 0);
}

// Links to images that no longer exist go first, so that a mask used only by deleted images counts
// as unused in the second part. That part goes by the streams in the storage, not by the table.
void CTheDocumentGQV::PurgeMasks()
{
    CObjectLinksOneMany &links = m_pictures.maskLinks;
    for (const CString &maskKey : links.GetAllOne())
        for (const CString &imageId : links.GetMany(maskKey))
            if (!ImageExists(imageId)) {
                links.Remove(imageId);
                SetModified();
            }
    const ComPtr<IStorage> storage = OpenTopicStorage(kStorage, true);
    ComPtr<IEnumSTATSTG> elements;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.put());
    if (FAILED(hr))
        RaiseStoreFailure(hr, __LINE__);
    // The names are gathered first and destroyed afterwards, so the storage does not change under
    // the running enumeration.
    std::vector<CString> unused;
    STATSTG element;
    while (elements->Next(1, &element, nullptr) == S_OK) {
        const CString name(element.pwcsName);
        // A picture stream is named by a dash and its key: "-AB12" belongs to mask "AB12".
        // Elements without the dash, or with nothing after it, are left alone.
        if (name.GetLength() > 1 && name[0] == u'-' && links.GetMany(name.Mid(1)).empty())
            unused.push_back(name);
    }
    for (const CString &name : unused) {
        const CString maskKey = name.Mid(1);
        // A stream without a table entry is destroyed all the same.
        if (m_pictures.masks.Contains(maskKey))
            m_pictures.masks.Remove(maskKey);
        hr = DestroyElementIfAny(storage.get(), name);
        if (FAILED(hr))
            RaiseStoreFailure(hr, __LINE__);
        m_pictures.maskDrafts.RemoveAllOf(maskKey);
        m_pictures.maskFulls.RemoveAllOf(maskKey);
        SetModified();
    }
}

void CTheDocumentGQV::ReadMasks()
{
    gqv::ReadListStorage(*this, kStorage, kSource, [&](Archive &ar) { ::ReadMasks(ar, m_pictures.masks, &m_duplicateIds); },
                         m_pictures.maskLinks);
}

void CTheDocumentGQV::WriteMasks()
{
    // Purging comes first so that the list and links written next no longer name the masks whose
    // streams it destroys.
    PurgeMasks();
    gqv::WriteListStorage(*this, kStorage, [&](Archive &ar) { ::WriteMasks(ar, m_pictures.masks); },
                          m_pictures.maskLinks);
}

// Empties only what is held in memory; the storage and the modified flag stay as they are.
void CTheDocumentGQV::ClearMasks()
{
    m_pictures.masks.Clear();
    m_pictures.maskLinks.Clear();
    m_pictures.maskDrafts.Clear();
    m_pictures.maskFulls.Clear();
}

// CTheDocumentGQV, part: backgrounds, each a key with a code and a paired picture stream in
// "@Backgrounds". A background's id is its key.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/gqvfailure.h"
#include "filestore/pages/liststorage.h"
#include "filestore/pages/picturestreams.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/bytestreams.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/bitmapstream.h"

namespace {

constexpr const char *kBackgroundsSource = "documentbackgroundsgqv";
constexpr const char *kBackgroundsStorage = "@Backgrounds";

[[noreturn]] void fail(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kBackgroundsSource, line);
}

} // namespace

ComPtr<IStorage> CTheDocumentGQV::OpenTopicStorage(const char *name, bool create)
{
    return OpenStorage(d->m_root.get(), CString(name), create);
}

// The picture file's bytes loaded and added as AddBackground; the source is not kept. Empty when
// the bytes do not load (nothing is added).
CString CTheDocumentGQV::AddBackgroundWithSource(const CString &key, const CString &code, const CString &,
                                                 const QByteArray &fileBytes)
{
    const IBitmapPtr picture = CreateBitmapObject();
    ComPtr<IBitmapFileStream> fileStream;
    if (!picture || picture.query(fileStream) == E_NOINTERFACE)
        return CString();
    ComCheck(fileStream->SetLoadOption(0));
    QByteArray bytes = fileBytes;
    const auto source = MakeCom<CBytes_IStream>(&bytes);
    if (FAILED(fileStream->LoadFromFileStream(source.get(), 0)))
        return CString();
    return AddBackground(picture.get(), code, key);
}

// Stores the picture (draft and full) under the key, or under the digest of the picture
// (ComputePictureKey) when no key is given, unless that key is present already (then nothing
// changes). A null picture raises _com_error E_POINTER.
CString CTheDocumentGQV::AddBackground(IBitmap *picture, const CString &code, const CString &key)
{
    const CString backgroundKey = key.IsEmpty() ? gqv::ComputePictureKey(picture) : key;
    if (!picture)
        RaiseComError(E_POINTER);
    ComCheck(picture->PrepareLoad(0, 0));
    if (d->m_pictures.backgrounds.Contains(backgroundKey))
        return backgroundKey;
    const IBitmapPtr draft = gqv::MakeDraftPicture(picture, d->m_draftSize, kBackgroundsSource);
    const ComPtr<IStorage> storage = OpenTopicStorage(kBackgroundsStorage, true);
    gqv::WritePairedPictures(OpenStream(storage.get(), MakeKeyElementName(backgroundKey), true).get(), draft.get(),
                             picture);
    d->m_pictures.backgrounds.Set(backgroundKey, CodedEntry{code, CString(), 0});
    SetModified(GqvTopic::Backgrounds);
    return backgroundKey;
}

IBitmapPtr CTheDocumentGQV::LoadBackgroundPicture(const CString &key, bool full)
{
    const ComPtr<IStorage> storage = OpenTopicStorage(kBackgroundsStorage, true);
    const CString name = MakeKeyElementName(key);
    if (!StreamExists(storage.get(), name))
        fail(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    return gqv::ReadPairedPicture(OpenStream(storage.get(), name, false).get(), full, kBackgroundsSource);
}

// The draft picture through the draft cache: kind 0 the picture as loaded, 2 and 4 the cache's
// working picture; null for an unknown key or a picture that does not load; another kind raises
// CMyException E_UNEXPECTED.
IBitmapPtr CTheDocumentGQV::GetBackgroundImage(const CString &backgroundId, int kind)
{
    if (!d->m_pictures.backgrounds.Contains(backgroundId))
        return nullptr;
    CImageCache &drafts = d->m_pictures.backgroundDrafts;
    if (!drafts.Contains(backgroundId)) {
        try {
            const IBitmapPtr picture = LoadBackgroundPicture(backgroundId, false);
            drafts.Add(backgroundId, picture.get(), ColourCorrection(), ChromaKeyParameters(), 0);
        } catch (...) {
            // A background whose picture cannot be read shows as none.
            return nullptr;
        }
    }
    switch (kind) {
    case 0:
        return drafts.GetImageObject(backgroundId);
    case 2:
    case 4:
        return drafts.GetBitmap(backgroundId, false);
    default:
        fail(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    }
}

// The full picture through the full cache; null for an unknown key. A missing stream raises
// CMyException E_CANNOT_FIND_IMAGE_FILE, an unreadable one its failure.
IBitmapPtr CTheDocumentGQV::GetBackgroundFullImage(const CString &backgroundId)
{
    if (!d->m_pictures.backgrounds.Contains(backgroundId))
        return nullptr;
    CImageCache &fulls = d->m_pictures.backgroundFulls;
    if (!fulls.Contains(backgroundId)) {
        const IBitmapPtr picture = LoadBackgroundPicture(backgroundId, true);
        fulls.Add(backgroundId, picture.get(), ColourCorrection(), ChromaKeyParameters(), 0);
    }
    return fulls.GetBitmap(backgroundId, false);
}

// Removes the record, its stream and its cached pictures; links of images to it stay. An unknown
// key changes nothing; a failure to destroy the stream raises after the record is gone. Marks the
// job modified only when something was removed.
void CTheDocumentGQV::DeleteBackground(const CString &backgroundId)
{
    if (!d->m_pictures.backgrounds.Contains(backgroundId))
        return;
    d->m_pictures.backgroundDrafts.Unload(backgroundId);
    d->m_pictures.backgroundFulls.Unload(backgroundId);
    d->m_pictures.backgrounds.Remove(backgroundId);
    SetModified(GqvTopic::Backgrounds);
    gqv::DestroyPictureStream(*this, kBackgroundsStorage, backgroundId);
}

CString CTheDocumentGQV::GetBackgroundCode(const CString &backgroundId)
{
    return gqv::CodeOf(d->m_pictures.backgrounds, backgroundId);
}

IdList CTheDocumentGQV::GetBackgroundIds()
{
    return gqv::CodedIds(d->m_pictures.backgrounds);
}

std::map<CString, CString> CTheDocumentGQV::GetBackgrounds()
{
    std::map<CString, CString> backgrounds;
    for (const CString &id : GetBackgroundIds())
        backgrounds.emplace(id, id);
    return backgrounds;
}

void CTheDocumentGQV::ReadBackgrounds()
{
    gqv::ReadListStorage(
        *this, kBackgroundsStorage, kBackgroundsSource,
        [&](Archive &ar) { ::ReadBackgrounds(ar, d->m_pictures.backgrounds, &d->m_duplicateIds); },
        d->m_pictures.backgroundLinks);
}

void CTheDocumentGQV::WriteBackgrounds()
{
    gqv::WriteListStorage(
        *this, kBackgroundsStorage, d->m_changed.test(size_t(GqvTopic::Backgrounds)),
        [&](Archive &ar) { ::WriteBackgrounds(ar, d->m_pictures.backgrounds); }, d->m_pictures.backgroundLinks);
}

void CTheDocumentGQV::ClearBackgrounds()
{
    d->m_pictures.backgrounds.Clear();
    d->m_pictures.backgroundLinks.Clear();
    d->m_pictures.backgroundDrafts.UnloadAll();
    d->m_pictures.backgroundFulls.UnloadAll();
}

/*
 * Keeps the image lists and the stored pictures of a job file in nested compound-file storages.
 * Adding an image makes a draft and, if wanted, a final picture from the source, applies the
 * adjustments and writes both through writePicture, whose header Load checks before it hands the
 * stream to the picture. Every element name of an image passes through MakeKeyElementName, so
 * writing, loading, copying, renaming and destroying all meet at the same element. Elements are
 * opened for exclusive use, and the recursive lock keeps threads from opening the same one at
 * once. MakeStoredImageWarmer does the picture work ahead of an add, without touching the job
 * file.
 */
#include "filestore/images/imagestorage.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "document/documentruntime.h"
#include "filestore/filestore.h"
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"
#include "filestore/gqvfailure.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "foundation/archive/archive.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/md5.h"
#include "foundation/errors/myexception.h"
#include "model/details/details.h"
#include "model/images/applyadjustments.h"
#include "platform/com/comerror.h"
#include "platform/com/globalmemory.h"

#include <cstring>

namespace {

constexpr char kSignature[6] = {'<', 'h', 'v', 'z', '>', '\0'};
constexpr WORD kPictureVersion = 0x0100;
// STGM_CREATE replaces an element that already has the name, so creating with this mode is also
// how an old one is overwritten.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE; // 0x1012
constexpr DWORD kReadWrite = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;            // 0x12
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;                      // 0x10

const CString kFinal("@Bitmap-Final");
const CString kDraft("@Bitmap-Draft");

[[noreturn]] void fail(HRESULT hr, int line)
{
    RaiseStoreFailure(hr, line);
}

void check(HRESULT hr, int line)
{
    if (FAILED(hr))
        fail(hr, line);
}

ComPtr<IStorage> openStorage(IStorage *parent, const CString &name, DWORD mode, int line)
{
    ComPtr<IStorage> storage;
    check(parent->OpenStorage(name, nullptr, mode, nullptr, 0, storage.put()), line);
    return storage;
}

ComPtr<IStream> openStream(IStorage *parent, const CString &name, DWORD mode, int line)
{
    ComPtr<IStream> stream;
    check(parent->OpenStream(name, nullptr, mode, 0, stream.put()), line);
    return stream;
}

ComPtr<IStream> createStream(IStorage *parent, const CString &name, int line)
{
    ComPtr<IStream> stream;
    check(parent->CreateStream(name, kCreate, 0, 0, stream.put()), line);
    return stream;
}

// Writes the picture stream from the stream's start and cuts it at the written end.
void writePicture(IStream *stream, IBitmap *picture)
{
    ArchiveStream ar(stream);
    ar.Seek(0, STREAM_SEEK_SET);
    ar.Write(kSignature, sizeof kSignature);
    ar.WriteWord(kPictureVersion);
    // Compact form: a picture loaded from a file keeps that file's bytes while its pixels stay.
    ComCheck(picture->PrepareLoad(1, 2));
    ComCheck(picture->Save(stream, FALSE));
    // A rewritten stream may have held a longer picture, whose tail would otherwise stay: 500
    // bytes written over 800 are cut to 500.
    ar.SetSize(ar.Seek(0, STREAM_SEEK_CUR));
}

IBitmapPtr makeDraft(IBitmap *source, UINT32 budget, const ImageAdjustments &adjustments, bool resizeDraftOnly)
{
    // The first true forces a copy even when no reduction is needed, so the adjustments below
    // change the draft's own pixels and not the caller's source.
    IBitmapPtr draft = MakeColourBitmapCopy(IBitmapPtr(source), budget, true, resizeDraftOnly);
    if (!draft)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "documentimagesgqv", __LINE__);
    ApplyImageAdjustments(draft.get(), adjustments);
    return draft;
}

IBitmapPtr makeFinal(IBitmap *source, UINT32 budget, const ImageAdjustments &adjustments, bool resizeDraftOnly)
{
    // The same flag decides on the copy and on the adjusting. The two must stay tied: adjusting
    // without a forced copy could alter the source.
    const bool changes = adjustments.IsSet();
    IBitmapPtr final = MakeColourBitmapCopy(IBitmapPtr(source), budget, changes, resizeDraftOnly);
    if (!final)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "documentimagesgqv", __LINE__);
    // Without a change the final picture may be the source itself, which must stay as given.
    if (changes)
        ApplyImageAdjustments(final.get(), adjustments);
    return final;
}

// Writes what `make` answers into a scratch stream that is thrown away, so that the derived-result
// cache holds its stored form. Failures are left for the add, which meets them again and reports them.
template <class Make> void warmStoredForm(IBitmap *source, Make make)
{
    try {
        if (!source)
            return;
        const IBitmapPtr picture = make(source);
        ComPtr<IStream> scratch;
        // TRUE leaves the memory to the stream, which frees it when its last reference goes at the
        // end of the block.
        ComCheck(CreateStreamOnHGlobal(nullptr, TRUE, scratch.put()));
        writePicture(scratch.get(), picture.get());
    } catch (...) {
        // The add meets the same failure again and reports it.
    }
}

bool validElementName(const CString &key)
{
    // The "-" put in front makes 30 units into 31, the longest element name a compound file takes.
    // The four characters tested next are the ones it does not allow in a name.
    if (key.GetLength() > 30)
        return false;
    for (const char16_t c : {u'/', u'\\', u':', u'!'})
        if (key.Find(c) >= 0)
            return false;
    return true;
}

} // namespace

// Budgets, options and adjustments are read now and captured by value, so the answered function
// needs neither the document nor the options when it runs later. They must equal what the add
// itself will use, or the warmed results will not be the ones it asks for. A document with another
// implementation than CTheDocumentGQV gives an empty function, which has to be tested before it is
// called.
std::function<void(IBitmap *)> MakeStoredImageWarmer(CTheDocument &document, int kind,
                                                     const ImageAdjustments &adjustments, bool withFinal)
{
    const QSharedPointer<CTheDocumentImpl> impl = document.GetImplementation();
    const auto *store = dynamic_cast<const CTheDocumentGQV *>(impl.data());
    if (!store)
        return {};
    const UINT32 draftBudget = impl->GetImageDraftSize(kind);
    const UINT32 finalBudget = gqv::ImageStorage::FinalBudget(*store);
    const bool resizeDraftOnly = GetOptions().ResizeDraftOnly;
    // In the add's order: the draft is made before the final picture, which may be the source itself.
    return [=](IBitmap *source) {
        warmStoredForm(source,
                       [&](IBitmap *picture) { return makeDraft(picture, draftBudget, adjustments, resizeDraftOnly); });
        if (withFinal)
            warmStoredForm(source, [&](IBitmap *picture) {
                return makeFinal(picture, finalBudget, adjustments, resizeDraftOnly);
            });
    };
}

CString MakeKeyElementName(const CString &key)
{
    if (validElementName(key))
        return CString("-") + key;
    // Such keys come from orders and databases; a digest keeps them apart within 23 units.
    const QString text = key.qstring();
    uint8_t digest[16];
    // The length is in bytes, two for each UTF-16 unit: a key of 40 units is digested as 80 bytes.
    // Existing job files hold names made this way, so another input or digest would no longer find
    // their elements.
    MD5Digest(digest, text.utf16(), size_t(text.size()) * 2);
    return CString("-") + MakeKeyFromGuid(digest);
}

namespace gqv {

CString ImagesStorageName(int kind)
{
    return CString(kind == kIndividualImages ? "@Images-Individual" : "@Images-Group");
}

// Static, so that the warmer can ask for the budget with only the store at hand.
UINT32 ImageStorage::FinalBudget(const CTheDocumentGQV &store)
{
    return store.d->m_finalImageSize;
}

IStorage *ImageStorage::root() const
{
    // Without an open root storage every call that needs it ends here with E_POINTER instead of
    // using a null pointer.
    if (!m_store.d->m_root)
        fail(E_POINTER, __LINE__);
    return m_store.d->m_root.get();
}

bool ImageStorage::readOnly() const
{
    return m_store.d->m_readOnly;
}

ComPtr<IStorage> ImageStorage::openImages(int kind, bool create)
{
    IStorage *parent = root();
    const CString name = ImagesStorageName(kind);
    ComPtr<IStorage> images;
    HRESULT hr = parent->OpenStorage(name, nullptr, readOnly() ? kRead : kReadWrite, nullptr, 0, images.put());
    // Only a missing storage is created. Any other failure goes on to the check and raises, as
    // does a missing storage when the caller passed false or the job is read-only.
    if (hr == STG_E_FILENOTFOUND && create && !readOnly())
        hr = parent->CreateStorage(name, kCreate, 0, 0, images.put());
    check(hr, __LINE__);
    return images;
}

ComPtr<IStorage> ImageStorage::openImage(IStorage *images, const CString &id)
{
    // The mode follows the one openImages used for the parent, since a storage opened for reading
    // cannot give out a writable child.
    return openStorage(images, MakeKeyElementName(id), readOnly() ? kRead : kReadWrite, __LINE__);
}

void ImageStorage::ReadList(int kind, CImagesList &list, DuplicateIdsReport *duplicates)
{
    // Only a missing list is an empty one.
    if (!CTheDocumentGQV::StorageExists(root(), ImagesStorageName(kind)))
        return;
    // The list is only read, so reading access is enough even in a writable job.
    const ComPtr<IStorage> images = openStorage(root(), ImagesStorageName(kind), kRead, __LINE__);
    if (!CTheDocumentGQV::StreamExists(images.get(), kList))
        return;
    WholeStream whole(openStream(images.get(), kList, kRead, __LINE__).get());
    Archive &ar = whole.archive();
    // A newer program's list is skipped: the job opens read-only without the images of that kind.
    if (!m_store.KnownListSchema(ar, IDS_TOPIC_IMAGES, "documentimagesgqv", __LINE__))
        return;
    // The comparison with -1 must be the same here and in WriteList: it tells the list code
    // whether the extra texts of group images are in the stream, and a difference would shift
    // everything read after them.
    ReadImagesList(ar, list, kind == -1, 0, duplicates);
}

void ImageStorage::WriteList(int kind, const CImagesList &list)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, true);
    ComPtr<IStream> stream;
    HRESULT hr = images->OpenStream(kList, nullptr, kReadWrite, 0, stream.put());
    if (hr == STG_E_FILENOTFOUND)
        hr = images->CreateStream(kList, kCreate, 0, 0, stream.put());
    check(hr, __LINE__);
    // The store word goes first because ReadList has it checked before it reads any of the list.
    RewriteStream(stream.get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteImagesList(ar, list, kind == -1, 0);
    });
}

IBitmapPtr ImageStorage::WritePictures(const CString &id, int kind, IBitmap *source, bool skipFinal, UINT32 draftBudget,
                                       UINT32 finalBudget, const ImageAdjustments &adjustments)
{
    if (!source)
        return nullptr;
    const bool resizeDraftOnly = GetOptions().ResizeDraftOnly;
    // Made before the lock is taken and before any storage is touched: a draft that cannot be made
    // leaves the job file as it was, and the slow pixel work does not itself hold the lock. It
    // also comes before the final picture, which may be the source itself.
    IBitmapPtr draft = makeDraft(source, draftBudget, adjustments, resizeDraftOnly);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, true);
    const CString name = MakeKeyElementName(id);
    ComPtr<IStorage> image;
    // An older storage of the same id is replaced with all its streams, so no final picture
    // lingers when skipFinal is set.
    check(images->CreateStorage(name, kCreate, 0, 0, image.put()), __LINE__);
    try {
        if (!skipFinal) {
            const ComPtr<IStream> final = createStream(image.get(), kFinal, __LINE__);
            writePicture(final.get(), makeFinal(source, finalBudget, adjustments, resizeDraftOnly).get());
        }
        writePicture(createStream(image.get(), kDraft, __LINE__).get(), draft.get());
    } catch (...) {
        // A failed add (a full disk) leaves no storage that the next save would commit.
        image.reset();
        // The pointer is released above so that none is left to a destroyed element. The result is
        // not checked, and the rethrow passes on the failure that began this.
        images->DestroyElement(name);
        throw;
    }
    return draft;
}

IBitmapPtr ImageStorage::ReplacePictures(const CString &id, int kind, IBitmap *source, bool keptAsFile,
                                         UINT32 draftBudget, UINT32 finalBudget, const ImageAdjustments &adjustments)
{
    if (!source)
        return nullptr;
    const bool resizeDraftOnly = GetOptions().ResizeDraftOnly;
    IBitmapPtr draft = makeDraft(source, draftBudget, adjustments, resizeDraftOnly);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // False, because the image must already have its storage: a missing one raises instead of
    // being made.
    const ComPtr<IStorage> images = openImages(kind, false);
    const ComPtr<IStorage> image = openStorage(images.get(), MakeKeyElementName(id), kReadWrite, __LINE__);
    if (!keptAsFile) {
        ComPtr<IStream> final;
        // An image that was kept as a file until now has no final stream, so a missing one is
        // created. An existing one is opened with its old content, and writePicture cuts off what
        // is left of it.
        HRESULT hr = image->OpenStream(kFinal, nullptr, kReadWrite, 0, final.put());
        if (hr == STG_E_FILENOTFOUND)
            hr = image->CreateStream(kFinal, kCreate, 0, 0, final.put());
        check(hr, __LINE__);
        writePicture(final.get(), makeFinal(source, finalBudget, adjustments, resizeDraftOnly).get());
    } else {
        image->DestroyElement(kFinal); // an image kept as a file may never have had one
    }
    writePicture(openStream(image.get(), kDraft, kReadWrite, __LINE__).get(), draft.get());
    return draft;
}

void ImageStorage::WriteDraft(const CString &id, int kind, IBitmap *picture)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, false);
    const ComPtr<IStorage> image = openStorage(images.get(), MakeKeyElementName(id), kReadWrite, __LINE__);
    // Creating replaces the whole stream, so this works whether or not the image already had a
    // draft, unlike ReplacePictures, which opens the existing one.
    writePicture(createStream(image.get(), kDraft, __LINE__).get(), picture);
}

IBitmapPtr ImageStorage::Load(const CString &id, int kind, bool final)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, false);
    const ComPtr<IStorage> image = openImage(images.get(), id);
    const ComPtr<IStream> stream =
        openStream(image.get(), final ? kFinal : kDraft, readOnly() ? kRead : kReadWrite, __LINE__);
    IBitmapPtr picture = CreateBitmapObject();
    if (!picture)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "documentimagesgqv", __LINE__);
    ArchiveStream ar(stream.get());
    char signature[sizeof kSignature] = {};
    // A stream shorter than the six signature bytes counts as a wrong signature, so an empty one
    // raises E_FAIL too.
    if (ar.Read(signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, kSignature, sizeof signature) != 0)
        throw CMyException(E_FAIL, "E_FAIL", "documentimagesgqv", __LINE__);
    WORD version = 0;
    ar.ReadWord(version);
    // The low byte is free to grow: 0x0105 still loads, while 0x0200 is refused.
    if ((version >> 8) != 1)
        throw CMyException(E_FAIL, "E_FAIL", "documentimagesgqv", __LINE__);
    // The picture reads on from where the header ended, 8 bytes in: six of signature and two of
    // version. Anything added to the header must be read before this call.
    ComCheck(picture->Load(stream.get(), 0));
    return picture;
}

void ImageStorage::Copy(int kind, const CString &newId, const CString &existingId)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, true);
    // Source and target are the same open storage, so only the element name differs, and the copy
    // flag keeps the existing image in place.
    images->MoveElementTo(MakeKeyElementName(existingId), images.get(), MakeKeyElementName(newId), STGMOVE_COPY);
}

void ImageStorage::CopyFrom(ImageStorage &source, int kind, const CString &id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, true);
    const ComPtr<IStorage> from = openStorage(source.root(), ImagesStorageName(kind), kRead, __LINE__);
    ComPtr<IStorage> target;
    check(images->CreateStorage(MakeKeyElementName(id), kCreate, 0, 0, target.put()), __LINE__);
    const ComPtr<IStorage> image = openStorage(from.get(), MakeKeyElementName(id), kRead, __LINE__);
    // Nothing is excluded, so the final and draft streams come over in their stored form. They are
    // not decoded, nor reduced again to this job's budgets.
    check(image->CopyTo(0, nullptr, nullptr, target.get()), __LINE__);
}

void ImageStorage::Rename(int kind, const CString &newId, const CString &oldId)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const ComPtr<IStorage> images = openImages(kind, true);
    // Both ids are turned into element names, so an image stored under a digest is found and may
    // get a plain name, or the other way round.
    images->RenameElement(MakeKeyElementName(oldId), MakeKeyElementName(newId));
}

void ImageStorage::Destroy(int kind, const CString &id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    ComPtr<IStorage> images;
    // Opened directly and not through openImages, which would raise for a missing storage: when
    // the kind's storage cannot be opened, the call ends quietly with nothing destroyed. A missing
    // root still raises.
    if (SUCCEEDED(root()->OpenStorage(ImagesStorageName(kind), nullptr, kReadWrite, nullptr, 0, images.put())))
        images->DestroyElement(MakeKeyElementName(id));
}

} // namespace gqv

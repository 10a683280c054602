#pragma once
// The image storages of a job file and the lock that guards them. Per image kind one storage
// ("@Images-Individual" for -2, "@Images-Group" for every other kind) holds the kind's "@List" and
// one storage per image that has pictures, named "-" + id, with the streams "@Bitmap-Final" (absent
// for an image kept as an outside file) and "@Bitmap-Draft". A picture stream is the signature
// "<hvz>" and a zero byte, the version word 0x0100 (only the high byte is checked on reading), then
// the picture's own persisted form.
// Every call that touches these storages holds the lock (recursive: ImportImage holds it around the
// whole operation); failures raise CMyException with the call's HRESULT, "hr" and
// "documentimagesgqv", releasing the lock on the way out.
#include "document/storagetypes.h"
#include "model/images/imageadjustments.h"
#include "model/images/imageslist.h"
#include "platform/text/cstring.h"
#include "platform/storage/storageinterfaces.h"

#include <mutex>

class CTheDocumentGQV;

// The element name of one object inside a topic storage: "-" + key, the same on reading and
// writing. A key that would not make a valid element name (longer than 30 units, or holding "/",
// "\", ":" or "!") gives "-" + MakeKeyFromGuid of the MD5 of the key's UTF-16LE bytes instead.
CString MakeKeyElementName(const CString &key);

namespace gqv {

// "@Images-Individual" for -2, "@Images-Group" otherwise.
CString ImagesStorageName(int kind);

class ImageStorage {
public:
    explicit ImageStorage(CTheDocumentGQV &store) : m_store(store) {}

    std::recursive_mutex &Lock() { return m_lock; }

    // "@List" of the kind when the kind's storage and stream exist: a store word of version 1 hands
    // the rest to the list reader (extra texts for group images); another version leaves the list as
    // it is. No lock: it runs while the job is opened.
    void ReadList(int kind, CImagesList &list, DuplicateIdsReport *duplicates);
    // Rewrites "@List" (store word 0x0100 and the list), creating the storage and stream as needed.
    void WriteList(int kind, const CImagesList &list);

    // Makes the draft (a forced copy within draftBudget bytes, 0: unreduced) and, unless skipFinal,
    // the final picture (within finalBudget, copied only when the adjustments change something),
    // applies the adjustments to both and writes them into a new per-image storage (replacing one of
    // the same name). Answers the draft; no source: nothing is written and the answer is null.
    IBitmapPtr WritePictures(const CString &id, int kind, IBitmap *source, bool skipFinal, UINT32 draftBudget,
                             UINT32 finalBudget, const ImageAdjustments &adjustments);
    // Rewrites the pictures of an existing per-image storage: the final one when the image is stored
    // in the file (created when missing), or removes it for an image kept as a file; then the draft
    // (which must exist). Answers the draft; no source: nothing changes and the answer is null.
    IBitmapPtr ReplacePictures(const CString &id, int kind, IBitmap *source, bool keptAsFile, UINT32 draftBudget,
                               UINT32 finalBudget, const ImageAdjustments &adjustments);
    // Writes "@Bitmap-Draft" anew in an existing per-image storage.
    void WriteDraft(const CString &id, int kind, IBitmap *picture);
    // The final or draft picture. A stream with another signature or major version raises E_FAIL;
    // one that ends inside the version word raises Archive::EndOfFile; a picture that cannot be
    // made raises E_CANNOT_CREATE_BITMAP; a picture that does not load raises the COM error.
    IBitmapPtr Load(const CString &id, int kind, bool final);

    // Copies the per-image storage of `existingId` to `newId` in the same image storage. Like a
    // storage move with the copy flag, the result is not checked.
    void Copy(int kind, const CString &newId, const CString &existingId);
    // Copies the image's per-image storage from another job file's image storage under the same name.
    void CopyFrom(ImageStorage &source, int kind, const CString &id);
    // Renames "-" + oldId to "-" + newId; the result is not checked.
    void Rename(int kind, const CString &newId, const CString &oldId);
    // Destroys the per-image storage; a missing one is no failure.
    void Destroy(int kind, const CString &id);

    // The budget in bytes final pictures are reduced to when added (0: kept whole).
    static UINT32 FinalBudget(const CTheDocumentGQV &store);

private:
    IStorage *root() const;
    bool readOnly() const;
    // The kind's image storage, created when missing and the job is writable.
    ComPtr<IStorage> openImages(int kind, bool create);
    ComPtr<IStorage> openImage(IStorage *images, const CString &id);

    CTheDocumentGQV &m_store;
    std::recursive_mutex m_lock;
};

} // namespace gqv

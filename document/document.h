#pragma once
// The document of the open job. It holds one storage implementation (the job file store or the SQL
// job store, made by a factory the store's library registers for its kind), forwards the storage
// operations to it, relays its three signals, raises the job's events to its subscribers, answers
// template fields as an info source, and keeps the undo history of image chroma keys.
#include "document/chromakeyhistory.h"
#include "document/documentimpl.h"
#include "document/infosource.h"
#include "document/onerror.h"
#include "foundation/events.h"
#include "foundation/eventsource.h"

#include <QSharedPointer>

#include <functional>
#include <memory>

class CTheDocument : public QObject, public EventSource, public CInfoSource {
    Q_OBJECT

public:
    // Makes a store for the document: null when it cannot.
    using StoreFactory = std::function<std::unique_ptr<CTheDocumentImpl>(CTheDocument *owner)>;
    // Whether a store of the kind can be made now (kind 1: the shared SQL connection is connected).
    using StoreAvailable = std::function<bool()>;
    // Registers the store of a kind (1 SQL job, 2 job file); a later registration replaces the
    // earlier one and the old entry is returned, so tests can put it back. Without a registration
    // the kind cannot be made, and kind 1 acts as "not connected".
    struct StoreKind {
        StoreFactory make;
        StoreAvailable available;
    };
    static StoreKind RegisterStoreKind(int kind, StoreKind store);

    // The configured kind from the "JobTypes" option: 0 or 2 give 1 (SQL job), 1 or 3 give 2 (job
    // file), anything else 0.
    static int KindFromJobTypes(int jobTypes);

    // Makes the store of `kind` (none when the kind is not registered); `jobTypes` is the option
    // value the configured kind comes from.
    explicit CTheDocument(int kind, int jobTypes = 0);
    ~CTheDocument() override;

    int GetConfiguredKind() const { return m_configuredKind; }
    // 0 without a store, else the kind its store was made for.
    int GetImplementationKind() const { return m_impl ? m_implKind : 0; }
    // True and nothing changes when the store already is of that kind (an open job stays open). Else
    // makes the new store and attaches it; false, keeping the old store, for a kind other than 1 or
    // 2, kind 1 while it is not available, or any failure on the way. The caller closes the old job.
    bool SetImplementationKind(int kind);
    // The current store; null without one. A copy keeps the store alive.
    QSharedPointer<CTheDocumentImpl> GetImplementation() const { return m_impl; }
    // The current store; CMyException E_POINTER without one.
    CTheDocumentImpl *operator->() const { return &store(); }

    // Raises a job event to the subscribers.
    void RaiseEvent(Event &&event) { Broadcast(event); }

    // Every operation below that reaches the store raises CMyException E_POINTER when the document
    // has none. The plain forwarders answer what the store's operation of the same name
    // answers (see documentimpl.h).

    // ---- Job lifetime and identity ----
    bool HasPendingImages() { return store().HasPendingImages(); }
    bool GetPrimaryIsFirst() { return store().GetPrimaryIsFirst(); }
    CString GetJobPath() { return store().GetJobPath(); }
    CString GetJobName() { return store().GetJobName(); }
    CString GetJobTitle() { return store().GetJobTitle(); }
    bool IsDatabaseJob() { return store().IsDatabaseJob(); }
    bool SupportsPreOrders() { return store().SupportsPreOrders(); }

    // ---- Object identifiers (type 1 folder, 2 subject, 4 family, 6 image) ----
    // The object's key; empty for another type.
    CString GetObjectKey(const CObjectID &id);
    // The object's home folder (a folder's parent, an image's folder); empty for another type.
    CString GetObjectHomeFolder(const CObjectID &id);
    // The object with the key, tried as subject, family, folder, then image; type 0 and an empty id
    // when none has it.
    CObjectID FindObjectByKey(const CString &key);

    // ---- Info source ----
    // The job-level fields, answered by the store's GetInfo.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    bool GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options, VARIANT *result,
                        int requestKind);

    // ---- Image chroma keys, with their undo history ----
    // Stores the image's new settings unless they key alike with its current ones; a real change is
    // recorded in the open undo step first (not while a step is replayed).
    void SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &settings);
    // Closes the open undo step when it holds changes.
    void CloseUndoStep() { m_chromaKeyHistory.CloseStep(); }
    bool CanUndo() const { return m_chromaKeyHistory.CanUndo(); }
    bool CanRedo() const { return m_chromaKeyHistory.CanRedo(); }
    // Puts back the settings before the last closed step, its last change first.
    void Undo();
    // Applies again the step last undone, its first change first.
    void Redo();

    // ---- Detail definitions: addresses inside the store's record ----
    CDetailsFields *GetFileDetailFields() { return &store().GetDetailFieldSet().fileFields; }
    CDetailsFields *GetFolderDetailFields() { return &store().GetDetailFieldSet().folderFields; }
    CDetailsFields *GetItemDetailFields() { return &store().GetDetailFieldSet().itemFields; }
    CDetailsFields *GetFamilyDetailFields() { return &store().GetDetailFieldSet().familyFields; }
    CDetailsFields *GetImageDetailFields() { return &store().GetDetailFieldSet().imageFields; }
    CDetailsTags *GetFolderDetailTags() { return &store().GetDetailFieldSet().folderTags; }
    CDetailsTags *GetItemDetailTags() { return &store().GetDetailFieldSet().itemTags; }
    CDetailsTags *GetFamilyDetailTags() { return &store().GetDetailFieldSet().familyTags; }
    CDetailsTags *GetImageDetailTags() { return &store().GetDetailFieldSet().imageTags; }
    void SetFileDetailFields(const CDetailsFields &fields) { store().SetFileDetailFields(fields); }
    void SetFolderDetailFields(const CDetailsFields &fields) { store().SetFolderDetailFields(fields); }
    void SetItemDetailFields(const CDetailsFields &fields) { store().SetItemDetailFields(fields); }
    void SetFamilyDetailFields(const CDetailsFields &fields) { store().SetFamilyDetailFields(fields); }
    void SetImageDetailFields(const CDetailsFields &fields) { store().SetImageDetailFields(fields); }
    void SetFolderDetailTags(const CDetailsTags &tags) { store().SetFolderDetailTags(tags); }
    void SetItemDetailTags(const CDetailsTags &tags) { store().SetItemDetailTags(tags); }
    void SetFamilyDetailTags(const CDetailsTags &tags) { store().SetFamilyDetailTags(tags); }
    void SetImageDetailTags(const CDetailsTags &tags) { store().SetImageDetailTags(tags); }

    // ---- Job details and tags ----
    CDetailsValues GetJobDetails() { return store().GetJobDetails(); }
    void SetJobDetails(const CDetailsValues &values) { store().SetJobDetails(values); }
    TagSet GetJobTags() { return store().GetJobTags(); }
    void SetJobTags(const TagSet &tags) { store().SetJobTags(tags); }

    // ---- Backgrounds ----
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes)
    {
        return store().AddBackgroundWithSource(key, code, sourcePath, fileBytes);
    }
    // Holds its own reference to the picture while the store adds it.
    CString AddBackground(IBitmap *picture, const CString &code, const CString &key = CString())
    {
        const IBitmapPtr held(picture);
        return store().AddBackground(held.get(), code, key);
    }
    IBitmapPtr GetBackgroundImage(const CString &backgroundId, int kind)
    {
        return store().GetBackgroundImage(backgroundId, kind);
    }
    // The background's full picture. When its file cannot be read (0x80040202, 0x80040203) the
    // callback is asked with "Cannot access background image file <code>" (the background's code):
    // true tries again, false answers null. Other failures pass on.
    IBitmapPtr GetBackgroundPicture(const CString &backgroundId, OnError &retry);
    CString GetBackgroundCode(const CString &backgroundId) { return store().GetBackgroundCode(backgroundId); }
    CString GetBackgroundKey(const CString &backgroundId) { return store().GetBackgroundKey(backgroundId); }
    CString FindBackgroundByKey(const CString &key) { return store().FindBackgroundByKey(key); }
    std::map<CString, CString> GetBackgrounds() { return store().GetBackgrounds(); }

    // ---- Job settings ----
    void SetTemplateFolder(const CString &folder) { store().SetTemplateFolder(folder); }
    CString GetTemplateFolder() { return store().GetTemplateFolder(); }

    // ---- Aspect-ratio guides ----
    const CAspectRatios &GetAspectRatios(int imageType) { return store().GetAspectRatios(imageType); }
    void SetAspectRatios(int imageType, const CAspectRatios &ratios) { store().SetAspectRatios(imageType, ratios); }
    void EditAspectRatios(QWidget *parent) { store().EditAspectRatios(parent); }

    // ---- Designs ----
    CDesigns *GetDesigns() { return store().GetDesigns(); }

    // ---- Subject heights (documentruntime.cpp) ----
    // The height in centimetres a height text gives: 0 for an empty text. One character, while both
    // of the job's height marks (GetHeightIndicators) have a letter and a height text, is read off
    // the straight line through the two marks (integer steps, truncated toward zero), and is 0 when
    // either mark's height reads as 0, the two heights are equal or the two letters are. Any other
    // text as ParseHeightText (documentruntime.h) reads it. The store's failures pass on.
    int GetHeightFromText(const CString &text);

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

private:
    // Attaches the store: connects each of its signals to this object's signal of the same
    // signature, then replaces the old store (whose connections are dropped). On failure every
    // connection from the new store is removed and the exception passes on.
    void ConnectSource(QSharedPointer<CTheDocumentImpl> impl, int kind);
    CTheDocumentImpl &store() const;

    int m_configuredKind = 0;
    int m_implKind = 0;
    QSharedPointer<CTheDocumentImpl> m_impl;
    ChromaKeyHistory m_chromaKeyHistory;
};

// Freezes the document's store for its lifetime.
class CDocumentFreeze {
public:
    explicit CDocumentFreeze(CTheDocument &document, int reason = 0) : m_document(document), m_reason(reason)
    {
        m_document->Freeze(m_reason);
    }
    ~CDocumentFreeze() { m_document->Unfreeze(m_reason); }
    CDocumentFreeze(const CDocumentFreeze &) = delete;
    CDocumentFreeze &operator=(const CDocumentFreeze &) = delete;

private:
    CTheDocument &m_document;
    int m_reason;
};

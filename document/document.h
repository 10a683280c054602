#pragma once
// The document of the open job. It holds one storage implementation (the job file store or the SQL
// job store, made by a factory the store's library registers for its kind), forwards the storage
// operations to it, relays its three signals, raises the job's events to its subscribers, and
// answers template fields as an info source.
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
    CTheDocumentImpl *operator->() const { return m_impl.data(); }

    // Raises a job event to the subscribers.
    void RaiseEvent(Event &&event) { Broadcast(event); }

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

    // ---- Backgrounds ----
    // The background's full picture. When its file cannot be read (0x80040202, 0x80040203) the
    // callback is asked with "Cannot access background image file <code>" (the background's code): true tries again, false
    // answers null. Other failures pass on.
    IBitmapPtr GetBackgroundPicture(const CString &backgroundId, OnError &retry);

    // ---- Detail definitions: addresses inside the store's record ----
    CDetailsFields *GetFileDetailFields() { return &m_impl->GetDetailFieldSet().fileFields; }
    CDetailsFields *GetFolderDetailFields() { return &m_impl->GetDetailFieldSet().folderFields; }
    CDetailsFields *GetItemDetailFields() { return &m_impl->GetDetailFieldSet().itemFields; }
    CDetailsFields *GetFamilyDetailFields() { return &m_impl->GetDetailFieldSet().familyFields; }
    CDetailsFields *GetImageDetailFields() { return &m_impl->GetDetailFieldSet().imageFields; }
    CDetailsTags *GetFolderDetailTags() { return &m_impl->GetDetailFieldSet().folderTags; }
    CDetailsTags *GetItemDetailTags() { return &m_impl->GetDetailFieldSet().itemTags; }
    CDetailsTags *GetFamilyDetailTags() { return &m_impl->GetDetailFieldSet().familyTags; }
    CDetailsTags *GetImageDetailTags() { return &m_impl->GetDetailFieldSet().imageTags; }
    void SetFileDetailFields(const CDetailsFields &fields) { m_impl->SetFileDetailFields(fields); }
    void SetFolderDetailFields(const CDetailsFields &fields) { m_impl->SetFolderDetailFields(fields); }
    void SetItemDetailFields(const CDetailsFields &fields) { m_impl->SetItemDetailFields(fields); }
    void SetFamilyDetailFields(const CDetailsFields &fields) { m_impl->SetFamilyDetailFields(fields); }
    void SetImageDetailFields(const CDetailsFields &fields) { m_impl->SetImageDetailFields(fields); }
    void SetFolderDetailTags(const CDetailsTags &tags) { m_impl->SetFolderDetailTags(tags); }
    void SetItemDetailTags(const CDetailsTags &tags) { m_impl->SetItemDetailTags(tags); }
    void SetFamilyDetailTags(const CDetailsTags &tags) { m_impl->SetFamilyDetailTags(tags); }
    void SetImageDetailTags(const CDetailsTags &tags) { m_impl->SetImageDetailTags(tags); }

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

private:
    // Attaches the store: connects each of its signals to this object's signal of the same
    // signature, then replaces the old store (whose connections are dropped). On failure every
    // connection from the new store is removed and the exception passes on.
    void ConnectSource(QSharedPointer<CTheDocumentImpl> impl, int kind);

    int m_configuredKind = 0;
    int m_implKind = 0;
    QSharedPointer<CTheDocumentImpl> m_impl;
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

/*
 * Keeps the registry of store kinds, attaches one storage implementation to the document and
 * passes requests on to it. The constructor and SetImplementationKind look up a registered
 * factory, make a store and hand it to ConnectSource, which wires its signals before it replaces
 * the old store. Operations then reach the store through store(). Chroma key changes go through
 * SetImageChromaKey, which Undo and Redo call as well, so whether a change is recorded depends on
 * the history's replay state.
 */
#include "document/document.h"

#include "foundation/errors/errorreport.h"
#include "foundation/errors/myexception.h"

#include <QMetaMethod>

#include <map>

namespace {

std::map<int, CTheDocument::StoreKind> &storeKinds()
{
    // Built on the first call, so a registration made during another source file's static
    // initialization still finds a constructed map.
    static std::map<int, CTheDocument::StoreKind> kinds;
    return kinds;
}

// The text shown when a background's file cannot be read.
const char16_t kCannotAccessBackground[] = u"Cannot access background image file %1!s!";

} // namespace

CTheDocument::StoreKind CTheDocument::RegisterStoreKind(int kind, StoreKind store)
{
    // The subscript inserts an empty entry for a kind not registered before. Putting that returned
    // entry back leaves the kind in the map without a factory, which is why the code that makes
    // stores tests `make` as well as the look-up.
    StoreKind old = std::move(storeKinds()[kind]);
    storeKinds()[kind] = std::move(store);
    return old;
}

const CTheDocument::StoreKind *CTheDocument::FindStoreKind(int kind)
{
    // Uses find rather than the subscript, so asking for an unknown kind adds no entry.
    const auto it = storeKinds().find(kind);
    return it == storeKinds().end() ? nullptr : &it->second;
}

std::optional<quint64> CTheDocument::GetItemsStamp()
{
    const StoreKind *kind = m_impl ? FindStoreKind(m_implKind) : nullptr;
    if (!kind || !kind->itemsStamp)
        return std::nullopt;
    return kind->itemsStamp(store());
}

int CTheDocument::KindFromJobTypes(int jobTypes)
{
    switch (jobTypes) {
    case 0:
    case 2:
        return kSqlStoreKind;
    case 1:
    case 3:
        return kFileStoreKind;
    default:
        return 0;
    }
}

CTheDocument::CTheDocument(int kind, int jobTypes) : CInfoSource(this), m_configuredKind(KindFromJobTypes(jobTypes))
{
    RegisterStrings();
    BuildMessageMap();
    // With no entry, no factory or a null store, the document is still constructed but has no
    // store. An exception from the factory or from ConnectSource leaves the constructor, whereas
    // SetImplementationKind catches it.
    const auto it = storeKinds().find(kind);
    if (it != storeKinds().end() && it->second.make)
        if (std::unique_ptr<CTheDocumentImpl> impl = it->second.make(this))
            ConnectSource(QSharedPointer<CTheDocumentImpl>(impl.release()), kind);
}

CTheDocument::~CTheDocument() = default;

bool CTheDocument::SetImplementationKind(int kind)
{
    // Kind 0 also answers true here while no store is attached, since GetImplementationKind is
    // then 0.
    if (GetImplementationKind() == kind)
        return true;
    try {
        const auto it = storeKinds().find(kind);
        if ((kind != kSqlStoreKind && kind != kFileStoreKind) || it == storeKinds().end() || !it->second.make)
            return false;
        // A kind registered without an availability test counts as available.
        if (it->second.available && !it->second.available())
            return false;
        std::unique_ptr<CTheDocumentImpl> impl = it->second.make(this);
        if (!impl)
            return false;
        ConnectSource(QSharedPointer<CTheDocumentImpl>(impl.release()), kind);
        return true;
    } catch (...) {
        LogCurrentException("Making the job store");
        return false;
    }
}

void CTheDocument::ConnectSource(QSharedPointer<CTheDocumentImpl> impl, int kind)
{
    const QMetaObject *from = impl->metaObject();
    const QMetaObject *to = metaObject();
    try {
        // Starting at methodOffset leaves out inherited methods, so QObject's own signals, such as
        // destroyed, are not relayed.
        for (int i = from->methodOffset(); i < from->methodCount(); ++i) {
            const QMetaMethod signal = from->method(i);
            if (signal.methodType() != QMetaMethod::Signal)
                continue;
            // The match is by full signature, name and parameter types. A signal added to the
            // store therefore needs an identical one in the document, or no store of that class
            // can be attached.
            const int index = to->indexOfSignal(signal.methodSignature().constData());
            if (index < 0 || !connect(impl.data(), signal, this, to->method(index)))
                throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        }
    } catch (...) {
        // Drops the connections made before the failure; m_impl and m_implKind have not been
        // touched yet, so the old store stays in use.
        impl->disconnect(this);
        throw;
    }
    // Someone may still hold the old store through GetImplementation, so releasing the pointer
    // alone might not end its signals to this document.
    if (m_impl)
        m_impl->disconnect(this);
    m_impl = std::move(impl);
    m_implKind = kind;
}

CTheDocumentImpl &CTheDocument::store() const
{
    // A document made for no kind has no store; reaching through it is a caller's fault, reported
    // instead of followed.
    if (!m_impl)
        throw CMyException(E_POINTER, "E_POINTER", __FILE__, __LINE__);
    return *m_impl;
}

CString CTheDocument::GetObjectKey(const CObjectID &id)
{
    // An unlisted type, including 7, which GetObjectName does handle, is answered without calling
    // store(), so it raises nothing even when no store is attached.
    switch (id.type) {
    case 1:
        return store().GetFolderKey(id.id);
    case 2:
        return store().GetItemKey(id.id);
    case 4:
        return store().GetFamilyKey(id.id);
    case 6:
        return store().GetImageKey(id.id);
    default:
        return CString();
    }
}

CString CTheDocument::GetObjectName(const CObjectID &id)
{
    switch (id.type) {
    case 1:
        return GetFolderDisplayName(id.id);
    case 2:
        return GetItemDisplayName(id.id);
    case 4:
        return GetFamilyDisplayName(id.id);
    case 6:
        return GetImageDisplayName(id.id);
    case 7:
        return GetCustomer(id.id).CustomerKey;
    default:
        return CString();
    }
}

CString CTheDocument::GetObjectHomeFolder(const CObjectID &id)
{
    switch (id.type) {
    case 1:
        return store().GetFolderParent(id.id);
    case 2:
        return store().GetItemHomeFolder(id.id);
    case 4:
        return store().GetFamilyHomeFolder(id.id);
    case 6:
        return store().GetImageFolder(id.id);
    default:
        return CString();
    }
}

CObjectID CTheDocument::FindObjectByKey(const CString &key)
{
    // The order sets the priority when objects of different types share a key: if a subject and a
    // folder both have key "12", the result is type 2 with the subject's id.
    const std::pair<DWORD, CString (CTheDocumentImpl::*)(const CString &)> finders[] = {
        {2, &CTheDocumentImpl::FindItemByKey},
        {4, &CTheDocumentImpl::FindFamilyByKey},
        {1, &CTheDocumentImpl::FindFolderByKey},
        {6, &CTheDocumentImpl::FindImageByKey},
    };
    for (const auto &[type, find] : finders) {
        const CString id = (store().*find)(key);
        if (!id.IsEmpty())
            return CObjectID(type, id);
    }
    return CObjectID();
}

bool CTheDocument::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    return store().GetInfo(object, field, flags, value, kind);
}

bool CTheDocument::GetDetailValue(const CDetails &details, const CString &fieldName, UINT32 options, VARIANT *result,
                                  int requestKind)
{
    return store().GetDetailValue(details, fieldName, options, result, requestKind);
}

IBitmapPtr CTheDocument::GetBackgroundPicture(const CString &backgroundId, OnError &retry)
{
    // Each pass reads the picture afresh; the loop ends with a picture, a refusal from the
    // callback or an exception.
    for (;;) {
        try {
            return store().GetBackgroundFullImage(backgroundId);
        } catch (const CMyException &e) {
            if (e.GetResult() != HRESULT(0x80040202) && e.GetResult() != HRESULT(0x80040203))
                throw;
        }
        CString message(kCannotAccessBackground);
        // Looked up outside the try block, so a failure to read the code passes to the caller and
        // is not retried.
        message.Replace(u"%1!s!", store().GetBackgroundCode(backgroundId));
        if (!retry.OnErrorMessage(message))
            return nullptr;
    }
}

void CTheDocument::SetImageChromaKey(const CString &imageId, const ChromaKeyParameters &settings)
{
    CTheDocumentImpl &impl = store();
    // Read before the write, because this value is both the test for a real change and what Undo
    // puts back.
    ChromaKeyParameters old = impl.GetImageChromaKey(imageId);
    if (SameChromaKey(old, settings))
        return;
    // During Undo and Redo this same method does the writing; recording then would add the
    // replayed change to the history as a new one.
    if (!m_chromaKeyHistory.IsReplaying())
        m_chromaKeyHistory.Record({imageId, std::move(old), settings});
    impl.SetImageChromaKey(imageId, settings);
}

void CTheDocument::Undo()
{
    m_chromaKeyHistory.Undo([this](const CString &id, const ChromaKeyParameters &key) { SetImageChromaKey(id, key); });
}

void CTheDocument::Redo()
{
    m_chromaKeyHistory.Redo([this](const CString &id, const ChromaKeyParameters &key) { SetImageChromaKey(id, key); });
}

#pragma once
// The design document (CLSID_ImageDocument): a design item holding a z-ordered list of entries and a
// map of named objects, with a connection point for IImageEvents. IPersistStream saves and loads the
// whole design in the stored design form (hvzd.h); any change in the design makes it dirty.
#include "imaging/src/designs/designitem.h"
#include "imaging/src/designs/entryindex.h"
#include "imaging/src/designs/hvzd.h"
#include "platform/com/connectionpoints.h"
#include "platform/com/persist.h"

#include <map>

namespace imaging {

class ImageDocument : public DesignObject<ImageDocument, IImageItems, IImageItems2, IImageItemKeys, IPersistStream,
                                          IConnectionPointContainer, RenderIcmAdapter<ImageDocument>> {
public:
    static constexpr const CLSID &kClassId = CLSID_ImageDocument;
    static constexpr char16_t kSource[] = u"hvzImage.ImageDocument";
    uint16_t storedClass() const override { return kStoredDocument; }

    using Entry = DocumentEntry;

    // IImageItems
    HRESULT GetCount(LONG *count) override;
    HRESULT Item(const VARIANT &key, IImage **item) override;
    using IImageItems::Add;
    HRESULT Add(const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region,
                IImage *item) override;
    HRESULT Insert(const VARIANT &anchor, const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                   const hvzImage::THvzRegion *region, IImage *item) override;
    HRESULT Remove(const VARIANT &key) override;
    HRESULT RemoveAll() override;
    HRESULT Replace(const VARIANT &key, IImage *item) override;
    HRESULT GetItemFrame(const VARIANT &key, hvzImage::THvzFrame *frame) override;
    HRESULT SetItemFrame(const VARIANT &key, const hvzImage::THvzFrame *frame) override;
    HRESULT GetItemClip(const VARIANT &key, hvzImage::THvzRegion *region) override;
    HRESULT SetItemClip(const VARIANT &key, const hvzImage::THvzRegion *region) override;
    HRESULT GetReference(const VARIANT &key, BSTR *name) override;
    HRESULT SetNamedObject(LPCWSTR name, IImage *item) override;
    HRESULT GetNamedObject(LPCWSTR name, IImage **item) override;
    HRESULT MoveUp(const VARIANT &key) override;
    HRESULT MoveDown(const VARIANT &key) override;
    HRESULT MoveToTop(const VARIANT &key) override;
    HRESULT MoveToBottom(const VARIANT &key) override;
    // IImageItems2
    HRESULT GetItemName(const VARIANT &key, BSTR *name) override;
    HRESULT SetItemName(const VARIANT &key, LPCWSTR name) override;
    // IImageItemKeys
    HRESULT GetKey(const VARIANT &key, VARIANT *stored) override;
    // IPersistStream. Load reads a stored design whose top object is a document and takes over its
    // content; a damaged or other design fails (HR_ERROR_INVALID_DATA, STG_E_OLDDLL for a newer
    // version) and leaves the document as it was. Save fails with E_UNEXPECTED for a design that loops
    // back on itself, with E_INVALIDARG for one holding objects of another implementation.
    HRESULT GetClassID(CLSID *pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream *pStm) override;
    HRESULT Save(IStream *pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP) override;

    // Puts the entry at position (0 to the count) and links its item to this document, without the
    // loop check and without an event: for building a copy whose original was checked.
    void insertEntry(size_t position, Entry entry);
    const DocumentEntries &entries() const { return m_entries; }

private:
    friend Base;
    friend Design;
    ImageDocument();
    ImageDocument(const ImageDocument &original, CloneMemo &memo);
    ~ImageDocument() override;

    void raiseChanged(LONG hint) override;
    bool listened() const override { return m_events.connected(); }
    // Stored: uint32 n entries {var key, str name, frame, region, item reference}, then uint32 m named
    // objects {str name, reference} in name order.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;
    // Takes over the entries, named objects and common state of loaded, which is left empty; made
    // holds the design items the load made (others are found by designItemOf).
    void takeOver(ImageDocument &loaded, const LoadedItems &made);

    template <class Body> static HRESULT guardedItems(Body &&body)
    {
        return Base::guarded<IImageItems>(std::forward<Body>(body));
    }
    // The position the key addresses; fails with E_INVALIDARG when it addresses none.
    size_t find(const VARIANT &key) const;
    // Fails with E_INVALIDARG when holding item would make this document contain itself; else the
    // design item behind it (null for an object of another kind).
    DesignItem *checkNoLoop(IImage *item);
    Entry makeEntry(const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                    const hvzImage::THvzRegion *region, IImage *item);
    void letGoOfAll();
    // A copy of the entry's name; fails as find.
    BSTR nameOf(const VARIANT &key) const;
    // Moves the entry at from to to; S_FALSE when they are the same.
    HRESULT move(size_t from, size_t to);

    // Bottom first. A deque: an insert moves only the entries on its shorter side (a composition
    // inserts many cells above an area near the bottom).
    DocumentEntries m_entries;
    mutable EntryIndex m_index; // kept in step with every change of m_entries; lookups build it
    std::map<QString, ComPtr<IImage>> m_named;
    ConnectionPoints m_points;
    ConnectionPoint &m_events = m_points.point(IID_IImageEvents); // found once: every change raises it
    bool m_dirty = false;
};

} // namespace imaging

/*
 * Keeps an ordered list of items, each with a key, name, frame and clip region, and beside it a
 * set of objects reached by name alone. Position 0 is the bottom of the list and the last position
 * the top. A method that edits the list finds its entry with find, alters m_entries and then calls
 * changed. Three things have to stay in step: the entries, the lookup index m_index, and the hold
 * and letGo calls that tell an item which document contains it.
 */
#include "imaging/src/designs/imagedocument.h"

#include <string>

namespace imaging {

namespace {

[[noreturn]] void noEntry()
{
    fail(E_INVALIDARG, QStringLiteral("The design has no such item."));
}

// The COM identity of an object (not counted: the caller holds the object).
IUnknown *itemIdentity(IUnknown *object)
{
    ComPtr<IUnknown> unknown;
    if (FAILED(object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(unknown.put()))))
        fail(E_INVALIDARG, QStringLiteral("The item has no identity."));
    return unknown.get();
}

// The name's units. Qt's UTF-16 reading takes a leading byte-order mark away (a swapped one has the
// rest read byte-swapped) and keeps every other unit as it is: only such a name needs it, the others
// are copied without the conversion's pass.
QString text(LPCWSTR name)
{
    constexpr char16_t kByteOrderMark = 0xFEFF;
    constexpr char16_t kSwappedByteOrderMark = 0xFFFE;
    if (!name)
        return QString();
    if (name[0] == kByteOrderMark || name[0] == kSwappedByteOrderMark)
        return QString::fromUtf16(name);
    return QString(reinterpret_cast<const QChar *>(name), int(std::char_traits<char16_t>::length(name)));
}

// Both limits are inclusive, so a region with no frames and one with exactly kMaxFrames pass.
void checkRegion(const hvzImage::THvzRegion &region)
{
    if (region.kind < 0 || region.kind > 2 || region.count < 0 || region.count > hvzImage::THvzRegion::kMaxFrames)
        fail(E_INVALIDARG, QStringLiteral("The clip region is not valid."));
}

} // namespace

ImageDocument::ImageDocument() : m_points(this, {IID_IImageEvents}) {}

ImageDocument::ImageDocument(const ImageDocument &original, CloneMemo &memo)
    : DesignObject(original, memo), m_points(this, {IID_IImageEvents})
{
    try {
        for (const Entry &e : original.m_entries) {
            // The identity stays null here; insertEntry takes it from the copied item, since the
            // original's would make lookups by object find the wrong one.
            Entry copy{e.key, e.name, e.frame, e.region, memo.copyOf(e.item.get()), nullptr};
            insertEntry(m_entries.size(), std::move(copy));
        }
        for (const auto &[name, item] : original.m_named) {
            ComPtr<IImage> copy = memo.copyOf(item.get());
            hold(copy.get());
            m_named.emplace(name, std::move(copy));
        }
    } catch (...) {
        letGoOfAll(); // the destructor does not run for an object never made
        throw;
    }
}

ImageDocument::~ImageDocument()
{
    letGoOfAll();
}

// Undoes hold for every entry and named object. It leaves the containers filled, so it may run
// only once for a document: in the destructor, or in the copy constructor when that fails.
void ImageDocument::letGoOfAll()
{
    for (const Entry &e : m_entries)
        letGo(e.item.get());
    for (const auto &named : m_named)
        letGo(named.second.get());
}

void ImageDocument::raiseChanged(LONG hint)
{
    // Set before the sinks are called, so the document is already marked while they run.
    m_dirty = true;
    m_events.forEachSink<IImageEvents>([hint](IImageEvents *sink) {
        return sink->OnChanged(hint);
    });
}

// Refuses an item that this document already lies within. An object that is no DesignItem cannot
// be tested this way and passes, with null as the result; otherwise the design item found is
// returned to spare the caller a second search.
DesignItem *ImageDocument::checkNoLoop(IImage *item)
{
    requirePointer(item);
    DesignItem *design = designItemOf(item);
    if (design && isWithin(design))
        fail(E_INVALIDARG, QStringLiteral("A design cannot contain itself."));
    return design;
}

void ImageDocument::insertEntry(size_t position, Entry entry)
{
    entry.identity = itemIdentity(entry.item.get());
    hold(entry.item.get());
    m_entries.insert(m_entries.begin() + position, std::move(entry));
    // An entry added at the end leaves all other positions as they were, so the index can be
    // extended. With three entries, position 3 gives 4 == 4 and extends it; position 1 gives 2
    // against 4, later entries have shifted, and the index is dropped.
    if (position + 1 == m_entries.size())
        m_index.appended(m_entries);
    else
        m_index.dropped();
}

// Does all the checking before the document is altered, so a refused argument leaves the list as
// it was. The frame and item are required; a null region leaves the entry with a zeroed one.
ImageDocument::Entry ImageDocument::makeEntry(const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                                              const hvzImage::THvzRegion *region, IImage *item)
{
    requirePointer(frame);
    checkNoLoop(item);
    Entry entry{Variant(key), text(name), *frame, {}, ComPtr<IImage>(item), nullptr};
    if (region) {
        checkRegion(*region);
        entry.region = *region;
    }
    return entry;
}

// Resolves the caller's VARIANT by its type: an integer is a position, an object is matched by COM
// identity and a string by name. The key stored with an entry plays no part. What is returned is
// always below m_entries.size(), so callers index with it unchecked; every other outcome ends in
// noEntry.
size_t ImageDocument::find(const VARIANT &key) const
{
    switch (key.vt) {
    case VT_I2:
    case VT_I4: {
        const long position = key.vt == VT_I2 ? key.iVal : key.lVal;
        // The sign is tested first, because a negative position would become a huge one when cast
        // to size_t.
        if (position < 0 || size_t(position) >= m_entries.size())
            noEntry();
        return size_t(position);
    }
    case VT_UNKNOWN: {
        if (!key.punkVal)
            noEntry();
        if (const auto position = m_index.byIdentity(m_entries, itemIdentity(key.punkVal)))
            return *position;
        noEntry();
    }
    case VT_BSTR: {
        if (const auto position = m_index.byName(m_entries, BstrToQString(key.bstrVal)))
            return *position;
        noEntry();
    }
    default:
        noEntry();
    }
}

HRESULT ImageDocument::GetCount(LONG *count)
{
    return guardedItems([&] {
        requirePointer(count);
        *count = LONG(m_entries.size());
        return S_OK;
    });
}

HRESULT ImageDocument::Item(const VARIANT &key, IImage **item)
{
    return guardedItems([&] {
        requirePointer(item);
        *item = nullptr;
        *item = ComPtr<IImage>(m_entries[find(key)].item).detach();
        return S_OK;
    });
}

HRESULT ImageDocument::Add(const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                           const hvzImage::THvzRegion *region, IImage *item)
{
    return guardedItems([&] {
        insertEntry(m_entries.size(), makeEntry(key, name, frame, region, item));
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::Insert(const VARIANT &anchor, const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                              const hvzImage::THvzRegion *region, IImage *item)
{
    return guardedItems([&] {
        // The new entry goes directly above the anchor: an anchor at 2 puts it at 3, which is the
        // end if there were three entries.
        const size_t above = find(anchor) + 1;
        insertEntry(above, makeEntry(key, name, frame, region, item));
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::Remove(const VARIANT &key)
{
    return guardedItems([&] {
        const auto at = m_entries.begin() + find(key);
        const ComPtr<IImage> item = at->item; // kept until the event has run
        letGo(item.get());
        m_entries.erase(at);
        // Later entries have moved down by one, so positions held in the index no longer fit.
        m_index.dropped();
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::RemoveAll()
{
    return guardedItems([&] {
        // Emptying an empty list is no change and raises no event.
        if (m_entries.empty())
            return S_OK;
        // The entries move to a local that lives until the method returns, so the items still
        // exist while the event runs and the document already shows none.
        const DocumentEntries removed = std::move(m_entries);
        m_entries.clear();
        m_index.dropped();
        for (const Entry &e : removed)
            letGo(e.item.get());
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::Replace(const VARIANT &key, IImage *item)
{
    return guardedItems([&] {
        const size_t position = find(key);
        Entry &entry = m_entries[position];
        DesignItem *design = checkNoLoop(item);
        // A design item's COM identity is its IImage, the first interface it lists, which is what
        // QueryInterface for IUnknown answers: no query for an item found to be one.
        IUnknown *identity = design ? static_cast<IUnknown *>(design->image()) : itemIdentity(item);
        if (design) // as hold(item) does, with the design item already found
            design->addContainer(this);
        letGo(entry.item.get());
        // The old item is kept until the event has run. Key, name, frame and region stay with the
        // entry.
        const ComPtr<IImage> old = std::exchange(entry.item, ComPtr<IImage>(item));
        // The inner exchange stores the new identity and hands the old one to the index, which can
        // be updated in place because no position changes.
        m_index.replaced(position, std::exchange(entry.identity, identity), identity);
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::GetItemFrame(const VARIANT &key, hvzImage::THvzFrame *frame)
{
    return guardedItems([&] {
        requirePointer(frame);
        *frame = m_entries[find(key)].frame;
        return S_OK;
    });
}

HRESULT ImageDocument::SetItemFrame(const VARIANT &key, const hvzImage::THvzFrame *frame)
{
    return guardedItems([&] {
        requirePointer(frame);
        m_entries[find(key)].frame = *frame;
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::GetItemClip(const VARIANT &key, hvzImage::THvzRegion *region)
{
    return guardedItems([&] {
        requirePointer(region);
        *region = m_entries[find(key)].region;
        return S_OK;
    });
}

HRESULT ImageDocument::SetItemClip(const VARIANT &key, const hvzImage::THvzRegion *region)
{
    return guardedItems([&] {
        requirePointer(region);
        // Checked before the assignment, so an invalid region leaves the entry's own as it was.
        checkRegion(*region);
        m_entries[find(key)].region = *region;
        changed();
        return S_OK;
    });
}

BSTR ImageDocument::nameOf(const VARIANT &key) const
{
    BSTR name = SysAllocString(m_entries[find(key)].name);
    if (!name)
        throw std::bad_alloc();
    return name;
}

HRESULT ImageDocument::GetReference(const VARIANT &key, BSTR *name)
{
    return guardedItems([&] {
        requirePointer(name);
        *name = nullptr;
        *name = nameOf(key);
        return S_OK;
    });
}

// Sets, replaces or, with a null item, removes a named object. The loop check comes first, so a
// refused item leaves the old one in place.
HRESULT ImageDocument::SetNamedObject(LPCWSTR name, IImage *item)
{
    return guardedItems([&] {
        const QString key = nameText(name);
        if (item)
            checkNoLoop(item);
        // Keeps the replaced object alive until the event has run.
        ComPtr<IImage> old;
        const auto found = m_named.find(key);
        if (found != m_named.end()) {
            old = std::move(found->second);
            m_named.erase(found);
            letGo(old.get());
        }
        if (item) {
            hold(item);
            m_named.emplace(key, ComPtr<IImage>(item));
        }
        // Removing a name that was not there succeeds without an event.
        if (old || item)
            changed();
        return S_OK;
    });
}

HRESULT ImageDocument::GetNamedObject(LPCWSTR name, IImage **item)
{
    return guardedItems([&] {
        requirePointer(item);
        *item = nullptr;
        const auto found = m_named.find(nameText(name));
        // An unknown name is no error: S_FALSE passes SUCCEEDED, so callers must look at the
        // pointer, which is null.
        if (found == m_named.end())
            return S_FALSE;
        *item = ComPtr<IImage>(found->second).detach();
        return S_OK;
    });
}

// The target is the position the entry has afterwards, counted once it has been taken out: moving
// 0 to 2 in A, B, C leaves B, C and then B, C, A. The item stays in the document, so hold and
// letGo are not needed.
HRESULT ImageDocument::move(size_t from, size_t to)
{
    if (from == to)
        return S_FALSE;
    Entry entry = std::move(m_entries[from]);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(entry));
    m_index.dropped();
    changed();
    return S_OK;
}

HRESULT ImageDocument::MoveUp(const VARIANT &key)
{
    return guardedItems([&] {
        const size_t at = find(key);
        // At the top the target is clamped to the entry's own position, and move answers S_FALSE.
        return move(at, std::min(at + 1, m_entries.size() - 1));
    });
}

HRESULT ImageDocument::MoveDown(const VARIANT &key)
{
    return guardedItems([&] {
        const size_t at = find(key);
        // Subtracting 1 from position 0 would wrap round, as size_t has no negative values.
        return move(at, at == 0 ? 0 : at - 1);
    });
}

HRESULT ImageDocument::MoveToTop(const VARIANT &key)
{
    return guardedItems([&] { return move(find(key), m_entries.size() - 1); });
}

HRESULT ImageDocument::MoveToBottom(const VARIANT &key)
{
    return guardedItems([&] { return move(find(key), 0); });
}

HRESULT ImageDocument::GetItemName(const VARIANT &key, BSTR *name)
{
    return Base::guarded<IImageItems2>([&] {
        requirePointer(name);
        *name = nullptr;
        *name = nameOf(key);
        return S_OK;
    });
}

HRESULT ImageDocument::SetItemName(const VARIANT &key, LPCWSTR name)
{
    return Base::guarded<IImageItems2>([&] {
        m_entries[find(key)].name = text(name);
        // The index also finds entries by name, so a rename makes it stale.
        m_index.dropped();
        changed();
        return S_OK;
    });
}

HRESULT ImageDocument::GetKey(const VARIANT &key, VARIANT *stored)
{
    return Base::guarded<IImageItemKeys>([&] {
        requirePointer(stored);
        // The output is treated as uninitialised: earlier content is overwritten without being
        // released. It is VT_EMPTY if the lookup then fails.
        VariantInit(stored);
        copyVariant(stored, m_entries[find(key)].key);
        return S_OK;
    });
}

HRESULT ImageDocument::EnumConnectionPoints(IEnumConnectionPoints **)
{
    // Clients get the connection point for IImageEvents by asking FindConnectionPoint for it.
    return E_NOTIMPL;
}

HRESULT ImageDocument::FindConnectionPoint(REFIID riid, IConnectionPoint **ppCP)
{
    return m_points.find(riid, ppCP);
}

} // namespace imaging

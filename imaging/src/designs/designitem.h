#pragma once
// What every design item shares (DesignItem): size, identity, named properties, fill mode, the weak
// links to the containers holding it and the change event that travels up those links; and
// DesignObject, which implements IImage, IImageIdentity and the kind interfaces every item has
// (itemkinds.h) over it for a COM class. Clone goes through CloneMemo so that sharing inside a copied
// graph is kept and a loop is caught. Every item writes and reads its body of the stored design form
// (hvzd.h) through save and load.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/itemkinds.h"
#include "imaging/src/designs/designdraw.h"
#include "imaging/src/core/object.h"
#include "imaging/src/designs/parselist.h"
#include "imaging/src/designs/storedbody.h"

#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace imaging {

class CloneMemo;

// Whether QString::fromUtf16 reads the text (ending in a zero unit) as other than its units: it drops
// a leading byte-order mark, and swaps the rest after a swapped one.
inline bool decodedOtherwise(LPCWSTR text)
{
    return text[0] == QChar::ByteOrderMark || text[0] == QChar::ByteOrderSwapped;
}

// The text as QString::fromUtf16 reads it, without its slow decoding where the units stay as they are.
inline QString unitsText(LPCWSTR text)
{
    return decodedOtherwise(text) ? QString::fromUtf16(text) : QString(reinterpret_cast<const QChar *>(text));
}

// An item's named properties, in name order as QString's operator< orders them (by UTF-16 units),
// so that a name is found from its units without a QString made of them. Most items have one
// property or none: the first lives in the list itself, and setting it allocates nothing.
class PropertyList {
public:
    using Entry = std::pair<QString, Variant>;

private:
    // The first entry whose name does not come before `name`, in the list as const or not.
    template <class Entries> static auto lowerBound(Entries &entries, QStringView name)
    {
        return std::lower_bound(entries.begin(), entries.end(), name, [](const Entry &entry, QStringView key) {
            return QStringView(entry.first).compare(key) < 0;
        });
    }

public:
    const Entry *begin() const { return m_entries.begin(); }
    const Entry *end() const { return m_entries.end(); }
    int size() const { return m_entries.size(); }
    // The value of the name, or null.
    const Variant *find(QStringView name) const
    {
        const Entry *at = lowerBound(m_entries, name);
        return at != end() && at->first == name ? &at->second : nullptr;
    }
    // Gives the name the value, adding the name in its place when it is new.
    void set(const QString &name, Variant &&value)
    {
        Entry *at = lowerBound(m_entries, name);
        if (at != m_entries.end() && at->first == name)
            at->second = std::move(value);
        else
            m_entries.insert(at, Entry(name, std::move(value)));
    }
    // False when the list has no such name.
    bool remove(QStringView name)
    {
        Entry *at = lowerBound(m_entries, name);
        if (at == m_entries.end() || at->first != name)
            return false;
        m_entries.erase(at);
        return true;
    }

private:
    QVarLengthArray<Entry, 1> m_entries;
};

class DesignItem {
    // Weak: a container removes itself before it goes. Most items have one container (a cell's
    // picture, its hole), so the links live in the item and taking one allocates nothing. Kept
    // first, beside the table of virtual functions: a change follows the links up from the changed
    // item and calls a function of each item it reaches, and finds both in one line of memory.
    static constexpr int kInlineContainers = 2;
    QVarLengthArray<DesignItem *, kInlineContainers> m_containers;

public:
    using Identity = std::array<BYTE, kImageIdentityBytes>;

    DesignItem(const DesignItem &) = delete;
    DesignItem &operator=(const DesignItem &) = delete;

    // The item as a COM object.
    virtual IImage *image() = 0;
    // The index of the first of ids[0 .. count) that QueryInterface answers now, count for none
    // (FirstAnsweredInterface, itemkinds.h).
    virtual size_t firstAnswered(const IID *const *ids, size_t count) const = 0;

    const Identity &identity() const { return m_identity; }
    // Whether the identity was given (SetIdentity, or copied by Clone from a given one), so that it
    // vouches for the item's whole content; a self-assigned one does not.
    bool identityGiven() const { return m_identityGiven; }
    // Whether CorrectPlacement(0) was called.
    bool placementCorrected() const { return m_placementCorrected; }

    // Raises the change event once on every document that holds this item, directly or deeper, and
    // on this item itself when it is a document.
    void changed();

    // Containment links, one per place that holds the item (a container may hold it twice). The
    // container adds its link when it takes the item and removes it when it lets go.
    void addContainer(DesignItem *container) { m_containers.push_back(container); }
    void removeContainer(DesignItem *container);
    // Makes one link to `from` a link to `to`, for a container handing its content over.
    void moveContainer(DesignItem *from, DesignItem *to);
    // Whether this item is `other` or sits somewhere inside it.
    bool isWithin(const DesignItem *other);

    // The item's class code in the stored design form (StoredClass).
    virtual uint16_t storedClass() const = 0;
    // Writes the item's stored body: the common part (identity, size, fill mode, properties in name
    // order), then the class's own (saveOwn).
    virtual void save(StoredBodyWriter &out) const;
    // Reads what save wrote into an item just made (no containers, no sinks): no event is raised. Fails
    // as damaged data (StoredBodyReader) and may leave the item half read: the caller drops it then.
    virtual void load(StoredBodyReader &in);

protected:
    DesignItem();
    // A new item whose identity is given from the start (no random one made first).
    explicit DesignItem(const Identity &given);
    // Copies the item's own state (never its containers).
    explicit DesignItem(const DesignItem &original, CloneMemo &);
    virtual ~DesignItem() = default;

    // Whether the object answers iid as far as its state decides; its class lists what it can answer.
    // IDesignOnlyItem only while the "design-only" property is true; anything else yes.
    virtual bool answers(REFIID iid) const;
    // What GetSize gives: the size last set, unless the item's content decides it.
    virtual PageSize currentSize() { return m_size; }
    // The property's value, or null when the item has none of that name.
    const VARIANT *property(const QString &name) const;
    // The "source-id" property as a GUID; false when missing or not a GUID's text.
    bool sourceId(GUID &id) const;
    // Fails with E_INVALIDARG for a fill mode other than 0 to 3.
    static void checkFillMode(LONG mode);
    // Links a design item this item holds to it (and undoes that); other objects are left alone.
    void hold(IImage *item);
    void letGo(IImage *item);

    // Raises the item's own change event; only documents have one.
    virtual void raiseChanged(LONG) {}
    // Whether a sink is connected to the item's own change event.
    virtual bool listened() const { return false; }
    // The class's own part of the stored body; nothing by default.
    virtual void saveOwn(StoredBodyWriter &) const {}
    virtual void loadOwn(StoredBodyReader &) {}

    // A copy of the item for Clone, its items copied through memo.
    virtual ComPtr<IImage> copy(CloneMemo &memo) const = 0;
    friend class CloneMemo;

    PageSize m_size;
    Identity m_identity;
    bool m_identityGiven = false;
    bool m_placementCorrected = false;
    PropertyList m_properties;
    LONG m_fillMode = 0;

private:
    // Enough for any real design; a deeper tree only costs a heap block.
    static constexpr int kUsualContainers = 16;
    using Reached = QVarLengthArray<DesignItem *, kUsualContainers>;
    // Appends this item and every item holding it, directly or deeper, each once, to an empty list.
    void reach(Reached &items);
};

// The design item behind an IImage, or null for an object of another kind.
DesignItem *designItemOf(IImage *item);

// The copies made by one Clone, by original.
class CloneMemo {
public:
    // The copy of item within this clone: made once per original (foreign items by their own
    // Clone), then shared. Fails with E_UNEXPECTED when item is being copied already (a loop).
    ComPtr<IImage> copyOf(IImage *item);
    // The same for an item known to be a design item (Clone's own), without finding it first.
    ComPtr<IImage> copyOf(const DesignItem &design);

private:
    // The item the clone started from, apart from the others: most clones copy one item holding
    // no others, which then needs no map.
    const DesignItem *m_root = nullptr;
    ComPtr<IImage> m_rootCopy; // null while being copied
    std::unordered_map<const DesignItem *, ComPtr<IImage>> m_copies; // null while being copied
};

// Implements IImage, IImageIdentity, IDesignOnlyItem and ISourcedItem(2) over DesignItem for the COM
// class Class, which provides kClassId, kSource and a constructor Class(const Class &original,
// CloneMemo &memo). QueryInterface denies what DesignItem::answers denies.
template <class Class, class... Interfaces>
class DesignObject
    : public Object<Class, IImage, IImageIdentity, IDesignOnlyItem, ISourcedItem, ISourcedItem2, Interfaces...>,
      public DesignItem {
public:
    IImage *image() override { return this; }

    // A new object of the class, for a reader that fills it before anyone sees it.
    static ComPtr<Class> made() { return ComPtr<Class>(new Class); }

    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        return Base::queryListed(riid, ppv, [this](REFIID iid) { return answers(iid); });
    }
    size_t firstAnswered(const IID *const *ids, size_t count) const override
    {
        const auto allowed = [this](REFIID id) { return answers(id); };
        size_t index = 0;
        while (index < count && !Class::answeredOutsideList(*ids[index]) && !Base::answeredCast(*ids[index], allowed))
            ++index;
        return index;
    }

    HRESULT GetSize(PageSize *size) override
    {
        return guardedImage([&] {
            requirePointer(size);
            *size = currentSize();
            return S_OK;
        });
    }
    HRESULT SetSize(const PageSize *size) override
    {
        return guardedImage([&] {
            requirePointer(size);
            m_size = *size;
            changed();
            return S_OK;
        });
    }
    HRESULT Clone(IImage **result) override
    {
        return guardedImage([&] {
            requirePointer(result);
            *result = nullptr;
            CloneMemo memo;
            *result = memo.copyOf(static_cast<const DesignItem &>(*this)).detach();
            return S_OK;
        });
    }
    HRESULT GetIdentity(BYTE *identity) override
    {
        return guardedImage([&] {
            requirePointer(identity);
            std::copy(m_identity.begin(), m_identity.end(), identity);
            return S_OK;
        });
    }
    HRESULT SetIdentity(const BYTE *identity) override
    {
        return Base::template guarded<IImageIdentity>([&] {
            requirePointer(identity);
            std::copy(identity, identity + kImageIdentityBytes, m_identity.begin());
            m_identityGiven = true;
            changed();
            return S_OK;
        });
    }
    HRESULT GetProperty(LPCWSTR name, VARIANT *value) override
    {
        return guardedImage([&] {
            requirePointer(value);
            VariantInit(value);
            requirePointer(name);
            const Variant *found = decodedOtherwise(name) ? m_properties.find(QString::fromUtf16(name))
                                                          : m_properties.find(QStringView(name));
            if (found)
                copyVariant(value, *found);
            return S_OK;
        });
    }
    HRESULT SetProperty(LPCWSTR name, const VARIANT *value) override
    {
        return guardedImage([&] {
            requirePointer(value);
            Variant copy;
            copyVariant(&copy, *value);
            m_properties.set(nameText(name), std::move(copy));
            changed();
            return S_OK;
        });
    }
    HRESULT RemoveProperty(LPCWSTR name) override
    {
        return guardedImage([&] {
            if (!m_properties.remove(nameText(name)))
                return S_FALSE;
            changed();
            return S_OK;
        });
    }
    HRESULT EnumPropertyNames(IEnumString **names) override
    {
        return guardedImage([&] {
            requirePointer(names);
            QStringList list;
            for (const auto &p : m_properties)
                list << p.first;
            return CreateEnumString(list, names);
        });
    }
    HRESULT GetFillMode(LONG *mode) override
    {
        return guardedImage([&] {
            requirePointer(mode);
            *mode = m_fillMode;
            return S_OK;
        });
    }
    HRESULT SetFillMode(LONG mode) override
    {
        return guardedImage([&] {
            checkFillMode(mode);
            m_fillMode = mode;
            changed();
            return S_OK;
        });
    }
    HRESULT Render(IImageRender *renderer, LONG parentPart, const RenderContext *context,
                   const hvzImage::THvzFrame *target, const hvzImage::THvzRegion *region, LONG flags) override
    {
        return guardedImage([&] {
            parseInto(this, renderer, parentPart, context, target, region, flags);
            return S_OK;
        });
    }
    // Items that also answer IRenderIcm (RenderIcmAdapter) have its Draw beside this one, with one more
    // argument: neither hides the other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags) override
    {
        return guardedImage([&] {
            drawDesign(this, hdc, record, target, region, flags, nullptr);
            return S_OK;
        });
    }
#pragma GCC diagnostic pop
    HRESULT CorrectPlacement(LONG mode) override
    {
        return guardedImage([&] {
            if (mode != 0)
                fail(E_INVALIDARG, QStringLiteral("There is no placement correction %1.").arg(mode));
            m_placementCorrected = true;
            return S_OK;
        });
    }
    // ISourcedItem, ISourcedItem2
    HRESULT GetSourceId(GUID *id) override
    {
        return Base::template guarded<ISourcedItem>([&] {
            requirePointer(id);
            *id = GUID();
            if (!sourceId(*id))
                fail(E_FAIL, QStringLiteral("The item has no source id."));
            return S_OK;
        });
    }

protected:
    using Base = Object<Class, IImage, IImageIdentity, IDesignOnlyItem, ISourcedItem, ISourcedItem2, Interfaces...>;
    // Whether QueryInterface answers the interface although the class does not list it: never here;
    // a class that answers one itself hides this with its own.
    static bool answeredOutsideList(REFIID) { return false; }
    using Design = DesignObject;
    DesignObject() = default;
    explicit DesignObject(const Identity &given) : DesignItem(given) {}
    DesignObject(const DesignObject &original, CloneMemo &memo) : Base(), DesignItem(original, memo) {}

    ComPtr<IImage> copy(CloneMemo &memo) const override
    {
        return ComPtr<IImage>(new Class(static_cast<const Class &>(*this), memo));
    }

    template <class Body> static HRESULT guardedImage(Body &&body)
    {
        return Base::template guarded<IImage>(std::forward<Body>(body));
    }
    static void requirePointer(const void *p)
    {
        if (!p)
            fail(E_POINTER, QStringLiteral("A required pointer is null."));
    }
    static QString nameText(LPCWSTR name)
    {
        requirePointer(name);
        return unitsText(name);
    }
    static void copyVariant(VARIANT *to, const VARIANT &from)
    {
        const HRESULT hr = VariantCopy(to, &from);
        if (FAILED(hr))
            fail(hr, QStringLiteral("The value cannot be copied."));
    }
};

} // namespace imaging

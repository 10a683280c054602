#include "imaging/src/designs/designitem.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <typeinfo>

namespace imaging {

namespace {

constexpr PageSize kNewItemSize{2, 1, 1, 0};

} // namespace

DesignItem::DesignItem() : m_size(kNewItemSize)
{
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(m_identity.data()),
                                          kImageIdentityBytes / sizeof(quint32));
}

DesignItem::DesignItem(const Identity &given) : m_size(kNewItemSize), m_identity(given), m_identityGiven(true) {}

DesignItem::DesignItem(const DesignItem &original, CloneMemo &)
    : m_size(original.m_size), m_identity(original.m_identity), m_identityGiven(original.m_identityGiven),
      m_placementCorrected(original.m_placementCorrected), m_properties(original.m_properties),
      m_fillMode(original.m_fillMode)
{
}

void DesignItem::removeContainer(DesignItem *container)
{
    // The last link to the container goes: an item one design holds in many places (a composition's
    // shared empty holder in every cell) is let go of place by place, and taking the first link
    // would move all the others each time. The containers keep their order of first links.
    const auto found = std::find(m_containers.rbegin(), m_containers.rend(), container);
    if (found != m_containers.rend())
        m_containers.erase(std::next(found).base());
}

void DesignItem::moveContainer(DesignItem *from, DesignItem *to)
{
    const auto found = std::find(m_containers.begin(), m_containers.end(), from);
    if (found != m_containers.end())
        *found = to;
}

void DesignItem::reach(Reached &items)
{
    // Breadth first over the growing list itself, each item once however many paths lead to it.
    items.append(this);
    for (int i = 0; i < items.size(); ++i) {
        for (DesignItem *c : items[i]->m_containers) {
            if (std::find(items.begin(), items.end(), c) == items.end())
                items.append(c);
        }
    }
}

bool DesignItem::isWithin(const DesignItem *other)
{
    // Most items sit in a chain of single containers up to a design that nothing holds: that chain is
    // all the walk below would reach, so it is followed without a list. The steps are bounded, as the
    // walk's list is, so that a chain looping through a hole's picture ends.
    const DesignItem *item = this;
    for (int step = 0; step < kUsualContainers; ++step) {
        if (item == other)
            return true;
        if (item->m_containers.empty())
            return false;
        if (item->m_containers.size() > 1)
            break;
        item = item->m_containers.front();
    }
    Reached items;
    reach(items);
    return std::find(items.begin(), items.end(), other) != items.end();
}

void DesignItem::changed()
{
    if (m_containers.empty()) {
        // Held by no design: only the item itself hears of it, and the walk below is not needed. A
        // sink may let go of it while the event runs; with none, nothing but the item runs.
        const ComPtr<IImage> held(listened() ? image() : nullptr);
        raiseChanged(0);
        return;
    }
    Reached items;
    reach(items);
    // With no sink on any of them, nothing but the items runs while the event does, so none can go.
    if (std::none_of(items.begin(), items.end(), [](const DesignItem *item) { return item->listened(); })) {
        for (DesignItem *item : items)
            item->raiseChanged(0);
        return;
    }
    // A sink may let go of any of them while the event runs.
    QVarLengthArray<ComPtr<IImage>, kUsualContainers> held;
    for (DesignItem *item : items)
        held.append(ComPtr<IImage>(item->image()));
    for (DesignItem *item : items)
        item->raiseChanged(0);
}

bool DesignItem::answers(REFIID iid) const
{
    if (!detail::sameId(iid, IID_IDesignOnlyItem))
        return true;
    const VARIANT *value = property(QStringLiteral("design-only"));
    Variant flag;
    return value && SUCCEEDED(VariantChangeType(&flag, value, 0, VT_BOOL)) && flag.boolVal != VARIANT_FALSE;
}

const VARIANT *DesignItem::property(const QString &name) const
{
    return m_properties.find(name);
}

bool DesignItem::sourceId(GUID &id) const
{
    const VARIANT *value = property(QStringLiteral("source-id"));
    return value && value->vt == VT_BSTR && GuidFromString(BstrToQString(value->bstrVal), id);
}

void DesignItem::checkFillMode(LONG mode)
{
    if (mode < 0 || mode > 3)
        fail(E_INVALIDARG, QStringLiteral("There is no fill mode %1.").arg(mode));
}

void DesignItem::hold(IImage *item)
{
    if (DesignItem *design = designItemOf(item))
        design->addContainer(this);
}

void DesignItem::letGo(IImage *item)
{
    if (DesignItem *design = designItemOf(item))
        design->removeContainer(this);
}

namespace {

// Where the DesignItem sits relative to an IImage, which the object's dynamic type and the IImage's
// place in it decide. The cross cast compares type names through the whole class tree, so each
// thread remembers its answers (a type that is no design item, null) and casts once per type.
struct CastKey {
    const std::type_info *type;
    std::ptrdiff_t imageOffset; // of the IImage within the whole object
    bool operator==(const CastKey &other) const { return type == other.type && imageOffset == other.imageOffset; }
};

struct CastKeyHash {
    std::size_t operator()(const CastKey &key) const
    {
        return std::hash<const void *>()(key.type) ^ std::hash<std::ptrdiff_t>()(key.imageOffset);
    }
};

std::ptrdiff_t byteDistance(const void *from, const void *to)
{
    return static_cast<const char *>(to) - static_cast<const char *>(from);
}

} // namespace

DesignItem *designItemOf(IImage *item)
{
    if (!item)
        return nullptr;
    thread_local std::unordered_map<CastKey, std::optional<std::ptrdiff_t>, CastKeyHash> offsets;
    const CastKey key{&typeid(*item), byteDistance(dynamic_cast<void *>(item), item)};
    auto found = offsets.find(key);
    if (found == offsets.end()) {
        DesignItem *design = dynamic_cast<DesignItem *>(item);
        found = offsets.emplace(key, design ? std::optional<std::ptrdiff_t>(byteDistance(item, design)) : std::nullopt)
                    .first;
    }
    if (!found->second)
        return nullptr;
    return reinterpret_cast<DesignItem *>(reinterpret_cast<char *>(item) + *found->second);
}

namespace {

[[noreturn]] void containsItself()
{
    fail(E_UNEXPECTED, QStringLiteral("The design contains itself and cannot be copied."));
}

} // namespace

ComPtr<IImage> CloneMemo::copyOf(IImage *item)
{
    DesignItem *design = designItemOf(item);
    if (!design) {
        ComPtr<IImage> copy;
        const HRESULT hr = item->Clone(copy.put());
        if (FAILED(hr))
            fail(hr, QStringLiteral("An item of the design cannot be copied."));
        return copy;
    }
    return copyOf(*design);
}

ComPtr<IImage> CloneMemo::copyOf(const DesignItem &design)
{
    if (!m_root) {
        m_root = &design;
        m_rootCopy = design.copy(*this);
        return m_rootCopy;
    }
    if (&design == m_root) {
        if (!m_rootCopy)
            containsItself();
        return m_rootCopy;
    }
    const auto [place, isNew] = m_copies.try_emplace(&design);
    if (!isNew) {
        if (!place->second)
            containsItself();
        return place->second;
    }
    ComPtr<IImage> copy = design.copy(*this);
    m_copies[&design] = copy; // `place` may have moved while the items below were copied
    return copy;
}

void DesignItem::save(StoredBodyWriter &out) const
{
    out.data.putBytes(QByteArray(reinterpret_cast<const char *>(m_identity.data()), kImageIdentityBytes));
    out.pageSize(m_size);
    out.data.put<int32_t>(m_fillMode);
    out.data.put<uint32_t>(uint32_t(m_properties.size()));
    for (const auto &[name, value] : m_properties) {
        out.data.putText(name);
        out.variant(value);
    }
    saveOwn(out);
}

void DesignItem::load(StoredBodyReader &in)
{
    const QByteArray identity = in.data.bytes(kImageIdentityBytes);
    std::copy(identity.begin(), identity.end(), m_identity.begin());
    m_size = in.pageSize();
    m_fillMode = in.data.get<int32_t>();
    if (m_fillMode < 0 || m_fillMode > 3)
        in.damaged();
    const uint32_t count = in.data.get<uint32_t>();
    QString previous;
    for (uint32_t i = 0; i < count; ++i) {
        QString name = in.data.text();
        // Written in name order, each once: anything else was not written by us.
        if (i > 0 && !(previous < name))
            in.damaged();
        m_properties.set(name, in.variant());
        previous = std::move(name);
    }
    loadOwn(in);
}

} // namespace imaging

std::optional<size_t> FirstAnsweredInterface(IImage *item, const IID *const *ids, size_t count)
{
    const imaging::DesignItem *design = imaging::designItemOf(item);
    if (!design)
        return std::nullopt;
    return design->firstAnswered(ids, count);
}

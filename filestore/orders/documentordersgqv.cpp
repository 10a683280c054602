// CTheDocumentGQV, part: orders, the order-item index, descriptions, retouch flags (one on each
// subject), order-item identification, and the "@Orders2" storage.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/filestore.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "model/details/detailsnames.h"
#include "model/orders/preorderitems.h"

#include <QCollator>

#include <algorithm>

namespace {

const CString kOrders2("@Orders2");
const CString kItemIdentifies("@ItemIdentifies");

bool passes(const QList<INT32> &codes, LONG code)
{
    return codes.isEmpty() || codes.contains(INT32(code));
}

} // namespace

// ---- The order-item index ----

CObjectID CTheDocumentGQV::TargetObject(const COrderItem &item) const
{
    switch (item.targetType) {
    case 0:
        return CObjectID(2, d->m_structure.items.FindByKey(item.targetKey));
    case 1:
        return CObjectID(1, d->m_structure.folders.FindByKey(item.targetKey));
    case 4:
        return CObjectID(4, d->m_structure.families.FindByKey(item.targetKey));
    default:
        return CObjectID();
    }
}

void CTheDocumentGQV::IndexOrder(const COrder &order, bool add)
{
    for (int i = 0; i < order.items.size(); ++i) {
        const CObjectID object = TargetObject(order.items[i]);
        if (object.type == 0)
            continue;
        const gqv::OrderItemPlace place{order.key, INT32(i)};
        if (add) {
            d->m_orders.itemIndex[object].insert(place);
            continue;
        }
        const auto found = d->m_orders.itemIndex.find(object);
        if (found == d->m_orders.itemIndex.end())
            continue;
        found->second.erase(place);
        if (found->second.empty())
            d->m_orders.itemIndex.erase(found);
    }
}

void CTheDocumentGQV::RebuildItemIndex()
{
    d->m_orders.itemIndex.clear();
    for (LONG i = 0; i < d->m_orders.orders.GetCount(); ++i)
        IndexOrder(d->m_orders.orders.GetAt(i), true);
    d->m_orders.itemIndexStale = false;
}

// ---- Orders ----

// Keys in the order list's sorted order.
IdList CTheDocumentGQV::GetOrderKeys()
{
    IdList keys;
    for (LONG i = 0; i < d->m_orders.orders.GetCount(); ++i)
        keys.append(d->m_orders.orders.GetAt(i).key);
    return keys;
}

// The keys of the orders that pass the host's orders filter (kind 1 paper, 2 paper of the filter's
// set, 3 online, 4 Trunvel, anything else all), in list order.
IdList CTheDocumentGQV::FindPreOrderOrders()
{
    COrdersFilter filter;
    if (FileStoreHost *host = GetFileStoreHost())
        filter = host->GetOrdersFilter();
    IdList keys;
    for (LONG i = 0; i < d->m_orders.orders.GetCount(); ++i) {
        const COrder &order = d->m_orders.orders.GetAt(i);
        const LONG source = order.GetSource();
        bool kept = true;
        switch (filter.kind) {
        case 1:
            kept = source == 0;
            break;
        case 2:
            kept = source == 0 && order.preOrderSet == filter.preOrderSet;
            break;
        case 3:
            kept = source == 1;
            break;
        case 4:
            kept = source == 2;
            break;
        default:
            break;
        }
        if (kept)
            keys.append(order.key);
    }
    return keys;
}

// A copy; the empty order (kind -1) for an unknown key.
COrder CTheDocumentGQV::GetOrder(const CString &orderKey)
{
    return d->m_orders.orders.Find(orderKey);
}

// A copy of the item of that key from any order; an empty item when none holds it.
COrderItem CTheDocumentGQV::GetOrderItemOrderKey(const CString &orderItemKey)
{
    return d->m_orders.orders.FindItem(orderItemKey);
}

// Appends the order between ProcessOrdersBeginEvent and ProcessOrdersEndEvent.
void CTheDocumentGQV::ImportOrder(const COrder &order)
{
    RaiseEvent(ProcessOrdersBeginEvent());
    // An order sent again (its download stored but not acknowledged) replaces the one of its key.
    for (const COrder &earlier : d->m_orders.orders.TakeAll(order.key))
        if (!d->m_orders.itemIndexStale)
            IndexOrder(earlier, false);
    d->m_orders.orders.Add(order);
    if (!d->m_orders.itemIndexStale)
        IndexOrder(order, true);
    RaiseEvent(ProcessOrdersEndEvent());
    SetOrdersChanged();
}

// Removes the order (an unknown key changes nothing) between the same two events.
void CTheDocumentGQV::DeleteOrder(const CString &orderKey)
{
    RaiseEvent(ProcessOrdersBeginEvent());
    if (!d->m_orders.itemIndexStale)
        IndexOrder(d->m_orders.orders.Find(orderKey), false);
    d->m_orders.orders.Remove(orderKey);
    RaiseEvent(ProcessOrdersEndEvent());
    SetOrdersChanged();
}

// The items whose target names the object, ordered by order key then position, with their order
// keys; an empty source or destination list lets every order pass.
QList<OrderItemWithKey> CTheDocumentGQV::GetObjectOrderItems(const CObjectID &object, const QList<INT32> &sources,
                                                             const QList<INT32> &destinations)
{
    if (d->m_orders.itemIndexStale)
        RebuildItemIndex();
    QList<OrderItemWithKey> items;
    const auto found = d->m_orders.itemIndex.find(object);
    if (found == d->m_orders.itemIndex.end())
        return items;
    for (const gqv::OrderItemPlace &place : found->second) {
        const COrder &order = d->m_orders.orders.Find(place.orderKey);
        if (place.index >= order.items.size() || !passes(sources, order.GetSource()) ||
            !passes(destinations, order.GetDestination()))
            continue;
        items.append(OrderItemWithKey{order.items[place.index], place.orderKey});
    }
    return items;
}

// ---- Descriptions ----

CString CTheDocumentGQV::DescribeItems(const QList<OrderItemWithKey> &items)
{
    std::map<std::pair<CString, CString>, LONG> groups; // (package code, option values) -> copies
    for (const OrderItemWithKey &entry : items)
        groups[{GetPackageCode(entry.item.packageKey), DescribeOptions(entry.item.packageOptions)}] +=
            entry.item.copies;
    QString text;
    for (const auto &[group, copies] : groups) {
        if (!text.isEmpty())
            text += QStringLiteral(" / ");
        text += QLatin1Char('[') + group.first.qstring() + QLatin1Char(']');
        if (!group.second.IsEmpty())
            text += QStringLiteral(" (") + group.second.qstring() + QLatin1Char(')');
        if (copies != 1)
            text += QStringLiteral(" x %1").arg(copies);
    }
    return CString(text);
}

// The object's paper and online items ("*": of every set, else of that set only) described as
// "[P1] (A; B) / [P2] x 3": groups by package code and option values, copies added up.
CString CTheDocumentGQV::GetObjectOrdersDescription(const CObjectID &object, const CString &setKey)
{
    QList<OrderItemWithKey> items = GetObjectOrderItems(object, {0, 1}, {});
    if (setKey != CString("*"))
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const OrderItemWithKey &entry) {
                                       return d->m_orders.orders.Find(entry.orderKey).preOrderSet != setKey;
                                   }),
                    items.end());
    return DescribeItems(items);
}

// The order's items described as above; empty for an unknown key.
CString CTheDocumentGQV::GetOrderDescription(const CString &orderKey)
{
    QList<OrderItemWithKey> items;
    for (const COrderItem &item : d->m_orders.orders.Find(orderKey).items)
        items.append(OrderItemWithKey{item, orderKey});
    return DescribeItems(items);
}

// ---- Identification ----

// Stores or replaces the look-up under the signature (compared as plain text).
void CTheDocumentGQV::AddIdentifiedLookup(const CString &signature, const CObjectID &object)
{
    d->m_orders.lookups[signature] = object;
    SetOrdersChanged();
}

class CTheDocumentGQV::CMyOrderItemIdentifyIterator : public COrderItemIdentifyIterator {
public:
    using Candidates = std::vector<std::pair<CString, CString>>; // (display text, id)

    CMyOrderItemIdentifyIterator(DWORD type, Candidates candidates) : m_type(type), m_candidates(std::move(candidates))
    {
    }

    bool Next() override { return ++m_position >= 0 && size_t(m_position) < m_candidates.size(); }
    CObjectID GetObjectID() const override { return CObjectID(m_type, current().second); }
    CString GetText() const override { return current().first; }

private:
    // Before the first Next or past the end there is no candidate: an empty one answers.
    const std::pair<CString, CString> &current() const
    {
        static const std::pair<CString, CString> none;
        return m_position >= 0 && size_t(m_position) < m_candidates.size() ? m_candidates[size_t(m_position)] : none;
    }

    DWORD m_type;
    Candidates m_candidates;
    INT32 m_position = -1;
};

// The subjects whose last name, first name, id text and home folder name begin with the
// identification's texts (the locale's collation, without case), sorted by their display text
// "%1, %2 (%3) [%4]" and then id. Null for family and folder identifications and for one without
// data; an iterator without candidates for any other kind.
std::unique_ptr<COrderItemIdentifyIterator>
CTheDocumentGQV::FindIdentifyCandidates(const COrderItemIdentifiyObject &identification)
{
    const LONG kind = identification.GetType();
    if (kind == 1 || kind == 4)
        return nullptr;
    const auto *subject = dynamic_cast<const COrderItemIdentifiySubject *>(&identification);
    if (kind != 2 || !subject)
        return std::make_unique<CMyOrderItemIdentifyIterator>(0, CMyOrderItemIdentifyIterator::Candidates());
    if (!subject->HasData())
        return nullptr;

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The subject text's first characters, as many as the search text has, equal it.
    const auto beginsWith = [&](const CString &value, const CString &search) {
        return search.IsEmpty() || collator.compare(value.qstring().left(search.GetLength()), search.qstring()) == 0;
    };
    const CDetailsFields &fields = d->m_structure.fields.itemFields;
    CMyOrderItemIdentifyIterator::Candidates candidates;
    for (const CString &id : GetItems()) {
        const CDetailsValues &values = ItemOf(id).values;
        const CString last = GetLastName(fields, values), first = GetFirstName(fields, values),
                      idText = GetIdText(fields, values);
        const CString home = GetItemHomeFolder(id);
        const CString folder = d->m_structure.folders.IdMapContains(home) ? FolderOf(home).name : CString();
        if (!beginsWith(last, subject->lastName) || !beginsWith(first, subject->firstName) ||
            !beginsWith(idText, subject->id) || !beginsWith(folder, subject->folder))
            continue;
        const QString text =
            QStringLiteral("%1, %2 (%3) [%4]").arg(last.qstring(), first.qstring(), idText.qstring(), folder.qstring());
        candidates.emplace_back(CString(text), id);
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : IdLess()(a.second, b.second);
    });
    return std::make_unique<CMyOrderItemIdentifyIterator>(2, std::move(candidates));
}

// Points the item's target at the object (8: the job itself), stores the status and raises
// OrderItemIdentifiedEvent, also for a key that names no item (then nothing changes).
void CTheDocumentGQV::IdentifyOrderItem(const CString &orderItemKey, INT32 status, const CObjectID &object)
{
    COrderItem item = d->m_orders.orders.FindItem(orderItemKey);
    switch (object.type) {
    case 2:
        item.targetType = 0;
        item.targetKey = GetItemKey(object.id);
        break;
    case 4:
        item.targetType = 4;
        item.targetKey = d->m_structure.families.GetFamily(object.id).key;
        break;
    case 1:
        item.targetType = 1;
        item.targetKey = GetFolderKey(object.id);
        break;
    case 8:
        item.targetType = 3;
        item.targetKey = d->m_jobKey;
        break;
    default:
        item.targetType = -1;
        item.targetKey.Empty();
        break;
    }
    item.identifyStatus = status;
    d->m_orders.orders.SetItemIdentify(orderItemKey, item);
    d->m_orders.itemIndexStale = true;
    SetOrdersChanged();
    RaiseEvent(OrderItemIdentifiedEvent(item.orderKey, orderItemKey, status, int(object.type), object.id));
}

// ---- Retouch ----

// One request per flagged subject in id order: the subject (type 2 and its id), the rest empty.
RetouchList CTheDocumentGQV::GetRetouchList(int)
{
    RetouchList list;
    for (const CString &id : d->m_structure.items.GetRetouchIds()) {
        CRetouchRequest request;
        request.target = CObjectID(2, id);
        list.append({d->m_jobKey, request});
    }
    return list;
}

// Sets the subject's flag: ObjectRetouchChangeEvent, ChangeItemEvent, ItemEvent. An unknown
// subject raises CMyException E_INVALIDARG (itemslist) and changes nothing. The status is unused.
void CTheDocumentGQV::SetRetouchPending(const CObjectID &object, bool pending, int)
{
    d->m_structure.items.SetRetouchPending(object.id, pending);
    RaiseEvent(ObjectRetouchChangeEvent(int(object.type), object.id));
    RaiseEvent(ChangeItemEvent(object.id));
    RaiseEvent(ItemEvent());
    SetDetailsChanged();
}

// False for an id that names no subject.
bool CTheDocumentGQV::IsRetouchPending(const CObjectID &object)
{
    return ItemExists(object.id) && ItemOf(object.id).retouchPending;
}

// ---- "@Orders2" ----
// "@Table": schema word 0x0100 and the orders record. "@ItemIdentifies" (only with look-ups):
// schema word 0x0100, a 4-byte count, per look-up its signature (string), object id (WriteId) and
// object type (16 bits, signed), in signature order.

void CTheDocumentGQV::ReadOrders()
{
    IStorage *root = d->m_root.get();
    if (StorageExists(root, kOrders2)) {
        const ComPtr<IStorage> storage = OpenStorage(root, kOrders2, false);
        if (StreamExists(storage.get(), kTable)) {
            gqv::WholeStream stream(OpenStream(storage.get(), kTable, false).get());
            Archive &ar = stream.archive();
            ar.ReadKnownSchema(1, "documentordersgqv", __LINE__);
            COrders read;
            ::ReadOrders(ar, read);
            for (LONG i = 0; i < read.GetCount(); ++i) {
                COrder order = read.GetAt(i);
                // A paper order of an older program names what it was entered for only through its
                // items' targets: the last item whose key finds a subject, family or folder decides.
                if (order.kind == 0 && (order.customer.type == 0 || order.customer.id.IsEmpty())) {
                    for (const COrderItem &item : order.items) {
                        const CString &key = item.targetKey;
                        if (const CString id = d->m_structure.items.FindByKey(key); !id.IsEmpty())
                            order.customer = CObjectID(2, id);
                        else if (const CString family = d->m_structure.families.FindByKey(key); !family.IsEmpty())
                            order.customer = CObjectID(4, family);
                        else if (const CString folder = d->m_structure.folders.FindByKey(key); !folder.IsEmpty())
                            order.customer = CObjectID(1, folder);
                    }
                }
                d->m_orders.orders.Add(order);
            }
        }
        if (StreamExists(storage.get(), kItemIdentifies)) {
            d->m_orders.lookups.clear();
            gqv::WholeStream stream(OpenStream(storage.get(), kItemIdentifies, false).get());
            Archive &ar = stream.archive();
            ar.ReadKnownSchema(1, "documentordersgqv", __LINE__);
            UINT32 count = 0;
            ar.ReadDword(count);
            for (UINT32 i = 0; i < count; ++i) {
                CString signature, id;
                SHORT type = 0;
                ar.ReadString(signature);
                ReadId(ar, id);
                ar.ReadWord(type);
                d->m_orders.lookups[signature] = CObjectID(DWORD(LONG(type)), id);
            }
        }
    }
    ReadPreOrders(root);
}

void CTheDocumentGQV::WriteOrders()
{
    IStorage *root = d->m_root.get();
    if (!d->m_changed.test(size_t(GqvTopic::Orders)) && StorageExists(root, kOrders2) &&
        StorageExists(root, CString("@Orders")))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kOrders2, true);
    gqv::RewriteStream(OpenStream(storage.get(), kTable, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        ::WriteOrders(ar, d->m_orders.orders);
    });
    if (d->m_orders.lookups.empty()) {
        DestroyElementIfAny(storage.get(), kItemIdentifies);
    } else {
        gqv::RewriteStream(OpenStream(storage.get(), kItemIdentifies, true).get(), [&](Archive &ar) {
            ar.WriteSchema(kStreamSchema);
            ar.WriteDword(UINT32(d->m_orders.lookups.size()));
            for (const auto &[signature, object] : d->m_orders.lookups) {
                ar.WriteString(signature);
                WriteId(ar, object.id);
                ar.WriteWord(SHORT(object.type));
            }
        });
    }
    WritePreOrders(root);
}

void CTheDocumentGQV::ClearOrders()
{
    d->m_orders.Clear();
    d->m_changed.reset(size_t(GqvTopic::Orders));
}

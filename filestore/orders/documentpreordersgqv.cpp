// CTheDocumentGQV, part: pre-orders, pre-order sets, their prices, templates and components, and
// the "@Orders" storage. A pre-order's object is not checked: reading drops those of deleted objects.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "foundation/errors/errorreport.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <set>

namespace {

const CString kOrders("@Orders");
const CString kSets("@Sets");
const CString kAnySet("*");
const gqv::PreOrderOwner kDefaultOwner;

// The streams of one object type: old form, new form, and the other sets and customers.
struct PreOrderStreams {
    DWORD type;
    const char *oldForm;
    const char *newForm;
    const char *others;
};
constexpr PreOrderStreams kStreams[] = {
    {2, "@Table", "@Table2", "@TableX"},
    {4, "@TableFamilies", "@TableFamilies2", "@TableFamiliesX"},
    {1, "@TableFolders1", "@TableFolders2", "@TableFoldersX"},
};

// A key as a counter value: 0 unless it is wholly decimal and fits the counter.
LONG keyNumber(const CString &key)
{
    const QString text = key.qstring();
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }))
        return 0;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok && value <= qulonglong(std::numeric_limits<LONG>::max()) ? LONG(value) : 0;
}

CPreOrders toInterface(const PreOrderTable &table)
{
    CPreOrders preOrders;
    for (const auto &[key, entries] : table.Get())
        preOrders.emplace(key, entries);
    return preOrders;
}

// The (template key or option value, copies) pairs an entry stands for with one product type: its
// selections of that type, or for an entry in the options form the key its options give.
std::vector<std::pair<CString, int>> productPairs(const PreOrderItem &entry, INT32 productType)
{
    std::vector<std::pair<CString, int>> pairs;
    if (!entry.Selections.isEmpty()) {
        for (const PreOrderSelection &selection : entry.Selections)
            if (selection.Type == productType)
                pairs.emplace_back(selection.Key, int(selection.Copies));
    } else if (const CString key = GetPreOrderOptionsKeyText(entry, productType); !key.IsEmpty()) {
        pairs.emplace_back(key, int(entry.Copies));
    }
    return pairs;
}

// The price times the copies; invalid when the product leaves 64 bits.
COleCurrency times(const COleCurrency &price, LONG copies)
{
    LONGLONG product = 0;
    if (!price.IsValid() || copies == 1)
        return price;
    if (__builtin_mul_overflow(price.GetInt64(), LONGLONG(copies), &product)) {
        COleCurrency invalid;
        invalid.SetStatus(COleCurrency::invalid);
        return invalid;
    }
    return COleCurrency::FromInt64(product);
}

} // namespace

// ---- Pre-order sets ----

// The named sets' keys in IdLess order (never the default set).
IdList CTheDocumentGQV::GetPreOrderSets()
{
    IdList keys;
    for (const auto &entry : d->m_orders.sets)
        if (!entry.first.IsEmpty())
            keys.append(entry.first);
    return keys;
}

// A key never given before in this job (keys only grow, and reading sets them above every set
// key in the file); AddOrderSetEvent.
CString CTheDocumentGQV::AddPreOrderSet(const CString &name)
{
    const CString key = d->m_orders.counters.NextPreOrderSetId();
    d->m_orders.sets[key] = name;
    RaiseEvent(AddOrderSetEvent(key));
    SetOrdersChanged();
    return key;
}

// Copies every pre-order of the source to the target for the same customers, replacing what the
// target held for those objects, and unlists the source; MoveOrderSetEvent.
void CTheDocumentGQV::MovePreOrdersToSet(const CString &targetSetKey, const CString &sourceSetKey)
{
    auto &sets = d->m_orders.preOrders;
    const auto source = sets.find(sourceSetKey);
    if (source != sets.end() && sourceSetKey != targetSetKey) {
        // Taken out of the map first: the target set may be created in it. The source set then
        // holds nothing, as a pre-order belongs to one set.
        const gqv::PreOrderCustomers customers = std::move(source->second);
        sets.erase(source);
        for (const auto &[customer, tables] : customers) {
            PreOrderTablesByType &target = d->m_orders.Edit({targetSetKey, customer});
            for (const auto &[object, table] : tables.Get()) {
                // Joined to what the target set holds for the object (pre-order keys are the job's).
                PreOrderTable joined = target.Find(object);
                for (const auto &[key, entries] : table.Get())
                    joined.Edit()[key] = entries;
                target.Assign(object, joined);
            }
        }
    }
    d->m_orders.sets.erase(sourceSetKey);
    d->m_orders.locationsStale = true;
    RaiseEvent(MoveOrderSetEvent(targetSetKey, sourceSetKey));
    SetOrdersChanged();
}

// Unlists the set; its pre-orders stay under its key. RemoveOrderSetEvent.
void CTheDocumentGQV::DeletePreOrderSet(const CString &setKey)
{
    d->m_orders.sets.erase(setKey);
    RaiseEvent(RemoveOrderSetEvent(setKey));
    SetOrdersChanged();
}

// Names the set, listing it when new; RenameOrderSetEvent.
void CTheDocumentGQV::RenamePreOrderSet(const CString &setKey, const CString &name)
{
    // A key named here for the first time is never given to a later set.
    d->m_orders.counters.NoteSetKey(keyNumber(setKey));
    d->m_orders.sets[setKey] = name;
    RaiseEvent(RenameOrderSetEvent(setKey));
    SetOrdersChanged();
}

// Empty for a key that names no set.
CString CTheDocumentGQV::GetPreOrderSetName(const CString &setKey)
{
    const auto found = d->m_orders.sets.find(setKey);
    return found == d->m_orders.sets.end() ? CString() : found->second;
}

// ---- Pre-orders ----

// Adds a pre-order under a new key and answers the key; ObjectOrderChangeEvent. A failure to
// store it raises and leaves the pre-orders as they were.
CString CTheDocumentGQV::AddPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries,
                                     const CString &customerKey, const CString &setKey)
{
    const CString key = d->m_orders.counters.NextPreOrderId();
    PreOrderTablesByType &tables = d->m_orders.Edit({setKey, customerKey});
    PreOrderTable table = tables.Find(object);
    table.Edit()[key] = entries;
    tables.Assign(object, table);
    d->m_orders.AddLocation(object, {setKey, customerKey});
    RaiseEvent(ObjectOrderChangeEvent(int(object.type), object.id, setKey));
    SetOrdersChanged();
    return key;
}

// As AddPreOrder after dropping the object's pre-orders under that set and customer.
CString CTheDocumentGQV::SetPreOrder(const CObjectID &object, const QList<PreOrderItem> &entries,
                                     const CString &customerKey, const CString &setKey)
{
    d->m_orders.Edit({setKey, customerKey}).Assign(object, PreOrderTable());
    return AddPreOrder(object, entries, customerKey, setKey);
}

// A copy; empty when there are none.
CPreOrders CTheDocumentGQV::GetPreOrders(const CObjectID &object, const CString &customerKey, const CString &setKey)
{
    const PreOrderTablesByType *tables = d->m_orders.Find({setKey, customerKey});
    return tables ? toInterface(tables->Find(object)) : CPreOrders();
}

// The object's pre-orders under every (set, customer) pair that holds some.
PreOrderOwners CTheDocumentGQV::GetPreOrderOwners(const CObjectID &object)
{
    PreOrderOwners owners;
    for (const gqv::PreOrderOwner &owner : d->m_orders.LocationsOf(object))
        if (const PreOrderTablesByType *tables = d->m_orders.Find(owner))
            owners[owner] = toInterface(tables->Find(object));
    return owners;
}

// Every object with pre-orders of any customer in the set, once each, in CObjectIDLess order.
QList<CObjectID> CTheDocumentGQV::GetPreOrderObjects(const CString &setKey)
{
    std::set<CObjectID, CObjectIDLess> objects;
    const auto set = d->m_orders.preOrders.find(setKey);
    if (set != d->m_orders.preOrders.end())
        for (const auto &customer : set->second)
            for (const auto &entry : customer.second.Get())
                objects.insert(entry.first);
    return QList<CObjectID>(objects.begin(), objects.end());
}

// Drops the object's pre-orders of every customer in the set and the orders made from them (same
// set and identification), then ObjectOrderChangeEvent.
void CTheDocumentGQV::DeletePreOrders(const CObjectID &object, const CString &setKey)
{
    const auto set = d->m_orders.preOrders.find(setKey);
    if (set != d->m_orders.preOrders.end()) {
        for (auto &[customer, tables] : set->second) {
            tables.Erase(object);
            if (!d->m_orders.locationsStale) {
                std::vector<gqv::PreOrderOwner> &pairs = d->m_orders.locations[object];
                pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                           [&](const gqv::PreOrderOwner &owner) { return owner.first == setKey; }),
                            pairs.end());
            }
            if (d->m_orders.orders.GetCount() == 0)
                continue;
            RaiseEvent(ProcessOrdersBeginEvent());
            bool removed = false;
            // Backwards, so that removing an order moves none that is still to be checked.
            for (LONG i = d->m_orders.orders.GetCount() - 1; i >= 0; --i) {
                const COrder &order = d->m_orders.orders.GetAt(i);
                if (order.preOrderSet == setKey && order.customer == object) {
                    d->m_orders.orders.RemoveAt(i);
                    removed = true;
                }
            }
            if (removed) {
                d->m_orders.itemIndex.clear();
                d->m_orders.itemIndexStale = true;
            }
            RaiseEvent(ProcessOrdersEndEvent());
        }
    }
    RaiseEvent(ObjectOrderChangeEvent(int(object.type), object.id, setKey));
    SetOrdersChanged();
}

// Whether the object has pre-orders in the set ("*": in any set).
bool CTheDocumentGQV::HasPreOrders(const CObjectID &object, const CString &setKey)
{
    const std::vector<gqv::PreOrderOwner> &owners = d->m_orders.LocationsOf(object);
    return std::any_of(owners.begin(), owners.end(),
                       [&](const gqv::PreOrderOwner &owner) { return setKey == kAnySet || owner.first == setKey; });
}

// Replaces the entries of the pre-order of that key in the default set and customer; a key held
// elsewhere or nowhere changes nothing.
void CTheDocumentGQV::UpdatePreOrder(const CString &preOrderKey, const QList<PreOrderItem> &entries)
{
    const PreOrderTablesByType *tables = d->m_orders.Find(kDefaultOwner);
    if (!tables)
        return;
    for (const auto &[object, table] : tables->Get()) {
        if (table.Get().count(preOrderKey) == 0)
            continue;
        const CObjectID found = object;
        PreOrderTable changed = table;
        changed.Edit()[preOrderKey] = entries;
        d->m_orders.Edit(kDefaultOwner).Assign(found, changed);
        RaiseEvent(ObjectOrderChangeEvent(int(found.type), found.id, CString()));
        SetOrdersChanged();
        return;
    }
}

// ---- What the pre-orders add up to ----

std::vector<PreOrderItemList> CTheDocumentGQV::EntriesOf(const CObjectID &object)
{
    std::vector<PreOrderItemList> lists;
    for (const gqv::PreOrderOwner &owner : d->m_orders.LocationsOf(object))
        if (const PreOrderTablesByType *tables = d->m_orders.Find(owner))
            for (const auto &entry : tables->Find(object).Get())
                lists.push_back(entry.second);
    return lists;
}

// Template keys (plain text) with their copies over all the object's pre-orders; empty on failure.
std::map<CString, int> CTheDocumentGQV::GetOrderItemTemplates(const CObjectID &object, INT32 productType)
{
    std::map<CString, int> templates;
    try {
        for (const PreOrderItemList &entries : EntriesOf(object))
            for (const PreOrderItem &entry : entries)
                for (const auto &[key, copies] : productPairs(entry, productType))
                    templates[key] += copies;
    } catch (...) {
        LogCurrentException("Reading the pre-order templates");
        return {};
    }
    return templates;
}

// Option values (without case) with their copies under the empty version; empty on failure.
std::map<CString, std::map<CString, int>> CTheDocumentGQV::GetOrderItemComponents(const CObjectID &object,
                                                                                  INT32 productType)
{
    std::map<CString, std::map<CString, int>> components;
    try {
        QHash<QString, CString> spelling; // folded value -> the spelling met first
        for (const PreOrderItemList &entries : EntriesOf(object))
            for (const PreOrderItem &entry : entries)
                for (const auto &[value, copies] : productPairs(entry, productType)) {
                    const QString folded = value.qstring().toCaseFolded();
                    if (!spelling.contains(folded))
                        spelling.insert(folded, value);
                    components[spelling.value(folded)][CString()] += copies;
                }
    } catch (...) {
        LogCurrentException("Reading the pre-order components");
        return {};
    }
    return components;
}

// The price of the object's pre-orders in the set ("*": every set) from the job's packages;
// prices that are not valid count as zero. A failure answers the total reached so far.
COleCurrency CTheDocumentGQV::GetPreOrderPrice(const CObjectID &object, const CString &setKey)
{
    COleCurrency total;
    const auto add = [&](COleCurrency price) {
        if (!price.IsValid())
            price = COleCurrency();
        if (total.GetStatus() == COleCurrency::null)
            total = COleCurrency();
        total = total + price;
    };
    try {
        const CPackages &packages = GetPackages();
        for (const gqv::PreOrderOwner &owner : d->m_orders.LocationsOf(object)) {
            const PreOrderTablesByType *tables = d->m_orders.Find(owner);
            if (!tables || (setKey != kAnySet && owner.first != setKey))
                continue;
            for (const auto &preOrder : tables->Find(object).Get())
                for (const PreOrderItem &entry : preOrder.second) {
                    if (!entry.PackageCode.IsEmpty()) {
                        if (packages.HasPackage(entry.PackageCode))
                            add(packages.GetPackagePrice(entry.PackageCode));
                        continue;
                    }
                    for (const PreOrderSelection &component : entry.Selections) {
                        COleCurrency price;
                        if (component.Type == PreOrderSelection::Portrait) {
                            // A portrait's product is the pack layout, the first part of its key.
                            const CString code = GetPreOrderSelectionKeyPart(component, 0);
                            if (!packages.HasProduct(code))
                                continue;
                            price = packages.GetProductPrice(code);
                        } else if (component.Type == PreOrderSelection::Composite) {
                            price = packages.GetDefaultPrice();
                        } else if (component.Type == PreOrderSelection::Group) {
                            price = packages.GetDefaultProductPrice();
                        } else {
                            continue;
                        }
                        add(times(price, component.Copies));
                    }
                }
        }
    } catch (...) {
        // The total reached so far stands.
    }
    return total;
}

// ---- "@Orders" ----
// "@Sets" (only with named sets): the set names record. Per object type 2, 4, 1: the old form
// (schema word 0x0100 and the flattened table of the default set and customer), the new form
// (schema word 0x0100 and their object tables), and the other sets and customers (only when a pair
// other than the default one is held): schema word 0x0100, a 4-byte count, per pair its set key and
// customer key (WriteId) and its object tables of that type.

bool CTheDocumentGQV::ObjectExists(const CObjectID &object)
{
    switch (object.type) {
    case 2:
        return ItemExists(object.id);
    case 4:
        return d->m_structure.families.IdMapContains(object.id);
    case 1:
        return FolderExists(object.id);
    default:
        return true;
    }
}

void CTheDocumentGQV::ReadPreOrders(IStorage *root)
{
    std::vector<std::pair<CObjectID, PreOrderItemList>> oldFormOnly;
    if (StorageExists(root, kOrders)) {
        const ComPtr<IStorage> storage = OpenStorage(root, kOrders, false);
        if (StreamExists(storage.get(), kSets)) {
            gqv::WholeStream stream(OpenStream(storage.get(), kSets, false).get());
            ReadPreOrderSetNames(stream.archive(), d->m_orders.sets);
        }
        for (const PreOrderStreams &names : kStreams) {
            PreOrderObjectTables newForm;
            PreOrderTable oldForm;
            if (StreamExists(storage.get(), CString(names.newForm))) {
                gqv::WholeStream stream(OpenStream(storage.get(), CString(names.newForm), false).get());
                stream.archive().ReadKnownSchema(1, "documentordersgqv", __LINE__);
                ReadPreOrderObjectTables(stream.archive(), newForm);
            }
            if (StreamExists(storage.get(), CString(names.oldForm))) {
                gqv::WholeStream stream(OpenStream(storage.get(), CString(names.oldForm), false).get());
                stream.archive().ReadKnownSchema(1, "documentordersgqv", __LINE__);
                ReadPreOrderTable(stream.archive(), oldForm);
            }
            MergePreOrderTablesOfType(d->m_orders.Edit(kDefaultOwner), names.type, newForm);
            // An older program wrote only the old form: what the new form lacks comes from there.
            if (!(FlattenPreOrderObjectTables(newForm) == oldForm))
                for (const auto &[id, entries] : oldForm.Get())
                    if (newForm.count(id) == 0)
                        oldFormOnly.emplace_back(CObjectID(names.type, id), entries);
            if (StreamExists(storage.get(), CString(names.others))) {
                gqv::WholeStream stream(OpenStream(storage.get(), CString(names.others), false).get());
                Archive &ar = stream.archive();
                ar.ReadKnownSchema(1, "documentordersgqv", __LINE__);
                UINT32 count = 0;
                ar.ReadDword(count);
                for (UINT32 i = 0; i < count; ++i) {
                    gqv::PreOrderOwner owner;
                    ReadId(ar, owner.first);
                    ReadId(ar, owner.second);
                    PreOrderObjectTables tables;
                    ReadPreOrderObjectTables(ar, tables);
                    MergePreOrderTablesOfType(d->m_orders.Edit(owner), names.type, tables);
                }
            }
        }
    }
    RepairPreOrders(std::move(oldFormOnly));
}

void CTheDocumentGQV::RepairPreOrders(std::vector<std::pair<CObjectID, PreOrderItemList>> oldFormOnly)
{
    // Counters above every pre-order key held and every set key, listed or holding pre-orders: a
    // deleted set's key is never given again, so a new set never adopts the old one's pre-orders.
    const auto setCounters = [this] {
        LONG preOrders = 0, sets = 0;
        for (const auto &[set, customers] : d->m_orders.preOrders) {
            sets = std::max(sets, keyNumber(set));
            for (const auto &customer : customers)
                for (const auto &entry : customer.second.Get())
                    for (const auto &preOrder : entry.second.Get())
                        preOrders = std::max(preOrders, keyNumber(preOrder.first));
        }
        for (const auto &entry : d->m_orders.sets)
            sets = std::max(sets, keyNumber(entry.first));
        d->m_orders.counters.SetPreOrderIdCounters(preOrders, sets);
    };
    // First above the keys read, so that the pre-orders taken from the old form get keys of their own.
    setCounters();
    bool repaired = !oldFormOnly.empty();
    for (const auto &[object, entries] : oldFormOnly) {
        PreOrderTable table;
        table.Edit()[d->m_orders.counters.NextPreOrderId()] = entries;
        d->m_orders.Edit(kDefaultOwner).Assign(object, table);
    }
    for (auto &set : d->m_orders.preOrders)
        for (auto &customer : set.second)
            for (const CObjectID &object : customer.second.Keys())
                if (!ObjectExists(object)) {
                    customer.second.Erase(object);
                    repaired = true;
                }
    setCounters();
    d->m_orders.locationsStale = true;
    if (repaired)
        d->m_changed.set(size_t(GqvTopic::Orders));
}

void CTheDocumentGQV::WritePreOrders(IStorage *root)
{
    const ComPtr<IStorage> storage = OpenStorage(root, kOrders, true);
    if (d->m_orders.sets.empty())
        DestroyElementIfAny(storage.get(), kSets);
    else
        gqv::RewriteStream(OpenStream(storage.get(), kSets, true).get(),
                           [&](Archive &ar) { WritePreOrderSetNames(ar, d->m_orders.sets); });

    std::vector<std::pair<gqv::PreOrderOwner, const PreOrderTablesByType *>> others;
    for (const auto &[set, customers] : d->m_orders.preOrders)
        for (const auto &[customer, tables] : customers)
            if (!set.IsEmpty() || !customer.IsEmpty())
                others.push_back({{set, customer}, &tables});
    const PreOrderTablesByType *defaults = d->m_orders.Find(kDefaultOwner);

    for (const PreOrderStreams &names : kStreams) {
        const PreOrderObjectTables tables =
            defaults ? GetPreOrderTablesOfType(*defaults, names.type) : PreOrderObjectTables();
        gqv::RewriteStream(OpenStream(storage.get(), CString(names.oldForm), true).get(), [&](Archive &ar) {
            ar.WriteSchema(kStreamSchema);
            WritePreOrderTable(ar, FlattenPreOrderObjectTables(tables));
        });
        gqv::RewriteStream(OpenStream(storage.get(), CString(names.newForm), true).get(), [&](Archive &ar) {
            ar.WriteSchema(kStreamSchema);
            WritePreOrderObjectTables(ar, tables);
        });
        if (others.empty()) {
            DestroyElementIfAny(storage.get(), CString(names.others));
            continue;
        }
        gqv::RewriteStream(OpenStream(storage.get(), CString(names.others), true).get(), [&](Archive &ar) {
            ar.WriteSchema(kStreamSchema);
            ar.WriteDword(UINT32(others.size()));
            for (const auto &[owner, held] : others) {
                WriteId(ar, owner.first);
                WriteId(ar, owner.second);
                WritePreOrderObjectTables(ar, GetPreOrderTablesOfType(*held, names.type));
            }
        });
    }
}

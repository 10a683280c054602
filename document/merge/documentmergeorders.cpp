// Job merge, part: the merge copies of pre-order sets, pre-orders, print queues and orders.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "model/keycode.h"

#include <optional>
#include <set>

namespace {

// This job's first pre-order set of the name (without regard to case), else a new one.
CString setOfName(CTheDocument &target, const CString &name)
{
    for (const CString &key : target.GetPreOrderSets())
        if (target.GetPreOrderSetName(key).CompareNoCase(name) == 0)
            return key;
    return target.AddPreOrderSet(name);
}

// The map of copied objects of the type; null for a type whose pre-orders are not copied.
MergeData::IdMap *copiedObjects(MergeData &data, DWORD type)
{
    switch (type) {
    case 1:
        return &data.folders;
    case 2:
        return &data.items;
    case 4:
        return &data.families;
    default:
        return nullptr;
    }
}

// The object a queue entry names, translated: none (type 0 or no id) and the tickets and texts of
// types 5 and 3 stay as they are; the others become their copy, or nothing when they were not copied.
std::optional<CObjectID> translated(const CObjectID &object, MergeData &data)
{
    if (object.type == 0 || object.id.IsEmpty() || object.type == 3 || object.type == 5)
        return object;
    // An empty id marks an object without a copy. It becomes nullopt so that callers can tell it
    // from an entry that names no object, which was passed through above.
    const CObjectID copy = data.mapped(object);
    if (copy.id.IsEmpty())
        return std::nullopt;
    return copy;
}

// The design a group-page (4) or composite-page (5) entry prints, translated in place; false when it
// was not copied.
bool translateDesign(CQueueEntry &entry, MergeData &data)
{
    CString *design = entry.kind == CQueueEntry::KindGroupPage       ? &entry.groupPage
                      : entry.kind == CQueueEntry::KindCompositePage ? &entry.compositePage
                                                                     : nullptr;
    if (!design)
        return true;
    // For a design without a copy, operator[] yields an empty id, which makes the result false and
    // the entry be dropped.
    MergeData::IdMap &pages = entry.kind == CQueueEntry::KindGroupPage ? data.groupPages : data.queueType5;
    *design = pages[*design];
    return !design->IsEmpty();
}

// Translates an entry's objects in place; false when the entry is to be dropped.
bool translateEntry(CQueueEntry &entry, MergeData &data)
{
    // One missing copy among these three drops the whole entry. Objects translated before that
    // stay changed, which does no harm because MergeQueues passes its own copy of the entry.
    for (CObjectID *object : {&entry.object, &entry.owner, &entry.subject}) {
        const std::optional<CObjectID> copy = translated(*object, data);
        if (!copy)
            return false;
        *object = *copy;
    }
    std::vector<CString> objects;
    // The list is more lenient: an object without a copy is taken out and the rest go on. Of three
    // objects with one uncopied, two remain.
    for (const CString &id : entry.objects)
        if (const std::optional<CObjectID> copy = translated(CObjectID(DWORD(entry.objectsType), id), data))
            objects.push_back(copy->id);
    entry.objects = std::move(objects);
    return translateDesign(entry, data);
}

// An order item names its subject (target code 0), folder (1) or family (4) by key: the key of the
// object's copy, given one when it has none. A target that was not copied keeps its key.
void translateTarget(COrderItem &item, CTheDocument &source, CTheDocument &target, MergeData &data)
{
    CString sourceId;
    DWORD type = 0;
    // Turns the target code into the object type used by data.mapped: 0 becomes 2, while 1 and 4
    // stay the same. Other codes leave the item untouched.
    switch (item.targetType) {
    case 0:
        sourceId = source.FindItemByKey(item.targetKey), type = 2;
        break;
    case 1:
        sourceId = source.FindFolderByKey(item.targetKey), type = 1;
        break;
    case 4:
        sourceId = source.FindFamilyByKey(item.targetKey), type = 4;
        break;
    default:
        return;
    }
    if (sourceId.IsEmpty())
        return;
    const CString copy = data.mapped(CObjectID(type, sourceId)).id;
    if (copy.IsEmpty())
        return;
    item.targetKey = type == 2   ? target.GetItemKey(copy)
                     : type == 1 ? target.EnsureFolderKey(copy)
                                 : target.EnsureFamilyKey(copy);
}

// Whether a queue entry comes along (see MergeQueues).
bool takesEntry(const CQueueEntry &entry, const MergeData &data)
{
    // When orders are copied, the source field alone decides and the size tests below do not
    // apply.
    if (data.copiesOrders())
        return entry.source == 1;
    // Three kinds of entry stay behind: output kind 1 with a dpi, output kind 2 with both sizes
    // -1, and entries with two positive sizes. Sizes 10 and 20 are refused, for example, while 0
    // and 20 pass this last test.
    return !(entry.outputKind == 1 && entry.dpi != 0) &&
           !(entry.outputKind == 2 && entry.size1 == -1 && entry.size2 == -1) && (entry.size1 <= 0 || entry.size2 <= 0);
}

} // namespace

// Has to run before folders, subjects and families are copied, since their pre-orders are directed
// by data.preOrderSets as each object is copied.
void MergePreOrderSets(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    const IdList sourceSets = source.GetPreOrderSets();
    // Without matching, each source set gets a new set here, even if one of that name exists.
    if (data.matchExisting == 0) {
        for (const CString &set : sourceSets)
            data.preOrderSets[set] = document.AddPreOrderSet(source.GetPreOrderSetName(set));
        return;
    }
    const MergeOptions &options = MergeOptions::Current();
    // The empty key stands for the pre-orders outside any named set. Mode 3 gives them a new set,
    // usePreOrderSet one found by name; otherwise no entry is made and the lookup in
    // MergePreOrders yields the empty key.
    if (options.preOrderSetMode == 3)
        data.preOrderSets[CString()] = document.AddPreOrderSet(options.preOrderSetName);
    else if (options.usePreOrderSet)
        data.preOrderSets[CString()] = setOfName(document, options.preOrderSetName);
    for (const CString &set : sourceSets)
        data.preOrderSets[set] = setOfName(document, source.GetPreOrderSetName(set));
}

// Called by the copy functions once the object's target is recorded. The configured mode governs
// only the pre-orders outside named sets; those in named sets go in with mode 1, replacing what
// the target has there.
void MergeObjectPreOrders(CTheDocument &document, CTheDocument &source, const CObjectID &object, MergeData &data)
{
    if (!data.copiesOrders())
        return;
    MergePreOrders(document, source, object, CString(), MergeOptions::Current().preOrderSetMode, data);
    IdList namedSets;
    // The call above leaves an entry for the empty key in the map, so it is skipped here;
    // otherwise those pre-orders would be copied again with mode 1. The keys are collected first
    // because MergePreOrders also accesses this map.
    for (const auto &[set, target] : data.preOrderSets)
        if (!set.id().IsEmpty())
            namedSets.append(set.id());
    for (const CString &set : namedSets)
        MergePreOrders(document, source, object, set, 1, data);
}

// Copies the object's pre-orders of one set, customer by customer. Mode 1 replaces the target's,
// mode 2 adds to them, and modes 0 and 3 add only if the target had none in that set.
void MergePreOrders(CTheDocument &document, CTheDocument &source, const CObjectID &object, const CString &setKey,
                    int mode, MergeData &data)
{
    MergeData::IdMap *copies = copiedObjects(data, object.type);
    if (!copies)
        return;
    // The object must already be recorded: for an unknown id operator[] would leave an empty
    // entry, which CopyFolder, CopyItem or CopyFamily would then take for a finished copy.
    const CObjectID target(object.type, (*copies)[object.id]);
    const CString targetSet = data.preOrderSets[setKey];
    if (target.id.IsEmpty())
        return;
    // Decided once for the object, not per customer: deleting (mode 1) or testing (modes 0 and 3) again
    // for a second customer would lose or refuse the first customer's copies.
    const bool onlyIntoEmpty = mode == 0 || mode == 3;
    const bool takes = !onlyIntoEmpty || !document.HasPreOrders(target, targetSet);
    bool replacePending = mode == 1;
    bool hadPreOrders = false;
    for (const auto &[owner, unused] : source.GetPreOrderOwners(object)) {
        // Owners are pairs of set and customer, and only those of the requested set belong to this
        // call.
        if (owner.first != setKey)
            continue;
        hadPreOrders = true;
        const CString customer = data.type7[owner.second];
        const CPreOrders preOrders = source.GetPreOrders(object, owner.second, setKey);
        if (preOrders.empty())
            continue;
        if (takes) {
            // Deletion waits for the first customer who really has pre-orders, so a source object
            // without them leaves the target's in place.
            if (replacePending)
                document.DeletePreOrders(target, targetSet);
            replacePending = false;
            for (const auto &[key, entries] : preOrders)
                data.orderMap[key] = document.AddPreOrder(target, entries, customer, targetSet);
        }
        if (mode == 1) {
            // Replacing takes over the payment data as well, even where the source is unpaid or
            // its comment is empty.
            document.SetPaidState(target, source.GetPaidState(object, setKey), targetSet);
            document.SetPaymentComment(target, source.GetPaymentComment(object, setKey), targetSet);
        } else if (mode == 2) {
            // When adding, paid wins: a paid target stays paid although the source is unpaid, and
            // the other way round.
            document.SetPaidState(
                target, document.GetPaidState(target, targetSet) || source.GetPaidState(object, setKey), targetSet);
        } else if (onlyIntoEmpty) {
            if (takes)
                document.SetPaidState(target, source.GetPaidState(object, CString()), targetSet);
            // The comment goes with the pre-orders, into the set they went to.
            const CString comment = source.GetPaymentComment(object, setKey);
            if (!comment.IsEmpty() && document.GetPaymentComment(target, targetSet).IsEmpty())
                document.SetPaymentComment(target, comment, targetSet);
        }
    }
    // The pending mark follows only if the source had pre-orders in this set, and a mark on the
    // target is never cleared.
    if (hadPreOrders && source.IsRetouchPending(object))
        document.SetRetouchPending(target, true, 0);
}

// Appends the source's queue entries to the queues here. Objects and designs are translated
// through data's maps, so their copies must exist by now.
void MergeQueues(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    const IdList sourceQueues = source.GetQueueKeys();
    if (sourceQueues.isEmpty())
        return;
    IdList targetQueues = document.GetQueueKeys();
    // The source's first queue needs a counterpart, so a job without queues gets one under that
    // queue's name.
    if (targetQueues.isEmpty())
        targetQueues.append(document.AddQueue(source.GetQueueName(sourceQueues.first()), CString()));
    std::map<CString, CString> byName;
    for (const CString &queue : targetQueues)
        byName.emplace(document.GetQueueName(queue), queue);
    for (const CString &sourceQueue : sourceQueues) {
        const CString name = source.GetQueueName(sourceQueue);
        CString targetQueue;
        // First goes to first whatever the names are; the others go by name. With source queues A,
        // B and target queue X, the entries of A land in X and B is added unless X is itself
        // called B.
        if (sourceQueue == sourceQueues.first())
            targetQueue = targetQueues.first();
        else if (const auto found = byName.find(name); found != byName.end())
            targetQueue = found->second;
        else
            targetQueue = byName[name] = document.AddQueue(name, CString());
        for (const CString &page : source.FindQueuePages(sourceQueue)) {
            CQueueEntry entry = source.GetQueueEntry(page);
            entry.queueKey = targetQueue;
            if (takesEntry(entry, data) && translateEntry(entry, data))
                document.AddQueueEntry(entry);
        }
    }
}

// Runs after sets, objects and pre-orders are copied, because each reference in an order is
// translated through the maps they filled.
void MergeOrders(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    if (!data.copiesOrders())
        return;
    const IdList targetKeys = document.GetOrderKeys();
    const std::set<CString> existing(targetKeys.begin(), targetKeys.end());
    for (const CString &sourceKey : source.GetOrderKeys()) {
        COrder order = source.GetOrder(sourceKey);
        // Compared with the source's key, before any renewal, so an order already here under that
        // key is not imported twice.
        if (existing.count(order.key))
            continue;
        if (order.customer.type != 0 && !order.customer.id.IsEmpty())
            order.customer = data.mapped(order.customer);
        if (!order.preOrderSet.IsEmpty()) {
            // A set without a counterpart is cleared rather than left as a key from the other job.
            const auto set = data.preOrderSets.find(order.preOrderSet);
            order.preOrderSet = set != data.preOrderSets.end() ? set->second : CString();
        }
        // The order's key has to be renewed before the item loop, which writes it into each item's
        // orderKey.
        if (data.renewsKeys())
            order.key = MakeRandomKeyCode();
        // Backgrounds used by the components are brought over before the order is imported.
        for (const COrderItem &item : order.items)
            for (const COrderComponent &component : item.components)
                for (const COrderComponentImage &image : component.images)
                    if (!image.backgroundKey.IsEmpty())
                        OrderBackgroundFrom(document, source, image.backgroundKey, data);
        for (COrderItem &item : order.items) {
            if (!item.preOrder.IsEmpty()) {
                // A pre-order that was not copied has no entry in orderMap, and the item then
                // loses its link to it.
                const auto preOrder = data.orderMap.find(item.preOrder);
                item.preOrder = preOrder != data.orderMap.end() ? preOrder->second : CString();
            }
            if (data.renewsKeys()) {
                item.key = MakeRandomKeyCode();
                item.orderKey = order.key;
            }
            translateTarget(item, source, document, data);
        }
        document.ImportOrder(order);
    }
}

// Copies a background under its existing key, so the component images that name it need no
// translation.
void OrderBackgroundFrom(CTheDocument &document, CTheDocument &source, const CString &backgroundKey, MergeData &data)
{
    const CString id = source.FindBackgroundByKey(backgroundKey);
    // An id already in data.backgrounds is done, so a background used by many images is read once.
    if (id.IsEmpty() || data.backgrounds.count(id))
        return;
    OnErrorAbortRetryIgnore ask;
    const IBitmapPtr picture = source.GetBackgroundPicture(id, ask);
    // A picture that could not be read is recorded with an empty id, which keeps the next image
    // with the same background from trying again.
    data.backgrounds[id] =
        picture ? document.AddBackground(picture.get(), source.GetBackgroundCode(id), backgroundKey) : CString();
}

// The comparison of two stores through the storage interface, topic by topic, and the names of the
// structure events. Each topic that the store learns adds its rows here.
#include "gqvtest.h"

#include "model/composite/composite.h"

#include <set>

namespace gqvtest {

namespace {

// Runs a writer into an archive in memory and returns a copy of the bytes, which outlives the
// archive. Comparing these bytes covers whatever the writer stores without naming the fields, so a
// field added to a writer is compared from then on without a change here. The price is that a
// failure shows bytes and not the field that differs; the traces around the call narrow it down.
template <class Write> QByteArray bytesOf(Write write)
{
    ArchiveMemory ar(1024);
    write(ar);
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

std::string text(const CString &s)
{
    return s.toUtf8();
}

// Link lists come back from a file in id order rather than in the order of linking.
std::set<CString> asSet(const IdList &ids)
{
    // Neither the order nor a repeated id counts in a comparison made through this.
    return std::set<CString>(ids.begin(), ids.end());
}

// Tests the event for one type and, on a match, sets the name and returns true. On a mismatch out
// stays as it was, so calls can be chained with || until one fits. The cast also accepts types
// derived from E, so a base type must come after its derived types in such a chain.
template <class E> bool named(Event &e, const char *name, std::string &out)
{
    if (!dynamic_cast<E *>(&e))
        return false;
    out = name;
    return true;
}

// As above, for event types that have an id member: the result is "AddFolder:F1" for a folder with
// the id F1.
template <class E> bool namedWithId(Event &e, const char *name, std::string &out)
{
    auto *event = dynamic_cast<E *>(&e);
    if (!event)
        return false;
    out = std::string(name) + ":" + text(event->id);
    return true;
}

void expectSameDetailDefinitions(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("detail definitions");
    const DetailLevels &x = a.GetDetailFieldSet(), &y = b.GetDetailFieldSet();
    // Pointers to members let one comparison serve the five field sets, always taking the same set
    // from both stores. A further level has to be added to this list to be compared. The fields
    // are compared by their stored form, the tags below by their own operator.
    for (CDetailsFields DetailLevels::*level :
         {&DetailLevels::fileFields, &DetailLevels::folderFields, &DetailLevels::itemFields,
          &DetailLevels::familyFields, &DetailLevels::imageFields})
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetailsFields(ar, x.*level); }),
                  bytesOf([&](Archive &ar) { WriteDetailsFields(ar, y.*level); }));
    // There is no file level among these tags; the tags of the job itself are compared at the end
    // through GetJobTags.
    for (CDetailsTags DetailLevels::*level :
         {&DetailLevels::folderTags, &DetailLevels::itemTags, &DetailLevels::familyTags, &DetailLevels::imageTags})
        EXPECT_TRUE(x.*level == y.*level);
    EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetailsValues(ar, a.GetJobDetails()); }),
              bytesOf([&](Archive &ar) { WriteDetailsValues(ar, b.GetJobDetails()); }));
    EXPECT_EQ(a.GetJobTags(), b.GetJobTags());
}

void expectSameFolders(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("folders");
    // The loop below asks both stores for the ids of the first one, so the lists must agree before
    // it starts. A failed ASSERT leaves this function only, and the caller goes on with the next
    // topic.
    ASSERT_EQ(a.GetFolders(), b.GetFolders());
    for (const CString &id : a.GetFolders()) {
        SCOPED_TRACE(text(id));
        EXPECT_EQ(a.GetFolderParent(id), b.GetFolderParent(id));
        // Compared without order, as for the other links. The id list of all folders above is
        // compared with its order, so a changed folder order is still noticed.
        EXPECT_EQ(asSet(a.GetChildFolders(id)), asSet(b.GetChildFolders(id)));
        const FolderRecord x = a.GetFolderRecord(id), y = b.GetFolderRecord(id);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(x.tags, y.tags);
        // Details and extras go through their writers; name, key and tags are compared one by one,
        // which gives a readable message when they differ.
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetailsValues(ar, x.details); }),
                  bytesOf([&](Archive &ar) { WriteDetailsValues(ar, y.details); }));
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetails(ar, x.extras); }),
                  bytesOf([&](Archive &ar) { WriteDetails(ar, y.extras); }));
    }
    EXPECT_EQ(asSet(a.GetTopLevelFolders()), asSet(b.GetTopLevelFolders()));
}

void expectSameFamilies(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("family sets and families");
    // Sets come first, then the families, which refer to them through GetFamilySet. Both lists
    // must agree in order before their loops use the ids on either store.
    ASSERT_EQ(a.GetFamilySets(), b.GetFamilySets());
    for (const CString &id : a.GetFamilySets()) {
        SCOPED_TRACE(text(id));
        const CFamilySet x = a.GetFamilySetRecord(id), y = b.GetFamilySetRecord(id);
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.extra, y.extra);
        EXPECT_EQ(x.number, y.number);
    }
    ASSERT_EQ(a.GetFamilies(), b.GetFamilies());
    for (const CString &id : a.GetFamilies()) {
        SCOPED_TRACE(text(id));
        EXPECT_EQ(a.GetFamilySet(id), b.GetFamilySet(id));
        // The home folder is a single id and is compared as it is; the folders of a family are a
        // link list and are compared without order.
        EXPECT_EQ(a.GetFamilyHomeFolder(id), b.GetFamilyHomeFolder(id));
        EXPECT_EQ(asSet(a.GetFamilyFolders(id)), asSet(b.GetFamilyFolders(id)));
        const FamilyRecord x = a.GetFamily(id), y = b.GetFamily(id);
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(x.label, y.label);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.tags, y.tags);
        EXPECT_EQ(x.flag, y.flag);
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetailsValues(ar, x.details); }),
                  bytesOf([&](Archive &ar) { WriteDetailsValues(ar, y.details); }));
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteDetails(ar, x.extras); }),
                  bytesOf([&](Archive &ar) { WriteDetails(ar, y.extras); }));
        // The stored form lists each member's families, so a family's members come back in member order.
        ASSERT_EQ(asSet(a.GetFamilyMembers(id)), asSet(b.GetFamilyMembers(id)));
        // What is compared here belongs to the pair of family and member, not to the subject
        // alone: a subject in two families is checked once under each.
        for (const CString &member : a.GetFamilyMembers(id)) {
            SCOPED_TRACE(text(member));
            EXPECT_TRUE(a.GetFamilyMember(id, member) == b.GetFamilyMember(id, member));
        }
    }
}

// The subjects, families and link tables, which the interface reaches with the subject topics.
void expectSameHoldings(const gqv::StructureHoldings &x, const gqv::StructureHoldings &y)
{
    SCOPED_TRACE("subjects, families and links");
    // Takes a writer and applies it to both holdings, so a row below names its table only once.
    // The label goes into the trace, which tells the tables apart when only bytes are reported as
    // different.
    auto same = [&](const char *what, auto write) {
        SCOPED_TRACE(what);
        EXPECT_EQ(bytesOf([&](Archive &ar) { write(ar, x); }), bytesOf([&](Archive &ar) { write(ar, y); }));
    };
    using S = gqv::StructureHoldings;
    same("subjects", [](Archive &ar, const S &s) { WriteItemsList(ar, s.items); });
    same("family sets", [](Archive &ar, const S &s) { WriteFamilySets(ar, s.familySets); });
    same("families", [](Archive &ar, const S &s) { WriteFamilies(ar, s.families); });
    same("member attributes", [](Archive &ar, const S &s) { WriteMemberAttributes(ar, s.memberAttributes); });
    same("folder tree", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.folderTree); });
    same("image folders", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.imageFolders); });
    same("folder image", [](Archive &ar, const S &s) { WriteObjectLinksOneOne(ar, s.folderImage); });
    same("memberships", [](Archive &ar, const S &s) { WriteMemberLinks(ar, s.itemFolders); });
    same("homes", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.itemHomes); });
    same("relationships", [](Archive &ar, const S &s) { WriteItemRelationships(ar, s.relationships); });
    same("family folders", [](Archive &ar, const S &s) { WriteMemberLinks(ar, s.familyFolders); });
    // A home entry under the empty id means no home; reading drops it with the homes of absent folders.
    same("family homes", [](Archive &ar, const S &s) {
        // The holdings are const, so the entry is taken out of a copy. It happens on both sides,
        // so a store that has not been through a file yet compares equal to the one read back from
        // that file.
        CObjectLinksOneMany homes = s.familyHomes;
        homes.RemoveOne(CString());
        WriteObjectLinksOneMany(ar, homes);
    });
    same("family sets of families", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.familySetLinks); });
    same("family members", [](Archive &ar, const S &s) { WriteMemberLinks(ar, s.familyMembers); });
    same("folder groups", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.folderGroups); });
    same("folder composites", [](Archive &ar, const S &s) { WriteObjectLinksOneMany(ar, s.folderComposites); });
}

// Queues with their definitions, selections, flag and sort, and every page by its stored form.
void expectSameQueues(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("queues");
    // The order of the queues counts, and so does the order of the pages in each queue below; both
    // lists must agree before their ids are used on the two stores.
    ASSERT_EQ(a.GetQueueKeys(), b.GetQueueKeys());
    for (const CString &queue : a.GetQueueKeys()) {
        SCOPED_TRACE(text(queue));
        EXPECT_EQ(a.GetQueueName(queue), b.GetQueueName(queue));
        EXPECT_EQ(a.GetQueuePackSet(queue), b.GetQueuePackSet(queue));
        ASSERT_EQ(a.FindQueuePages(queue), b.FindQueuePages(queue));
        // The entry is fetched once and written in two parts, the entry and its extension, into
        // one archive. A difference in either part makes the bytes differ.
        const auto stored = [](CTheDocumentImpl &store, const CString &page) {
            const CQueueEntry entry = store.GetQueueEntry(page);
            return bytesOf([&](Archive &ar) {
                WriteQueueEntry(ar, entry);
                WriteQueueEntryExtension(ar, entry);
            });
        };
        for (const CString &page : a.FindQueuePages(queue))
            EXPECT_EQ(stored(a, page), stored(b, page));
    }
    // The selections and the flag belong to the document and not to a queue, so they stand outside
    // the loop and are compared even when there are no queues.
    EXPECT_EQ(a.GetSelectedQueue(), b.GetSelectedQueue());
    EXPECT_EQ(a.GetSelectedPackSet(), b.GetSelectedPackSet());
    EXPECT_EQ(a.GetQueuesFlag(), b.GetQueuesFlag());
    EXPECT_EQ(bytesOf([&](Archive &ar) { WriteObjectsSort(ar, a.GetQueueSort()); }),
              bytesOf([&](Archive &ar) { WriteObjectsSort(ar, b.GetQueueSort()); }));
}

// Item sheets by their stored form; customers, packages and payments of the objects named.
void expectSameSheetsAndSales(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("sheets and sales");
    // The keys must agree in order, since the loop reads the sheets of both stores by the keys of
    // the first.
    ASSERT_EQ(a.GetItemSheets(), b.GetItemSheets());
    for (const CString &key : a.GetItemSheets()) {
        const ItemSheetNames x = a.GetItemSheetNames(key), y = b.GetItemSheetNames(key);
        EXPECT_EQ(x.description, y.description);
        EXPECT_EQ(x.imagePose, y.imagePose);
        EXPECT_EQ(x.imageView, y.imageView);
        // The names above are compared as values; the objects of the sheet are compared by their
        // stored form.
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteCompositeItems(ar, a.GetItemSheetObjects(key)); }),
                  bytesOf([&](Archive &ar) { WriteCompositeItems(ar, b.GetItemSheetObjects(key)); }));
    }
    ASSERT_EQ(a.GetCustomers(), b.GetCustomers());
    for (const CString &id : a.GetCustomers())
        EXPECT_EQ(bytesOf([&](Archive &ar) { WriteCustomer(ar, a.GetCustomer(id)); }),
                  bytesOf([&](Archive &ar) { WriteCustomer(ar, b.GetCustomer(id)); }));
    // The packages are written as one block, so their order and number are part of the comparison.
    EXPECT_EQ(bytesOf([&](Archive &ar) { WritePackages(ar, a.GetPackages()); }),
              bytesOf([&](Archive &ar) { WritePackages(ar, b.GetPackages()); }));
    EXPECT_EQ(a.IsJobPrePaid(), b.IsJobPrePaid());
    // The subjects are those of the first store. ExpectSameJob has compared the two subject lists
    // before it calls this function, so a subject that only the second store has is reported
    // there.
    for (const CString &id : a.GetItems()) {
        // Payments are looked up by an object id of kind and id; kind 2 is the subject.
        EXPECT_EQ(a.GetPaidState(CObjectID(2, id)), b.GetPaidState(CObjectID(2, id)));
        EXPECT_EQ(a.GetPaymentComment(CObjectID(2, id)), b.GetPaymentComment(CObjectID(2, id)));
    }
}

// Orders by their stored form, look-ups, named sets, and every pre-order of the objects that have
// some in the default or a named set, under every (set, customer) pair.
void expectSameOrders(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("orders");
    // Collects the orders in the sequence of the store's keys and writes them as one block. The
    // order keys are compared separately before, which shows whether a difference in the bytes
    // comes from a missing order or from the contents of one.
    const auto stored = [](CTheDocumentImpl &store) {
        COrders orders;
        for (const CString &key : store.GetOrderKeys())
            orders.Add(store.GetOrder(key));
        return bytesOf([&](Archive &ar) { WriteOrders(ar, orders); });
    };
    EXPECT_EQ(a.GetOrderKeys(), b.GetOrderKeys());
    EXPECT_EQ(stored(a), stored(b));
    EXPECT_EQ(a.GetIdentifiedLookups(), b.GetIdentifiedLookups());
    // These sets are used on both stores below, hence ASSERT, while the order comparisons above
    // need no agreement to go on.
    ASSERT_EQ(a.GetPreOrderSets(), b.GetPreOrderSets());
    IdList sets = a.GetPreOrderSets();
    // The empty id stands for the default set, which the list of named sets does not contain. With
    // one named set P1 the loop therefore runs for the empty id and then for P1.
    sets.prepend(CString());
    for (const CString &set : sets) {
        SCOPED_TRACE("set " + text(set));
        EXPECT_EQ(a.GetPreOrderSetName(set), b.GetPreOrderSetName(set));
        const QList<CObjectID> objects = a.GetPreOrderObjects(set);
        ASSERT_EQ(objects, b.GetPreOrderObjects(set));
        // The owners are asked for by object alone, without the set, so an object that has
        // pre-orders in two sets is compared once in each round with the same result. The object's
        // id is added to the message because the trace names only the set.
        for (const CObjectID &object : objects)
            EXPECT_EQ(a.GetPreOrderOwners(object), b.GetPreOrderOwners(object)) << text(object.id);
    }
}

// The image records of both kinds by their stored form, with the view sets.
void expectSameImages(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("images");
    EXPECT_EQ(a.GetImageViewSets(), b.GetImageViewSets());
    // Individual and group images are separate lists with their own numbering, so each kind is
    // compared by itself and a record never meets one of the other kind.
    for (const int kind : {kIndividualImages, -1}) {
        ASSERT_EQ(a.GetImages(kind), b.GetImages(kind));
        for (const CString &id : a.GetImages(kind)) {
            SCOPED_TRACE(text(id));
            EXPECT_EQ(bytesOf([&](Archive &ar) { WriteImageRecord(ar, a.GetImageRecord(id), true); }),
                      bytesOf([&](Archive &ar) { WriteImageRecord(ar, b.GetImageRecord(id), true); }));
        }
    }
}

// The table lock and, in table order, the entries that say something (a target, a flag or a pose):
// an entry of an unmatched image is made afresh, under a new id, by every open of a file without a
// table. Poses through the images, since no entry operation reads them.
void expectSameMatches(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("match table");
    EXPECT_EQ(a.IsMatchTableLocked(), b.IsMatchTableLocked());
    // Turns the table of one store into lines of text, such as "E1 #3 subject S1 primary pose
    // Smile" for an entry E1 of image 3. Both stores go through the same code, and the lines are
    // compared as a list, so a failure shows the entries in words and a change of order counts as
    // a difference.
    const auto described = [](CTheDocumentImpl &store) {
        std::vector<std::string> entries;
        for (const CString &entry : store.GetMatches()) {
            const CString image = store.GetMatchImage(entry);
            // Poses are read by image id, so an entry without image is taken to have none.
            const PoseSet poses = image.IsEmpty() ? PoseSet() : store.GetImagePose(image);
            // An entry is left out only if it has no target, no lock, no primary mark and no pose.
            // Dropping entries on the target alone would hide a lock or a mark that was lost in
            // saving.
            if (!store.IsMatched(entry) && !store.IsMatchLocked(entry) && !store.IsMatchFlagged(entry) && poses.empty())
                continue;
            // The last branch takes what is not a folder, a subject or a family. That includes an
            // entry without target that is kept for its lock, mark or pose; it shows as "text"
            // with whatever text the store gives for it.
            std::string target = store.IsMatchedToFolder(entry)   ? "folder " + text(store.GetMatchFolder(entry))
                                 : store.IsMatchedToItem(entry)   ? "subject " + text(store.GetMatchItem(entry))
                                 : store.IsMatchedToFamily(entry) ? "family " + text(store.GetMatchFamily(entry))
                                                                  : "text " + text(store.GetMatchMiscellaneous(entry));
            std::string line = text(entry) + " #" + std::to_string(store.GetMatchImageNumber(entry)) + " " + target +
                               (store.IsMatchLocked(entry) ? " locked" : "") +
                               (store.IsMatchFlagged(entry) ? " primary" : "");
            // The poses come in the order of the set, not in the order they were given, so both
            // stores list the same poses alike.
            for (const CString &pose : poses)
                line += " pose " + text(pose);
            entries.push_back(line);
        }
        return entries;
    };
    EXPECT_EQ(described(a), described(b));
}

void expectSamePicturesAndPages(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    SCOPED_TRACE("backgrounds, graphics, masks, group and composite pages");
    // The topics here follow one pattern: first the list of ids, then for each id of the first
    // store the values kept under it. The lists are checked with EXPECT, so a difference in one
    // topic does not stop the ones after it.
    EXPECT_EQ(a.GetBackgroundIds(), b.GetBackgroundIds());
    for (const CString &id : a.GetBackgroundIds())
        EXPECT_EQ(a.GetBackgroundCode(id), b.GetBackgroundCode(id));
    EXPECT_EQ(a.GetGraphics(), b.GetGraphics());
    for (const CString &key : a.GetGraphics())
        EXPECT_EQ(a.GetGraphicFileName(key), b.GetGraphicFileName(key));
    EXPECT_EQ(a.GetMasks(), b.GetMasks());
    for (const CString &key : a.GetMasks())
        EXPECT_EQ(a.GetMaskCode(key), b.GetMaskCode(key));
    EXPECT_EQ(a.GetGroupPages(), b.GetGroupPages());
    for (const CString &id : a.GetGroupPages()) {
        EXPECT_EQ(a.GetGroupPageDescription(id), b.GetGroupPageDescription(id));
        EXPECT_EQ(a.GetGroupPageFolder(id), b.GetGroupPageFolder(id));
        EXPECT_EQ(a.GetGroupPageStoredKey(id), b.GetGroupPageStoredKey(id));
        // Of the images on a page, their ids are compared; the images themselves are a matter for
        // expectSameImages.
        EXPECT_EQ(a.GetGroupPageImages(id).GetImageIDs(), b.GetGroupPageImages(id).GetImageIDs());
    }
    EXPECT_EQ(a.GetCompositePages(), b.GetCompositePages());
    for (const CString &id : a.GetCompositePages())
        EXPECT_EQ(a.GetCompositePageDescription(id), b.GetCompositePageDescription(id));
}

} // namespace

// Gives other test files the stored form of aspect ratios, since bytesOf is local to this file.
// ExpectSameJob uses it too.
QByteArray AspectBytes(const CAspectRatios &ratios)
{
    return bytesOf([&](Archive &ar) { WriteAspectRatios(ar, ratios); });
}

// Turns a structure event into text for the event lists of the tests: the name, then the ids it
// carries, separated by colons. An event of a type not listed here gives an empty string. The
// tests go from derived to base types, because a cast to a base also accepts the derived ones; a
// new event type must be placed before its base or it will show under the name of the base.
std::string StructureEventName(Event &e)
{
    std::string out;
    if (auto *f = dynamic_cast<ItemFolderEvent *>(&e)) {
        // The outer cast gives access to the two ids, the inner ones choose the name. Adding
        // subject S1 to folder F1 gives "ItemAddFolder:S1:F1"; the plain "ItemFolder:" remains for
        // an event that is neither an addition nor a removal.
        const char *name = dynamic_cast<ItemAddFolderEvent *>(&e)      ? "ItemAddFolder:"
                           : dynamic_cast<ItemRemoveFolderEvent *>(&e) ? "ItemRemoveFolder:"
                                                                       : "ItemFolder:";
        return name + text(f->itemId) + ":" + text(f->folderId);
    }
    if (auto *r = dynamic_cast<ItemRelationshipEvent *>(&e)) {
        const char *name = dynamic_cast<ItemAddRelationshipEvent *>(&e)      ? "ItemAddRelationship:"
                           : dynamic_cast<ItemSetRelationshipEvent *>(&e)    ? "ItemSetRelationship:"
                           : dynamic_cast<ItemRemoveRelationshipEvent *>(&e) ? "ItemRemoveRelationship:"
                                                                             : "ItemRelationship:";
        return name + text(r->itemId) + ":" + text(r->folderId);
    }
    if (auto *f = dynamic_cast<FamilyFolderEvent *>(&e)) {
        const char *name = dynamic_cast<FamilyAddFolderEvent *>(&e)      ? "FamilyAddFolder:"
                           : dynamic_cast<FamilyRemoveFolderEvent *>(&e) ? "FamilyRemoveFolder:"
                                                                         : "FamilyFolder:";
        return name + text(f->familyId) + ":" + text(f->folderId);
    }
    // The moves return on their own because they carry three ids, while the helpers in the chain
    // below print one at most. The old place comes before the new one: "MoveFamily:A1:S1:S2" is a
    // move from set S1 to S2.
    if (auto *move = dynamic_cast<MoveFamilyEvent *>(&e))
        return "MoveFamily:" + text(move->id) + ":" + text(move->oldSetId) + ":" + text(move->newSetId);
    if (auto *move = dynamic_cast<MoveFolderEvent *>(&e))
        return "MoveFolder:" + text(move->id) + ":" + text(move->oldParentId) + ":" + text(move->newParentId);
    (void)(namedWithId<AddFolderEvent>(e, "AddFolder", out) || namedWithId<RemoveFolderEvent>(e, "RemoveFolder", out) ||
           namedWithId<RenameFolderEvent>(e, "RenameFolder", out) ||
           namedWithId<ChangeFolderEvent>(e, "ChangeFolder", out) ||
           namedWithId<FolderChangedEvent>(e, "FolderChanged", out) ||
           namedWithId<FolderTagsEvent>(e, "FolderTags", out) || named<FolderEvent>(e, "Folder", out) ||
           namedWithId<AddItemEvent>(e, "AddItem", out) || namedWithId<ChangeItemEvent>(e, "ChangeItem", out) ||
           namedWithId<RemoveItemEvent>(e, "RemoveItem", out) || named<ItemEvent>(e, "Item", out) ||
           namedWithId<AddFamilyEvent>(e, "AddFamily", out) || namedWithId<ChangeFamilyEvent>(e, "ChangeFamily", out) ||
           namedWithId<RemoveFamilyEvent>(e, "RemoveFamily", out) ||
           namedWithId<RenameFamilyEvent>(e, "RenameFamily", out) ||
           namedWithId<FamilyTagsEvent>(e, "FamilyTags", out) || namedWithId<FamilyItemsEvent>(e, "FamilyItems", out) ||
           named<FamilyEvent>(e, "Family", out) || namedWithId<AddFamilySetEvent>(e, "AddFamilySet", out) ||
           namedWithId<RenameFamilySetEvent>(e, "RenameFamilySet", out) ||
           namedWithId<RemoveFamilySetEvent>(e, "RemoveFamilySet", out) ||
           named<HeightSettingsChangeEvent>(e, "HeightSettingsChange", out) ||
           named<DetailFieldsChangedEvent>(e, "DetailFieldsChanged", out) ||
           named<DetailFileFieldsChangedEvent>(e, "DetailFileFieldsChanged", out) ||
           named<DetailFoldersFieldsChangedEvent>(e, "DetailFoldersFieldsChanged", out) ||
           named<DetailItemsFieldsChangedEvent>(e, "DetailItemsFieldsChanged", out) ||
           named<DetailFamiliesFieldsChangedEvent>(e, "DetailFamiliesFieldsChanged", out) ||
           named<DetailImagesFieldsChangedEvent>(e, "DetailImagesFieldsChanged", out) ||
           named<DetailTagsChangedEvent>(e, "DetailTagsChanged", out) ||
           named<DetailFoldersTagsChangedEvent>(e, "DetailFoldersTagsChanged", out) ||
           named<DetailItemsTagsChangedEvent>(e, "DetailItemsTagsChanged", out) ||
           named<DetailFamiliesTagsChangedEvent>(e, "DetailFamiliesTagsChanged", out) ||
           named<DetailImagesTagsChangedEvent>(e, "DetailImagesTagsChanged", out));
    // The chain above stops at its first match, so out holds that name, or is still empty if
    // nothing fitted. Its result is cast to void because only the side effect on out matters.
    return out;
}

// Compares two jobs topic by topic and reports through the test framework instead of returning a
// result. A difference in one topic does not end the comparison: an ASSERT inside a helper leaves
// that helper only, and this function uses EXPECT throughout. One run therefore lists the topics
// that differ. Both stores must have their jobs open, and the order matters little except that the
// subject lists are checked before the topics that loop over the subjects of the first store.
void ExpectSameJob(CTheDocumentImpl &a, CTheDocumentImpl &b)
{
    {
        // The braces end this trace with its topic; without them the label would stay on the
        // messages of the topics that follow.
        SCOPED_TRACE("identity and settings");
        EXPECT_EQ(a.GetJobKey(), b.GetJobKey());
        EXPECT_EQ(a.GetJobGID(), b.GetJobGID());
        EXPECT_EQ(a.GetPrimaryIsFirst(), b.GetPrimaryIsFirst());
        EXPECT_EQ(a.KeepsImageNumbers(kIndividualImages), b.KeepsImageNumbers(kIndividualImages));
        EXPECT_EQ(a.GetWorkspaceCode(), b.GetWorkspaceCode());
        EXPECT_EQ(a.GetWorkspaceText2(), b.GetWorkspaceText2());
        EXPECT_EQ(a.GetWorkspaceText3(), b.GetWorkspaceText3());
        EXPECT_EQ(a.GetTemplateFolder(), b.GetTemplateFolder());
        EXPECT_EQ(a.GetCreatedUsage(), b.GetCreatedUsage());
        EXPECT_EQ(a.GetSavedUsage(), b.GetSavedUsage());
        EXPECT_EQ(AspectBytes(a.GetAspectRatios(-1)), AspectBytes(b.GetAspectRatios(-1)));
    }
    {
        SCOPED_TRACE("notes");
        EXPECT_EQ(a.GetJobNotes(), b.GetJobNotes());
    }
    expectSameDetailDefinitions(a, b);
    expectSameFolders(a, b);
    {
        SCOPED_TRACE("subjects");
        // The subjects' own values are compared here through the storage interface. Their full
        // stored form is compared further down, and only if both stores can give their holdings.
        EXPECT_EQ(a.GetItems(), b.GetItems());
        for (const CString &id : a.GetItems()) {
            SCOPED_TRACE(text(id));
            EXPECT_EQ(a.GetItemHomeFolder(id), b.GetItemHomeFolder(id));
            EXPECT_EQ(asSet(a.GetItemMemberFolders(id)), asSet(b.GetItemMemberFolders(id)));
            EXPECT_EQ(asSet(a.GetItemRelationships(id)), asSet(b.GetItemRelationships(id)));
            EXPECT_EQ(a.GetItemKey(id), b.GetItemKey(id));
            EXPECT_EQ(a.GetItemLabel(id), b.GetItemLabel(id));
            EXPECT_EQ(a.GetItemFlag(id), b.GetItemFlag(id));
        }
        // The records are fetched once per store and compared field by field, so a message names
        // the code or height that differs.
        const HeightIndicators x = a.GetHeightIndicators(), y = b.GetHeightIndicators();
        EXPECT_EQ(x.code1, y.code1);
        EXPECT_EQ(x.height1, y.height1);
        EXPECT_EQ(x.code2, y.code2);
        EXPECT_EQ(x.height2, y.height2);
    }
    expectSameFamilies(a, b);
    // The holdings are not part of the storage interface but of CTheDocumentGQV. If either store
    // is of another class the cast gives null and this step is left out, so the function also
    // serves to compare a job file store with a different kind of store.
    auto *x = dynamic_cast<CTheDocumentGQV *>(&a), *y = dynamic_cast<CTheDocumentGQV *>(&b);
    if (x && y)
        expectSameHoldings(x->Structure(), y->Structure());
    expectSameOrders(a, b);
    expectSameImages(a, b);
    expectSameMatches(a, b);
    expectSamePicturesAndPages(a, b);
    expectSameQueues(a, b);
    expectSameSheetsAndSales(a, b);
}

} // namespace gqvtest

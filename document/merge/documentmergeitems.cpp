// Job merge, part: the copy of another job's subjects during a merge.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/merge/detailsmerge.h"
#include "document/merge/mergetranslation.h"
#include "model/details/detailsnames.h"

// Copies the source's subjects one by one; CopyItem either matches a subject here and merges into
// it or inserts a new one. Folders must be copied first, because homes, memberships and
// relationships are looked up in data.folders. The resulting data.items is in turn what CopyFamily
// needs to translate family members, so families come after this.
void CopyItemsFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    for (const CString &id : source.GetItems())
        CopyItem(document, source, id, data);
}

// Returns the target's id, and returns it directly when data.items already has one, so a subject
// reached twice is copied once.
CString CopyItem(CTheDocument &document, CTheDocument &source, const CString &subjectId, MergeData &data)
{
    if (const auto done = data.items.find(subjectId); done != data.items.end())
        return done->second;
    CTheDocument &to = document;
    const bool sameKind = document.HasSameStoreKind(source);
    if (!source.ItemExists(subjectId)) {
        CString target = subjectId;
        // A subject missing from the source is kept under its id if the same store kind has it
        // here; otherwise an empty one is inserted without a home folder.
        if (!sameKind || !to.ItemExists(subjectId)) {
            ItemRecord empty;
            empty.id = subjectId;
            target = to.InsertItem(empty, CString());
        }
        return data.items[subjectId] = target;
    }

    const CDetailsValues sourceValues = source.GetItemDetails(subjectId);
    CString target;
    if (data.matchExisting) {
        if (sameKind && to.ItemExists(subjectId))
            target = subjectId;
        if (const std::string gid = source.GetItemGID(subjectId); target.IsEmpty() && !gid.empty())
            target = to.FindItemByGID(gid);
        if (const CString key = source.GetItemKey(subjectId); target.IsEmpty() && !key.IsEmpty())
            target = to.FindItemByKey(key);
        if (const CString idText = GetIdText(*source.GetItemDetailFields(), sourceValues);
            target.IsEmpty() && !idText.IsEmpty())
            if (const IdList found = to.GetItemJob(idText); found.size() == 1)
                target = found.front();
    }

    const int mode = MergeOptions::Current().detailsMode;
    const CDetailsFields &fields = *document.GetItemDetailFields();
    const CDetailsValues incoming =
        TranslateDetailValues(document, source, data.itemFields, *source.GetItemDetailFields(), fields, sourceValues);
    const CString sourceHome = source.GetItemHomeFolder(subjectId);
    const bool matched = !target.IsEmpty();
    if (!matched) {
        // A home folder that the source itself no longer has is treated as none.
        const CString home = !sourceHome.IsEmpty() && source.FolderExists(sourceHome)
                                 ? MergeData::find(data.folders, sourceHome)
                                 : CString();
        ItemRecord record = source.GetItem(subjectId);
        record.values = incoming;
        if (data.renewsKeys())
            record.key = CString();
        target = to.InsertItem(record, home);
    } else {
        // The subject here keeps its identity; details, label and home are each written back only
        // when the merge changes them according to detailsMode.
        CDetailsValues values = to.GetItemDetails(target);
        if (MergeDetailValues(mode, fields, values, incoming))
            to.SetItemDetails(target, values);
        CString label = to.GetItemLabel(target);
        if (MergeDetailText(mode, label, source.GetItemLabel(subjectId)))
            to.SetItemLabel(target, label);
        CString home = to.GetItemHomeFolder(target);
        const CString translatedHome = MergeData::find(data.folders, sourceHome);
        if (home != translatedHome && MergeDetailText(mode, home, translatedHome))
            to.SetItemHomeFolder(target, home);
    }
    data.items[subjectId] = target;
    // Relies on the data.items entry made just before, through which the pre-orders find their
    // target.
    MergeObjectPreOrders(document, source, CObjectID(2, subjectId), data);

    // Folders without a copy are passed over, so at() cannot throw. The home folder is left out
    // because it was settled above.
    for (const CString &folder : source.GetItemMemberFolders(subjectId))
        if (folder != sourceHome && data.folders.count(folder))
            to.AddItemToFolder(target, data.folders.at(folder));
    for (const CString &folder : source.GetItemRelationships(subjectId))
        if (data.folders.count(folder))
            to.SetItemFolderRelationship(target, data.folders.at(folder),
                                         source.GetItemFolderRelationship(subjectId, folder));
    // Raises the mark on a matched subject but never clears one that is already set.
    if (matched && data.copiesOrders() && source.IsRetouchPending(CObjectID(2, subjectId)))
        to.SetRetouchPending(CObjectID(2, target), true);
    return target;
}

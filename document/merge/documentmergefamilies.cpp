// Job merge, part: the copy of another job's family sets and families during a merge.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/merge/detailsmerge.h"

namespace {

using IdSet = MergeData::IdSet;

// A set gives CopyFamily a quick membership test when it compares the merged members with those
// already in the family.
IdSet ToSet(const IdList &ids)
{
    return IdSet(ids.begin(), ids.end());
}

} // namespace

namespace {

// Finds or makes the counterpart of one source set and records it in data.familySets. A match by
// key comes first, unless keys are being renewed, then a match by name; the record is inserted
// when both fail.
CString CopyFamilySet(CTheDocument &document, CTheDocument &source, const CString &setId, MergeData &data)
{
    CTheDocument &to = document;
    CFamilySet record = source.GetFamilySetRecord(setId);
    CString target;
    if (!data.renewsKeys() && !record.key.IsEmpty())
        target = to.FindFamilySetByKey(record.key);
    // The name counts only while target is still empty, so a set found by key wins over another
    // set here that bears the same name.
    if (const auto name = data.familySetText.find(setId); target.IsEmpty() && name != data.familySetText.end())
        target = MergeData::find(data.familySetByText, name->second);
    if (target.IsEmpty()) {
        if (data.renewsKeys())
            record.key = CString();
        // A set of that id here that matched neither by key nor by name stays itself.
        if (to.GetFamilySets().contains(record.id))
            record.id = MakeNewKey();
        target = to.InsertFamilySet(record);
    }
    return data.familySets[setId] = target;
}

void CopyFamiliesOfSet(CTheDocument &document, CTheDocument &source, const CString &setId, MergeData &data)
{
    for (const CString &id : source.GetFamiliesInSet(setId))
        CopyFamily(document, source, id, data);
}

} // namespace

// Has to run before CopyFamiliesFrom, which walks data.familySets. Both name tables are complete
// before the first copy, so a set inserted by the last loop is not matched by name afterwards.
void CopyFamilySetsFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    const IdList sourceSets = source.GetFamilySets();
    for (const CString &id : sourceSets)
        if (const CString name = source.GetFamilySetName(id); !name.IsEmpty())
            data.familySetText[id] = name;
    // When two sets here share a name, the later one overwrites the earlier and becomes the match.
    for (const CString &id : document.GetFamilySets())
        if (const CString name = document.GetFamilySetName(id); !name.IsEmpty())
            data.familySetByText[name] = id;
    for (const CString &id : sourceSets)
        CopyFamilySet(document, source, id, data);
}

void CopyFamiliesFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    // The empty id asks for the families that belong to no set, which the loop over
    // data.familySets would miss.
    CopyFamiliesOfSet(document, source, CString(), data);
    const MergeData::IdMap sets = data.familySets;
    for (const auto &set : sets)
        CopyFamiliesOfSet(document, source, set.first.id(), data);
}

CString CopyFamily(CTheDocument &document, CTheDocument &source, const CString &familyId, MergeData &data)
{
    if (const auto done = data.families.find(familyId); done != data.families.end())
        return done->second;
    CTheDocument &to = document;
    const bool sameKind = document.HasSameStoreKind(source);
    if (!source.FamilyExists(familyId)) {
        CString target = familyId;
        // A family that the source does not have still gets a target. Its id is reused if both
        // jobs have the same store kind and the family exists here; otherwise an empty family is
        // inserted, and the id returned by InsertFamily is the one recorded.
        if (!sameKind || !to.FamilyExists(familyId)) {
            FamilyRecord empty;
            empty.id = familyId;
            target = to.InsertFamily(empty, CString(), CString());
            data.newFamilies.insert(target);
        }
        return data.families[familyId] = target;
    }

    const CString sourceSet = source.GetFamilySet(familyId);
    const CString set = sourceSet.IsEmpty() ? CString() : MergeData::find(data.familySets, sourceSet);
    const CString sourceHome = source.GetFamilyHomeFolder(familyId);
    IdSet members;
    for (const CString &member : source.GetFamilyMembers(familyId))
        if (const CString mapped = data.mapped(CObjectID(2, member)).id; !mapped.IsEmpty())
            members.insert(mapped);

    CString target;
    // Id, GID and key are tried in that order, and the first hit stands. Ids are compared only
    // between stores of the same kind. Without matchExisting the target stays empty and the family
    // is inserted as new.
    if (data.matchExisting) {
        if (sameKind && to.FamilyExists(familyId))
            target = familyId;
        if (const std::string gid = source.GetFamilyGID(familyId); target.IsEmpty() && !gid.empty())
            target = to.FindFamilyByGID(gid);
        if (const CString key = source.GetFamilyKey(familyId); target.IsEmpty() && !key.IsEmpty())
            target = to.FindFamilyByKey(key);
    }

    const int mode = MergeOptions::Current().detailsMode;
    const CDetailsFields &fields = *document.GetFamilyDetailFields();
    const CDetailsValues incoming =
        TranslateDetailValues(document, source, data.familyFields, *source.GetFamilyDetailFields(), fields,
                              source.GetFamilyDetails(familyId));
    const bool matched = !target.IsEmpty();
    if (!matched) {
        const CString home = !sourceHome.IsEmpty() && source.FolderExists(sourceHome)
                                 ? MergeData::find(data.folders, sourceHome)
                                 : CString();
        FamilyRecord record = source.GetFamily(familyId);
        record.details = incoming;
        if (data.renewsKeys())
            record.key = CString();
        target = to.InsertFamily(record, set, home);
        data.newFamilies.insert(target);
        if (const TagSet tags = source.GetFamilyTags(familyId); !tags.empty())
            to.SetFamilyTags(target, tags);
        for (const CString &member : members)
            to.AddFamilyMember(target, member);
        // The members set holds bare translated ids, so sort order and the responsible flag need
        // this second pass over the source ids, after the members have been added.
        for (const CString &member : source.GetFamilyMembers(familyId)) {
            const CFamilyMemberAttribute info = source.GetFamilyMember(familyId, member);
            const CString mapped = MergeData::find(data.items, member);
            if (!mapped.IsEmpty() && (!info.sortOrder.IsEmpty() || info.responsible))
                to.SetFamilyMemberOrder(target, mapped, info);
        }
    } else {
        // Each value is read from the target, merged in a local copy and written back only if the
        // merge function returns true.
        CDetailsValues values = to.GetFamilyDetails(target);
        if (MergeDetailValues(mode, fields, values, incoming))
            to.SetFamilyDetails(target, values);
        CString label = to.GetFamilyLabel(target);
        if (MergeDetailText(mode, label, source.GetFamilyLabel(familyId)))
            to.SetFamilyLabel(target, label);
        CString home = to.GetFamilyHomeFolder(target);
        const CString translatedHome = MergeData::find(data.folders, sourceHome);
        if (home != translatedHome && MergeDetailText(mode, home, translatedHome))
            to.SetFamilyHomeFolder(target, home);
        // The pending mark is only ever raised here; a source family without it does not clear the
        // target's.
        if (data.copiesOrders() && source.IsRetouchPending(CObjectID(4, familyId)))
            to.SetRetouchPending(CObjectID(4, target), true);
        TagSet tags = to.GetFamilyTags(target);
        // Tags are merged with the fixed mode 3, whatever detailsMode says.
        if (MergeIdSets(3, tags, source.GetFamilyTags(familyId)))
            to.SetFamilyTags(target, tags);
        const IdSet existing = ToSet(to.GetFamilyMembers(target));
        IdSet merged = existing;
        // Only additions are written. A member that is in existing but not in merged stays in the
        // family.
        if (MergeIdSets(mode, merged, members))
            for (const CString &member : merged)
                if (!existing.count(member))
                    to.AddFamilyMember(target, member);
    }
    // Must be recorded before MergeObjectPreOrders, which finds the target through data.families.
    data.families[familyId] = target;
    // The home folder was dealt with above. The count test keeps at() from throwing for a folder
    // that has no copy.
    for (const CString &folder : source.GetFamilyFolders(familyId))
        if (folder != sourceHome && data.folders.count(folder))
            to.AddFamilyToFolder(target, data.folders.at(folder));
    MergeObjectPreOrders(document, source, CObjectID(4, familyId), data);
    return target;
}

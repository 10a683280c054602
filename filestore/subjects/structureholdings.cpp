/*
 * Empties, repairs and queries the job's structure: the lists of folders, subjects and families,
 * and the link tables that join them by id. Links are held apart from the records, so a link can
 * name a record that is gone and a record can lack its link; the repair methods compare the two
 * and return whether they altered anything. The document tests ancestry here before it moves a
 * folder, and drops a folder's links here before it removes the record. An empty id as parent
 * means root level, and as family set means no set.
 */
#include "filestore/subjects/structureholdings.h"

#include <set>

namespace gqv {

std::vector<CString> AllManyOf(const CObjectLinksOneMany &links)
{
    std::vector<CString> all;
    for (const CString &one : links.GetAllOne())
        for (const CString &many : links.GetMany(one))
            all.push_back(many);
    return all;
}

namespace {

// An id comes back once per link, so a subject in three folders appears three times; callers
// gather the result in a set.
std::vector<CString> allB(const CObjectLinksManyMany &links)
{
    std::vector<CString> all;
    for (auto &link : links.GetLinks())
        all.push_back(std::move(link.second));
    return all;
}

} // namespace

void StructureHoldings::Clear()
{
    fields = DetailLevels();
    jobValues.Clear();
    jobRecord = CDetails();
    jobTags.Empty();
    folders.Clear();
    items.Clear();
    familySets.Clear();
    families.Clear();
    memberAttributes.Clear();
    for (CObjectLinksOneMany *links :
         {&folderTree, &imageFolders, &itemHomes, &familyHomes, &familySetLinks, &folderGroups, &folderComposites})
        links->Clear();
    folderImage = CObjectLinksOneOne();
    for (CObjectLinksManyMany *links : {&itemFolders, &familyFolders, &familyMembers})
        links->Clear();
    relationships.Clear();
    // Name keys and id texts are derived from the fields and subjects cleared above, so cached
    // ones would answer for the old content.
    indexes.Reset();
}

// Picks up the children of a deleted folder, whose parent links RemoveFolderLinks took away.
// Folders that already have a link keep it.
bool StructureHoldings::RootUnlinkedFolders()
{
    bool changed = false;
    for (const FolderRecord &folder : folders.GetRecords()) {
        if (!folderTree.Contains(folder.id)) {
            folderTree.Set(folder.id, CString());
            changed = true;
        }
    }
    return changed;
}

// Walks up from each folder until the root or a folder known to end. With A below B and B below A,
// the walk from A meets A again, so A becomes a root folder and B stays below it.
bool StructureHoldings::CutFolderCycles()
{
    bool changed = false;
    std::set<CString> ending; // folders whose walk is known to end
    for (const FolderRecord &folder : folders.GetRecords()) {
        std::vector<CString> walk;
        std::set<CString> onWalk;
        CString at = folder.id;
        while (!at.IsEmpty() && !ending.count(at)) {
            if (!onWalk.insert(at).second) {
                folderTree.Set(at, CString());
                changed = true;
                break;
            }
            walk.push_back(at);
            at = folderTree.Get(at);
        }
        // After a cut the whole walk leads to the root too, so later walks can stop at any of
        // these folders.
        ending.insert(walk.begin(), walk.end());
    }
    return changed;
}

bool StructureHoldings::DropLinksOfMissingFolders()
{
    bool changed = false;
    for (CObjectLinksOneMany *links : {&imageFolders, &itemHomes, &familyHomes}) {
        for (const CString &folder : links->GetAllOne()) {
            if (!folders.Contains(folder)) {
                links->RemoveOne(folder);
                changed = true;
            }
        }
    }
    return changed;
}

bool StructureHoldings::DropMissingSubjects()
{
    // Gathered before anything is removed; the set also merges a subject named by several tables.
    std::set<CString> missing;
    auto note = [&](const std::vector<CString> &ids) {
        for (const CString &id : ids)
            if (!items.Contains(id))
                missing.insert(id);
    };
    note(allB(itemFolders));
    note(AllManyOf(itemHomes));
    note(relationships.GetAllItems());
    for (const CString &subject : missing) {
        itemFolders.RemoveB(subject);
        itemHomes.Remove(subject);
        relationships.RemoveItem(subject);
    }
    bool changed = !missing.empty();
    // Checked separately, because a missing subject may be named by a family alone.
    for (const auto &[family, member] : familyMembers.GetLinks()) {
        if (!items.Contains(member)) {
            familyMembers.RemoveLink(family, member);
            changed = true;
        }
    }
    return changed;
}

bool StructureHoldings::DropMissingFamilies()
{
    std::set<CString> missing;
    for (const std::vector<CString> &ids : {allB(familyFolders), AllManyOf(familyHomes)})
        for (const CString &id : ids)
            if (!families.Contains(id))
                missing.insert(id);
    for (const CString &family : familyMembers.GetAllA())
        if (!families.Contains(family))
            missing.insert(family);
    for (const CString &family : missing) {
        familyFolders.RemoveB(family);
        familyHomes.Remove(family);
        familyMembers.RemoveA(family);
    }
    return !missing.empty();
}

// Gives such families a link to the empty set id, which FamilySetLinksWithoutEmptySet leaves out
// again.
bool StructureHoldings::LinkFamiliesWithoutSet()
{
    bool changed = false;
    for (const FamilyRecord &family : families.GetRecords()) {
        if (!familySetLinks.Contains(family.id)) {
            familySetLinks.Set(family.id, CString());
            changed = true;
        }
    }
    return changed;
}

// Looks only above the folder, so callers compare the two ids themselves. With C below B below A,
// C is inside A, but A is not inside C.
bool StructureHoldings::IsFolderInside(const CString &folderId, const CString &ancestorId) const
{
    if (ancestorId.IsEmpty())
        return false; // the root is nobody's ancestor by id
    std::set<CString> seen{folderId};
    for (CString at = folderTree.Get(folderId); !at.IsEmpty(); at = folderTree.Get(at)) {
        if (at == ancestorId)
            return true;
        // Ends the walk if the links still form a cycle.
        if (!seen.insert(at).second)
            return false;
    }
    return false;
}

void StructureHoldings::RemoveFolderLinks(const CString &folderId)
{
    folderTree.Remove(folderId);
    // The line above removes the folder's link to its own parent, this one its children's links to
    // it.
    folderTree.RemoveOne(folderId);
    imageFolders.RemoveOne(folderId);
    folderImage.RemoveA(folderId);
    itemFolders.RemoveA(folderId);
    itemHomes.RemoveOne(folderId);
    relationships.RemoveFolder(folderId);
    familyFolders.RemoveA(folderId);
    familyHomes.RemoveOne(folderId);
    folderGroups.RemoveOne(folderId);
    folderComposites.RemoveOne(folderId);
}

CObjectLinksOneMany StructureHoldings::FamilySetLinksWithoutEmptySet() const
{
    CObjectLinksOneMany copy = familySetLinks;
    copy.RemoveOne(CString());
    return copy;
}

} // namespace gqv

// CTheDocumentGQV, part: the family sets and families of the job, their folder membership, home
// folders and member subjects with their attributes, and the family id-text lookup.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/idlist.h"
#include "filestore/subjects/tagtext.h"
#include "foundation/errors/myexception.h"
#include "model/details/detailsnames.h"
#include "model/keycode.h"
#include "model/objectgid.h"

#include <algorithm>
#include <utility>

namespace {

using Family = CFamiliesList::FAMILY;

// The family-set table and the family list report absent ids under one name.
[[noreturn]] void refuseFamily(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", "familieslist.cpp", line);
}

bool holdsSet(const CFamilySets &sets, const CString &setId)
{
    const std::vector<CString> ids = sets.Ids(); // in IdLess order, as the table finds them
    return std::binary_search(ids.begin(), ids.end(), setId, IdLess());
}

} // namespace

// ---- Family sets ----

CFamilySet CTheDocumentGQV::FamilySetOf(const CString &setId) const
{
    if (!holdsSet(d->m_structure.familySets, setId))
        refuseFamily(__LINE__);
    return d->m_structure.familySets.GetSet(setId);
}

// The set ids in id order.
IdList CTheDocumentGQV::GetFamilySets()
{
    return toIdList(d->m_structure.familySets.Ids());
}

// A new set with a fresh id and key; AddFamilySetEvent.
CString CTheDocumentGQV::AddFamilySet(const CString &name)
{
    CFamilySet set;
    set.id = MakeNewKey();
    set.key = MakeRandomKeyCode();
    set.name = name;
    return InsertFamilySet(set);
}

// Adds the record under its own id (an id the table holds raises E_INVALIDARG). AddFamilySetEvent.
CString CTheDocumentGQV::InsertFamilySet(const CFamilySet &record)
{
    // Storing over a held id would silently replace that set's name and key.
    if (holdsSet(d->m_structure.familySets, record.id))
        refuseFamily(__LINE__);
    d->m_structure.familySets.SetSet(record);
    RaiseStructureChange(AddFamilySetEvent(record.id));
    return record.id;
}

// Removes the set record; its families keep their link to it. RemoveFamilySetEvent.
void CTheDocumentGQV::DeleteFamilySet(const CString &setId)
{
    FamilySetOf(setId);
    d->m_structure.familySets.RemoveSet(setId);
    RaiseStructureChange(RemoveFamilySetEvent(setId));
}

// RenameFamilySetEvent.
void CTheDocumentGQV::RenameFamilySet(const CString &setId, const CString &name)
{
    CFamilySet set = FamilySetOf(setId);
    set.name = name;
    d->m_structure.familySets.SetSet(set);
    RaiseStructureChange(RenameFamilySetEvent(setId));
}

CString CTheDocumentGQV::GetFamilySetName(const CString &setId)
{
    return FamilySetOf(setId).name;
}

CFamilySet CTheDocumentGQV::GetFamilySetRecord(const CString &setId)
{
    return FamilySetOf(setId);
}

// A new random key replaces the old one (also for FindFamilySetByKey); no event.
CString CTheDocumentGQV::SetFamilySetKey(const CString &setId)
{
    CFamilySet set = FamilySetOf(setId);
    set.key = MakeRandomKeyCode();
    d->m_structure.familySets.SetSet(set);
    SetDetailsChanged();
    return set.key;
}

CString CTheDocumentGQV::GetFamilySetKey(const CString &setId)
{
    return FamilySetOf(setId).key;
}

// Case-sensitive; "" when none.
CString CTheDocumentGQV::FindFamilySetByKey(const CString &key)
{
    return d->m_structure.familySets.FindSetByKey(key);
}

// ---- Families ----

// A new family with a fresh id and key in the set and with the home folder given, either ""
// for none: AddFamilyEvent, FamilyEvent.
CString CTheDocumentGQV::AddFamily(const CString &setId, const CString &homeFolderId, const CString &name,
                                   const CDetailsValues &details)
{
    Family family;
    family.id = MakeNewKey();
    family.key = MakeRandomKeyCode();
    family.name = name;
    family.details = details;
    return InsertFamily(family, setId, homeFolderId);
}

// Adds the record under its own id (an id the list holds raises E_INVALIDARG), linked to the set
// and home folder even when they are "" (an entry under the empty id). AddFamilyEvent, FamilyEvent.
CString CTheDocumentGQV::InsertFamily(const FamilyRecord &record, const CString &setId, const CString &homeFolderId)
{
    gqv::StructureHoldings &s = d->m_structure;
    // A second record under one id would be unreachable by id and saved twice.
    if (s.families.Contains(record.id))
        refuseFamily(__LINE__);
    // A record without key asks for a new one (a copy made independent of its source).
    if (record.key.IsEmpty()) {
        FamilyRecord keyed = record;
        keyed.key = MakeRandomKeyCode();
        s.families.Add(keyed);
    } else {
        s.families.Add(record);
    }
    s.familySetLinks.Set(record.id, setId);
    s.familyHomes.Set(record.id, homeFolderId);
    s.indexes.MarkStale(gqv::SubjectIndexes::kFamilyLevel);
    RaiseStructureChange(AddFamilyEvent(record.id), FamilyEvent());
    return record.id;
}

// Removes the family with every link naming it (set, folders, home, members) and its member
// attributes; its subjects stay. RemoveFamilyEvent, FamilyEvent.
void CTheDocumentGQV::DeleteFamily(const CString &familyId)
{
    gqv::StructureHoldings &s = d->m_structure;
    FamilyOf(familyId);
    s.familySetLinks.Remove(familyId);
    // Left in place, the folder and home links would hand the deleted id to folder listings until
    // the job is next opened, and every read of it would fail.
    s.familyFolders.RemoveB(familyId);
    s.familyHomes.Remove(familyId);
    s.familyMembers.RemoveA(familyId);
    s.memberAttributes.RemoveFamily(familyId);
    s.families.Remove(familyId);
    s.indexes.MarkStale(gqv::SubjectIndexes::kFamilyLevel);
    RaiseStructureChange(RemoveFamilyEvent(familyId), FamilyEvent());
}

// To the current set (exact text) nothing happens; otherwise MoveFamilyEvent (family, old set,
// new set), FamilyEvent.
void CTheDocumentGQV::SetFamilySet(const CString &familyId, const CString &setId)
{
    FamilyOf(familyId);
    const CString oldSet = d->m_structure.familySetLinks.Get(familyId);
    if (oldSet == setId)
        return;
    d->m_structure.familySetLinks.Set(familyId, setId);
    RaiseStructureChange(MoveFamilyEvent(familyId, oldSet, setId), FamilyEvent());
}

// Folder "": nothing. FamilyAddFolderEvent, FamilyFolderEvent, FamilyEvent, FolderEvent.
void CTheDocumentGQV::AddFamilyToFolder(const CString &familyId, const CString &folderId)
{
    if (folderId.IsEmpty())
        return;
    FamilyOf(familyId);
    d->m_structure.familyFolders.AddLink(folderId, familyId);
    RaiseStructureChange(FamilyAddFolderEvent(familyId, folderId), FamilyFolderEvent(familyId, folderId), FamilyEvent(),
                         FolderEvent());
}

// Whether the family is a member of the folder.
bool CTheDocumentGQV::IsFamilyInFolder(const CString &familyId, const CString &folderId)
{
    return d->m_structure.familyFolders.HasLink(folderId, familyId);
}

// Folder "": nothing. Leaving the home folder clears the home too. FamilyRemoveFolderEvent,
// FamilyFolderEvent, FamilyEvent, FolderEvent.
void CTheDocumentGQV::RemoveFamilyFromFolder(const CString &familyId, const CString &folderId)
{
    if (folderId.IsEmpty())
        return;
    FamilyOf(familyId);
    gqv::StructureHoldings &s = d->m_structure;
    s.familyFolders.RemoveLink(folderId, familyId);
    if (s.familyHomes.Get(familyId) == folderId)
        s.familyHomes.Remove(familyId);
    RaiseStructureChange(FamilyRemoveFolderEvent(familyId, folderId), FamilyFolderEvent(familyId, folderId),
                         FamilyEvent(), FolderEvent());
}

IdList CTheDocumentGQV::GetFamilyFolders(const CString &familyId)
{
    return toIdList(d->m_structure.familyFolders.GetA(familyId));
}

// In list order.
IdList CTheDocumentGQV::GetFamilies()
{
    IdList ids;
    for (const Family &family : d->m_structure.families.GetRecords())
        ids.append(family.id);
    return ids;
}

// The families linked to the set ("" gives those in no set), also after the set was deleted.
IdList CTheDocumentGQV::GetFamiliesInSet(const CString &setId)
{
    return toIdList(d->m_structure.familySetLinks.GetMany(setId));
}

// The families whose home folder is the folder.
IdList CTheDocumentGQV::GetFolderFamilies(const CString &folderId)
{
    return toIdList(d->m_structure.familyHomes.GetMany(folderId));
}

// In list order, the families without a home folder.
IdList CTheDocumentGQV::GetFamiliesWithoutFolder()
{
    IdList ids;
    for (const Family &family : d->m_structure.families.GetRecords())
        if (d->m_structure.familyHomes.Get(family.id).IsEmpty())
            ids.append(family.id);
    return ids;
}

// As GetFolderGID, kept with the family so that FindFamilyByGID finds it.
std::string CTheDocumentGQV::GetFamilyGID(const CString &familyId)
{
    const Family &family = FamilyOf(familyId);
    if (family.gid.empty() && !family.id.IsEmpty())
        d->m_structure.families.Set<&Family::gid>(familyId, MakeObjectGid(family.id));
    return FamilyOf(familyId).gid;
}

// The key, made and stored with ChangeFamilyEvent when the family has none.
CString CTheDocumentGQV::EnsureFamilyKey(const CString &familyId)
{
    if (FamilyOf(familyId).key.IsEmpty()) {
        d->m_structure.families.SetKey(familyId, MakeRandomKeyCode());
        RaiseStructureChange(ChangeFamilyEvent(familyId));
    }
    return FamilyOf(familyId).key;
}

// A new random key replaces the old one; ChangeFamilyEvent.
CString CTheDocumentGQV::SetFamilyKey(const CString &familyId)
{
    FamilyOf(familyId);
    const CString key = MakeRandomKeyCode();
    d->m_structure.families.SetKey(familyId, key);
    RaiseStructureChange(ChangeFamilyEvent(familyId));
    return key;
}

// Without regard to case.
IdList CTheDocumentGQV::FindFamilyByLabel(const CString &label)
{
    return toIdList(d->m_structure.families.FindByLabel(label));
}

// Empty when the family has no value of the field.
Variant CTheDocumentGQV::GetFamilyDetailValue(const CString &familyId, const CString &fieldId)
{
    return Variant(FamilyOf(familyId).details.Get(fieldId));
}

// RenameFamilyEvent, FamilyEvent.
void CTheDocumentGQV::SetFamilyName(const CString &familyId, const CString &name)
{
    d->m_structure.families.Set<&Family::name>(familyId, name);
    RaiseStructureChange(RenameFamilyEvent(familyId), FamilyEvent());
}

// The next two: ChangeFamilyEvent, FamilyEvent.
void CTheDocumentGQV::AssignFamilyKey(const CString &familyId, const CString &key)
{
    d->m_structure.families.SetKey(familyId, key);
    RaiseStructureChange(ChangeFamilyEvent(familyId), FamilyEvent());
}

void CTheDocumentGQV::SetFamilyLabel(const CString &familyId, const CString &label)
{
    d->m_structure.families.SetLabel(familyId, label);
    RaiseStructureChange(ChangeFamilyEvent(familyId), FamilyEvent());
}

// The next two: ChangeFamilyEvent; the id-text lookup follows at once (an equal value changes
// nothing).
void CTheDocumentGQV::SetFamilyDetails(const CString &familyId, const CDetailsValues &details)
{
    d->m_structure.families.Set<&Family::details>(familyId, details);
    d->m_structure.indexes.MarkStale(gqv::SubjectIndexes::kFamilyLevel);
    RaiseStructureChange(ChangeFamilyEvent(familyId));
}

void CTheDocumentGQV::SetFamilyDetailValue(const CString &familyId, const CString &fieldId, const VARIANT &value)
{
    const CDetailsValues &details = FamilyOf(familyId).details;
    if (Variant(details.Get(fieldId)) == value)
        return;
    d->m_structure.families.Set<&Family::details>(familyId, details.With(fieldId, value));
    d->m_structure.indexes.MarkStale(gqv::SubjectIndexes::kFamilyLevel);
    RaiseStructureChange(ChangeFamilyEvent(familyId));
}

TagSet CTheDocumentGQV::GetFamilyTags(const CString &familyId)
{
    return gqv::SplitTags(FamilyOf(familyId).tags);
}

// FamilyTagsEvent, FamilyEvent.
void CTheDocumentGQV::SetFamilyTags(const CString &familyId, const TagSet &tags)
{
    d->m_structure.families.Set<&Family::tags>(familyId, gqv::JoinTags(tags));
    RaiseStructureChange(FamilyTagsEvent(familyId), FamilyEvent());
}

// Ids of the families whose id field reads the text, without regard to case, in list order.
IdList CTheDocumentGQV::FindFamiliesByIdText(const CString &idText)
{
    const gqv::StructureHoldings &s = d->m_structure;
    return toIdList(d->m_structure.indexes.FindByIdText(
        gqv::SubjectIndexes::kFamilyLevel, idText, [&](const gqv::SubjectIndexes::AddEntry &add) {
            for (const Family &family : s.families.GetRecords()) {
                const CString text = GetIdText(s.fields.familyFields, family.details);
                if (!text.IsEmpty())
                    add(text, family.id);
            }
        }));
}

// Folder "": no home. FamilyFolderEvent. Memberships stay as they are.
void CTheDocumentGQV::SetFamilyHomeFolder(const CString &familyId, const CString &folderId)
{
    FamilyOf(familyId);
    if (folderId.IsEmpty())
        d->m_structure.familyHomes.Remove(familyId);
    else
        d->m_structure.familyHomes.Set(familyId, folderId);
    RaiseStructureChange(FamilyFolderEvent(familyId, folderId));
}

// ---- Members ----

// In the order of adding.
IdList CTheDocumentGQV::GetFamilyMembers(const CString &familyId)
{
    return toIdList(d->m_structure.familyMembers.GetB(familyId));
}

// The next two: FamilyItemsEvent, FamilyEvent.
void CTheDocumentGQV::AddFamilyMember(const CString &familyId, const CString &subjectId)
{
    FamilyOf(familyId);
    d->m_structure.familyMembers.AddLink(familyId, subjectId);
    RaiseStructureChange(FamilyItemsEvent(familyId), FamilyEvent());
}

void CTheDocumentGQV::RemoveFamilyMember(const CString &familyId, const CString &subjectId)
{
    FamilyOf(familyId);
    d->m_structure.familyMembers.RemoveLink(familyId, subjectId);
    RaiseStructureChange(FamilyItemsEvent(familyId), FamilyEvent());
}

// The member's sort-order text and responsible mark (empty for a pair never stored).
CFamilyMemberAttribute CTheDocumentGQV::GetFamilyMember(const CString &familyId, const CString &subjectId)
{
    FamilyOf(familyId);
    return d->m_structure.memberAttributes.GetAttributes(familyId, subjectId);
}

// Stores the attributes; the responsible mark set on one member clears it on every other member.
// FamilyItemsEvent, FamilyEvent.
void CTheDocumentGQV::SetFamilyMemberOrder(const CString &familyId, const CString &subjectId,
                                           const CFamilyMemberAttribute &info)
{
    FamilyOf(familyId);
    CFamilyMemberAttributes &attributes = d->m_structure.memberAttributes;
    attributes.SetAttributes(familyId, subjectId, info);
    // At most one member of a family is responsible for it.
    if (info.responsible) {
        for (const CString &member : GetFamilyMembers(familyId)) {
            if (member == subjectId)
                continue;
            CFamilyMemberAttribute other = attributes.GetAttributes(familyId, member);
            other.responsible = false;
            attributes.SetAttributes(familyId, member, other);
        }
    }
    RaiseStructureChange(FamilyItemsEvent(familyId), FamilyEvent());
}

// The families of which the subject is a member.
IdList CTheDocumentGQV::GetItemFamilies(const CString &subjectId)
{
    return toIdList(d->m_structure.familyMembers.GetA(subjectId));
}

// Those of them in the set (exact text), ordered by name followed by id, ordinally.
IdList CTheDocumentGQV::GetItemFamiliesInSet(const CString &subjectId, const CString &setId)
{
    std::vector<std::pair<CString, CString>> sorted; // (name + id, id)
    for (const CString &family : GetItemFamilies(subjectId))
        if (FamilyExists(family) && d->m_structure.familySetLinks.Get(family) == setId)
            sorted.emplace_back(FamilyOf(family).name + family, family);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    IdList ids;
    for (const auto &entry : sorted)
        ids.append(entry.second);
    return ids;
}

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

IdList CTheDocumentGQV::GetFamilySets()
{
    return toIdList(d->m_structure.familySets.Ids());
}

CString CTheDocumentGQV::AddFamilySet(const CString &name)
{
    CFamilySet set;
    set.id = MakeNewKey();
    set.key = MakeRandomKeyCode();
    set.name = name;
    return InsertFamilySet(set);
}

CString CTheDocumentGQV::InsertFamilySet(const CFamilySet &record)
{
    // Storing over a held id would silently replace that set's name and key.
    if (holdsSet(d->m_structure.familySets, record.id))
        refuseFamily(__LINE__);
    d->m_structure.familySets.SetSet(record);
    RaiseStructureChange(AddFamilySetEvent(record.id));
    return record.id;
}

void CTheDocumentGQV::DeleteFamilySet(const CString &setId)
{
    FamilySetOf(setId);
    d->m_structure.familySets.RemoveSet(setId);
    RaiseStructureChange(RemoveFamilySetEvent(setId));
}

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

CString CTheDocumentGQV::FindFamilySetByKey(const CString &key)
{
    return d->m_structure.familySets.FindSetByKey(key);
}

// ---- Families ----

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

void CTheDocumentGQV::SetFamilySet(const CString &familyId, const CString &setId)
{
    FamilyOf(familyId);
    const CString oldSet = d->m_structure.familySetLinks.Get(familyId);
    if (oldSet == setId)
        return;
    d->m_structure.familySetLinks.Set(familyId, setId);
    RaiseStructureChange(MoveFamilyEvent(familyId, oldSet, setId), FamilyEvent());
}

void CTheDocumentGQV::AddFamilyToFolder(const CString &familyId, const CString &folderId)
{
    if (folderId.IsEmpty())
        return;
    FamilyOf(familyId);
    d->m_structure.familyFolders.AddLink(folderId, familyId);
    RaiseStructureChange(FamilyAddFolderEvent(familyId, folderId), FamilyFolderEvent(familyId, folderId), FamilyEvent(),
                         FolderEvent());
}

bool CTheDocumentGQV::IsFamilyInFolder(const CString &familyId, const CString &folderId)
{
    return d->m_structure.familyFolders.HasLink(folderId, familyId);
}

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

IdList CTheDocumentGQV::GetFamilies()
{
    IdList ids;
    for (const Family &family : d->m_structure.families.GetRecords())
        ids.append(family.id);
    return ids;
}

IdList CTheDocumentGQV::GetFamiliesInSet(const CString &setId)
{
    return toIdList(d->m_structure.familySetLinks.GetMany(setId));
}

IdList CTheDocumentGQV::GetFolderFamilies(const CString &folderId)
{
    return toIdList(d->m_structure.familyHomes.GetMany(folderId));
}

IdList CTheDocumentGQV::GetFamiliesWithoutFolder()
{
    IdList ids;
    for (const Family &family : d->m_structure.families.GetRecords())
        if (d->m_structure.familyHomes.Get(family.id).IsEmpty())
            ids.append(family.id);
    return ids;
}

std::string CTheDocumentGQV::GetFamilyGID(const CString &familyId)
{
    const Family &family = FamilyOf(familyId);
    if (family.gid.empty() && !family.id.IsEmpty())
        d->m_structure.families.Set<&Family::gid>(familyId, MakeObjectGid(family.id));
    return FamilyOf(familyId).gid;
}

CString CTheDocumentGQV::EnsureFamilyKey(const CString &familyId)
{
    if (FamilyOf(familyId).key.IsEmpty()) {
        d->m_structure.families.SetKey(familyId, MakeRandomKeyCode());
        RaiseStructureChange(ChangeFamilyEvent(familyId));
    }
    return FamilyOf(familyId).key;
}

CString CTheDocumentGQV::SetFamilyKey(const CString &familyId)
{
    FamilyOf(familyId);
    const CString key = MakeRandomKeyCode();
    d->m_structure.families.SetKey(familyId, key);
    RaiseStructureChange(ChangeFamilyEvent(familyId));
    return key;
}

IdList CTheDocumentGQV::FindFamilyByLabel(const CString &label)
{
    return toIdList(d->m_structure.families.FindByLabel(label));
}

Variant CTheDocumentGQV::GetFamilyDetailValue(const CString &familyId, const CString &fieldId)
{
    return Variant(FamilyOf(familyId).details.Get(fieldId));
}

void CTheDocumentGQV::SetFamilyName(const CString &familyId, const CString &name)
{
    d->m_structure.families.Set<&Family::name>(familyId, name);
    RaiseStructureChange(RenameFamilyEvent(familyId), FamilyEvent());
}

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

void CTheDocumentGQV::SetFamilyTags(const CString &familyId, const TagSet &tags)
{
    d->m_structure.families.Set<&Family::tags>(familyId, gqv::JoinTags(tags));
    RaiseStructureChange(FamilyTagsEvent(familyId), FamilyEvent());
}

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

IdList CTheDocumentGQV::GetFamilyMembers(const CString &familyId)
{
    return toIdList(d->m_structure.familyMembers.GetB(familyId));
}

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

CFamilyMemberAttribute CTheDocumentGQV::GetFamilyMember(const CString &familyId, const CString &subjectId)
{
    FamilyOf(familyId);
    return d->m_structure.memberAttributes.GetAttributes(familyId, subjectId);
}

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

IdList CTheDocumentGQV::GetItemFamilies(const CString &subjectId)
{
    return toIdList(d->m_structure.familyMembers.GetA(subjectId));
}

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

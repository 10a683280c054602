// CTheDocumentGQV, part: the subjects (items) of the job, their folder membership, home folders and
// relationships, the derived name keys and id-text lookup, and the job's height indicators.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "document/subjects/objectsorting.h"
#include "filestore/idlist.h"
#include "foundation/errors/myexception.h"
#include "model/details/detailsnames.h"
#include "model/keycode.h"

namespace {

using Item = CItemsList::ITEM;

QString bstrText(const VARIANT &value)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(value.bstrVal), int(SysStringLen(value.bstrVal)));
}

// Whether a text field's text value becomes a text that lower-cases alike. Other types' values are
// read through conversions that may tell case apart.
bool isTextCaseChange(const CDetailsFields &fields, const CString &fieldId, const VARIANT &held, const VARIANT &value)
{
    return held.vt == VT_BSTR && value.vt == VT_BSTR && LowerCaseAlike(bstrText(held), bstrText(value)) &&
           fields.Contains(fieldId) && fields.Lookup(fieldId).type == DetailText;
}

} // namespace

// Unknown subject ids raise CMyException E_INVALIDARG (source itemslist) and change nothing.
// Membership and home folder are kept apart: only InsertItem sets both.
// A new subject with a fresh id and key: AddItemEvent, ItemEvent, and FolderEvent with a home.
CString CTheDocumentGQV::AddItemFlagged(const CString &homeFolderId, bool flag)
{
    Item item;
    item.id = MakeNewKey();
    item.key = MakeRandomKeyCode();
    item.flag = flag;
    return InsertItem(item, homeFolderId);
}

CString CTheDocumentGQV::AddItem(const CString &homeFolderId, const CString &label, const CDetailsValues &details)
{
    Item item;
    item.id = MakeNewKey();
    item.key = MakeRandomKeyCode();
    item.label = label;
    item.values = details;
    return InsertItem(item, homeFolderId);
}

// Adds the record under its own id (an id the list holds raises E_INVALIDARG), a member of its
// home folder when one is given. AddItemEvent, ItemEvent, and FolderEvent with a home.
CString CTheDocumentGQV::InsertItem(const ItemRecord &record, const CString &homeFolderId)
{
    gqv::StructureHoldings &s = d->m_structure;
    // A second record under one id would be unreachable by id and saved twice.
    if (s.items.Contains(record.id))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "itemslist.cpp", __LINE__);
    // A record without key asks for a new one (a copy made independent of its source).
    if (record.key.IsEmpty()) {
        ItemRecord keyed = record;
        keyed.key = MakeRandomKeyCode();
        s.items.Add(keyed);
    } else {
        s.items.Add(record);
    }
    DropSubjectIndexes(record.id);
    if (!homeFolderId.IsEmpty()) {
        s.itemFolders.AddLink(homeFolderId, record.id);
        s.itemHomes.Set(record.id, homeFolderId);
    }
    RaiseEvent(AddItemEvent(record.id));
    RaiseEvent(ItemEvent());
    if (!homeFolderId.IsEmpty())
        RaiseEvent(FolderEvent());
    SetDetailsChanged();
    return record.id;
}

void CTheDocumentGQV::RaiseItemChange(const CString &subjectId, bool general)
{
    RaiseEvent(ChangeItemEvent(subjectId));
    if (general)
        RaiseEvent(ItemEvent());
    SetDetailsChanged();
}

void CTheDocumentGQV::RaiseItemFolderChange(Event &&specific, Event &&folderEvent)
{
    RaiseEvent(std::move(specific));
    RaiseEvent(std::move(folderEvent));
    RaiseEvent(ItemEvent());
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// Folder "": nothing. ItemAddFolderEvent, ItemFolderEvent, ItemEvent, FolderEvent.
void CTheDocumentGQV::AddItemToFolder(const CString &subjectId, const CString &folderId)
{
    if (folderId.IsEmpty())
        return;
    ItemOf(subjectId);
    d->m_structure.itemFolders.AddLink(folderId, subjectId);
    RaiseItemFolderChange(ItemAddFolderEvent(subjectId, folderId), ItemFolderEvent(subjectId, folderId));
}

// Whether the subject is a member of the folder.
bool CTheDocumentGQV::GetItemFolders(const CString &subjectId, const CString &folderId)
{
    return d->m_structure.itemFolders.HasLink(folderId, subjectId);
}

// Folder "": nothing. Leaving the home folder clears the home too. ItemRemoveFolderEvent,
// ItemFolderEvent, ItemEvent, FolderEvent.
void CTheDocumentGQV::RemoveItemFromFolder(const CString &subjectId, const CString &folderId)
{
    if (folderId.IsEmpty())
        return;
    ItemOf(subjectId);
    gqv::StructureHoldings &s = d->m_structure;
    s.itemFolders.RemoveLink(folderId, subjectId);
    if (s.itemHomes.Get(subjectId) == folderId)
        s.itemHomes.Remove(subjectId);
    RaiseItemFolderChange(ItemRemoveFolderEvent(subjectId, folderId), ItemFolderEvent(subjectId, folderId));
}

IdList CTheDocumentGQV::GetItemMemberFolders(const CString &subjectId)
{
    return toIdList(d->m_structure.itemFolders.GetA(subjectId));
}

// Relates the pair, keeping an existing text. ItemAddRelationshipEvent, ItemRelationshipEvent,
// ItemEvent, FolderEvent.
void CTheDocumentGQV::SetItemRelatedFolder(const CString &subjectId, const CString &folderId)
{
    ItemOf(subjectId);
    d->m_structure.relationships.Set(subjectId, folderId);
    RaiseItemFolderChange(ItemAddRelationshipEvent(subjectId, folderId), ItemRelationshipEvent(subjectId, folderId));
}

// ItemSetRelationshipEvent, ItemRelationshipEvent, ItemEvent, FolderEvent.
void CTheDocumentGQV::SetItemFolderRelationship(const CString &subjectId, const CString &folderId,
                                                const CString &relationship)
{
    ItemOf(subjectId);
    d->m_structure.relationships.Set(subjectId, folderId, relationship);
    RaiseItemFolderChange(ItemSetRelationshipEvent(subjectId, folderId), ItemRelationshipEvent(subjectId, folderId));
}

bool CTheDocumentGQV::HasItemFolderRelationship(const CString &subjectId, const CString &folderId)
{
    return d->m_structure.relationships.Contains(subjectId, folderId);
}

// "" when the pair is not related.
CString CTheDocumentGQV::GetItemFolderRelationship(const CString &subjectId, const CString &folderId)
{
    const CItemRelationships &relationships = d->m_structure.relationships;
    return relationships.Contains(subjectId, folderId) ? relationships.Get(subjectId, folderId) : CString();
}

// ItemRemoveRelationshipEvent, ItemFolderEvent, ItemEvent, FolderEvent.
void CTheDocumentGQV::RemoveItemRelationship(const CString &subjectId, const CString &folderId)
{
    ItemOf(subjectId);
    d->m_structure.relationships.Remove(subjectId, folderId);
    RaiseItemFolderChange(ItemRemoveRelationshipEvent(subjectId, folderId), ItemFolderEvent(subjectId, folderId));
}

// As RemoveItemRelationship for every folder, the events once with an empty folder id.
void CTheDocumentGQV::ClearItemRelationships(const CString &subjectId)
{
    ItemOf(subjectId);
    d->m_structure.relationships.RemoveItem(subjectId);
    RaiseItemFolderChange(ItemRemoveRelationshipEvent(subjectId, CString()), ItemFolderEvent(subjectId, CString()));
}

IdList CTheDocumentGQV::GetItemRelationships(const CString &subjectId)
{
    return toIdList(d->m_structure.relationships.GetFolders(subjectId));
}

// Removes the subject and every link naming it (match entries stay). RemoveItemEvent, ItemEvent,
// FolderEvent.
void CTheDocumentGQV::DeleteItem(const CString &subjectId)
{
    gqv::StructureHoldings &s = d->m_structure;
    s.items.Remove(subjectId);
    s.itemFolders.RemoveB(subjectId);
    s.itemHomes.Remove(subjectId);
    s.relationships.RemoveItem(subjectId);
    s.familyMembers.RemoveB(subjectId);
    s.memberAttributes.RemoveMember(subjectId);
    DropSubjectIndexes(subjectId);
    RaiseEvent(RemoveItemEvent(subjectId));
    RaiseEvent(ItemEvent());
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

IdList CTheDocumentGQV::GetItems()
{
    IdList ids;
    const CItemsList &items = d->m_structure.items;
    for (auto it = items.Begin(0); it.valid; items.Next(it))
        ids.append(items.Current(it));
    return ids;
}

IdList CTheDocumentGQV::GetFolderItems(const CString &folderId)
{
    return toIdList(d->m_structure.itemFolders.GetB(folderId));
}

IdList CTheDocumentGQV::GetHomeFolderItems(const CString &folderId)
{
    return toIdList(d->m_structure.itemHomes.GetMany(folderId));
}

IdList CTheDocumentGQV::GetFolderRelationships(const CString &folderId)
{
    return toIdList(d->m_structure.relationships.GetItems(folderId));
}

// In list order, the subjects without a home folder.
IdList CTheDocumentGQV::GetItemsWithoutFolder()
{
    IdList ids;
    for (const CString &id : GetItems())
        if (d->m_structure.itemHomes.Get(id).IsEmpty())
            ids.append(id);
    return ids;
}

// ChangeItemEvent, ItemEvent.
void CTheDocumentGQV::SetItemFlag(const CString &subjectId, bool flag)
{
    d->m_structure.items.SetFlag(subjectId, flag);
    RaiseItemChange(subjectId, true);
}

// False for an unknown id.
bool CTheDocumentGQV::GetItemFlag(const CString &subjectId)
{
    return d->m_structure.items.Contains(subjectId) && ItemOf(subjectId).flag;
}

// A new random key; ChangeItemEvent.
CString CTheDocumentGQV::SetItemKey(const CString &subjectId)
{
    ItemOf(subjectId);
    const CString key = MakeRandomKeyCode();
    d->m_structure.items.SetKey(subjectId, key);
    RaiseItemChange(subjectId, false);
    return key;
}

IdList CTheDocumentGQV::FindItemByLabel(const CString &label)
{
    return toIdList(d->m_structure.items.FindByLabel(label));
}

Variant CTheDocumentGQV::GetItemDetailValue(const CString &subjectId, const CString &fieldId)
{
    return Variant(ItemOf(subjectId).values.Get(fieldId));
}

// The next three: ChangeItemEvent, ItemEvent; the detail setters drop the subject's lookups (an
// equal value changes nothing).
void CTheDocumentGQV::AssignItemKey(const CString &subjectId, const CString &key)
{
    d->m_structure.items.SetKey(subjectId, key);
    RaiseItemChange(subjectId, true);
}

void CTheDocumentGQV::SetItemLabel(const CString &subjectId, const CString &label)
{
    d->m_structure.items.SetLabel(subjectId, label);
    RaiseItemChange(subjectId, true);
}

void CTheDocumentGQV::SetItemDetails(const CString &subjectId, const CDetailsValues &details)
{
    d->m_structure.items.SetDetailValues(subjectId, details);
    DropSubjectIndexes(subjectId);
    RaiseItemChange(subjectId, true);
}

void CTheDocumentGQV::SetItemDetailValue(const CString &subjectId, const CString &fieldId, const VARIANT &value)
{
    const VARIANT &held = ItemOf(subjectId).values.Get(fieldId);
    if (Variant(held) == value)
        return;
    // Only the case of a text changes: the subjects' texts lower-cased, which their order is made
    // of, stay as they were, and so does the list's stamp.
    if (isTextCaseChange(d->m_structure.fields.itemFields, fieldId, held, value))
        d->m_structure.items.SetDetailCase(subjectId, fieldId, value);
    else
        d->m_structure.items.SetDetailValue(subjectId, fieldId, value);
    d->m_structure.indexes.DropForField(subjectId, fieldId,
                                        [this] { return GetNameSourceFields(d->m_structure.fields.itemFields); });
    RaiseItemChange(subjectId, true);
}

// Last, first and middle name joined by TABs, without spaces, dots and dashes; cached.
CString CTheDocumentGQV::GetItemNameKey(const CString &subjectId)
{
    const CDetailsValues &values = ItemOf(subjectId).values;
    return d->m_structure.indexes.NameKey(subjectId, [&] {
        const NameParts &names = d->m_structure.indexes.SubjectNames(d->m_structure.fields.itemFields);
        CString key = names.Last(values) + CString(u"\t") + names.First(values) + CString(u"\t") + names.Middle(values);
        for (char16_t dropped : {u' ', u'.', u'-'})
            key.Remove(dropped);
        return key;
    });
}

quint64 CTheDocumentGQV::ItemsStamp() const
{
    return d->m_structure.items.Stamp();
}

IdList CTheDocumentGQV::GetItemRelatedFolders(const CString &subjectId)
{
    return GetItemRelationships(subjectId);
}

// Folder "": no home. ItemFolderEvent. Memberships stay as they are.
void CTheDocumentGQV::SetItemHomeFolder(const CString &subjectId, const CString &folderId)
{
    ItemOf(subjectId);
    if (folderId.IsEmpty())
        d->m_structure.itemHomes.Remove(subjectId);
    else
        d->m_structure.itemHomes.Set(subjectId, folderId);
    RaiseEvent(ItemFolderEvent(subjectId, folderId));
    SetDetailsChanged();
}

// The subjects whose id field reads the text, without regard to case, in list order.
IdList CTheDocumentGQV::GetItemJob(const CString &idText)
{
    const gqv::StructureHoldings &s = d->m_structure;
    return toIdList(d->m_structure.indexes.FindByIdText(
        gqv::SubjectIndexes::kSubjectLevel, idText, [&](const gqv::SubjectIndexes::AddEntry &add) {
            for (auto it = s.items.Begin(0); it.valid; s.items.Next(it)) {
                const Item &item = s.items.GetItem(s.items.Current(it));
                const CString text = GetIdText(s.fields.itemFields, item.values);
                if (!text.IsEmpty())
                    add(text, item.id);
            }
        }));
}

// The included subjects in id order, and those of them without an image.
ItemSelection CTheDocumentGQV::SelectItems(const IdList &includedFolders, const IdList &excludedFolders,
                                           const IdList &includedSubjects, const IdList &excludedSubjects)
{
    ItemSelection selection;
    CIdSet &ids = selection.selected;
    for (const CString &folder : includedFolders) {
        const IdList members = folder.IsEmpty() ? GetItems() : GetFolderItems(folder);
        ids.insert(members.begin(), members.end());
    }
    for (const CString &subject : includedSubjects)
        if (ItemExists(subject))
            ids.insert(subject);
    for (const CString &folder : excludedFolders)
        for (const CString &subject : GetFolderItems(folder))
            ids.erase(subject);
    for (const CString &subject : excludedSubjects)
        ids.erase(subject);
    for (const CString &subject : ids)
        if (!ItemHasImages(subject))
            selection.withoutImage.insert(subject);
    return selection;
}

// HeightSettingsChangeEvent.
void CTheDocumentGQV::SetHeightIndicators(const HeightIndicators &indicators)
{
    d->m_heights = indicators;
    RaiseEvent(HeightSettingsChangeEvent());
    SetModified();
}

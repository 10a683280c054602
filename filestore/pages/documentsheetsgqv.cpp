// CTheDocumentGQV, part: item sheets and their storage "#Sheet".
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/idlist.h"
#include "filestore/jobfilestreams.h"
#include "filestore/streamwhole.h"
#include "model/details/details.h"

#include <memory>

namespace {

// Keeps the document's item sheets in one keyed list in memory and moves that list to and from a
// stream in the "#Sheet" storage. Setters hand their edit to ChangeSheet, which stores the altered
// sheet and marks the topic modified, and raise their events afterwards, so the new value is
// already in the list by then. A sheet holds lists of included and excluded ids, not the resulting
// subjects, which are selected anew on each request.
const CString kSheet("#Sheet");

} // namespace

IdList CTheDocumentGQV::GetItemSheets()
{
    return toIdList(d->m_sheets.GetKeys());
}

// A new 22-character key: AddSheetEvent, then the objects, layout and sort set as their setters
// do (with their events); modified.
CString CTheDocumentGQV::AddItemSheet(const ItemSheetNames &names, const CItemsSet &objects,
                                      const CSheetDesigns &layout, const CItemsSort &sort)
{
    const CString key = MakeNewKey();
    CSheet sheet;
    sheet.Description = names.description;
    sheet.ImagePose = names.imagePose;
    sheet.ImageView = names.imageView;
    // The sheet must be in the list before the event and the setters, because each setter starts
    // by fetching the stored sheet by this key. The names are filled in beforehand, so a new sheet
    // raises no SheetNameChangedEvent; four events follow AddSheetEvent, two for the objects and
    // one each for layout and sort.
    d->m_sheets.Set(key, sheet);
    RaiseEvent(AddSheetEvent(key));
    SetItemSheetObjects(key, objects);
    SetItemSheetLayout(key, layout);
    SetItemSheetSort(key, sort);
    SetModified(GqvTopic::Sheets);
    return key;
}

// RemoveSheetEvent; modified.
void CTheDocumentGQV::RemoveItemSheet(const CString &sheetKey)
{
    const CString key = sheetKey; // the caller's text may be the list's own
    d->m_sheets.Remove(key);
    RaiseEvent(RemoveSheetEvent(key));
    SetModified(GqvTopic::Sheets);
}

// Works on a copy and puts it back whole, so fields the callback leaves alone keep their values,
// and a callback that throws leaves the stored sheet as it was. Raising events is left to the
// caller.
void CTheDocumentGQV::ChangeSheet(const CString &sheetKey, const std::function<void(CSheet &)> &change)
{
    CSheet sheet = d->m_sheets.GetSheet(sheetKey);
    change(sheet);
    d->m_sheets.Set(sheetKey, sheet);
    SetModified(GqvTopic::Sheets);
}

ItemSheetNames CTheDocumentGQV::GetItemSheetNames(const CString &sheetKey)
{
    const CSheet &sheet = d->m_sheets.GetSheet(sheetKey);
    return ItemSheetNames{sheet.Description, sheet.ImagePose, sheet.ImageView};
}

// SheetChangedEvent, SheetNameChangedEvent; modified.
void CTheDocumentGQV::SetItemSheetNames(const CString &sheetKey, const ItemSheetNames &names)
{
    ChangeSheet(sheetKey, [&](CSheet &sheet) {
        sheet.Description = names.description;
        sheet.ImagePose = names.imagePose;
        sheet.ImageView = names.imageView;
    });
    RaiseEvent(SheetChangedEvent(sheetKey));
    RaiseEvent(SheetNameChangedEvent(sheetKey));
}

CItemsSet CTheDocumentGQV::GetItemSheetObjects(const CString &sheetKey)
{
    return d->m_sheets.GetSheet(sheetKey).Items;
}

// SheetChangedEvent, SheetItemsChangedEvent; modified.
void CTheDocumentGQV::SetItemSheetObjects(const CString &sheetKey, const CItemsSet &objects)
{
    ChangeSheet(sheetKey, [&](CSheet &sheet) { sheet.Items = objects; });
    RaiseEvent(SheetChangedEvent(sheetKey));
    // The event gets its own shared copy of the set, so it does not depend on the lifetime of the
    // caller's argument.
    RaiseEvent(SheetItemsChangedEvent(sheetKey, std::make_shared<const CItemsSet>(objects)));
}

CItemsSort CTheDocumentGQV::GetItemSheetSort(const CString &sheetKey)
{
    return d->m_sheets.GetSheet(sheetKey).Settings.Sort;
}

// SheetChangedEvent; modified.
void CTheDocumentGQV::SetItemSheetSort(const CString &sheetKey, const CItemsSort &sort)
{
    ChangeSheet(sheetKey, [&](CSheet &sheet) { sheet.Settings.Sort = sort; });
    RaiseEvent(SheetChangedEvent(sheetKey));
}

CSheetDesigns CTheDocumentGQV::GetItemSheet(const CString &sheetKey)
{
    return d->m_sheets.GetSheet(sheetKey).Designs;
}

// SheetChangedEvent; modified.
void CTheDocumentGQV::SetItemSheetLayout(const CString &sheetKey, const CSheetDesigns &layout)
{
    ChangeSheet(sheetKey, [&](CSheet &sheet) { sheet.Designs = layout; });
    RaiseEvent(SheetChangedEvent(sheetKey));
}

// The subjects the sheet's folder and subject lists select (SelectItems); empty for an unknown key.
ItemSelection CTheDocumentGQV::GetItemSheetSubjects(const CString &sheetKey)
{
    // Checked first so that an unknown key never reaches GetSheet; four empty lists are selected
    // from instead.
    if (!d->m_sheets.Contains(sheetKey))
        return SelectItems({}, {}, {}, {});
    const CItemsSet &items = d->m_sheets.GetSheet(sheetKey).Items;
    return SelectItems(toIdList(items.includedFolders), toIdList(items.excludedFolders),
                       toIdList(items.includedSubjects), toIdList(items.excludedSubjects));
}

// ---- The sheets in the file ----

void CTheDocumentGQV::ReadSheets()
{
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kSheet))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kSheet, false);
    if (!StreamExists(storage.get(), kList))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
    // The schema word comes first in the stream and decides whether the list after it is read at
    // all.
    if (KnownListSchema(whole.archive(), IDS_TOPIC_SHEETS, "documentsheetsgqv", __LINE__))
        ReadSheetsList(whole.archive(), d->m_sheets);
}

void CTheDocumentGQV::WriteSheets()
{
    IStorage *root = d->m_root.get();
    // An unchanged topic is still written when the storage is absent, so a file without "#Sheet"
    // gets one, even for an empty list.
    if (!d->m_changed.test(size_t(GqvTopic::Sheets)) && StorageExists(root, kSheet))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kSheet, true);
    gqv::RewriteStream(OpenStream(storage.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kStreamSchema);
        WriteSheetsList(ar, d->m_sheets);
    });
}

void CTheDocumentGQV::ClearSheets()
{
    d->m_sheets.Clear();
    // Dropping the mark with the list keeps a later WriteSheets from replacing an existing storage
    // with the emptied list.
    d->m_changed.reset(size_t(GqvTopic::Sheets));
}

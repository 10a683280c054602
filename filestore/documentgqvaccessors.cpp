// CTheDocumentGQV, part: the one-line answers read straight from the job's state.
#include "filestore/documentgqv.h"

#include "filestore/documentgqvdata.h"

// The flag alone decides. Of the accessors here only CanEditJobProperties asks it; the others read
// the job's state without checking first whether a job is open.
bool CTheDocumentGQV::IsOpen()
{
    return d->m_open;
}
// There is no untitled flag: a job counts as untitled exactly as long as its path is empty, so
// giving m_path a value ends that state.
bool CTheDocumentGQV::IsUntitled()
{
    return d->m_path.IsEmpty();
}
bool CTheDocumentGQV::IsReadOnly()
{
    return d->m_readOnly;
}
bool CTheDocumentGQV::IsModified()
{
    return d->m_modified;
}
CString CTheDocumentGQV::GetJobKey()
{
    return d->m_jobKey;
}
// Reads the same field as IsPrimaryImageFirst, so the two cannot disagree.
bool CTheDocumentGQV::GetPrimaryIsFirst()
{
    return d->m_primaryIsFirst;
}
CString CTheDocumentGQV::GetJobNotes()
{
    return d->m_notes;
}
CString CTheDocumentGQV::GetTemplateFolder()
{
    return d->m_templateFolder;
}
// Hands out the job's own cache, not a copy: what a caller does to it is seen by everyone who asks
// afterwards.
CImageCache &CTheDocumentGQV::GetPictureCache()
{
    return d->m_pictureCache;
}
// Fields, flags and look-ups.
UINT32 CTheDocumentGQV::GetImageDraftSize(int)
{
    // The argument is ignored: one stored size answers for whatever number is passed.
    return d->m_draftSize;
}
bool CTheDocumentGQV::IsPrimaryImageFirst()
{
    return d->m_primaryIsFirst;
}
// A job file never locks an image kind.
bool CTheDocumentGQV::IsImageTypeLocked(int)
{
    return false;
}
ImageViewSets CTheDocumentGQV::GetImageViewSets()
{
    return d->m_imageViews;
}
// The folder the image is filed in. IsImageInFolder takes an empty answer to mean that it is in
// none. This is a different relation from folderImage, which says which image stands for a folder.
CString CTheDocumentGQV::GetImageFolder(const CString &imageId)
{
    return d->m_structure.imageFolders.Get(imageId);
}
// folderImage is read from both sides, with the folder as A and the image as B. If folder F is
// linked to image P, GetB(F) gives P here and GetA(P) gives F in GetFolderOfFolderImage. Swapping
// the two calls would look up an id on the wrong side.
CString CTheDocumentGQV::GetImageForFolder(const CString &folderId)
{
    return d->m_structure.folderImage.GetB(folderId);
}
CString CTheDocumentGQV::GetFolderOfFolderImage(const CString &imageId)
{
    return d->m_structure.folderImage.GetA(imageId);
}
INT32 CTheDocumentGQV::GetOpenCount()
{
    return INT32(d->m_openCount);
}
CUsageRecord CTheDocumentGQV::GetCreatedUsage()
{
    return d->m_createdUsage;
}
CUsageRecord CTheDocumentGQV::GetSavedUsage()
{
    return d->m_savedUsage;
}
CString CTheDocumentGQV::GetWorkspaceCode()
{
    return d->m_workspaceCode;
}
CString CTheDocumentGQV::GetWorkspaceText2()
{
    return d->m_workspaceText2;
}
CString CTheDocumentGQV::GetWorkspaceText3()
{
    return d->m_workspaceText3;
}
// The same value as GetTemplateFolder, read from the same field.
CString CTheDocumentGQV::GetJobTemplateFolder()
{
    return d->m_templateFolder;
}
// A changeable reference into the structure. Unlike BackgroundLinks, fetching it sets no bit in
// m_changed.
DetailLevels &CTheDocumentGQV::GetDetailFieldSet()
{
    return d->m_structure.fields;
}
CDetailsValues CTheDocumentGQV::GetJobDetails()
{
    return d->m_structure.jobValues;
}
bool CTheDocumentGQV::FolderExists(const CString &folderId)
{
    return d->m_structure.folders.Contains(folderId);
}
// "" for a root folder or an unknown id.
CString CTheDocumentGQV::GetFolderParent(const CString &folderId)
{
    return d->m_structure.folderTree.Get(folderId);
}
// Turns a global id, held as std::string, into the local CString id that the other folder methods
// take.
CString CTheDocumentGQV::FindFolderByGID(const std::string &gid)
{
    return d->m_structure.folders.FindByGlobalId(gid);
}
// Without regard to case; "" when none.
CString CTheDocumentGQV::FindFolderByKey(const CString &key)
{
    return d->m_structure.folders.FindByKey(key);
}
bool CTheDocumentGQV::ItemExists(const CString &subjectId)
{
    return d->m_structure.items.Contains(subjectId);
}
CString CTheDocumentGQV::FindItemByGID(const std::string &gid)
{
    return d->m_structure.items.FindByGid(gid);
}
// Without regard to case; "" when none.
CString CTheDocumentGQV::FindItemByKey(const CString &key)
{
    return d->m_structure.items.FindByKey(key);
}
// One folder per item, from its own table; the list of folders an item belongs to comes from
// GetItemFolderIds.
CString CTheDocumentGQV::GetItemHomeFolder(const CString &subjectId)
{
    return d->m_structure.itemHomes.Get(subjectId);
}
HeightIndicators CTheDocumentGQV::GetHeightIndicators()
{
    return d->m_heights;
}
bool CTheDocumentGQV::FamilyExists(const CString &familyId)
{
    return d->m_structure.families.Contains(familyId);
}
// "" when the family is in no set.
CString CTheDocumentGQV::GetFamilySet(const CString &familyId)
{
    return d->m_structure.familySetLinks.Get(familyId);
}
CString CTheDocumentGQV::FindFamilyByGID(const std::string &gid)
{
    return d->m_structure.families.FindByGlobalId(gid);
}
// Without regard to case; "" when none.
CString CTheDocumentGQV::FindFamilyByKey(const CString &key)
{
    return d->m_structure.families.FindByKey(key);
}
// "" when none.
CString CTheDocumentGQV::GetFamilyHomeFolder(const CString &familyId)
{
    return d->m_structure.familyHomes.Get(familyId);
}
// Refers to the record inside the job's table, so do not keep it across changes to the families.
// GetFamily returns a copy for callers that need to hold on to one.
const FamilyRecord &CTheDocumentGQV::FamilyOf(const CString &familyId) const
{
    return d->m_structure.families.GetFamily(familyId);
}
void CTheDocumentGQV::ResetSubjectIndexes()
{
    d->m_structure.indexes.Reset();
}
void CTheDocumentGQV::DropSubjectIndexes(const CString &subjectId)
{
    d->m_structure.indexes.Drop(subjectId);
}
const gqv::StructureHoldings &CTheDocumentGQV::Structure() const
{
    return d->m_structure;
}
const FolderRecord &CTheDocumentGQV::FolderOf(const CString &folderId) const
{
    return d->m_structure.folders.GetFolder(folderId);
}
const ItemRecord &CTheDocumentGQV::ItemOf(const CString &subjectId) const
{
    return d->m_structure.items.GetItem(subjectId);
}
// Returned by value: the caller can walk or alter its map without touching the job's look-ups.
std::map<CString, CObjectID> CTheDocumentGQV::GetIdentifiedLookups()
{
    return d->m_orders.lookups;
}
const gqv::OrdersHoldings &CTheDocumentGQV::Orders() const
{
    return d->m_orders;
}
// Asks about the table as a whole; IsMatchLocked asks about a single entry.
bool CTheDocumentGQV::IsMatchTableLocked()
{
    return MatchTable().IsLocked();
}
bool CTheDocumentGQV::MatchHasImage(const CString &entry)
{
    return MatchTable().GetEntry(entry).HasImage();
}
bool CTheDocumentGQV::IsMatchLocked(const CString &entry)
{
    return MatchTable().GetEntry(entry).IsLocked();
}
// Whether the entry is its target's primary image.
bool CTheDocumentGQV::IsMatchFlagged(const CString &entry)
{
    return MatchTable().GetEntry(entry).IsPrimary();
}
CString CTheDocumentGQV::GetMatchMiscellaneous(const CString &entry)
{
    return MatchTable().GetEntry(entry).text;
}
// The read-only view of the table. Code that must not change entries should use this and not
// MatchTable, which gives write access.
const CMatchTable &CTheDocumentGQV::Matches() const
{
    return MatchTable();
}
// Const, yet it returns a changeable table: const covers the pointer d, not what it points to. The
// compiler therefore won't stop a const method from altering matches through it.
CMatchTable &CTheDocumentGQV::MatchTable() const
{
    return d->m_matches.Table();
}
// Handed out to be changed: the next save writes them.
CObjectLinksOneMany &CTheDocumentGQV::BackgroundLinks()
{
    // The mark is set on fetching, not on changing, so a caller that only reads would also mark
    // the backgrounds as changed; readers should go through Pictures(). The topic's enum value
    // serves as the bit position.
    d->m_changed.set(size_t(GqvTopic::Backgrounds));
    return d->m_pictures.backgroundLinks;
}
// Works as BackgroundLinks does, with a bit of its own. Fetch the reference anew for each change:
// one kept from an earlier call sets no mark when links are altered through it later.
CObjectLinksOneMany &CTheDocumentGQV::MaskLinks()
{
    d->m_changed.set(size_t(GqvTopic::Masks));
    return d->m_pictures.maskLinks;
}
const gqv::PictureHoldings &CTheDocumentGQV::Pictures() const
{
    return d->m_pictures;
}
const gqv::PageHoldings &CTheDocumentGQV::Pages() const
{
    return d->m_pages;
}
// A borrowed pointer: m_root keeps ownership, so the caller must not release it or use it after
// m_root lets go of the storage. It is null while m_root holds nothing.
IStorage *CTheDocumentGQV::Root() const
{
    return d->m_root.get();
}
const CGroup &CTheDocumentGQV::GroupPageOf(const CString &pageId) const
{
    return d->m_pages.groupPages.GetGroup(pageId);
}
const CComposite &CTheDocumentGQV::CompositeOf(const CString &pageId) const
{
    return d->m_pages.composites.GetComposite(pageId);
}
CString CTheDocumentGQV::GetSelectedQueue()
{
    return d->m_selectedQueue;
}
// No event; not modified.
void CTheDocumentGQV::SetQueuesFlag(BYTE flag)
{
    d->m_queues.flag = flag;
}
BYTE CTheDocumentGQV::GetQueuesFlag()
{
    return d->m_queues.flag;
}
CString CTheDocumentGQV::GetSelectedPackSet()
{
    return d->m_selectedPackSet;
}
CQueueSort CTheDocumentGQV::GetQueueSort()
{
    return d->m_queues.sort;
}
const gqv::QueueHoldings &CTheDocumentGQV::Queues() const
{
    return d->m_queues;
}
COffer CTheDocumentGQV::GetOffer()
{
    return d->m_offer;
}
CPackages &CTheDocumentGQV::GetPackages()
{
    return d->m_packages;
}
// Answers from the assumed-paid setting; no payments are added up here.
bool CTheDocumentGQV::IsJobPrePaid()
{
    return d->m_payments.GetAssumedPaid();
}

bool CTheDocumentGQV::ShowNotesOnOpen()
{
    return false;
}
// Closing is never held up from here, even with unsaved changes; a caller that wants to ask about
// those has to look at IsModified.
bool CTheDocumentGQV::IsCloseBlocked()
{
    return false;
}
bool CTheDocumentGQV::HasPendingImages()
{
    return false;
}
// Depends on the open flag alone; m_readOnly plays no part in the answer.
bool CTheDocumentGQV::CanEditJobProperties()
{
    return IsOpen();
}
// LocateImage answers 0 for an image it can't find, so 0 must stay reserved for that.
bool CTheDocumentGQV::ImageExists(const CString &imageId)
{
    return LocateImage(imageId) != 0;
}
// Fetches the list for the kind on each call, as ImageNumberExists does; in a loop, fetch the list
// once.
int CTheDocumentGQV::GetImageCount(int kind)
{
    return GetImagesList(kind).GetCount(0);
}
CImageRecord CTheDocumentGQV::GetImageRecord(const CString &imageId)
{
    return ReadImage(imageId);
}
// Reads the whole image record for one field, as do the detail getters below. A caller that needs
// several fields does better with one GetImageRecord.
CString CTheDocumentGQV::GetImageKey(const CString &imageId)
{
    return ReadImage(imageId).key;
}
bool CTheDocumentGQV::ImageNumberExists(int number, int kind)
{
    return GetImagesList(kind).ContainsNumber(number, 0);
}
bool CTheDocumentGQV::ImageHasTransparency(const CString &)
{
    return false;
}
// A job file keeps no retouch of images.
void CTheDocumentGQV::AddImageRetouch(const CString &) {}
// Fits AddImageRetouch, which stores nothing: after three calls to it the count is still 0.
int CTheDocumentGQV::GetImageRetouchCount(const CString &)
{
    return 0;
}
// Details and extras: the setters mark list and job and raise ImageChangedEvent (an equal detail
// value changes nothing).
CDetailsValues CTheDocumentGQV::GetImageDetails(const CString &imageId)
{
    return ReadImage(imageId).values;
}
// The record's details, a CDetails, as against its values, a CDetailsValues, which GetImageDetails
// returns. The two are separate fields.
CDetails CTheDocumentGQV::GetImageOwnDetails(const CString &imageId)
{
    return ReadImage(imageId).details;
}
bool CTheDocumentGQV::IsImageInFolder(const CString &imageId)
{
    return !GetImageFolder(imageId).IsEmpty();
}
bool CTheDocumentGQV::HasFolderImageLink(const CString &folderId)
{
    return !GetImageForFolder(folderId).IsEmpty();
}
bool CTheDocumentGQV::IsImageForFolder(const CString &imageId)
{
    return !GetFolderOfFolderImage(imageId).IsEmpty();
}
// An empty parent id stands for the top level, matching GetFolderParent, which answers "" for a
// root folder.
IdList CTheDocumentGQV::GetTopLevelFolders()
{
    return GetChildFolders(CString());
}
ItemRecord CTheDocumentGQV::GetItem(const CString &subjectId)
{
    return ItemOf(subjectId);
}
std::string CTheDocumentGQV::GetItemGID(const CString &subjectId)
{
    return ItemOf(subjectId).gid;
}
CString CTheDocumentGQV::GetItemKey(const CString &subjectId)
{
    return ItemOf(subjectId).key;
}
CString CTheDocumentGQV::GetItemLabel(const CString &subjectId)
{
    return ItemOf(subjectId).label;
}
CDetailsValues CTheDocumentGQV::GetItemDetails(const CString &subjectId)
{
    return ItemOf(subjectId).values;
}
IdList CTheDocumentGQV::GetItemFolderIds(const CString &subjectId)
{
    return GetItemMemberFolders(subjectId);
}
// The job file holds nothing these would check: both answer true, as the database store does.
bool CTheDocumentGQV::FamilyCheck(const CString &)
{
    return true;
}
bool CTheDocumentGQV::FamilyPairCheck(const CString &, const CString &)
{
    return true;
}
FamilyRecord CTheDocumentGQV::GetFamily(const CString &familyId)
{
    return FamilyOf(familyId);
}
CString CTheDocumentGQV::GetFamilyKey(const CString &familyId)
{
    return FamilyOf(familyId).key;
}
CString CTheDocumentGQV::GetFamilyLabel(const CString &familyId)
{
    return FamilyOf(familyId).label;
}
CString CTheDocumentGQV::GetFamilyName(const CString &familyId)
{
    return FamilyOf(familyId).name;
}
// In a family record the CDetailsValues sit in the field named details; in image and item records
// they sit in values.
CDetailsValues CTheDocumentGQV::GetFamilyDetails(const CString &familyId)
{
    return FamilyOf(familyId).details;
}
// In a job file an order's and an item's key is its identifier: these answer their argument.
CString CTheDocumentGQV::GetOrderKey(const CString &orderId)
{
    return orderId;
}
CString CTheDocumentGQV::GetOrderItemKey(const CString &orderItemId)
{
    return orderItemId;
}
// No look-up takes place, so an answer that isn't empty doesn't prove that the order exists.
// FindOrderItemByKey behaves alike.
CString CTheDocumentGQV::FindOrderByKey(const CString &orderKey)
{
    return orderKey;
}
CString CTheDocumentGQV::FindOrderItemByKey(const CString &orderItemKey)
{
    return orderItemKey;
}
// A job file keeps no item texts apart from the items: does nothing.
void CTheDocumentGQV::SetOrderItemText(const CString &, const CString &, const CString &, const CString &) {}
// Nothing is locked: "{code}".
CString CTheDocumentGQV::LockRetouch(const CString &, const CString &, bool)
{
    return CString("{code}");
}
// LockRetouch takes no lock, so there is nothing to undo: releasing succeeds for any arguments,
// even without a lock call before it.
bool CTheDocumentGQV::ReleaseRetouch(const CString &, const CString &, bool)
{
    return true;
}
// Whether the image has an entry / the entry's id ("" when none).
bool CTheDocumentGQV::IsImageMatched(const CString &imageId)
{
    return !GetImageMatchKey(imageId).IsEmpty();
}
// Collects the full list only to see whether it is empty. A caller that goes on to use the matches
// should call GetItemMatches once and test that; the same goes for families and folders.
bool CTheDocumentGQV::ItemHasMatches(const CString &subjectId)
{
    return !GetItemMatches(subjectId).isEmpty();
}
bool CTheDocumentGQV::FamilyHasMatches(const CString &familyId)
{
    return !GetFamilyMatches(familyId).isEmpty();
}
bool CTheDocumentGQV::FolderHasMatches(const CString &folderId)
{
    return !GetFolderMatches(folderId).isEmpty();
}
CString CTheDocumentGQV::GetBackgroundKey(const CString &backgroundId)
{
    return backgroundId;
}
// Background ids and keys are the same text, so this and GetBackgroundKey undo each other. As with
// orders, the answer doesn't show that the background exists.
CString CTheDocumentGQV::FindBackgroundByKey(const CString &key)
{
    return key;
}
// Empty for any arguments, as are the three methods after it. Group and composite pages are
// reached by page id, through GroupPageOf and CompositeOf, or through Pages().
IdList CTheDocumentGQV::FindSubjectGroupPages(const CString &, const CString &)
{
    return IdList();
}
IdList CTheDocumentGQV::GetSubjectGroupPages(const CString &)
{
    return IdList();
}
IdList CTheDocumentGQV::FindSubjectCompositePages(const CString &, const CString &)
{
    return IdList();
}
IdList CTheDocumentGQV::GetSubjectCompositePages(const CString &)
{
    return IdList();
}

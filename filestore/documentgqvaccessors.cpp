// CTheDocumentGQV, part: the one-line answers read straight from the job's state.
#include "filestore/documentgqv.h"

#include "filestore/documentgqvdata.h"

bool CTheDocumentGQV::IsOpen()
{
    return d->m_open;
}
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
CImageCache &CTheDocumentGQV::GetPictureCache()
{
    return d->m_pictureCache;
}
UINT32 CTheDocumentGQV::GetImageDraftSize(int)
{
    return d->m_draftSize;
}
bool CTheDocumentGQV::IsPrimaryImageFirst()
{
    return d->m_primaryIsFirst;
}
ImageViewSets CTheDocumentGQV::GetImageViewSets()
{
    return d->m_imageViews;
}
CString CTheDocumentGQV::GetImageFolder(const CString &imageId)
{
    return d->m_structure.imageFolders.Get(imageId);
}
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
CString CTheDocumentGQV::GetJobTemplateFolder()
{
    return d->m_templateFolder;
}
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
CString CTheDocumentGQV::GetFolderParent(const CString &folderId)
{
    return d->m_structure.folderTree.Get(folderId);
}
CString CTheDocumentGQV::FindFolderByGID(const std::string &gid)
{
    return d->m_structure.folders.FindByGlobalId(gid);
}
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
CString CTheDocumentGQV::FindItemByKey(const CString &key)
{
    return d->m_structure.items.FindByKey(key);
}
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
CString CTheDocumentGQV::GetFamilySet(const CString &familyId)
{
    return d->m_structure.familySetLinks.Get(familyId);
}
CString CTheDocumentGQV::FindFamilyByGID(const std::string &gid)
{
    return d->m_structure.families.FindByGlobalId(gid);
}
CString CTheDocumentGQV::FindFamilyByKey(const CString &key)
{
    return d->m_structure.families.FindByKey(key);
}
CString CTheDocumentGQV::GetFamilyHomeFolder(const CString &familyId)
{
    return d->m_structure.familyHomes.Get(familyId);
}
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
std::map<CString, CObjectID> CTheDocumentGQV::GetIdentifiedLookups()
{
    return d->m_orders.lookups;
}
const gqv::OrdersHoldings &CTheDocumentGQV::Orders() const
{
    return d->m_orders;
}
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
bool CTheDocumentGQV::IsMatchFlagged(const CString &entry)
{
    return MatchTable().GetEntry(entry).IsPrimary();
}
CString CTheDocumentGQV::GetMatchMiscellaneous(const CString &entry)
{
    return MatchTable().GetEntry(entry).text;
}
const CMatchTable &CTheDocumentGQV::Matches() const
{
    return MatchTable();
}
CMatchTable &CTheDocumentGQV::MatchTable() const
{
    return d->m_matches.Table();
}
// Handed out to be changed: the next save writes them.
CObjectLinksOneMany &CTheDocumentGQV::BackgroundLinks()
{
    d->m_changed.set(size_t(GqvTopic::Backgrounds));
    return d->m_pictures.backgroundLinks;
}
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
bool CTheDocumentGQV::IsJobPrePaid()
{
    return d->m_payments.GetAssumedPaid();
}

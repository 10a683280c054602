// CTheDocumentGQV, part: group pages ("#Group"), one per folder at most, and the conversion of files
// whose folders shared several titled group pages.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/idlist.h"
#include "filestore/jobfilestreams.h"
#include "filestore/pages/pagerecords.h"
#include "filestore/streamwhole.h"
#include "model/details/details.h"
#include "model/keycode.h"

#include <memory>
#include <utility>

namespace {

const CString kGroupStorage("#Group");
// The high byte is the section version; the low byte 0x10 marks pages without titles of their own,
// each linked to a folder of its own.
constexpr WORD kGroupStoreWord = 0x0110;

} // namespace

void CTheDocumentGQV::StoreGroupPage(const CString &pageId, const CGroup &group)
{
    d->m_pages.groupPages.AddOrUpdate(pageId, group);
}

// Unknown page ids raise CMyException E_INVALIDARG (groupslist.cpp). A folder has at most one
// group page; the links from pages to folders are kept with the folders.
IdList CTheDocumentGQV::GetGroupPages()
{
    return toIdList(d->m_pages.groupPages.Ids());
}

// A new page linked to the folder (taking the link from any page the folder had): AddGroupEvent,
// then the events of setting the description, version, copies and images in that order.
CString CTheDocumentGQV::CreateGroupPage(const CString &folderId, const DescriptionPair &description,
                                         const CGroupVersions &versions, const CGroupCopies &copies,
                                         const CGroupImages &images)
{
    const CString pageId = MakeNewKey();
    StoreGroupPage(pageId, CGroup());
    CObjectLinksOneMany &links = d->m_structure.folderGroups;
    for (const CString &other : links.GetMany(folderId))
        links.Remove(other);
    links.Set(pageId, folderId);
    SetDetailsChanged();
    RaiseEvent(AddGroupEvent(pageId, folderId));
    SetGroupPageDescription(pageId, description);
    SetGroupPageVersion(pageId, versions);
    SetGroupPageCopies(pageId, copies);
    SetGroupPageImage(pageId, images);
    SetModified(GqvTopic::GroupPages);
    return pageId;
}

// RemoveGroupEvent.
void CTheDocumentGQV::DeleteGroupPage(const CString &pageId)
{
    GroupPageOf(pageId);
    d->m_structure.folderGroups.Remove(pageId);
    SetDetailsChanged();
    d->m_pages.groupPages.Remove(pageId);
    RaisePageChange(GqvTopic::GroupPages, RemoveGroupEvent(pageId));
}

// The linked folder when it exists, else empty.
CString CTheDocumentGQV::GetGroupPageFolder(const CString &pageId)
{
    const CString folderId = d->m_structure.folderGroups.Get(pageId);
    return FolderExists(folderId) ? folderId : CString();
}

// The folder's page when exactly one is linked to it, else empty.
CString CTheDocumentGQV::GetFolderGroupPage(const CString &folderId)
{
    const std::vector<CString> pages = d->m_structure.folderGroups.GetMany(folderId);
    return pages.size() == 1 ? pages.front() : CString();
}

// The key code, made (8 characters) with GroupChangedEvent when there is none.
CString CTheDocumentGQV::EnsureGroupPageKey(const CString &pageId)
{
    if (GroupPageOf(pageId).Key.IsEmpty())
        return RenewGroupPageKey(pageId);
    return GroupPageOf(pageId).Key;
}

// A new key code; GroupChangedEvent.
CString CTheDocumentGQV::RenewGroupPageKey(const CString &pageId)
{
    return RenewPageKey<CGroup>(pageId);
}

CString CTheDocumentGQV::GetGroupPageStoredKey(const CString &pageId)
{
    return GroupPageOf(pageId).Key;
}

// Case-sensitive; empty when none.
CString CTheDocumentGQV::FindGroupPageByKey(const CString &key)
{
    return d->m_pages.groupPages.FindByKey(key);
}

DescriptionPair CTheDocumentGQV::GetGroupPageDescription(const CString &pageId)
{
    return PageDescription<CGroup>(pageId);
}

// GroupChangedEvent, GroupNameChangedEvent.
void CTheDocumentGQV::SetGroupPageDescription(const CString &pageId, const DescriptionPair &description)
{
    SetPageDescription<CGroup>(pageId, description);
}

CGroupImages CTheDocumentGQV::GetGroupPageImages(const CString &pageId)
{
    return GroupPageOf(pageId).Images;
}

// GroupChangedEvent, GroupImagesChangedEvent.
void CTheDocumentGQV::SetGroupPageImage(const CString &pageId, const CGroupImages &images)
{
    // The event's list type has no definition anywhere: listeners ask the page for its images.
    SetPageField(pageId, &CGroup::Images, images, GroupChangedEvent(pageId), GroupImagesChangedEvent(pageId, nullptr));
}

CGroupNames CTheDocumentGQV::GetGroupPageNames(const CString &pageId)
{
    return GroupPageOf(pageId).Names;
}

// GroupNamesChangedEvent, GroupChangedEvent.
void CTheDocumentGQV::SetGroupPageRow(const CString &pageId, const CGroupNames &rows)
{
    SetPageField(pageId, &CGroup::Names, rows, GroupNamesChangedEvent(pageId), GroupChangedEvent(pageId));
}

CGroupCopies CTheDocumentGQV::GetGroupPageCopies(const CString &pageId)
{
    return GroupPageOf(pageId).Copies;
}

// GroupChangedEvent.
void CTheDocumentGQV::SetGroupPageCopies(const CString &pageId, const CGroupCopies &copies)
{
    SetPageField(pageId, &CGroup::Copies, copies, GroupChangedEvent(pageId));
}

CGroupVersions CTheDocumentGQV::GetGroupPageVersion(const CString &pageId)
{
    return GroupPageOf(pageId).Versions;
}

// GroupChangedEvent, GroupVersionsChangedEvent.
void CTheDocumentGQV::SetGroupPageVersion(const CString &pageId, const CGroupVersions &versions)
{
    SetPageField(pageId, &CGroup::Versions, versions, GroupChangedEvent(pageId),
                 GroupVersionsChangedEvent(pageId, std::make_shared<const CGroupVersions>(versions)));
}

IdList CTheDocumentGQV::GetImageGroupPages(const CString &imageId)
{
    return toIdList(d->m_pages.groupPages.GetImagePages(imageId));
}

IdList CTheDocumentGQV::GetGroupPageImageKeys(const CString &pageId)
{
    GroupPageOf(pageId);
    return toIdList(d->m_pages.groupPages.GetPageImages(pageId));
}

// The description, else the folder's name, else empty.
CString CTheDocumentGQV::GetGroupPageName(const CString &pageId)
{
    const CString description = GroupPageOf(pageId).Description;
    if (!description.IsEmpty())
        return description;
    const CString folderId = GetGroupPageFolder(pageId);
    return folderId.IsEmpty() ? CString() : GetFolderName(folderId);
}

// Stores each page that holds the image without it (SetGroupPageImage, with its events).
void CTheDocumentGQV::RemoveImageFromGroupPages(const CString &imageId)
{
    for (const CString &pageId : GetImageGroupPages(imageId)) {
        const CGroupImages images = GetGroupPageImages(pageId);
        CGroupImages kept;
        for (int i = 0; i < images.GetCount(); ++i)
            if (images[i].ImageID != imageId)
                kept.Insert(kept.GetCount(), images[i]);
        SetGroupPageImage(pageId, kept);
    }
}

void CTheDocumentGQV::DetachImageFromPages(const CString &imageId)
{
    RemoveImageFromGroupPages(imageId);
    for (const auto &[links, topic] : {std::pair{&d->m_pictures.maskLinks, GqvTopic::Masks},
                                       std::pair{&d->m_pictures.backgroundLinks, GqvTopic::Backgrounds}})
        if (links->Contains(imageId)) {
            links->Remove(imageId);
            d->m_changed.set(size_t(topic));
        }
}

void CTheDocumentGQV::ConvertEarlierGroupPages()
{
    CObjectLinksOneMany &links = d->m_structure.folderGroups;
    for (const CString &folderId : links.GetAllOne()) {
        const std::vector<CString> pages = links.GetMany(folderId);
        const bool folderExists = FolderExists(folderId);
        if (pages.size() >= 2) {
            // Each page becomes the page of a new folder beside the shared one, named by its title.
            const CString parentId = folderExists ? GetFolderParent(folderId) : CString();
            for (const CString &pageId : pages) {
                FolderRecord folder;
                folder.id = MakeNewKey();
                folder.name = GroupPageOf(pageId).Description;
                if (folderExists)
                    folder.details = GetFolderDetails(folderId);
                d->m_structure.folders.Add(folder);
                d->m_structure.folderTree.Set(folder.id, parentId);
                links.Set(pageId, folder.id);
            }
        } else if (pages.size() == 1 && folderExists) {
            const CString title = GroupPageOf(pages.front()).Description;
            if (!title.IsEmpty() && title.CompareNoCase(CString("Group")) != 0)
                d->m_structure.folders.Set<&FolderRecord::name>(folderId, title);
        }
    }
    for (const CString &pageId : d->m_pages.groupPages.Ids()) {
        CGroup group = GroupPageOf(pageId);
        group.Description.Empty();
        StoreGroupPage(pageId, group);
    }
    // Saved once in the new model, so that the next open finds nothing to convert.
    d->m_changed.set(size_t(GqvTopic::Details));
    d->m_changed.set(size_t(GqvTopic::GroupPages));
}

void CTheDocumentGQV::ReadGroupPages()
{
    IStorage *root = d->m_root.get();
    if (!StorageExists(root, kGroupStorage))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kGroupStorage, false);
    if (!StreamExists(storage.get(), kList))
        return;
    gqv::WholeStream whole(OpenStream(storage.get(), kList, false).get());
    Archive &ar = whole.archive();
    const WORD word = ar.ReadSchema();
    if (word >> 8 != 1)
        return;
    ReadGroups(ar, d->m_pages.groupPages, &d->m_duplicateIds);
    if (word < kGroupStoreWord)
        ConvertEarlierGroupPages();
}

void CTheDocumentGQV::WriteGroupPages()
{
    IStorage *root = d->m_root.get();
    if (!d->m_changed.test(size_t(GqvTopic::GroupPages)) && StorageExists(root, kGroupStorage) &&
        StreamExists(OpenStorage(root, kGroupStorage, false).get(), kList))
        return;
    const ComPtr<IStorage> storage = OpenStorage(root, kGroupStorage, true);
    gqv::RewriteStream(OpenStream(storage.get(), kList, true).get(), [&](Archive &ar) {
        ar.WriteSchema(kGroupStoreWord);
        WriteGroups(ar, d->m_pages.groupPages);
    });
}

void CTheDocumentGQV::ClearGroupPages()
{
    d->m_pages.groupPages.Clear();
}

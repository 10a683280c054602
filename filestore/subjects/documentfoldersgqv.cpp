// CTheDocumentGQV, part: the folders of the job and their tree.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/idlist.h"
#include "filestore/subjects/tagtext.h"
#include "foundation/errors/myexception.h"
#include "model/keycode.h"
#include "model/objectgid.h"

namespace {

using Folder = CFoldersList::FOLDER;

[[noreturn]] void refuseFolder(int line)
{
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", "documentfoldersgqv", line);
}

} // namespace

// A new root or child folder with a fresh 22-character id; AddFolderEvent, FolderEvent.
CString CTheDocumentGQV::AddFolder(const CString &parentId, const CString &name, const CDetailsValues &details)
{
    Folder folder;
    folder.id = MakeNewKey();
    folder.name = name;
    folder.details = details;
    return InsertFolder(folder, parentId);
}

// Adds the record under its own id below the parent; an id the list holds raises CMyException
// E_INVALIDARG. AddFolderEvent, FolderEvent.
CString CTheDocumentGQV::InsertFolder(const FolderRecord &record, const CString &parentId)
{
    // A second record under one id would be unreachable by id and saved twice.
    if (d->m_structure.folders.Contains(record.id))
        refuseFolder(__LINE__);
    d->m_structure.folders.Add(record);
    d->m_structure.folderTree.Set(record.id, parentId);
    RaiseEvent(AddFolderEvent(record.id));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
    return record.id;
}

// Removes the folder and every link that names it; its children become root folders when the
// job is next opened, its subjects and families stay. RemoveFolderEvent, FolderEvent.
void CTheDocumentGQV::DeleteFolder(const CString &folderId)
{
    FolderOf(folderId);
    if (const CString pageId = GetFolderGroupPage(folderId); !pageId.IsEmpty())
        DeleteGroupPage(pageId);
    d->m_structure.RemoveFolderLinks(folderId);
    d->m_structure.folders.Remove(folderId);
    RaiseEvent(RemoveFolderEvent(folderId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// Moves the folder; to its own parent nothing happens. A move that would make it its own
// ancestor raises CMyException E_INVALIDARG and changes nothing. MoveFolderEvent, FolderEvent.
void CTheDocumentGQV::SetFolderParent(const CString &folderId, const CString &newParentId)
{
    FolderOf(folderId);
    const CString oldParent = d->m_structure.folderTree.Get(folderId);
    if (oldParent == newParentId)
        return;
    if (!newParentId.IsEmpty())
        FolderOf(newParentId);
    // A folder below itself would make every walk up the tree endless.
    if (newParentId == folderId || d->m_structure.IsFolderInside(newParentId, folderId))
        refuseFolder(__LINE__);
    d->m_structure.folderTree.Set(folderId, newParentId);
    RaiseEvent(MoveFolderEvent(folderId, oldParent, newParentId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// False for the folder itself, a folder below it, or its current parent.
bool CTheDocumentGQV::CanSetFolderParent(const CString &folderId, const CString &newParentId)
{
    const gqv::StructureHoldings &s = d->m_structure;
    if (!s.folders.Contains(folderId) || (!newParentId.IsEmpty() && !s.folders.Contains(newParentId)))
        return false;
    return newParentId != folderId && !s.IsFolderInside(newParentId, folderId) &&
           s.folderTree.Get(folderId) != newParentId;
}

// Whether `ancestorId` is a folder above `folderId`.
bool CTheDocumentGQV::IsFolderInside(const CString &folderId, const CString &ancestorId)
{
    return d->m_structure.IsFolderInside(folderId, ancestorId);
}

IdList CTheDocumentGQV::GetFolders()
{
    IdList ids;
    for (const Folder &folder : d->m_structure.folders.GetRecords())
        ids.append(folder.id);
    return ids;
}

// Children in link order ("" gives the root folders); never fails.
IdList CTheDocumentGQV::GetChildFolders(const CString &parentId)
{
    return toIdList(d->m_structure.folderTree.GetMany(parentId));
}

FolderRecord CTheDocumentGQV::GetFolderRecord(const CString &folderId)
{
    return FolderOf(folderId);
}

// The id itself when it has 22 characters, else a digest of it; kept with the folder (not
// marking the job modified) so that FindFolderByGID finds it.
std::string CTheDocumentGQV::GetFolderGID(const CString &folderId)
{
    const Folder &folder = FolderOf(folderId);
    if (folder.gid.empty() && !folder.id.IsEmpty())
        d->m_structure.folders.Set<&Folder::gid>(folderId, MakeObjectGid(folder.id));
    return FolderOf(folderId).gid;
}

// The key, made (8 characters) and stored with FolderChangedEvent when the folder has none.
CString CTheDocumentGQV::EnsureFolderKey(const CString &folderId)
{
    if (FolderOf(folderId).key.IsEmpty()) {
        d->m_structure.folders.Set<&Folder::key>(folderId, MakeRandomKeyCode());
        RaiseEvent(FolderChangedEvent(folderId));
        SetDetailsChanged();
    }
    return FolderOf(folderId).key;
}

// A new random key replaces the old one; FolderChangedEvent.
CString CTheDocumentGQV::SetFolderKey(const CString &folderId)
{
    FolderOf(folderId);
    const CString key = MakeRandomKeyCode();
    d->m_structure.folders.Set<&Folder::key>(folderId, key);
    RaiseEvent(FolderChangedEvent(folderId));
    SetDetailsChanged();
    return key;
}

CString CTheDocumentGQV::GetFolderKey(const CString &folderId)
{
    return FolderOf(folderId).key;
}

CString CTheDocumentGQV::GetFolderName(const CString &folderId)
{
    return FolderOf(folderId).name;
}

CDetailsValues CTheDocumentGQV::GetFolderDetails(const CString &folderId)
{
    return FolderOf(folderId).details;
}

Variant CTheDocumentGQV::GetFolderDetailValue(const CString &folderId, const CString &fieldId)
{
    return Variant(FolderOf(folderId).details.Get(fieldId));
}

// RenameFolderEvent, FolderEvent.
void CTheDocumentGQV::SetFolderName(const CString &folderId, const CString &name)
{
    d->m_structure.folders.Set<&Folder::name>(folderId, name);
    RaiseEvent(RenameFolderEvent(folderId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// Stores the given key; ChangeFolderEvent, FolderEvent.
void CTheDocumentGQV::AssignFolderKey(const CString &folderId, const CString &key)
{
    d->m_structure.folders.Set<&Folder::key>(folderId, key);
    RaiseEvent(ChangeFolderEvent(folderId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// FolderChangedEvent.
void CTheDocumentGQV::SetFolderDetails(const CString &folderId, const CDetailsValues &details)
{
    d->m_structure.folders.Set<&Folder::details>(folderId, details);
    RaiseEvent(FolderChangedEvent(folderId));
    SetDetailsChanged();
}

// An equal value changes nothing; otherwise FolderChangedEvent.
void CTheDocumentGQV::SetFolderDetailValue(const CString &folderId, const CString &fieldId, const VARIANT &value)
{
    const CDetailsValues &details = FolderOf(folderId).details;
    if (Variant(details.Get(fieldId)) == value)
        return;
    d->m_structure.folders.Set<&Folder::details>(folderId, details.With(fieldId, value));
    RaiseEvent(FolderChangedEvent(folderId));
    SetDetailsChanged();
}

TagSet CTheDocumentGQV::GetFolderTags(const CString &folderId)
{
    return gqv::SplitTags(FolderOf(folderId).tags);
}

// FolderTagsEvent, FolderEvent.
void CTheDocumentGQV::SetFolderTags(const CString &folderId, const TagSet &tags)
{
    d->m_structure.folders.Set<&Folder::tags>(folderId, gqv::JoinTags(tags));
    RaiseEvent(FolderTagsEvent(folderId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

// FolderChangedEvent, FolderEvent.
void CTheDocumentGQV::SetFolderExcludeOnline(const CString &folderId, UINT32 flags)
{
    d->m_structure.folders.Set<&Folder::excludeOnline>(folderId, LONG(flags));
    RaiseEvent(FolderChangedEvent(folderId));
    RaiseEvent(FolderEvent());
    SetDetailsChanged();
}

UINT32 CTheDocumentGQV::GetFolderExcludeOnline(const CString &folderId)
{
    return UINT32(FolderOf(folderId).excludeOnline);
}

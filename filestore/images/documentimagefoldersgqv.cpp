// CTheDocumentGQV, part: the links of images with folders, kept with the folders in "@Details": the
// folder an image is filed in, and the image that stands for a folder.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

// Folder links (saved with "@Details"): an image is filed in at most one folder, and stands for
// at most one folder. Ids are not checked. Each setter raises its events and marks the job.
// A folder files the image (replacing its former one), "" takes it out; ImageFolderEvent, also
// when nothing changed.
void CTheDocumentGQV::SetImageFolder(const CString &imageId, const CString &folderId)
{
    if (folderId.IsEmpty())
        d->m_structure.imageFolders.Remove(imageId);
    else
        d->m_structure.imageFolders.Set(imageId, folderId);
    RaiseEvent(ImageFolderEvent(imageId, folderId));
    SetDetailsChanged();
}

// The images filed in the folder, then the image that stands for it.
IdList CTheDocumentGQV::GetFolderImagesList(const CString &folderId)
{
    IdList ids;
    for (const CString &id : d->m_structure.imageFolders.GetMany(folderId))
        ids.append(id);
    const CString own = GetImageForFolder(folderId);
    if (!own.IsEmpty())
        ids.append(own);
    return ids;
}

// The image stands for the folder (taken from any other folder; "" for none): the folder's
// former image loses its link with ImageForFolderEvent, then ImageForFolderEvent for the new
// link. The folder's own image again changes nothing.
void CTheDocumentGQV::SetFolderImage(const CString &folderId, const CString &imageId)
{
    CObjectLinksOneOne &links = d->m_structure.folderImage;
    const CString former = links.GetB(folderId);
    if (former == imageId)
        return;
    if (!former.IsEmpty()) {
        links.RemoveA(folderId);
        RaiseEvent(ImageForFolderEvent(folderId, former));
    }
    links.RemoveB(imageId);
    // An empty image id takes the folder's image away: a link to it would count as an image.
    if (!folderId.IsEmpty() && !imageId.IsEmpty())
        links.Set(folderId, imageId);
    RaiseEvent(ImageForFolderEvent(folderId, imageId));
    SetDetailsChanged();
}

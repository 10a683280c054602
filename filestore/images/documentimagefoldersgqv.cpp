// CTheDocumentGQV, part: the links of images with folders, kept with the folders in "@Details": the
// folder an image is filed in, and the image that stands for a folder.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

void CTheDocumentGQV::SetImageFolder(const CString &imageId, const CString &folderId)
{
    if (folderId.IsEmpty())
        d->m_structure.imageFolders.Remove(imageId);
    else
        d->m_structure.imageFolders.Set(imageId, folderId);
    RaiseEvent(ImageFolderEvent(imageId, folderId));
    SetDetailsChanged();
}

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

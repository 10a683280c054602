/*
 * Appends newly added images to the group page of the folder their barcode names. AssignGroupImage
 * splits the barcode, folderFor turns its text into a folder id, and a missing group page is made
 * before the image is appended. LoadFolderNames has to run first, because name lookups use its
 * table instead of asking the document.
 */
#include "images/import/groupassign.h"

#include "document/document.h"
#include "images/import/importbarcode.h"

void GroupImageAssigner::LoadFolderNames(CTheDocument &document)
{
    m_folderNames.clear();
    m_barcodeFolders.clear();
    for (const CString &id : document.GetFolders()) {
        const CString name = document.GetFolderName(id);
        if (!name.IsEmpty())
            m_folderNames.emplace(name, id);
    }
}

CString GroupImageAssigner::folderFor(CTheDocument &document, bool byName, const CString &text)
{
    const auto cached = m_barcodeFolders.find(text);
    if (cached != m_barcodeFolders.end())
        return cached->second;
    if (!byName)
        return document.FindFolderByKey(text);
    // A name counts as found only when exactly one folder bears it. With two folders called "Pump"
    // the range holds two entries, so a third folder is made and the cache returns that one for
    // later pictures.
    const auto [first, last] = m_folderNames.equal_range(text);
    if (first != last && std::next(first) == last)
        return first->second;
    // No folder of that name, or several: a new one under the root, found by the cache from now on.
    const CString id = document.AddFolder(CString(), text, CDetailsValues());
    m_folderNames.emplace(text, id);
    m_barcodeFolders[text] = id;
    return id;
}

void GroupImageAssigner::AssignGroupImage(CTheDocument &document, const CString &imageId, const CString &barcode,
                                          bool noMatch)
{
    const PrefixedBarcode prefixed = SplitBarcodePrefix(barcode);
    if (!document.ImageExists(imageId))
        return;
    const bool byName = prefixed.kind == BarcodeKind::FolderName;
    // An unknown folder key ends here without creating anything; only a name can lead to a new
    // folder.
    if (!byName && !(prefixed.kind == BarcodeKind::FolderKey && !document.FindFolderByKey(prefixed.text).IsEmpty()))
        return;
    const CString folderId = folderFor(document, byName, prefixed.text);
    if (folderId.IsEmpty())
        return;
    if (!document.FolderHasGroupPage(folderId))
        document.CreateGroupPage(folderId, DescriptionPair(), CGroupVersions(), CGroupCopies(), CGroupImages());
    if (noMatch)
        return;
    const CString pageId = document.GetFolderGroupPage(folderId);
    CGroupImages images = document.GetGroupPageImages(pageId);
    images.Insert(images.GetCount(), {imageId, CString(), CString()});
    document.SetGroupPageImage(pageId, images);
}

#pragma once
// Group photographs by barcode: a picture the import from disk adds whose barcode names a folder
// ("/%K" and a folder key, "/%F" and a folder name) is appended to the images of the folder's group
// page; a named folder that does not exist yet is made under the root, and a missing group page is
// made too. The tables live for one run: Start rebuilds the names and empties the cache.
#include "platform/text/cstring.h"

#include <map>

class CTheDocument;

class GroupImageAssigner {
public:
    // Rebuilds the folder-name table from the job's folders with a name; empties the barcode cache.
    void LoadFolderNames(CTheDocument &document);

    // Assigns the image (when it exists) to the folder its barcode names; with `noMatch` the folder
    // and its group page are made when missing but the image is not appended. Every change goes
    // through the document, whose errors pass on.
    void AssignGroupImage(CTheDocument &document, const CString &imageId, const CString &barcode, bool noMatch);

private:
    // The folder the barcode names; empty when none (a new folder for an unknown or shared name).
    CString folderFor(CTheDocument &document, bool byName, const CString &text);

    std::multimap<CString, CString> m_folderNames; // folder name -> folder id, compared with case
    std::map<CString, CString> m_barcodeFolders;   // barcode text -> id of a folder made for it
};

#pragma once
// CGroupImagesFoldersViewOwner: what the images mode's folder tree tells the frame it sits in.
#include "platform/text/cstring.h"

class CGroupImagesFoldersViewOwner {
public:
    virtual ~CGroupImagesFoldersViewOwner() = default;
    virtual void OnAllImages() {}
    virtual void OnFoldersRoot() {}
    virtual void OnUnallocatedImages() {}
    virtual void OnFolder(const CString & /*folderId*/) {}
};

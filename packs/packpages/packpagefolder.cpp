/*
 * Answers hole requests for a page made from one folder, where the folder itself is the only
 * object involved. Poses, the named hole and the fill all lead back to ObjectID, and requests for
 * another name or fill are refused with false.
 */
#include "packs/packpages/packpagefolder.h"

#include "document/document.h"
#include "packs/layout/pagecodes.h"
#include "render/infosources/folderinfosource.h"

CPackPageFolder::CPackPageFolder(CTheDocument *document, const CString &key, int variant)
    : CObjectPackPage(document, key, variant, kFolderKind)
{
    StartImage(&CTheDocument::GetFolderImage);
}

CPackPageFolder::~CPackPageFolder() = default;

std::unique_ptr<CInfoSource> CPackPageFolder::MakeOwnSource(const CString &)
{
    return std::make_unique<CFolderInfoSource>(GetDocument(), ObjectID);
}

bool CPackPageFolder::GetNamedHoleImage(const CString &name, CString &imageId, CString &background)
{
    if (name.CompareNoCase(CString(u"folder")) != 0)
        return false;
    imageId = GetDocument()->GetFolderImage(ObjectID);
    background.Empty();
    return true;
}

// The fill does not matter here, since folder poses are the only ones this page has.
INT32 CPackPageFolder::GetPoseKind(INT32)
{
    return kFolderKind;
}

CString CPackPageFolder::GetKindObject(INT32 kind)
{
    return kind == kFolderKind ? ObjectID : CString();
}

bool CPackPageFolder::GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId)
{
    if (fill != kFolderFill)
        return false;
    // Without a matched pose, only a hole that listed no poses falls back to the page's image; one
    // that did list some gets an empty id.
    if (pose)
        imageId = GetDocument()->GetFolderPoseImage(ObjectID, *pose);
    else
        imageId = hasPoses ? CString() : ImageID;
    return true;
}

void CPackPageFolder::FeedIdentity(DigestFeed &feed)
{
    FeedIdentityAs(feed, "packpagefolder/", {ObjectID, ImageID, View, BackgroundID});
}

CString CPackPageFolder::GetObjectDisplayName()
{
    return GetDocument()->GetFolderDisplayName(ObjectID);
}

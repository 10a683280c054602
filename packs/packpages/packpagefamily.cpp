/*
 * Answers, for a page made from one family, which image a hole shows, which object a pose kind
 * belongs to and which info source supplies the texts. The constructor looks up the home folder
 * once, and the folder answers and the label search all go by that id. A family without a home
 * folder therefore still answers folder holes, but with an empty image id.
 */
#include "packs/packpages/packpagefamily.h"

#include "document/document.h"
#include "packs/layout/pagecodes.h"
#include "render/infosources/familyinfosource.h"

CPackPageFamily::CPackPageFamily(CTheDocument *document, const CString &key, int variant)
    : CObjectPackPage(document, key, variant, kFamilyKind)
{
    StartImage(&CTheDocument::GetFamilyImage);
    // ObjectID has to be set by the base constructor before this, since the folder is looked up
    // from it.
    HomeFolderID = document->GetFamilyHomeFolder(ObjectID);
}

CPackPageFamily::~CPackPageFamily() = default;

std::unique_ptr<CInfoSource> CPackPageFamily::MakeOwnSource(const CString &imageId)
{
    return std::make_unique<CFamilyInfoSource>(GetDocument(), ObjectID, imageId);
}

// With a home folder the label is looked up in that folder; without one the lookup runs over the
// document.
IdList CPackPageFamily::FindByLabel(const CString &label)
{
    CTheDocument &document = *GetDocument();
    return HomeFolderID.IsEmpty() ? document.FindFamilyByLabel(label)
                                  : document.FindFamilyByLabelInFolder(HomeFolderID, label);
}

std::unique_ptr<CInfoSource> CPackPageFamily::MakeReferenceSource(const CString &id)
{
    return std::make_unique<CFamilyInfoSource>(GetDocument(), id);
}

CString CPackPageFamily::GetReferenceImage(const CString &id)
{
    return GetDocument()->GetFamilyImage(id);
}

// True means the name was recognised, not that an image exists. For other names both outputs are
// left untouched.
bool CPackPageFamily::GetNamedHoleImage(const CString &name, CString &imageId, CString &background)
{
    CTheDocument &document = *GetDocument();
    if (name.CompareNoCase(CString(u"folder")) == 0)
        imageId = HomeFolderID.IsEmpty() ? CString() : document.GetFolderImage(HomeFolderID);
    else if (name.CompareNoCase(CString(u"family")) == 0)
        imageId = document.GetFamilyImage(ObjectID);
    else
        return false;
    background.Empty();
    return true;
}

INT32 CPackPageFamily::GetPoseKind(INT32 fill)
{
    return fill == kFolderFill ? kFolderKind : kFamilyKind;
}

CString CPackPageFamily::GetKindObject(INT32 kind)
{
    return kind == kFolderKind ? HomeFolderID : kind == kFamilyKind ? ObjectID : CString();
}

bool CPackPageFamily::GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId)
{
    CTheDocument &document = *GetDocument();
    if (fill == kFolderFill) {
        // The home folder's image, also for a hole whose poses none matched.
        if (HomeFolderID.IsEmpty())
            imageId.Empty();
        else
            imageId = pose ? document.GetFolderPoseImage(HomeFolderID, *pose) : document.GetFolderImage(HomeFolderID);
        return true;
    }
    if (fill != kFamilyFill)
        return false;
    // A null pose with hasPoses set means the hole listed poses and none matched: it gets an empty
    // id rather than the page's own image.
    if (pose)
        imageId = document.GetFamilyPoseImage(ObjectID, *pose);
    else
        imageId = hasPoses ? CString() : ImageID;
    return true;
}

void CPackPageFamily::FeedIdentity(DigestFeed &feed)
{
    FeedIdentityAs(feed, "packpagefamily/", {ObjectID, ImageID, View, BackgroundID, HomeFolderID});
}

CString CPackPageFamily::GetObjectDisplayName()
{
    return GetDocument()->GetFamilyDisplayName(ObjectID);
}

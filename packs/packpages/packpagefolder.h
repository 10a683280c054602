#pragma once
// CPackPageFolder: the queued pack page of one folder. Its holes show the folder's images and
// pack-plate templates rendered for it; every hole with a holder key shows the page's pack plate
// when it has one. Main thread only.
#include "packs/packpages/objectpackpage.h"

class CPackPageFolder : public CObjectPackPage {
public:
    // The entry's object is the folder.
    CPackPageFolder(CTheDocument *document, const CString &key, int variant);
    ~CPackPageFolder() override;
    // "packpagefolder/", the base fields, the folder, image, view and background.
    void FeedIdentity(DigestFeed &feed) override;

protected:
    std::unique_ptr<CInfoSource> MakeOwnSource(const CString &imageId) override;
    bool GetNamedHoleImage(const CString &name, CString &imageId, CString &background) override;
    INT32 GetPoseKind(INT32 fill) override;
    CString GetKindObject(INT32 kind) override;
    bool GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId) override;
    bool PlateForKeyedHoles() override { return true; }
    bool KeepsStarPose() override { return false; }
    CString GetObjectDisplayName() override;
};

#pragma once
// CPackPageFamily: the queued pack page of one family. Its holes show the family's images, the
// images of its home folder and families named by label, and pack-plate templates rendered for it;
// every hole with a holder key shows the page's pack plate when it has one. Main thread only.
#include "packs/packpages/objectpackpage.h"

class CPackPageFamily : public CObjectPackPage {
public:
    // The entry's object is the family.
    CPackPageFamily(CTheDocument *document, const CString &key, int variant);
    ~CPackPageFamily() override;
    // "packpagefamily/", the base fields, the family, image, view, background and home folder.
    void FeedIdentity(DigestFeed &feed) override;

protected:
    std::unique_ptr<CInfoSource> MakeOwnSource(const CString &imageId) override;
    IdList FindByLabel(const CString &label) override;
    std::unique_ptr<CInfoSource> MakeReferenceSource(const CString &id) override;
    CString GetReferenceImage(const CString &id) override;
    bool GetNamedHoleImage(const CString &name, CString &imageId, CString &background) override;
    INT32 GetPoseKind(INT32 fill) override;
    CString GetKindObject(INT32 kind) override;
    bool GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId) override;
    bool PlateForKeyedHoles() override { return true; }
    CString GetObjectDisplayName() override;
};

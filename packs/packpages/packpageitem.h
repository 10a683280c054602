#pragma once
// CPackPageItem: the queued pack page of one subject (an order item). Its holes show the subject's
// images, the images of its home folder and first family, subjects named by label and pack-plate
// templates rendered for it; its layout also places the subject's group and composite pages, whose
// cut marks join the page's own. Main thread only.
#include "packs/packpages/objectpackpage.h"
#include "render/composition/compositionfill.h"

#include <map>
#include <memory>
#include <vector>

class CPackPageItem : public CObjectPackPage {
public:
    // Page kinds of the linked pages a layout places.
    static constexpr INT32 kCompositeLink = 1;
    static constexpr INT32 kGroupLink = 2;

    // A page area that places a linked page: where, how it fits, and whether its marks count.
    struct Placement {
        std::shared_ptr<CPage> page;
        hvzImage::THvzFrame frame;
        INT32 fitMode = 0; // 1 fit, 2 fill, any other as placed
        bool ignoreCutMarks = false;
    };

    // The entry's object is the subject. Values of the base's own; the page's texts are the entry's.
    CPackPageItem(CTheDocument *document, const CString &key, int variant);
    ~CPackPageItem() override;

    // 1 and the kinds of every child page.
    std::set<INT32> GetPageTypes() override;
    // The linked pages in the order of their references; none for a page with a problem.
    std::vector<std::shared_ptr<CPage>> GetChildPages() override;
    // The linked pages' cut marks mapped onto their placements; none for a page with a problem.
    CCutMarks GetChildCutMarks() override;
    // A page area's linked page, made once per reference (kind, subtype, options); null when the
    // subject has no such page.
    CInfoPage *GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties) override;
    std::shared_ptr<CPage> GetLinkedPage(const PageAreaKey &reference);

    const std::vector<Placement> &GetPlacements();
    // "packpageitem/", the base fields, the subject, image, view, background, home folder and family.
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
    CString GetObjectDisplayName() override;

private:
    // Collects the layout's linked pages once.
    void prepareLinks();
    // The orientation of the layout picture the links are read from: that of the plate when the page
    // has one, else of the page image; false for a layout without orientations.
    bool linksHorizontal();

    std::map<PageAreaKey, std::shared_ptr<CPage>> m_linkedPages;
    std::vector<Placement> m_placements;
    bool m_linksPrepared = false;
    bool m_inChildCutMarks = false;
};

#pragma once
// The group page: one version of a group of the job (its group design filled with the group
// photograph and the names of its rows) as a page. It copies the group's images and rows at
// construction, so later changes to the group do not reach it, answers the page operations and its
// design's fields, and builds one composition per page mode on first use. Main thread only.
#include "groups/page/groupresize.h"
#include "model/details/details.h"
#include "model/groups/group.h"
#include "render/infosources/fieldlookup.h"
#include "render/pages/page.h"

#include <map>
#include <utility>

class CTemplateSet;
struct INamesBlock;

class CGroupPage : public CPage {
public:
    using ResizeTransform = GroupResizeTransform;

    // group: the group key and the version id (0 the base version). The options text may hold a
    // "<resize>width:height:mode</resize>" element (hundredths of millimetres; mode 1 fit, 2 fill,
    // else stretch). The document is required; its errors pass on.
    CGroupPage(CTheDocument *document, const CObjectID &object, const std::pair<CString, LONG> &group,
               const CString &options);
    CGroupPage(CTheDocument *document, const std::pair<CString, LONG> &group, const CString &options);
    ~CGroupPage() override;

    // ---- Page operations ----
    // MD5 of the identity bytes ("grouppage/", group key, version id, resize text) followed by the
    // content digest, so that a page cached for one job or before an edit is not reused for another.
    PageDigest GetDigest() override;
    std::set<INT32> GetPageTypes() override { return {kGroupPageType}; }
    CObjectID GetOwnerID() override { return m_object; }
    CObjectID GetObjectID() override { return m_object; }
    // The specialised object's name and ": " before the group's folder path.
    CString GetDescription() override;
    CString GetObjectNumber() override;
    CString GetObjectTag() override;
    CString GetColorCorrections() override;
    CString GetDesignKey() override { return m_designKey; }
    CString GetDesignName() override;
    CString GetProductCode() override { return CString(u"[group]"); }
    void ClearContextObject() override { m_specialisation = CObjectID(m_specialisation.type, CString()); }
    void SetContextObject(const CObjectID &object) override { m_specialisation = object; }
    bool IsValid() override;
    // In inches: the resize size, else the design's for the photograph's orientation; 0 x 0 without
    // a design or in other units.
    hvzImage::THvzSize GetPageSize() override;
    // The filled design of the mode, built once (a null one too).
    ComPtr<IImage> GetComposition(INT32 mode) override;
    // The design's cut marks moved with the resize.
    CCutMarks GetCutMarks() override;
    bool ShowsOwner() override { return true; }
    bool IsCacheable() override { return true; }

    // ---- Field values ----
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

    // ---- Own operations ----
    // The bytes whose MD5 starts the digest, and the digest of what the page shows: the names as
    // filled, the photograph, the design and the folder's and job's details.
    std::vector<uint8_t> GetIdentityBytes() const;
    PageDigest GetContentDigest();
    const CString &GetImageKey() const { return m_imageKey; }
    const CString &GetResize() const { return m_resize; }
    // The transform of the resize text for the design of the orientation; the identity without a
    // resize, for a resize whose width or height is not above 0 and for a design of zero size.
    ResizeTransform GetResizeTransform(bool landscape);
    // A copy of the design moved and scaled by the transform, with a new identity.
    ComPtr<IImage> ApplyResize(IImage *design, const ResizeTransform &transform);
    // The text of one place of a row, as printed.
    CString PlaceName(const CGroupNames::POSITION &position);

private:
    static constexpr INT32 kGroupPageType = 3;

    CTemplateSet *templateSet();
    bool hasDesign();
    bool photographIsLandscape();
    // The design for the orientation (print: the second flag), unresized; null without one.
    ComPtr<IImage> design(bool landscape, bool print);
    ComPtr<IImage> buildComposition(INT32 mode);
    void fillNames(INamesBlock &names);
    void loadDetails();
    // The one-subject rule: true when the label names exactly one subject, with `found` its answer.
    bool lookUpLabel(const CString &label, const CString &field, UINT32 flags, VARIANT *value, int kind, bool &found);
    bool lookUpChain(const CString &field, UINT32 flags, VARIANT *value, int kind);

    CObjectID m_object;
    CString m_groupKey;
    LONG m_versionId = 0;
    CObjectID m_specialisation;
    CString m_designKey;
    CString m_resize;
    CString m_imageKey;
    CGroupImages m_images;
    CGroupNames m_names;
    CString m_nameFormat;
    std::map<INT32, ComPtr<IImage>> m_compositions;
    CString m_folderKey;
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    CDetails m_imageDetails;
    infosource::FolderChain m_folderChain;
    bool m_detailsLoaded = false;
};

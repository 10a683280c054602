#pragma once
// CPacksPageCollage: the page of a collage queue entry. A pack layout whose holes show the images
// of the entry's objects (the members of a family in family order, or the objects as listed) in
// one pose, the image of the entry's object as the main picture and the image of the folder the
// pictures share, with text fields answered by those objects, the entry's owner and the pack. Each
// page mode's picture is composed on its first request and kept; a mode that failed stays failed.
// A layout the job lacks leaves the page invalid with its problem text. Main thread only.
#include "document/storagetypes.h"
#include "model/packs/packs.h"
#include "render/pages/page.h"

#include <map>
#include <memory>
#include <vector>

class CPacksPageCollage : public CPage {
public:
    // Reads the queue entry of `key` and its objects; an object type or objects type other than 0,
    // 1, 2, 4 and 6 raises std::invalid_argument.
    CPacksPageCollage(CTheDocument *document, const CString &key);
    ~CPacksPageCollage() override;

    // MD5 of "packpagecollage/" and a zero byte, the owner, the common folder, the object, the
    // objects, the object's image, the pose and the image ids.
    PageDigest GetDigest() override;
    std::set<INT32> GetPageTypes() override { return {kCollageKind}; }
    CObjectID GetOwnerID() override { return m_object; }
    // "Collage<number>: <layout description>".
    CString GetDescription() override;
    CString GetErrorText() override { return m_problem; }
    CString GetObjectNumber() override { return m_number; }
    CString GetObjectTag() override { return m_number; }
    CString GetUniqueName() override;
    CString GetProductCode() override { return m_layout.key; }
    CString GetProductKey() override { return m_layout.designKey; }
    bool IsValid() override { return m_problem.IsEmpty(); }
    // Inches; 0 x 0 for a layout the catalogue lacks.
    hvzImage::THvzSize GetPageSize() override;
    // Null for an invalid page and, for good, for a mode whose picture could not be composed.
    ComPtr<IImage> GetComposition(INT32 mode) override;
    CCutMarks GetCutMarks() override;

    // Holder pictures (kind 1): by "fill" and "poses", the "folder" hole, "#n" objects and the
    // pictures by "index"; other requests as GetValue.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    // Text fields: the images, the common folder, "#n" objects, the document, the pack and the owner.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

    // The entry's objects in the page's order.
    const IdList &GetObjects() const { return m_objects; }
    const IdList &GetImageIds() const { return m_imageIds; }
    const CString &GetCommonFolder() const { return m_commonFolder; }

    // The image of an object in the pose (none for type 0 or an empty id).
    static CString idImage(CTheDocument &document, const CObjectID &object, const CString &pose);
    // Subjects a and b of the family by member order, name last first, match text, name first last.
    static int CompareFamilyMembers(CTheDocument &document, const CString &familyId, const CString &a,
                                    const CString &b);

    static constexpr INT32 kCollageKind = 1;

private:
    struct MODE {
        INT32 mode = 0;
        bool failed = false;
        ComPtr<IImage> picture;
        ComPtr<IImage> mainPicture;
        std::vector<ComPtr<IImage>> pictures;
        int runningIndex = 0;
    };

    void SortObjects();
    void FindCommonFolder();
    void RenderPictures(MODE &record, INT32 mode);
    ComPtr<IImage> renderHolder(const CString &imageId);
    // The pose holes of a family or folder and the "folder" hole; `handled` false for other holes.
    bool holderPicture(const ItemProperties *properties, const CString &field, VARIANT *value, bool &handled);
    bool GetObjectValue(int index, const CString &field, UINT32 flags, VARIANT *value, int kind);
    bool GetOwnerValue(const CString &field, UINT32 flags, VARIANT *value, int kind);
    bool GetPackValue(const CString &field, VARIANT *value, int kind);
    CInfoSource *sourceOf(const CObjectID &object);

    CObjectID m_object;
    CString m_pose;
    CString m_objectImage;
    INT32 m_objectsType = 0;
    IdList m_objects;
    IdList m_imageIds;
    CString m_commonFolder;
    CString m_number;
    CObjectID m_owner;
    CPacks::LAYOUT m_layout;
    CPacks::PLATE m_plate;
    CString m_problem;
    std::map<INT32, MODE> m_modes;
    MODE *m_current = nullptr;
    // By object type and id; a null source is remembered as none.
    std::map<std::pair<DWORD, CString>, std::shared_ptr<CInfoSource>> m_sources;
    std::unique_ptr<CInfoSource> m_collageSource;
    std::unique_ptr<CInfoSource> m_folderSource;
};

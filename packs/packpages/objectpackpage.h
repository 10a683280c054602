#pragma once
// What the pack pages of a subject, a family and a folder share: the picture each hole of the layout
// shows (the object's image by pose, view and background, the image of its folder or family, a
// pack-plate template rendered for the object, nested once at most), the field lookups through an
// info source of the object per image id and a reference to another object by its label, and the
// pose sets and answers per object kind. The three pages differ only in the hooks below and in their
// identities, which leave Pose out.
#include "document/storagetypes.h"
#include "packs/packpages/packpagebase.h"

#include <map>
#include <memory>

class CObjectPackPage : public CPackPage_ {
public:
    // Object kinds of the pose sets and pose answers.
    static constexpr INT32 kFolderKind = 1;
    static constexpr INT32 kSubjectKind = 2;
    static constexpr INT32 kFamilyKind = 4;

    ~CObjectPackPage() override;

    // The entry's owner when it has one, else the page's object.
    CObjectID GetOwnerID() override;
    CObjectID GetObjectID() override { return {ObjectType, ObjectID}; }
    // The object's display name and ":", a blank and the layout's description, then " / " and the
    // plate's description when the page has a plate.
    CString GetDescription() override;

    // Picture requests (kind 1) of the layout's holes; other kinds as GetValue. The page's ImageID,
    // Pose and View and the state's object pictures, plate picture and nesting are as before when a
    // request ends, also when it raises.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    // The entry's fields, the object's source for ImageID, an object named by its label, then the
    // document's, customer, image, layout and file fields and the page's own names.
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

protected:
    // `objectType` 2 subject, 4 family or 1 folder: the type of the entry's object.
    CObjectPackPage(CTheDocument *document, const CString &key, int variant, DWORD objectType);

    // The info source of the object for an image id (made once per id by the page).
    virtual std::unique_ptr<CInfoSource> MakeOwnSource(const CString &imageId) = 0;
    // The objects with the label that a field reference may name (none: no label step), their source
    // and their image.
    virtual IdList FindByLabel(const CString &label)
    {
        (void)label;
        return {};
    }
    virtual std::unique_ptr<CInfoSource> MakeReferenceSource(const CString &id);
    virtual CString GetReferenceImage(const CString &id);
    // A named hole the page fills with an object's image ("folder", "family"): true with the image
    // id and background; false for any other name.
    virtual bool GetNamedHoleImage(const CString &name, CString &imageId, CString &background) = 0;
    // The object kind whose poses a hole of that fill considers.
    virtual INT32 GetPoseKind(INT32 fill) = 0;
    // The object of the kind whose poses and pose images the page looks at; empty: none.
    virtual CString GetKindObject(INT32 kind) = 0;
    // A fill that shows a folder's or family's image: true with that image id (`pose` is the chosen
    // pose or null; `hasPoses` whether the hole lists poses). False: the fill shows the object's holder.
    virtual bool GetFillImage(INT32 fill, const CString *pose, bool hasPoses, CString &imageId) = 0;
    // Every hole with a holder key renders the page's plate when it has one (not only fill 0).
    virtual bool PlateForKeyedHoles() { return false; }
    // The pose "*" answers ImageID without keeping or noting the answer.
    virtual bool KeepsStarPose() { return true; }
    virtual CString GetObjectDisplayName() = 0;

    // ImageID: the entry's image, else none when the entry names a pose, else the object's image
    // that `defaultImage` gives; noted as used, also when empty.
    void StartImage(CString (CTheDocument::*defaultImage)(const CString &));

    CString ObjectID;
    DWORD ObjectType;

private:
    struct Hole;

    CInfoSource *ownSource();
    bool referenceValue(const CString &id, const CString &field, UINT32 flags, VARIANT *value, int kind);
    bool namedHole(PageImageState &state, const CString *object, const CString &field, UINT32 flags, VARIANT *value);
    // The picture of the hole; `shared` tells whether every hole that asks the same in the state
    // outside nested rendering is given it (not so the folder's and family's images, made per hole).
    ComPtr<IImage> unnamedHole(PageImageState &state, const HoleAsk &ask, const ItemProperties &properties,
                               bool &shared);
    // The pose set of the kind: the object's poses and "*", read on first use.
    const std::set<CString, PoseKeyLess> &posesOf(INT32 kind);
    // The image the pose gives for the kind, kept once asked.
    CString poseImage(INT32 kind, const CString &pose);

    std::map<CString, std::unique_ptr<CInfoSource>, IdLess> m_ownSources;
    std::map<INT32, std::map<CString, CString, PoseKeyLess>> m_poseImages;
};

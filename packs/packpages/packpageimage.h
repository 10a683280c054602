#pragma once
// CPackPageImage: the queued pack page of one image. Its holes show the image in a view, with or
// without its background, the image of its folder, and pack-plate templates rendered for it (nested
// once at most); its fields are the image's, its folder's and its detail values'. Main thread only.
#include "packs/packpages/packpagebase.h"

class CPackPageImage : public CPackPage_ {
public:
    // The entry's object is the image.
    CPackPageImage(CTheDocument *document, const CString &key, int variant);

    CObjectID GetOwnerID() override { return OwnerOr(GetObjectID()); }
    CObjectID GetObjectID() override { return {kImageType, ImageID}; }
    // The image's display name and ":", or "#" and its number when it has no display name; then as
    // every pack page.
    CString GetDescription() override;
    // "packpageimage/", the base fields, the image, view and background.
    void FeedIdentity(DigestFeed &feed) override;

    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    static constexpr DWORD kImageType = 6;

    ComPtr<IImage> unnamedHole(PageImageState &state, const ItemProperties &properties, UINT32 flags);
};

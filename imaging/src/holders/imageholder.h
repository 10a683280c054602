#pragma once
// The image holder (CLSID_ImageHolder): a picture with its placement, trim, mask and background
// pictures, a filter, an item mask and layer effects (imaging/include/hvz/holders.h).
#include "imaging/include/hvz/newholder.h"
#include "imaging/src/holders/itemlayers.h"

namespace imaging {

class ImageHolder final
    : public LayeredObject<ImageHolder, IImageHolder, IHolderPlacement, IHolderTrim, HolderMaskAdapter<ImageHolder>,
                           IHolderBackground, ItemFilterAdapter<ImageHolder>, HolderFilterAdapter<ImageHolder>,
                           RenderIcmAdapter<ImageHolder>> {
public:
    static constexpr const CLSID &kClassId = CLSID_ImageHolder;
    static constexpr char16_t kSource[] = u"hvzImage.ImageHolder";
    uint16_t storedClass() const override { return kStoredImageHolder; }

    // NewImageHolder (newholder.h).
    static ComPtr<IImage> withContents(const ImageHolderContents &contents);

    // IImageHolder
    HRESULT SetPicture(IBitmap *picture) override;
    HRESULT GetImage(IBitmap **picture) override;
    HRESULT GetBitmapMask(IBitmap **copy) override;
    HRESULT SetBitmapMask(IBitmap *edited) override;
    // IHolderPlacement
    HRESULT SetOffsetX(double offset) override;
    HRESULT SetOffsetY(double offset) override;
    HRESULT SetZoom(double zoom) override;
    // IHolderTrim
    HRESULT SetTrimX(double x) override;
    HRESULT SetTrimY(double y) override;
    HRESULT SetTrimOn(LONG on) override;
    // IHolderMask, through HolderMaskAdapter
    HRESULT setHolderMask(IBitmap *mask);
    // IHolderBackground
    HRESULT SetBackground(IBitmap *background) override;

    // How the picture is shown: the item's fill mode, offsets, zoom, trim (0 : 0 while trim is off) and
    // alignment.
    HolderPlacement placement() const;
    IBitmap *picture() const { return m_picture.get(); }
    IBitmap *holderMask() const { return m_mask.get(); }
    IBitmap *background() const { return m_background.get(); }

protected:
    // The picture's size in pixels after trim; without a picture, the size last set.
    PageSize currentSize() override;
    // Stored: the layers; the picture (none when it is kept apart by "id"), mask and background
    // references; the placement record as set (trim kept while off); uint8 trim on.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Design;
    ImageHolder() = default;
    explicit ImageHolder(const Identity &given) : LayeredObject(given) {}
    ImageHolder(const ImageHolder &original, CloneMemo &memo);

    template <class Body> static HRESULT guardedHolder(Body &&body)
    {
        return Base::guarded<IImageHolder>(std::forward<Body>(body));
    }
    // Sets one field of the placement (not its fill mode) under the guard of I.
    template <class I> HRESULT setField(double HolderPlacement::*field, double value);
    bool trimmed() const { return m_trimOn && m_placement.trimX > 0 && m_placement.trimY > 0; }
    // Whether the holder names its picture by a non-empty text "id" (page mode 2).
    bool pictureNamedById() const;

    ComPtr<IBitmap> m_picture;
    ComPtr<IBitmap> m_mask;
    ComPtr<IBitmap> m_background;
    HolderPlacement m_placement = kNeutralPlacement; // trim as set, whether on or not; fill mode unused
    bool m_trimOn = false;
};

} // namespace imaging

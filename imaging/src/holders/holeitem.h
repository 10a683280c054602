#pragma once
// The holes (imaging/include/hvz/holes.h): HoleObject, what the three share (the picture, the fill
// record, the access-event connection point), and the classes CLSID_HoleItem, CLSID_LabeledImageItem
// and CLSID_PageAreaItem.
#include "imaging/include/hvz/holes.h"
#include "imaging/src/holders/itemlayers.h"
#include "platform/com/connectionpoints.h"

namespace imaging {

template <class Class, class... Extra>
class HoleObject
    : public LayeredObject<Class, IHoleItem, IPictureHolder, IImageArea, IConnectionPointContainer,
                           ItemFilterAdapter<Class>, HolderFilterAdapter<Class>, RenderIcmAdapter<Class>, Extra...> {
    using Layers =
        LayeredObject<Class, IHoleItem, IPictureHolder, IImageArea, IConnectionPointContainer, ItemFilterAdapter<Class>,
                      HolderFilterAdapter<Class>, RenderIcmAdapter<Class>, Extra...>;

public:
    // IHoleItem
    HRESULT GetPicture(IImage **picture) override;
    HRESULT SetPicture(IImage *picture) override;
    HRESULT GetPlacement(HolderPlacement *placement) override;
    // IImageArea
    HRESULT GetFill(HolderPlacement *fill) override;
    HRESULT SetFill(const HolderPlacement *fill) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IEnumConnectionPoints **points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint **point) override;

protected:
    HoleObject();
    HoleObject(const HoleObject &original, CloneMemo &memo);
    ~HoleObject() override;

    // The picture's size; without one, the size last set.
    PageSize currentSize() override;
    // Stored: the layers, the picture reference, the fill record.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    // The fill record with the item's fill mode.
    HolderPlacement fill() const;

    ComPtr<IImage> m_picture;
    HolderPlacement m_fill = kNeutralPlacement; // its fill mode unused: the item's is
    ConnectionPoints m_points;
};

class HoleItem final : public HoleObject<HoleItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_HoleItem;
    static constexpr char16_t kSource[] = u"hvzImage.HoleItem";
    uint16_t storedClass() const override { return kStoredHole; }

private:
    friend class Object;
    friend Design;
    HoleItem() = default;
    HoleItem(const HoleItem &original, CloneMemo &memo) : HoleObject(original, memo) {}
};

class LabeledImageItem final : public HoleObject<LabeledImageItem, ILabeledImageItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_LabeledImageItem;
    static constexpr char16_t kSource[] = u"hvzImage.LabeledImageItem";
    uint16_t storedClass() const override { return kStoredLabeledImage; }

    HRESULT GetLabel(VARIANT *label) override;
    HRESULT SetLabel(const VARIANT *label) override;
    HRESULT SetLabelText(LPCWSTR text) override;

private:
    friend class Object;
    friend Design;
    LabeledImageItem() = default;
    LabeledImageItem(const LabeledImageItem &original, CloneMemo &memo)
        : HoleObject(original, memo), m_label(original.m_label)
    {
    }

    // Stored after the hole's part: the label.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

    template <class Body> static HRESULT guardedLabel(Body &&body)
    {
        return Base::guarded<ILabeledImageItem>(std::forward<Body>(body));
    }

    Variant m_label;
};

class PageAreaItem final : public HoleObject<PageAreaItem, IPageAreaItem> {
public:
    static constexpr const CLSID &kClassId = CLSID_PageAreaItem;
    static constexpr char16_t kSource[] = u"hvzImage.PageAreaItem";
    uint16_t storedClass() const override { return kStoredPageArea; }

    HRESULT GetKind(VARIANT *kind) override;
    HRESULT GetName(VARIANT *name) override;

private:
    friend class Object;
    friend Design;
    PageAreaItem() = default;
    PageAreaItem(const PageAreaItem &original, CloneMemo &memo) : HoleObject(original, memo) {}

    // A copy of the property into value (VT_EMPTY when missing).
    HRESULT propertyCopy(const QString &name, VARIANT *value) const;
};

// Made in holeitem.cpp.
extern template class HoleObject<HoleItem>;
extern template class HoleObject<LabeledImageItem, ILabeledImageItem>;
extern template class HoleObject<PageAreaItem, IPageAreaItem>;

} // namespace imaging

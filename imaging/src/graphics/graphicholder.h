#pragma once
// The graphic holder (CLSID_GraphicHolder): a vector graphic with an item mask and layer effects
// (imaging/include/hvz/holders.h).
#include "imaging/src/holders/itemlayers.h"

namespace imaging {

class GraphicHolder final : public LayeredObject<GraphicHolder, IGraphicHolder> {
public:
    static constexpr const CLSID &kClassId = CLSID_GraphicHolder;
    static constexpr char16_t kSource[] = u"hvzImage.GraphicHolder";
    uint16_t storedClass() const override { return kStoredGraphicHolder; }

    HRESULT SetGraphic(IGraphic *graphic) override;
    HRESULT GetGraphic(IGraphic **graphic) override;

    // The graphic, or null.
    IGraphic *graphic() const { return m_graphic.get(); }
    // Its fill mode (IImage::GetFillMode).
    LONG fillMode() const { return m_fillMode; }

protected:
    // The graphic's natural size in pixels; without one (or for the empty graphic), the size last set.
    PageSize currentSize() override;
    // Stored: the layers, then the graphic reference.
    void saveOwn(StoredBodyWriter &out) const override;
    void loadOwn(StoredBodyReader &in) override;

private:
    friend class Object;
    friend Design;
    GraphicHolder() = default;
    GraphicHolder(const GraphicHolder &original, CloneMemo &memo);

    ComPtr<IGraphic> m_graphic;
};

} // namespace imaging

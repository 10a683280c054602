/*
 * Keeps one graphic inside a layered object, taking its page size from that graphic and storing it
 * as a reference after the base class's own data. Cloning a holder gives the clone a separate
 * graphic, made through copyOfGraphic, which works only for this component's own class; SetGraphic
 * therefore refuses other implementations at the start.
 */
#include "imaging/src/graphics/graphicholder.h"

#include "imaging/src/graphics/graphic.h"

namespace imaging {

namespace {

// Null passes, as a holder may be without a graphic.
void requireOwnGraphic(IGraphic *graphic)
{
    if (graphic && !dynamic_cast<Graphic *>(graphic))
        fail(E_INVALIDARG, QStringLiteral("The graphic is not one of the image component."));
}

// A new graphic copying graphic (IGraphic::CopyFrom), or null for null.
ComPtr<IGraphic> copyOfGraphic(IGraphic *graphic)
{
    if (!graphic)
        return nullptr;
    ComPtr<IGraphic> copy;
    HRESULT hr = Graphic::make(IGraphic::iid(), reinterpret_cast<void **>(copy.put()));
    // CopyFrom runs only if make succeeded, since copy is still null otherwise; the one check
    // below covers both steps.
    if (SUCCEEDED(hr))
        hr = copy->CopyFrom(graphic);
    checked(hr, QStringLiteral("The graphic cannot be copied."));
    return copy;
}

} // namespace

GraphicHolder::GraphicHolder(const GraphicHolder &original, CloneMemo &memo)
    : LayeredObject(original, memo), m_graphic(copyOfGraphic(original.m_graphic.get()))
{
}

// The graphic's size wins over m_size only when both sides are positive: 300 by 200 gives a page
// of 300 by 200, while an empty graphic reports 0 by 0 and falls back to m_size, as does a holder
// without a graphic.
PageSize GraphicHolder::currentSize()
{
    if (!m_graphic)
        return m_size;
    LONG width = 0;
    LONG height = 0;
    checked(m_graphic->GetWidth(&width), QStringLiteral("The holder's graphic has no width."));
    checked(m_graphic->GetHeight(&height), QStringLiteral("The holder's graphic has no height."));
    if (width <= 0 || height <= 0)
        return m_size;
    return PageSize{0, double(width), double(height), 0};
}

void GraphicHolder::saveOwn(StoredBodyWriter &out) const
{
    LayeredObject::saveOwn(out);
    out.ref(m_graphic.get());
}

// Reads in the order saveOwn writes, base part first and then the reference; changing one without
// the other would misread stored data.
void GraphicHolder::loadOwn(StoredBodyReader &in)
{
    LayeredObject::loadOwn(in);
    m_graphic = in.refAs<IGraphic>();
}

HRESULT GraphicHolder::SetGraphic(IGraphic *graphic)
{
    return Base::guarded<IGraphicHolder>([&] {
        requireOwnGraphic(graphic);
        return replace(m_graphic, graphic);
    });
}

HRESULT GraphicHolder::GetGraphic(IGraphic **graphic)
{
    return Base::guarded<IGraphicHolder>([&] { return handOut(m_graphic, graphic); });
}

} // namespace imaging

/*
 * Has a design write its layout into a renderer, and swaps items in a container for private
 * copies. CreateImageRenderItem makes the renderer and ParseDesignInto fills it. Both
 * SetImageItemValues forms differ only in the key they build; replaceByCopy then clones,
 * identifies, prepares and puts in the copy, in that order.
 */
#include "render/devices/renderitems.h"

#include "render/devices/componentcalls.h"
#include "render/devices/rendercontext.h"

#include "imaging/include/hvz/framemaths.h"

namespace {

// Both are passed on as the line of a raised CMyException; they are fixed and do not follow
// __LINE__.
constexpr int kRenderItemLine = 378;
constexpr int kItemValuesLine = 2341;

} // namespace

void ParseDesignInto(IImageRender *renderer, IImage *design, const RECT &rect)
{
    if (!design)
        RaiseComError(E_POINTER);
    PageSize size;
    ComCheck(design->GetSize(&size));
    const hvzImage::THvzFrame source{size.units, size.width * 0.5, size.height * 0.5, size.width, size.height, 0};
    RenderContext context = MakeRenderContext(rect);
    // Each axis gets its own scale: a 100 x 200 design on a 300 x 300 rectangle is scaled by 3
    // across and 1.5 down.
    hvzImage::SetFrameMappingFromFrames(context.mapping, source, FrameFromRect(rect, 0));
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = source;
    ComCheck(design->Render(renderer, 0, &context, &source, &region, kRenderLayout));
}

ComPtr<IImageRender> CreateImageRenderItem(IImage *design, const RECT &rect)
{
    if (!design)
        RaiseComError(E_POINTER);
    const auto renderer = rendercalls::CreateComponentObject<IImageRender>(CLSID_ImageRenderer, kRenderItemLine);
    ParseDesignInto(renderer.get(), design, rect);
    return renderer;
}

namespace {

// Puts the prepared copy of item into the container's entry that key finds.
ComPtr<IImage> replaceByCopy(IImageItems *container, const Variant &key, IImage *item, bool keepIdentity,
                             const std::function<void(IImage *)> &prepare)
{
    // Checked before the item, so a null container raises even when the item is null too.
    if (!container)
        rendercalls::RaiseRenderError(E_UNEXPECTED, "E_UNEXPECTED", kItemValuesLine);
    if (!item)
        return nullptr;
    ComPtr<IImage> copy;
    ComCheck(item->Clone(copy.put()));
    rendercalls::Required(copy);
    if (keepIdentity)
        GiveItemIdentity(*copy, *item);
    if (prepare)
        prepare(copy.get());
    // Replacing comes last, so an error in cloning, identifying or preparing leaves the
    // container's entry untouched.
    ComCheck(container->Replace(key, copy.get()));
    return copy;
}

} // namespace

void GiveItemIdentity(IImage &copy, IImage &item)
{
    if (const auto identity = rendercalls::QueryOptional<IImageIdentity>(ComPtr<IImage>(&copy))) {
        BYTE id[kImageIdentityBytes];
        ComCheck(item.GetIdentity(id));
        ComCheck(identity->SetIdentity(id));
    }
}

ComPtr<IImage> SetImageItemValues(IImageItems *container, IImage *item, bool keepIdentity,
                                  const std::function<void(IImage *)> &prepare)
{
    return replaceByCopy(container, Variant(static_cast<IUnknown *>(item)), item, keepIdentity, prepare);
}

ComPtr<IImage> SetImageItemValues(IImageItems *container, LONG position, IImage *item, bool keepIdentity,
                                  const std::function<void(IImage *)> &prepare)
{
    // The cast settles which kind of key is built: a 32-bit integer is a position, while the other
    // form passes an object.
    return replaceByCopy(container, Variant(int32_t(position)), item, keepIdentity, prepare);
}

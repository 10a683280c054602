#pragma once
// Walking a design's parse: the design renders itself into a new renderer, clipped to its frame, and
// each listed part that has a parent and an item is handed over in the parse's order.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/render.h"
#include "platform/com/variant.h"
#include "render/devices/componentcalls.h"

namespace rendercalls {

// Calls visit(part, parent, item) for each part of a renderer's parse that has a parent and an item.
template <class Visit> void ForEachParsedPart(IImageRender &renderer, Visit visit)
{
    // A parse changes only through IImageRender::Remove, which no visit calls (changes to the design
    // leave it as it is): the count is read once.
    LONG count = 0;
    ComCheck(renderer.GetCount(&count));
    // A position is a plain integer variant, which holds nothing to release.
    VARIANT position{};
    position.vt = VT_I4;
    for (LONG i = 0; i < count; ++i) {
        position.lVal = i;
        ComPtr<IImageParseItem> part;
        ComCheck(renderer.Item(position, part.put()));
        Required(part);
        ComPtr<IImageParseItem> parent;
        ComCheck(part->GetParent(parent.put()));
        ComPtr<IImage> item;
        ComCheck(part->GetImage(item.put()));
        if (parent && item)
            visit(part, parent, item);
    }
}

// The same over the design rendered into a new renderer, clipped to its frame; `line` is the
// renderer's creation error line.
template <class Visit>
void ForEachParsedPart(IImage &design, const RenderContext &context, const hvzImage::THvzFrame &frame, LONG flags,
                       int line, Visit visit)
{
    const auto renderer = CreateComponentObject<IImageRender>(CLSID_ImageRenderer, line);
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = frame;
    ComCheck(design.Render(renderer.get(), 0, &context, &frame, &region, flags));
    ForEachParsedPart(*renderer, visit);
}

} // namespace rendercalls

/*
 * Finds the items of a design that stand for other pages. GetPageAreas renders the design for
 * layout only, walks the resulting parse and records each part whose item answers IPageAreaItem;
 * CollectPageLinks keeps the composite and group ones and reshapes them as links.
 */
#include "render/composition/pageareas.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/render.h"
#include "render/devices/componentcalls.h"
#include "render/composition/parsedparts.h"
#include "render/devices/rendercontext.h"

namespace {

constexpr int kPageAreasLine = 406;

// Other types are converted, so a kind held as the text "2" gives 2.
INT32 variantToLong(const VARIANT &value)
{
    if (value.vt == VT_I4)
        return value.lVal;
    Variant converted;
    converted.changeType(VT_I4, &value);
    return converted.lVal;
}

} // namespace

std::vector<PageArea> GetPageAreas(IImage *design)
{
    using namespace rendercalls;
    std::vector<PageArea> areas;
    if (!design)
        return areas;
    PageSize size;
    ComCheck(design->GetSize(&size));
    const hvzImage::THvzFrame source{size.units, size.width * 0.5, size.height * 0.5,
                                     size.width, size.height,      size.rotation};
    // The parse only lists the items, so no device size matters.
    RenderContext context = MakeRenderContext(RECT{0, 0, 1, 1});
    // The mapping still needs a target, so the design's frame is mapped to a frame of one by one.
    hvzImage::SetFrameMappingFromFrames(context.mapping, source, {0, 0, 0, 1.0, 1.0, 0});
    ForEachParsedPart(
        *design, context, source, kRenderLayout, kPageAreasLine,
        [&](const ComPtr<IImageParseItem> &part, const ComPtr<IImageParseItem> &parent, const ComPtr<IImage> &item) {
            ComPtr<IImage> parentItem;
            ComCheck(parent->GetImage(parentItem.put()));
            // Only items held directly by a container count. Returning here skips this one part
            // and the walk goes on.
            if (!parentItem || !QueryOptional<IImageItems>(parentItem))
                return;
            const auto pageArea = QueryOptional<IPageAreaItem>(item);
            if (!pageArea)
                return;
            PageArea area;
            ComCheck(part->GetFrame(&area.frame));
            // The placement comes from the item's hole interface, so a page area is expected to be
            // a hole as well.
            ComCheck(Required(QueryOptional<IHoleItem>(item)).GetPlacement(&area.placement));
            Variant kind, name;
            ComCheck(pageArea->GetKind(&kind));
            ComCheck(pageArea->GetName(&name));
            area.kind = variantToLong(kind);
            area.name = name.isEmpty() ? CString() : name.toText();
            area.properties = GetItemProperties(item.get());
            areas.push_back(std::move(area));
        });
    return areas;
}

std::vector<PageLink> CollectPageLinks(IImage *layout)
{
    std::vector<PageLink> links;
    for (PageArea &area : GetPageAreas(layout)) {
        if (area.kind != PageLink::kComposite && area.kind != PageLink::kGroup)
            continue;
        // The loop keeps the returned vector alive and nothing else uses it, so the properties can
        // be moved out of it. Areas of kinds 1, 3 and 2 give two links, of kinds 1 and 2, in that
        // order.
        links.push_back({area.kind, area.name, std::move(area.properties), area.frame, area.placement.fillMode});
    }
    return links;
}

/*
 * Joins several pack layouts end to end into one page with one set of cut marks.
 * OpenCompoundLayout reads just the layout file; the components are opened by LoadComponents when
 * GetImage or GetCutMarks first needs them, so a bad component shows up there and not on opening.
 * LoadComponents works out each component's turn and offset, the total size and the cuts, and
 * keeps them for later calls. GetImage then builds a new page from these values, copying the
 * components' items with their frames mapped. GetComponentFiles and ReadCompoundLayoutHeader need
 * only the layout file.
 */
#include "templates/designcompoundlayout.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/render.h"
#include "model/units.h"
#include "platform/com/comerror.h"
#include "templates/designkinds.h"
#include "templates/imagingobject.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

using hvzImage::THvzFrame;
using hvzImage::THvzRegion;

namespace {

constexpr const char *kCompoundLayoutSource = "jzb/ostrel/designcompoundlayout";

// Being noreturn, it can end a branch that has no value to give, as in the units test of
// LoadComponents.
[[noreturn]] void raiseLayoutFailure(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kCompoundLayoutSource, line);
}

// Whether a component of W x H goes turned a quarter (W across the paper) on paper P wide; m is
// one millimetre. A side that fits within a millimetre counts as fitting.
bool rotatedByFit(double P, double W, double H, double m)
{
    // a0 and a1 are the areas that land on the paper, the side running across being cut at P; t is
    // the full area with a millimetre off each side.
    const double a0 = std::min(P, H) * W; // not turned: H runs across
    const double a1 = std::min(P, W) * H; // turned: W runs across
    const double t = (H - m) * (W - m);
    // Equal areas, as when both sides fit the paper, put the longer side across: 6 x 4 is turned,
    // 4 x 6 is not.
    if (a0 == a1)
        return W > H;
    // Both ways fit within the tolerance, and the longer side again goes across. With P 100, W
    // 100.5, H 100 and m 1, a0 is 10050, a1 is 10000 and t is 9850.5, so the component is turned
    // and loses half a millimetre.
    if (a1 >= t && a0 >= t)
        return a0 > a1;
    if (a1 >= t)
        return true;
    if (a0 >= t)
        return false;
    // Neither way fits, so the larger printed area wins: P 100, W 200 and H 150 give 20000 not
    // turned against 15000 turned.
    return a1 > a0;
}

PageSize imageSize(CDesign &design)
{
    const ComPtr<IImageItems> items = design.GetImage(false);
    ComPtr<IImage> image;
    ComCheck(items.query(image));
    PageSize size;
    ComCheck(image->GetSize(&size));
    return size;
}

// An object of the image component; E_NOINTERFACE (no object) as the module's exception, another
// failure as a COM error.
template <class T> ComPtr<T> createObject(REFCLSID clsid, int line)
{
    ComPtr<T> object;
    const HRESULT hr = CreateImagingObject(clsid, object);
    // Success without an object is reported the same way, so callers may use the result without a
    // null test.
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !object))
        raiseLayoutFailure(E_NOINTERFACE, "E_NOINTERFACE", line);
    ComCheck(hr);
    return object;
}

// COM promises equal pointers for one object only when both are asked for IUnknown; other
// interface pointers of the same object may differ. Null equals nothing here, not even null.
bool sameObject(IUnknown *a, IUnknown *b)
{
    ComPtr<IUnknown> ua, ub;
    return a && b && SUCCEEDED(ComPtr<IUnknown>(a).query(ua)) && SUCCEEDED(ComPtr<IUnknown>(b).query(ub)) && ua == ub;
}

// A hole in the callers' sense: it holds a picture and is not a labeled image.
bool isHole(IImage *image)
{
    ComPtr<IPictureHolder> holder;
    ComPtr<ILabeledImageItem> labeled;
    const ComPtr<IImage> item(image);
    return SUCCEEDED(item.query(holder)) && FAILED(item.query(labeled));
}

THvzRegion mapRegion(const THvzRegion &region, const PageSize &page, const THvzFrame &placement)
{
    THvzRegion mapped = region;
    switch (region.kind) {
    case 1:
        mapped.frame = hvzImage::MapFrameThroughPlacement(region.frame, page, placement);
        break;
    case 2:
        // The count is capped at the size of the frames array, whatever the region claims.
        for (int i = 0; i < std::min<int>(region.count, THvzRegion::kMaxFrames); ++i)
            mapped.frames[i] = hvzImage::MapFrameThroughPlacement(region.frames[i], page, placement);
        break;
    default:
        mapped = THvzRegion();
        mapped.frame = THvzFrame{2, 0, 0, 1, 1, 0};
        break;
    }
    return mapped;
}

// Adds the top-level items of a component's image to the page, placed into `placement`.
void addComponentItems(IImageItems &page, IImage &image, const PageSize &size, const THvzFrame &placement, SHORT &key)
{
    // The renderer serves as a collector: the image is rendered into it, and the parts it recorded
    // are then walked one by one.
    const ComPtr<IImageRender> renderer = createObject<IImageRender>(CLSID_ImageRenderer, __LINE__);
    if (size.rotation != 0)
        throw hvzImage::IllegalMappingParameter();
    RenderContext context{};
    context.frame = THvzFrame{2, 0.5, 0.5, 1, 1, 0}; // the component's page onto itself
    ComCheck(image.Render(renderer.get(), 0, &context, &context.frame, nullptr, 0));

    LONG count = 0;
    ComCheck(renderer->GetCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IImageParseItem> part, parent;
        ComCheck(renderer->Item(Variant(int32_t(i)), part.put()));
        ComCheck(part->GetParent(parent.put()));
        if (!parent)
            continue;
        ComPtr<IImage> parentImage, item;
        ComCheck(parent->GetImage(parentImage.put()));
        // Only the component's own items: nested ones travel inside them.
        if (!sameObject(parentImage.get(), &image))
            continue;
        ComCheck(part->GetImage(item.put()));
        THvzFrame frame;
        THvzRegion clip;
        ComCheck(part->GetFrame(&frame));
        ComCheck(part->GetClip(&clip));

        THvzFrame mapped = hvzImage::MapFrameThroughPlacement(frame, size, placement);
        const THvzRegion mappedClip = mapRegion(clip, size, placement);
        // A mapped frame of 4 x 6 at rotation 0.25 becomes 6 x 4 at 0.25 + 0.75 = 1, brought back
        // to 0: it covers the same area, but the picture stands upright.
        if (placement.rotation != 0 && mapped.w != mapped.h && isHole(item.get())) {
            // A turned hole would show its picture turned: keep it upright.
            std::swap(mapped.w, mapped.h);
            mapped.rotation += 0.75;
            if (mapped.rotation >= 1)
                mapped.rotation -= 1;
        }
        VARIANT k{};
        k.vt = VT_I2;
        // The caller's counter runs on from one component to the next, so keys do not repeat
        // within the page.
        k.iVal = key++;
        ComCheck(page.Add(k, nullptr, &mapped, &mappedClip, item.get()));
    }
}

} // namespace

ComPtr<IImageItems> CDesignCompoundLayout::GetImage(bool fresh)
{
    // Must come first: the page size and the placements below use the units, lengths and offsets
    // it sets.
    LoadComponents();
    const bool leftRight = m_file.orientation == DesignCompoundLayoutFile::LeftRight;
    const ComPtr<IImageItems> page = createObject<IImageItems>(CLSID_ImageDocument, __LINE__);
    ComPtr<IImage> pageImage;
    ComCheck(page.query(pageImage));
    const PageSize pageSize{m_units, leftRight ? m_length : m_across, leftRight ? m_across : m_length, 0};
    ComCheck(pageImage->SetSize(&pageSize));

    SHORT key = 0;
    for (const Component &component : m_components) {
        // Placements go by the centre. A turned component of 4 x 6 at offset 6 has its height
        // along the strip, so its centre lies at 6 + 6 / 2 = 9; across the strip each one is
        // centred.
        const double along = component.offset + (component.rotated ? component.size.height : component.size.width) / 2;
        const double across = m_across / 2;
        // Width and height stay those of the unturned component, and the rotation does the
        // turning. On a strip running left to right a turned component needs the quarter turn; on
        // the other orientation an unturned one does, since its width must run down the page.
        THvzFrame placement{m_units,
                            leftRight ? along : across,
                            leftRight ? across : along,
                            component.size.width,
                            component.size.height,
                            leftRight == component.rotated ? 0.25 : 0};
        const ComPtr<IImageItems> items = component.design->GetImage(fresh);
        ComPtr<IImage> image;
        // A component without a usable image is left out, but its stretch of the strip stays
        // reserved because the offsets are already fixed.
        if (!items || FAILED(items.query(image)) || !image)
            continue;
        addComponentItems(*page, *image, component.size, placement, key);
    }
    return page;
}

// The first call opens the components and can raise whatever that raises.
const CCutMarks &CDesignCompoundLayout::GetCutMarks() const
{
    LoadComponents();
    return m_cutMarks;
}

std::vector<CString> CDesignCompoundLayout::GetComponentFiles() const
{
    std::vector<CString> files;
    for (const DesignCompoundLayoutFile::Component &component : m_file.components)
        files.push_back(m_file.ComponentPath(component));
    return files;
}

// Sets the components one behind another, `length` being the end of the strip so far. A failure on
// the way leaves the members and m_loaded as they were, so the next call starts over.
void CDesignCompoundLayout::LoadComponents() const
{
    if (m_loaded)
        return;
    int units = 0;
    if (m_file.paperSize.units == 0)
        units = UnitInches;
    else if (m_file.paperSize.units == 1)
        units = UnitMillimetres;
    else
        raiseLayoutFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);
    const double paper = m_file.paperSize.value;
    const double millimetre = units == UnitInches ? 1 / 25.4 : 1;

    // Built aside and kept only when every component opened.
    CCutMarks cuts = m_cutMarks;
    cuts.Reset();
    cuts.Units = units;
    cuts.Horizontal = m_file.orientation == DesignCompoundLayoutFile::LeftRight;
    std::vector<Component> components;
    double across = 0;
    double length = 0;

    const std::vector<DesignCompoundLayoutFile::Component> &files = m_file.components;
    for (size_t i = 0; i < files.size(); ++i) {
        CDesignLocation location;
        // Components of a database layout are found through the resolver; without one the location
        // stays as default-made.
        if (m_location.kind == CDesignLocation::KindDatabase) {
            if (m_location.resolver)
                location = m_location.resolver->Resolve(files[i].file);
        } else {
            location = CDesignLocation(m_file.ComponentPath(files[i]));
        }
        std::shared_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
        // The exact type is required, so a class derived from the pack layout is refused too.
        if (!design || typeid(*design) != typeid(CDesignPackLayout))
            raiseLayoutFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);

        const PageSize size = imageSize(*design);
        const double w = ConvertUnits(size.width, size.units, units);
        const double h = ConvertUnits(size.height, size.units, units);
        bool rotated = false;
        bool ownHard = false;
        const CCutMarks &own = design->GetCutMarks();
        if (!own.IsEmpty()) {
            // A component's own cut marks decide its turn, and the paper fit is asked only when it
            // has none.
            rotated = !own.Horizontal;
            for (const CCutMark &cut : own.Marks) {
                // Shifts the mark to the component's place on the strip: a cut at 2 in a component
                // that starts at 6 goes to 8. This needs `length` before the component is added to
                // it.
                cuts.Marks.push_back({ConvertUnits(cut.Offset, own.Units, units) + length, cut.Hard, false});
                ownHard = ownHard || cut.Hard;
            }
        } else {
            rotated = rotatedByFit(paper, w, h, millimetre);
        }
        across = std::max(across, rotated ? w : h);
        const double offset = length;
        length += rotated ? h : w;
        if (i + 1 < files.size() && files[i].cutAfter) {
            // The last component gets no cut after it. A cut counts as one between copies when
            // this component has no hard cut of its own and the next is the same file, itself
            // followed by a cut or last: for A, A with a cut after the first, i + 2 equals the
            // size of 2 and the flag is set.
            const DesignCompoundLayoutFile::Component &next = files[i + 1];
            // Cuts between copies of one layout are marked as such.
            const bool second =
                !ownHard && next.file.Compare(files[i].file) == 0 && (next.cutAfter || i + 2 == files.size());
            // `length` already includes this component, so the cut falls on its far end.
            cuts.Marks.push_back({length, true, second});
        }
        components.push_back({std::move(design), PageSize{units, w, h, size.rotation}, offset, rotated});
    }

    m_components = std::move(components);
    m_cutMarks = std::move(cuts);
    m_units = units;
    m_across = across;
    m_length = length;
    m_loaded = true;
}

// Without throwIfInvalid, a location that does not read as a compound layout gives null, so the
// caller can try another kind. The location is kept because LoadComponents finds database
// components through it.
std::unique_ptr<CDesignCompoundLayout> OpenCompoundLayout(const CDesignLocation &location, bool throwIfInvalid)
{
    auto layout = std::make_unique<CDesignCompoundLayout>();
    if (!layout->m_file.Read(location)) {
        if (throwIfInvalid)
            raiseLayoutFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);
        return nullptr;
    }
    layout->m_location = location;
    return layout;
}

// Opens none of the components, so a layout whose components are missing still gives its header.
CDesignHeader ReadCompoundLayoutHeader(const CString &path, bool throwIfInvalid)
{
    DesignCompoundLayoutFile file;
    if (!file.Read(CDesignLocation(path))) {
        if (throwIfInvalid)
            raiseLayoutFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);
        return CDesignHeader();
    }
    CDesignHeader header;
    header.type = 0;
    header.description = file.description;
    header.key = file.key;
    header.priceCode = file.priceCode;
    header.sizeCode = file.sizeCode;
    header.itemTags = file.limitCode;
    header.defaultItem = file.defaultItem;
    return header;
}

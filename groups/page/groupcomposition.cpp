// CGroupPage: its design for the photograph's orientation, the resize with its transform, the page
// size, the cut marks and the composition of each page mode.
#include "groups/page/grouppage.h"

#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/names.h"
#include "imaging/include/hvz/render.h"
#include "render/composition/compositionfill.h"
#include "render/devices/componentcalls.h"
#include "render/devices/renderitems.h"
#include "render/composition/resizeddesign.h"
#include "templates/designs.h"
#include "templates/designsizes.h"

#include <cmath>

using namespace hvzImage;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

constexpr int32_t kInches = 3;
constexpr int32_t kMillimetres = 4;
constexpr double kMillimetresPerInch = 25.4;
// The one mode for which RenderComposition is given true; other modes differ only in the design
// and the picture they ask for.
constexpr INT32 kFinalMode = 2;
// The parse only lists the design's items; its device rectangle does not matter.
constexpr RECT kParseRect{0, 0, 1000, 1000};

} // namespace

// Null when there are no designs. design and GetCutMarks dereference the result after testing
// hasDesign alone, so hasDesign must be false whenever this is null.
CTemplateSet *CGroupPage::templateSet()
{
    CDesigns *designs = GetDesigns();
    return designs ? &designs->GetGroups() : nullptr;
}

bool CGroupPage::photographIsLandscape()
{
    return !m_imageKey.IsEmpty() && GetDocument()->IsImageLandscape(m_imageKey);
}

ComPtr<IImage> CGroupPage::design(bool landscape, bool print)
{
    if (!hasDesign())
        return nullptr;
    return QueryOptional<IImage>(templateSet()->GetOrientedImage(m_designKey, landscape, print));
}

// Works out how the design is scaled and shifted to meet the requested size. The non-print design
// is measured even when buildComposition applies the result to the print one, so this relies on
// the two having the same size.
CGroupPage::ResizeTransform CGroupPage::GetResizeTransform(bool landscape)
{
    PageSize requested;
    INT32 mode = 0;
    if (!GroupResizeSize(m_resize, requested, mode))
        return {};
    const ComPtr<IImage> shown = design(landscape, false);
    if (!shown)
        return {};
    PageSize size;
    ComCheck(shown->GetSize(&size));
    // The request is brought to the design's units before the two are compared: 10 by 8 inches
    // against a design in millimetres becomes 254 by 203.2.
    const THvzSize target{size.units, ConvertUnits(requested.width, requested.units, size.units),
                          ConvertUnits(requested.height, requested.units, size.units), requested.rotation};
    return MakeGroupResizeTransform(size, target, mode);
}

ComPtr<IImage> CGroupPage::ApplyResize(IImage *base, const ResizeTransform &transform)
{
    // The specification is read again because the transform carries no target size. The copy's
    // size is given in the requested units, while the offsets stay in the design's.
    const PageSize requested = ParseSizeSpec(m_resize).size;
    return ResizedDesignCopy(base, {transform.scaleX, transform.scaleY, transform.offsetX, transform.offsetY},
                             {requested.units, requested.width, requested.height, 0});
}

// Answers in inches whatever the source units. A requested resize wins, and the design is measured
// only when there is none.
THvzSize CGroupPage::GetPageSize()
{
    PageSize size;
    INT32 mode = 0;
    if (!GroupResizeSize(m_resize, size, mode)) {
        const ComPtr<IImage> shown = design(photographIsLandscape(), false);
        if (!shown)
            return {kInches, 0, 0, 0};
        ComCheck(shown->GetSize(&size));
    }
    if (size.units == kInches)
        return {kInches, size.width, size.height, 0};
    // 254 by 203.2 millimetres gives 10 by 8 inches.
    if (size.units == kMillimetres)
        return {kInches, size.width / kMillimetresPerInch, size.height / kMillimetresPerInch, 0};
    // Other units are not converted: the answer is 0 by 0, as for a group without a design.
    return {kInches, 0, 0, 0};
}

CCutMarks CGroupPage::GetCutMarks()
{
    if (!hasDesign())
        return CCutMarks();
    CCutMarks marks = templateSet()->GetCutMarks(m_designKey);
    if (marks.IsEmpty())
        return marks;
    const bool landscape = photographIsLandscape();
    const ResizeTransform t = GetResizeTransform(landscape);
    if (t.IsIdentity())
        return marks;
    PageSize size;
    // Measured only for its units, which the transform's offsets are in.
    ComCheck(Required(design(landscape, false)).GetSize(&size));
    // The offset is in the design's units, the marks in their own.
    const double offset = ConvertUnits(marks.Horizontal ? t.offsetX : t.offsetY, size.units, marks.Units);
    // Scale first, then shift, since the offset is already in the resized page's terms: with a
    // scale of 0.5 and an offset of 1, a mark at 4 moves to 3.
    const double scale = marks.Horizontal ? t.scaleX : t.scaleY;
    for (CCutMark &mark : marks.Marks)
        mark.Offset = mark.Offset * scale + offset;
    return marks;
}

ComPtr<IImage> CGroupPage::GetComposition(INT32 mode)
{
    // The test is for the key, not the pointer, so a null composition is remembered too. Entries
    // must be dropped when anything the build reads changes, such as the names, the resize or the
    // photograph.
    const auto cached = m_compositions.find(mode);
    if (cached != m_compositions.end())
        return cached->second;
    // Built before the map is touched: if the build throws, no empty entry is left and the next
    // call tries again.
    ComPtr<IImage> composition = buildComposition(mode);
    m_compositions[mode] = composition;
    return composition;
}

ComPtr<IImage> CGroupPage::buildComposition(INT32 mode)
{
    if (!hasDesign())
        return nullptr;
    CTheDocument &document = *GetDocument();
    ComPtr<IImage> holder;
    // Stays true when the photograph is missing or gives no picture, so the landscape design is
    // then used.
    bool landscape = true;
    if (document.ImageExists(m_imageKey)) {
        holder = RenderImage({m_imageKey, CString()}, CString(), mode, true);
        if (holder)
            landscape = document.IsImageLandscape(m_imageKey);
    }
    // The parse walk needs the image component's renderer: without one the page fails first.
    ComPtr<IUnknown> object;
    ComPtr<IImageRender> renderer;
    if (FAILED(CoCreateInstance(CLSID_ImageRenderer, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(object.query(renderer)) || !renderer)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", "grouppage", __LINE__);
    // Mode 0 takes the screen design, any other mode the print one. The resize comes before the
    // filling, so that the walk below meets the items of the resized copy.
    ComPtr<IImage> filled = design(landscape, mode != 0);
    const ResizeTransform transform = GetResizeTransform(landscape);
    if (!transform.IsIdentity())
        filled = ApplyResize(&Required(filled), transform);
    RenderComposition(filled.get(), this, mode == kFinalMode, 0);

    ParseDesignInto(renderer.get(), filled.get(), kParseRect);
    LONG count = 0;
    ComCheck(renderer->GetCount(&count));
    // Item 0 is passed over, and the count is taken once, so replacing items in the body does not
    // move the end of the walk.
    for (LONG i = 1; i < count; ++i) {
        ComPtr<IImageParseItem> part;
        ComCheck(renderer->Item(Variant(int32_t(i)), part.put()));
        ComPtr<IImage> item;
        ComCheck(Required(part).GetImage(item.put()));
        // Tested first, so an item of these kinds is left alone even if it also answers as a hole
        // or a names block.
        if (QueryOptional<ILabeledImageItem>(item) || QueryOptional<IPageAreaItem>(item))
            continue;
        if (QueryOptional<IHoleItem>(item)) {
            // Without a picture the hole stays as the design has it, and the walk goes on to the
            // names.
            if (!holder)
                continue;
            ComPtr<IImageParseItem> parent;
            ComCheck(part->GetParent(parent.put()));
            ComPtr<IImage> container;
            ComCheck(Required(parent).GetImage(container.put()));
            // The hole is changed through the container that holds it, and the picture is set on
            // the item handed back, not on the one the parse listed.
            const ComPtr<IImage> copy =
                SetImageItemValues(QueryOptional<IImageItems>(container).get(), item.get(), true);
            ComCheck(Required(QueryOptional<IHoleItem>(copy)).SetPicture(holder.get()));
        } else if (const auto names = QueryOptional<INamesItem>(item)) {
            fillNames(*names);
        } else if (const auto columns = QueryOptional<IVerticalNamesItem>(item)) {
            fillNames(*columns);
        }
    }
    // Set last, when the content is complete. A composition that does not offer the interface is
    // returned without an identity.
    const PageDigest key = GetDigest();
    if (const auto identity = QueryOptional<IImageIdentity>(filled))
        ComCheck(identity->SetIdentity(key.data()));
    return filled;
}

void CGroupPage::fillNames(INamesBlock &names)
{
    // Rows the block already holds would otherwise stay ahead of the group's.
    ComCheck(names.Clear());
    for (UINT row = 0; row < m_names.GetRowCount(); ++row) {
        LONG index = 0;
        ComCheck(names.AddRow(m_names.GetRow(row).Description.GetString(), &index));
        // Names are added under the index AddRow gave, not the loop's own counter. A row without
        // places still adds its description, and a place with an empty name still adds an entry,
        // so later names keep their positions.
        for (UINT place = 0; place < m_names.GetPositionCount(row); ++place)
            ComCheck(names.AddName(index, PlaceName(m_names.GetPosition(row, place)).GetString()));
    }
}

/*
 * Works out where the cells of an item sheet lie and supplies the pictures for the sheet and its
 * cells. The constructor builds the block frames once, either from the grid items of a layout
 * template or from the form's counts, margins and gaps; both ways end in addGrid. Cell size comes
 * from the item design, so without that design there are no blocks. GetLayoutPicture and
 * itemPicture fill their slots on first success, and a missing template leaves its slot empty, so
 * the next call looks again. MakeCellPicture chains the bitmap and holder steps, which can also be
 * called separately.
 */
#include "packs/sheets/sheetpage.h"

#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/render.h"
#include "imaging/include/hvz/textitem.h"
#include "packs/layout/outputmark.h"
#include "packs/layout/packslayout.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "render/digests/digestfeed.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"
#include "render/devices/renderitems.h"
#include "templates/designs.h"

#include <QString>

#include <algorithm>

using hvzImage::THvzFrame;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

constexpr const char *kSheetPageSourceName = "sheetpage";
// Where a picture that lacks the interface it must have is reported.
constexpr int kLayoutInterfaceLine = 187;
constexpr int kCellBitmapLine = 456;
constexpr int kOverlayTextLine = 534;

constexpr int32_t kRelative = 2;
// The document's picture size code of the draft.
constexpr int kDraftSize = 4;
constexpr LONG kBitsPerPixel = 24;
// The prefix of a cell picture's identity, fed with its terminating zero.
constexpr char kCellIdentityTag[] = "image/draft/";
// The overlay mark's text: bold, dark, centred, in a band a third of the holder's height below its
// centre, four fifths of its width wide and a quarter of its height high.
constexpr uint32_t kOverlayFormatMask = CharFormat96::MaskBold | CharFormat96::MaskColour | CharFormat96::MaskFace;
// A COLORREF holds blue, green and red from high byte to low, so this is red 16, green 16, blue 0.
constexpr COLORREF kOverlayColour = 0x1010;
constexpr double kOverlayDrop = 1.0 / 3;
constexpr double kOverlayWidth = 4.0 / 5;
constexpr double kOverlayHeight = 1.0 / 4;
constexpr int32_t kCentred = 1;

// Never returns, so callers may use the pointer they tested straight after the check.
[[noreturn]] void raiseNoInterface(int line)
{
    throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", kSheetPageSourceName, line);
}

// The slot of an item picture.
size_t itemSlot(int face, bool load, bool landscape)
{
    // Gives each combination its own place in m_itemPictures: face 1, not loaded, landscape is 4 +
    // 0 + 1 = 5, and the highest is 4 + 2 + 1 = 7, the last of the 8 slots.
    return size_t(face) * 4 + (load ? 2 : 0) + (landscape ? 1 : 0);
}

// The duplex flags of the design: 1, 2 or 0.
int duplexOf(const CSheetDesign &design)
{
    // Tested first, so Duplex1 wins when both flags are set.
    if (design.Flags & CSheetDesign::Duplex1)
        return 1;
    if (design.Flags & CSheetDesign::Duplex2)
        return 2;
    return 0;
}

// Moves every element of the picture by (dx, dy) in the picture's units: its frame's centre and,
// where its clip is one frame not in relative units, that frame too. A frame in relative units moves
// by the fraction of the picture the distance is.
void moveElements(IImage &picture, const PageSize &size, double dx, double dy)
{
    const ComPtr<IImageItems> items = QueryOptional<IImageItems>(ComPtr<IImage>(&picture));
    LONG count = 0;
    ComCheck(Required(items).GetCount(&count));
    // In a picture 100 wide, a dx of -50 moves a relative frame by -0.5. A zero width or height
    // gives no shift instead of a division by zero. Other frames get the distance converted from
    // the picture's units to their own.
    auto shift = [&](THvzFrame &frame) {
        if (frame.units == kRelative) {
            frame.cx += size.width != 0 ? dx / size.width : 0;
            frame.cy += size.height != 0 ? dy / size.height : 0;
        } else {
            frame.cx += hvzImage::ConvertUnits(dx, size.units, frame.units);
            frame.cy += hvzImage::ConvertUnits(dy, size.units, frame.units);
        }
    };
    for (LONG i = 0; i < count; ++i) {
        const Variant key{int32_t(i)};
        THvzFrame frame;
        ComCheck(items->GetItemFrame(key, &frame));
        shift(frame);
        ComCheck(items->SetItemFrame(key, &frame));
        hvzImage::THvzRegion clip;
        ComCheck(items->GetItemClip(key, &clip));
        if (clip.kind == 1 && clip.frame.units != kRelative) {
            shift(clip.frame);
            ComCheck(items->SetItemClip(key, &clip));
        }
    }
}

} // namespace

CSheetPage::CSheetPage(CTheDocument *document, const CSheetDesigns &designs) : CPage(document), m_designs(designs)
{
    InvalidateSheets();
    // Needs m_designs, already copied from the argument; later changes to the caller's designs do
    // not reach these blocks.
    buildBlocks();
}

CSheetPage::~CSheetPage() = default;

INT32 CSheetPage::GetRepeatCount()
{
    return GetDesign().DuplicatePlace == 1 ? GetDesign().DuplicateCount : 1;
}

hvzImage::THvzSize CSheetPage::GetPageSize()
{
    const PackSize inches = GetSizeInInches(GetSheetSize());
    return {kInches, inches.width, inches.height, 0};
}

CCutMarks CSheetPage::GetCutMarks()
{
    CDesigns *designs = GetDesigns();
    const CSheetDesign &design = GetDesign();
    if (!design.Layout.IsEmpty() && designs && designs->GetSheetLayouts().Contains(design.Layout))
        return designs->GetSheetLayouts().GetCutMarks(design.Layout);
    return {};
}

CString CSheetPage::GetBlockName(size_t index)
{
    return CString(QString("block%1").arg(index));
}

PageSize CSheetPage::GetSheetSize()
{
    const CSheetDesign &design = GetDesign();
    // This zero size is what callers get when neither the layout template nor the item design can
    // be found.
    PageSize size{kInches, 0, 0, 0};
    if (design.Flags & CSheetDesign::UsesLayout) {
        CDesigns *designs = GetDesigns();
        if (designs && designs->GetSheetLayouts().Contains(design.Layout)) {
            const ComPtr<IImageItems> picture = designs->GetSheetLayouts().GetVersionImage(design.Layout, false);
            ComCheck(Required(QueryOptional<IImage>(picture)).GetSize(&size));
        }
    } else if (design.FormExplicitSize) {
        size = {design.FormUnits, design.FormWidth, design.FormHeight, 0};
    } else {
        // Cells, two equal margins and the gaps between cells add up to the sheet: 3 cells of 50
        // with a margin of 5 and a gap of 2 give 150 + 10 + 4 = 164. FormGapVertical separates
        // columns and FormGapHorizontal separates rows. addFormBlocks places its cells by the same
        // sums, so change both together.
        double cellWidth = 0, cellHeight = 0;
        if (cellSize(cellWidth, cellHeight))
            size = {design.FormUnits,
                    design.FormNoAcross * cellWidth + 2 * design.FormMarginLeft +
                        (design.FormNoAcross - 1) * design.FormGapVertical,
                    design.FormNoDown * cellHeight + 2 * design.FormMarginTop +
                        (design.FormNoDown - 1) * design.FormGapHorizontal,
                    0};
    }
    // A template's picture may bring a rotation of its own; callers get the size without it.
    size.rotation = 0;
    return size;
}

ComPtr<IImage> CSheetPage::GetLayoutPicture(bool load)
{
    ComPtr<IImage> &slot = m_layoutPictures[load ? 1 : 0];
    if (slot)
        return slot;
    const CSheetDesign &design = GetDesign();
    if (design.Flags & CSheetDesign::UsesLayout) {
        CDesigns *designs = GetDesigns();
        if (!designs || !designs->GetSheetLayouts().Contains(design.Layout))
            return nullptr;
        slot = QueryOptional<IImage>(designs->GetSheetLayouts().GetVersionImage(design.Layout, load));
        if (!slot)
            raiseNoInterface(kLayoutInterfaceLine);
        return slot;
    }
    ComPtr<IImage> blank;
    if (FAILED(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IImage::iid(),
                                reinterpret_cast<void **>(blank.put()))) ||
        !blank)
        raiseNoInterface(kLayoutInterfaceLine);
    const PageSize size = GetSheetSize();
    ComCheck(blank->SetSize(&size));
    // Both slots share one blank page, so the load flag makes no difference for a form. They are
    // filled only after SetSize succeeded, so a page without its size is never kept.
    m_layoutPictures = {blank, blank};
    return blank;
}

ComPtr<IImage> CSheetPage::GetItemPicture(bool load, bool landscape)
{
    // Without duplex the face selects only the slot, as itemPicture then leaves the design whole
    // for either face.
    return itemPicture(duplexOf(GetDesign()) != 0 && IsBackSide() ? 1 : 0, load, landscape);
}

ComPtr<IImage> CSheetPage::itemPicture(int face, bool load, bool landscape)
{
    ComPtr<IImage> &slot = m_itemPictures[itemSlot(face, load, landscape)];
    if (slot)
        return slot;
    CDesigns *designs = GetDesigns();
    const CString &key = m_designs.Item;
    if (!designs || !designs->GetPackPlates(false).Contains(key))
        return nullptr;
    ComPtr<IImage> picture =
        &Required(QueryOptional<IImage>(designs->GetPackPlates(false).GetOrientedImage(key, landscape, load)));
    // A duplex design holds both faces in one picture. The halving changes size and elements, so
    // it is done on a clone and the picture from the pack plates is left as it was.
    if (const int duplex = duplexOf(GetDesign())) {
        ComPtr<IImage> copy;
        ComCheck(picture->Clone(copy.put()));
        PageSize size;
        ComCheck(copy->GetSize(&size));
        // The full size has to be kept, because size is halved before moveElements runs and
        // relative frames move by fractions of the whole picture.
        const PageSize whole = size;
        // Duplex 1 keeps the right half on face 0, duplex 2 the bottom half on face 1.
        if (duplex == 1) {
            // With a width of 100, face 0 moves everything by -50, so an element centred at 75
            // lands at 25 on a picture 50 wide. Face 1 is not moved and keeps the left half.
            size.width /= 2;
            if (face == 0)
                moveElements(*copy, whole, -whole.width / 2, 0);
        } else {
            // The same on the other axis, with the faces swapped: at a height of 80, face 1 brings
            // an element from 60 to 20, while face 0 keeps the top half unmoved.
            size.height /= 2;
            if (face == 1)
                moveElements(*copy, whole, 0, -whole.height / 2);
        }
        ComCheck(copy->SetSize(&size));
        picture = copy;
    }
    // Stored last, so an exception in the steps above leaves the slot empty and the next call
    // starts afresh.
    slot = picture;
    return slot;
}

bool CSheetPage::cellSize(double &width, double &height)
{
    // Either face would do, since both halves of a duplex design have the same size. Portrait is
    // enough too, because the sides are put in order below. On false, width and height are left
    // untouched.
    const ComPtr<IImage> item = itemPicture(1, false, false);
    if (!item)
        return false;
    PageSize size;
    ComCheck(item->GetSize(&size));
    const CSheetDesign &design = GetDesign();
    const double w = hvzImage::ConvertUnits(size.width, size.units, design.FormUnits);
    const double h = hvzImage::ConvertUnits(size.height, size.units, design.FormUnits);
    // An item of 90 x 50 gives cells of 90 x 50 for landscape and 50 x 90 otherwise, whichever way
    // the design itself lies.
    width = design.FormLandscape ? std::max(w, h) : std::min(w, h);
    height = design.FormLandscape ? std::min(w, h) : std::max(w, h);
    return true;
}

void CSheetPage::buildBlocks()
{
    const ComPtr<IImage> layout = GetLayoutPicture(false);
    // Both pictures must exist before any block is made; addFormBlocks relies on this check.
    if (!layout || !itemPicture(1, false, false))
        return;
    if (GetDesign().Flags & CSheetDesign::UsesLayout)
        addLayoutBlocks(*layout);
    else
        addFormBlocks();
}

// Frames hold centres, so firstX and firstY are the centre of the first cell and the steps run
// from centre to centre. The order of adding is the block index that GetBlockName numbers.
void CSheetPage::addGrid(int across, int down, double firstX, double firstY, double stepX, double stepY, double width,
                         double height)
{
    const CSheetDesign &design = GetDesign();
    const int count = across * down;
    for (int i = 0; i < count; ++i) {
        // Flow 1 fills column by column, other values row by row. With 3 across and 2 down, index
        // 1 is column 0, row 1 for flow 1, but column 1, row 0 otherwise. A zero across or down
        // makes count 0, so these divisions are not reached.
        const int column = design.Flow == 1 ? i / down : i % across;
        const int row = design.Flow == 1 ? i % down : i / across;
        m_blocks.push_back({design.FormUnits, firstX + column * stepX, firstY + row * stepY, width, height, 0});
    }
}

void CSheetPage::addLayoutBlocks(IImage &layout)
{
    const CSheetDesign &design = GetDesign();
    PageSize size;
    ComCheck(layout.GetSize(&size));
    // The whole sheet as a frame around its own centre, the parent into which the part frames are
    // mapped.
    const THvzFrame page{size.units, size.width / 2, size.height / 2, size.width, size.height, 0};
    const ComPtr<IImageRender> parts = CreateImageRenderItem(&layout, kUnitRect);
    LONG count = 0;
    ComCheck(Required(parts).GetCount(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IImageParseItem> part;
        ComCheck(parts->GetItem(Variant(int32_t(i)), part.put()));
        if (!part)
            continue;
        ComPtr<IImage> item;
        ComCheck(part->GetImage(item.put()));
        const ComPtr<IGridItem> grid = QueryOptional<IGridItem>(item);
        // Only parts that offer IGridItem become blocks; the template's other items are passed
        // over.
        if (!grid)
            continue;
        THvzFrame frame;
        ComCheck(part->GetFrame(&frame));
        frame = hvzImage::MapFrameIntoParent(page, frame);
        // Converted after the mapping, because addGrid labels every block with FormUnits.
        if (frame.units != design.FormUnits)
            frame = hvzImage::ConvertRectUnits(frame, design.FormUnits);
        SHORT across = 1, down = 1;
        ComCheck(grid->GetAcross(&across));
        ComCheck(grid->GetDown(&down));
        const double cellWidth = frame.w / across;
        const double cellHeight = frame.h / down;
        // An unrotated grid of 3 x 2 centred at (50, 40), 60 wide and 40 high, has cells of 20 x
        // 20 and its corner at (20, 20), so the first cell is centred at (30, 30). The cells
        // touch, so the step equals the cell size.
        const hvzImage::PlanePoint corner =
            hvzImage::RotatePoint(frame.cx - frame.w / 2, frame.cy - frame.h / 2, frame.cx, frame.cy, frame.rotation);
        addGrid(across, down, corner.x + cellWidth / 2, corner.y + cellHeight / 2, cellWidth, cellHeight, cellWidth,
                cellHeight);
    }
}

void CSheetPage::addFormBlocks()
{
    const CSheetDesign &design = GetDesign();
    double cellWidth = 0, cellHeight = 0;
    // The result needs no test, as buildBlocks has already found the same item picture.
    cellSize(cellWidth, cellHeight);
    // With a margin of 5, cells of 50 and a gap of 2, three columns are centred at 30, 82 and 134;
    // the last ends at 159, which leaves the right margin of 5 on a sheet of 164.
    addGrid(design.FormNoAcross, design.FormNoDown, design.FormMarginLeft + cellWidth / 2,
            design.FormMarginTop + cellHeight / 2, cellWidth + design.FormGapVertical,
            cellHeight + design.FormGapHorizontal, cellWidth, cellHeight);
}

ComPtr<IImage> CSheetPage::MakeCellPicture(const CString &imageId, bool draft, LONG budget)
{
    const IBitmapPtr picture = MakeCellBitmap(imageId, draft, budget);
    return picture ? MakeCellHolder(imageId, draft, budget, picture.get()) : nullptr;
}

ComPtr<IBitmap> CSheetPage::MakeCellBitmap(const CString &imageId, bool draft, LONG budget)
{
    IBitmapPtr picture = GetDocument()->GetImagePicture(imageId, draft ? kDraftSize : kPreparedSize);
    // Without a budget the document's own picture is handed out, not a copy, so callers must not
    // alter it.
    if (!picture || budget == kNoBudget)
        return picture;
    ComPtr<IBitmap> reduced;
    try {
        reduced = CreateBitmapObject();
    } catch (const _com_error &) {
        // Every way of failing to make the copy is the page's interface failure below.
    }
    if (!reduced)
        raiseNoInterface(kCellBitmapLine);
    // ReduceToPixels works on the object it is called on, so a copy is reduced and the document's
    // picture keeps its resolution.
    ComCheck(reduced->CopyFrom(picture.get()));
    ComCheck(reduced->ReduceToPixels(budget, kBitsPerPixel));
    return reduced;
}

ComPtr<IImage> CSheetPage::MakeCellHolder(const CString &imageId, bool draft, LONG budget, IBitmap *picture)
{
    // The identity covers the image id, the draft flag and the budget, because each of them can
    // change the resulting picture. Leaving one out would give different pictures the same
    // identity, and changing the order would change every identity.
    DigestFeed feed;
    feed.Tag(kCellIdentityTag);
    const QString &units = imageId.qstring();
    feed.Units(reinterpret_cast<const char16_t *>(units.utf16()), size_t(units.size()));
    feed.Int32(draft ? 1 : 0);
    feed.Int32(budget);
    BYTE identity[kImageIdentityBytes];
    feed.DigestInto(identity);

    CTheDocument &document = *GetDocument();
    const IBitmapPtr mask = document.GetImageMaskPicture(imageId, 0);
    const IBitmapPtr background = document.GetImageBackgroundImage(imageId);
    // The name is made once: every cell shares it.
    static const QString transformName = QString::fromUtf16(kIcmTransformProperty);
    const Variant type(int32_t(document.GetImageType(imageId)));
    // Holds a pointer to type, so that local must live until CreateImageHolderItem has returned.
    const ImageHolderProperty transform{transformName, &type};
    const ComPtr<IImage> item = CreateImageHolderItem(
        picture, mask.get(), background.get(), PlacementOf(document.GetImageCropScale(imageId)), identity, &transform);
    Required(item);
    return item;
}

void CSheetPage::DrawOverlayMark(IImageItems *items, IImage *holder)
{
    THvzFrame frame;
    // The holder itself is the key, so it must already be among the items when the mark is drawn.
    ComCheck(Required(ComPtr<IImageItems>(items)).GetItemFrame(Variant(static_cast<IUnknown *>(holder)), &frame));
    ComPtr<ITextItem> text;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, ITextItem::iid(),
                                reinterpret_cast<void **>(text.put()))) ||
        !text)
        raiseNoInterface(kOverlayTextLine);
    // Both are further interfaces of the one text object, so the formatting set below shows in the
    // item added at the end.
    const ComPtr<IRichTextParagraphs> paragraphs = QueryOptional<IRichTextParagraphs>(text);
    const ComPtr<IImage> item = QueryOptional<IImage>(text);
    if (!paragraphs || !item)
        raiseNoInterface(kOverlayTextLine);
    ParagraphFormat16 paragraph;
    paragraph.mask = ParagraphFormat16::MaskAlignment;
    paragraph.alignment = kCentred;
    ComCheck(paragraphs->SetFormat(0, 1, &paragraph));
    CharFormat96 format;
    format.mask = kOverlayFormatMask;
    format.effects = CharFormat96::EffectBold;
    format.colour = kOverlayColour;
    const std::u16string face(kOutputMarkFontFace);
    // Copies the characters without checking a length, so the font name must fit into format.face.
    std::copy(face.begin(), face.end(), format.face);
    // Comes before SetText, as an insertion format applies to text put in afterwards.
    ComCheck(text->SetInsertionFormat(&format));
    const std::u16string mark(kOutputMarkProperty);
    ComCheck(text->SetText(mark.c_str(), LONG(mark.size())));
    // For a holder 90 wide and 60 high centred at y 100, the band is centred at y 120, 72 wide and
    // 15 high. It runs from 112.5 to 127.5, inside the holder's lower edge at 130.
    const THvzFrame band{
        frame.units,   frame.cx, frame.cy + frame.h * kOverlayDrop, frame.w * kOverlayWidth, frame.h * kOverlayHeight,
        frame.rotation};
    // Adding comes last, so a failure while building the text leaves the items unchanged.
    ComCheck(items->Add(Variant(), nullptr, &band, nullptr, item.get()));
}

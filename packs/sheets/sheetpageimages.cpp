/*
 * Lays a list of images out on the blocks of a sheet page and hands out the resulting pictures,
 * numbers and field values. The constructor orders the images and Distribute cuts them into parts;
 * once SelectVariant has picked a part, composition clones the layout, adds named holes for the
 * blocks and replaces them with cells kept per image. Screen cells start empty and get their draft
 * pictures later through FillStep or FinishPreparation, which share the counter m_step. A change
 * of part or distribution goes through forgetPlacedCells, which sends placed modes back to state
 * 2, so the next request composes them again.
 */
#include "packs/sheets/sheetpageimages.h"

#include "document/document.h"
#include "document/images/onerror.h"
#include "foundation/text/md5.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "model/details/details.h"
#include "packs/layout/pagecodes.h"
#include "packs/layout/sharedholes.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "render/composition/compositionfill.h"
#include "render/digests/digestfeed.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"
#include "render/infosources/imageinfosource.h"
#include "render/devices/renderdevice.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <set>

using hvzImage::THvzFrame;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

constexpr const char *kSourceName = "sheetpageimages";
// Fixed numbers handed on as the line argument of errors and shared holes; they do not follow the
// position of the code that uses them.
constexpr int kNoBlocksLine = 566;
constexpr int kBadModeLine = 287;
constexpr int kNoLayoutLine = 631;
constexpr int kBlockHoleLine = 663;
constexpr int kCellHoleLine = 754;
constexpr int kCellInterfacesLine = 762;

constexpr INT32 kScreenMode = 0;
// Bounds the index into m_modes, so it has to agree with the size of that array.
constexpr INT32 kModeCount = 3;
// Pixels shared by all blocks of a sheet, and the bounds of one cell's share.
constexpr LONG kDraftPixels = 2097152;
// Divided by the block count, then clamped: 100 blocks give 20971 draft and 10485 final pixels a
// cell, while a single block gets kMostBudget for both. The lower bound takes over above 512
// blocks for drafts and above 256 for finals.
constexpr LONG kFinalPixels = 1048576;
constexpr LONG kLeastBudget = 4096;
constexpr LONG kMostBudget = 524288;
// The field lookups' flag to ask the page's child sources.
constexpr UINT32 kChildSourcesFlag = 0x2;
constexpr char kFolderPictureTag[] = "image/";
constexpr double kQuarterTurn = 0.25;

[[noreturn]] void raise(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kSourceName, line);
}

bool isSet(const VARIANT &value)
{
    return value.vt != VT_EMPTY;
}

// An empty text is no answer: the value stays untouched and the caller's lookup goes on to its
// next source.
bool answerText(const CString &text, VARIANT *value)
{
    if (text.IsEmpty())
        return false;
    *value = Variant(text).detach();
    return true;
}

// The ids as a set, each id's rank worked out once: in id order every id goes in at the end of the
// set without a search (of ids that rank equal, the first listed stays).
ImageKeySet idSetOf(const IdList &ids)
{
    std::vector<IdKey> keys(ids.begin(), ids.end());
    std::stable_sort(keys.begin(), keys.end(), IdLess());
    ImageKeySet set;
    for (const IdKey &key : keys)
        set.insert(set.end(), key.id());
    return set;
}

} // namespace

// The page's fields after those of one image.
class CSheetPageImages::CPageObjectInfoSource : public CInfoSource {
public:
    CPageObjectInfoSource(CSheetPageImages &page, const CString &imageId)
        : CInfoSource(page.GetDocument()), m_page(page), m_image(page.GetDocument(), imageId)
    {
    }
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        // The image is asked first, so a field known to both gets the image's value, and the page
        // is asked just for what the image leaves open.
        return m_image.GetValue(object, field, flags, value, kind) ||
               m_page.GetValue(object, field, flags, value, kind);
    }

private:
    // Held by reference, so a source must not outlive its page; fillCellItem keeps one on the
    // stack for the length of a single rendering.
    CSheetPageImages &m_page;
    CImageInfoSource m_image;
};

// The page's fields over the images of the selected part: a source of several objects.
class CSheetPageImages::CMultipleObjectInfoSource : public CInfoSource {
public:
    CMultipleObjectInfoSource(CSheetPageImages &page, IdList images)
        : CInfoSource(page.GetDocument()), m_page(page), m_images(std::move(images))
    {
    }
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        return m_page.GetValue(object, field, flags, value, kind);
    }
    bool IsMultiple() override { return true; }
    const IdList &GetImages() const { return m_images; }

private:
    CSheetPageImages &m_page;
    IdList m_images;
};

// A null list is replaced by an empty one, so m_images can be dereferenced everywhere without a
// check. Errors while distributing are swallowed here; m_stale then stays true and a later
// RefreshSheets or composition tries again.
CSheetPageImages::CSheetPageImages(CTheDocument *document, const CString &sheetName, ImageList images,
                                   const CSheetDesigns &designs)
    : CSheetPage(document, designs), m_sheetName(sheetName),
      m_images(images ? std::move(images) : std::make_shared<const IdList>())
{
    for (INT32 mode = 0; mode < kModeCount; ++mode) {
        m_modes[mode].mode = mode;
        // Just the final mode asks for loaded pictures; the flag goes on to the layout, the cell
        // designs and the rendering of both.
        m_modes[mode].load = mode == kFinalMode;
    }
    orderImages();
    Distribute(false);
}

// The listed images are not noted when the page is made: pages are made to count and spread their
// images far more often than they are asked which images they show.
ImageKeySet CSheetPageImages::GetInfoSourceImages()
{
    ImageKeySet images = idSetOf(*m_images);
    const ImageKeySet noted = CSheetPage::GetInfoSourceImages();
    // Inserting leaves an element already in the set alone, which is what lets a listed id win
    // over a noted one of equal rank.
    images.insert(noted.begin(), noted.end());
    return images;
}

// The page base disconnects the holes still bound.
CSheetPageImages::~CSheetPageImages() = default;

void CSheetPageImages::orderImages()
{
    // By number, then list position, so that the first listed image of a number stays.
    std::vector<std::pair<int, int>> byNumber;
    byNumber.reserve(size_t(m_images->size()));
    for (int i = 0; i < m_images->size(); ++i)
        byNumber.emplace_back(GetDocument()->GetImageNumber(m_images->at(i)), i);
    // Pairs sort by number and then by position. Numbers 5, 3, 5 at positions 0, 1, 2 become
    // (3,1), (5,0), (5,2), and the loop below keeps positions 1 and 0.
    std::sort(byNumber.begin(), byNumber.end());
    m_ordered.clear();
    m_ordered.reserve(int(byNumber.size()));
    for (size_t i = 0; i < byNumber.size(); ++i)
        if (i == 0 || byNumber[i].first != byNumber[i - 1].first)
            m_ordered.push_back(m_images->at(byNumber[i].second));
    m_stale = true;
    m_step = -1;
}

// Replaces the parts and deselects the current one, so a part has to be selected again after a
// success. If an error interrupts the work, m_stale keeps its value and the next request can
// retry.
bool CSheetPageImages::Distribute(bool raiseErrors)
{
    try {
        const size_t blocks = GetBlockCount();
        if (blocks == 0) {
            m_draftBudget = m_finalBudget = kNoBudget;
            // Without blocks the page counts as up to date but not distributed: RefreshSheets then
            // answers false without another try, whereas composition tries again because it tests
            // m_distributed too.
            m_distributed = m_stale = false;
            if (raiseErrors)
                raise(E_FAIL, "E_FAIL", kNoBlocksLine);
            return false;
        }
        m_draftBudget = std::clamp(LONG(kDraftPixels / LONG(blocks)), kLeastBudget, kMostBudget);
        m_finalBudget = std::clamp(LONG(kFinalPixels / LONG(blocks)), kLeastBudget, kMostBudget);
        const CSheetDesign &design = GetDesign();
        // A DuplicatePlace of 1 means one slot per image here; otherwise DuplicateCount slots, and
        // a count of zero or less yields no parts at all.
        const size_t copies = design.DuplicatePlace != 1 ? size_t(std::max<int>(design.DuplicateCount, 0)) : 1;
        m_parts.clear();
        for (size_t i = 0; i < size_t(m_ordered.size()); ++i)
            for (size_t j = 0; j < copies; ++j) {
                // Copies take neighbouring slots. Images A, B, C with 2 copies on 4 blocks fill
                // slots 0 to 5: part 0 holds A A B B and part 1 holds C C. The slot grows by one
                // per turn, so adding a single part when the quotient reaches the size is enough.
                const size_t slot = i * copies + j;
                if (slot / blocks >= m_parts.size())
                    m_parts.emplace_back();
                m_parts[slot / blocks].push_back(m_ordered[int(i)]);
            }
        // The cells placed for the old parts go with them.
        m_currentPart = -1;
        forgetPlacedCells();
        m_distributed = true;
        m_stale = false;
        return true;
    } catch (...) {
        if (raiseErrors)
            throw;
        return false;
    }
}

bool CSheetPageImages::RefreshSheets()
{
    if (m_stale)
        Distribute(false);
    return m_distributed;
}

const IdList *CSheetPageImages::currentPart() const
{
    if (m_currentPart < 0 || size_t(m_currentPart) >= m_parts.size())
        return nullptr;
    return &m_parts[size_t(m_currentPart)];
}

// Selecting the part already shown keeps the placed cells, so pictures that were filled in are not
// made again.
void CSheetPageImages::SelectVariant(INT32 index)
{
    // An index naming no part selects none.
    if (index < 0 || size_t(index) >= m_parts.size())
        index = -1;
    if (index == m_currentPart)
        return;
    m_currentPart = index;
    forgetPlacedCells();
}

// State 3 drops to 2 and state 0 stays, since nothing was built there yet. The cells map itself is
// kept until composition rebuilds the mode; just the pointers into it and the folder shared by the
// part's images are dropped.
void CSheetPageImages::forgetPlacedCells()
{
    for (ModeRecord &record : m_modes) {
        if (record.state == 3)
            record.state = 2;
        record.placed.clear();
    }
    m_fieldsLoaded = false;
    m_commonFolder.Empty();
}

IdList CSheetPageImages::GetPartImagesForFields() const
{
    IdList ids;
    if (const IdList *part = currentPart())
        for (const CString &id : *part)
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
    return ids;
}

ComPtr<IImage> CSheetPageImages::GetComposition(INT32 mode)
{
    if (mode < 0 || mode >= kModeCount)
        raise(E_UNEXPECTED, "E_UNEXPECTED", kBadModeLine);
    return composition(m_modes[mode]);
}

// Moves a mode from state 0 through 2 to 3 and returns its picture. In state 3 with a valid
// distribution the kept picture is returned as it is. If placing throws, the state remains 2, so
// the next request starts placing from the beginning.
ComPtr<IImage> CSheetPageImages::composition(ModeRecord &record)
{
    try {
        // This build comes before the distribution is looked at, so a missing layout raises even
        // on a page that cannot be distributed, and such a page still has a picture to return.
        if (record.state == 0) {
            record.picture = buildPagePicture(record);
            record.state = 2;
        }
        // The order of the tests matters: a successful Distribute resets state 3 to 2, and the
        // state is read after it. Swapped, a stale page would return the picture of its old parts.
        if (((m_distributed && !m_stale) || Distribute(false)) && record.state == 2) {
            // The events are released while the cells still hold their holes; after the map is
            // cleared the holes could no longer be reached from here.
            for (auto &entry : record.cells)
                ReleaseImageEvents(entry.second.hole.get());
            record.placed.clear();
            record.cells.clear();
            // A fresh clone is needed because the earlier picture may have had its blocks replaced
            // by cells. The block holes go in next, since placeCell finds its target by block
            // name.
            record.picture = buildPagePicture(record);
            addBlockHoles(*record.picture);
            if (const IdList *part = currentPart())
                for (size_t block = 0; block < size_t(part->size()); ++block)
                    record.placed.push_back(&placeCell(record, block, (*part)[int(block)]));
            // Placing any mode restarts the preparation steps, not just the screen mode. Cells
            // that already show a picture are passed over when the steps run again.
            m_step = -1;
            record.state = 3;
        }
        record.failed = false;
        return record.picture;
    } catch (...) {
        record.failed = true;
        throw;
    }
}

ComPtr<IImage> CSheetPageImages::buildPagePicture(ModeRecord &record)
{
    const ComPtr<IImage> layout = GetLayoutPicture(record.load);
    if (!layout)
        raise(E_FAIL, "E_FAIL", kNoLayoutLine);
    ComPtr<IImage> picture;
    // Work goes on in a clone, so that rendering and the added holes do not alter the layout
    // picture the page base handed out.
    ComCheck(layout->Clone(picture.put()));
    if (currentPart()) {
        CMultipleObjectInfoSource source(*this, GetPartImagesForFields());
        RenderComposition(picture.get(), &source, record.load, 0);
    }
    return picture;
}

// One hole is shared by the blocks under their different names. A block that gets no cell, as on a
// last part that is not full, keeps it.
void CSheetPageImages::addBlockHoles(IImage &picture)
{
    const ComPtr<IImage> hole = CreateSharedHole(kSourceName, kBlockHoleLine);
    const ComPtr<IImageItems> items = QueryOptional<IImageItems>(ComPtr<IImage>(&picture));
    for (size_t i = 0; i < GetBlockCount(); ++i)
        ComCheck(Required(items).Add(Variant(GetBlockName(i)), nullptr, &GetBlocks()[i], nullptr, hole.get()));
}

// Returns the cell kept for the image in this mode or builds it. The new cell enters the map as
// the last act, so a failure on the way leaves no half-built cell behind.
CSheetPageImages::Cell &CSheetPageImages::cellOf(ModeRecord &record, const CString &imageId)
{
    const IdKey key(imageId);
    const auto found = record.cells.find(key);
    if (found != record.cells.end())
        return found->second;
    CTheDocument &document = *GetDocument();
    const bool exists = document.ImageExists(imageId);
    // An image the document does not have is never asked for its orientation and gets the item
    // design for the non-landscape case.
    const bool landscape = exists && document.IsImageLandscape(imageId);
    Cell cell;
    cell.hole = CreateSharedHole(kSourceName, kCellHoleLine);
    cell.holeItem = QueryOptional<IHoleItem>(cell.hole);
    if (!cell.holeItem)
        raise(E_FAIL, "E_FAIL", kCellInterfacesLine);
    ComCheck(cell.hole->CorrectPlacement(0));
    if (const ComPtr<IImage> design = GetItemPicture(record.load, landscape)) {
        ComCheck(design->Clone(cell.item.put()));
        fillCellItem(record, imageId, *cell.item, cell.hole.get());
    }
    // Screen cells match neither branch and stay empty for the preparation steps. The final mode
    // binds the hole by image id, whether or not the image exists; the remaining mode gets its
    // picture at once, within the final budget, if the image exists.
    if (record.mode == kFinalMode) {
        SetImageFromHolder(cell.hole.get(), kFinalMode, {imageId, CString()}, 0);
    } else if (record.mode != kScreenMode && exists) {
        const ComPtr<IImage> picture = MakeCellPicture(imageId, false, m_finalBudget);
        ComCheck(cell.holeItem->SetImage(picture.get()));
    }
    return record.cells.emplace(key, std::move(cell)).first->second;
}

void CSheetPageImages::fillCellItem(ModeRecord &record, const CString &imageId, IImage &item, IImage *hole)
{
    CPageObjectInfoSource source(*this, imageId);
    RenderComposition(&item, &source, record.load, 0);
    std::function<void(IImageItems *, IImage *)> mark;
    if (record.load)
        mark = [](IImageItems *parent, IImage *copy) { DrawOverlayMark(parent, copy); };
    // The callback answers with the cell's own hole whatever hole it is given, which is why a
    // preparation step has to set the picture in one place. The mark stays an empty function
    // unless the mode loads pictures.
    LinkPlainHoles(
        &item, {}, [hole](IImage *) { return hole; }, mark);
}

CSheetPageImages::Cell &CSheetPageImages::placeCell(ModeRecord &record, size_t block, const CString &imageId)
{
    Cell &cell = cellOf(record, imageId);
    // Without an item design the block keeps its plain hole, but the cell is still returned and
    // placed, so the steps count it like the others.
    if (!cell.item)
        return cell;
    PageSize size;
    ComCheck(cell.item->GetSize(&size));
    const bool landscapeItem = size.width > size.height;
    const ComPtr<IImageItems> items = QueryOptional<IImageItems>(record.picture);
    const Variant key(GetBlockName(block));
    THvzFrame frame;
    ComCheck(Required(items).GetItemFrame(key, &frame));
    // Turns the block's frame when item and block differ in orientation: a landscape item on a
    // block 100 wide and 150 high gets a frame 150 by 100 with a rotation of 0.25. Equal sides
    // count as not landscape. The frame is stored before the item is replaced under the same name.
    if (landscapeItem != (frame.w > frame.h)) {
        std::swap(frame.w, frame.h);
        frame.rotation = kQuarterTurn;
        ComCheck(items->SetItemFrame(key, &frame));
    }
    ComCheck(items->Replace(key, cell.item.get()));
    return cell;
}

bool CSheetPageImages::screenBuilds()
{
    try {
        return composition(m_modes[kScreenMode]) != nullptr;
    } catch (...) {
        // A question, not a step: the build that draws meets the failure again and keeps it.
        return false;
    }
}

void CSheetPageImages::StartPreparation()
{
    screenBuilds();
}

bool CSheetPageImages::IsPrepared()
{
    // A failure already recorded answers false without another build. StartPreparation and
    // GetComposition do try again, and a build that succeeds clears the flag.
    return !m_modes[kScreenMode].failed && screenBuilds();
}

bool CSheetPageImages::HasPendingFill()
{
    // The build has to come before the part and the step are read, because it may distribute
    // again, deselect the part and reset m_step.
    if (m_modes[kScreenMode].failed || !screenBuilds())
        return false;
    const IdList *part = currentPart();
    return part && m_step != INT32(part->size());
}

// A part of 3 images takes 4 successful calls, reporting progress 0, 1, 2, 3; the call after that
// returns false. False can also mean a failed step, in which case progress is not written.
bool CSheetPageImages::FillStep(INT32 *progress)
{
    const IdList *part = currentPart();
    if (!part || m_step == INT32(part->size()))
        return false;
    if (m_step < 0) {
        m_step = 0;
        if (progress)
            *progress = 0;
        return true;
    }
    try {
        const Cell &cell = stepCell(*part, m_step);
        ComPtr<IImage> shown;
        ComCheck(cell.holeItem->GetImage(shown.put()));
        // A later copy of an image finds the picture its first copy set in the shared hole, so its
        // step merely advances the counter.
        if (!shown) {
            const ComPtr<IImage> draft = MakeCellPicture((*part)[m_step], true, m_draftBudget);
            ComCheck(cell.holeItem->SetImage(draft.get()));
        }
    } catch (...) {
        // A failed step: the step does not advance, so the cell stays pending.
        return false;
    }
    ++m_step;
    if (progress)
        *progress = m_step;
    return true;
}

// While the cells are not placed, the placed list is empty and the cell comes from the map by
// image id, being built there if need be.
const CSheetPageImages::Cell &CSheetPageImages::stepCell(const IdList &part, INT32 step)
{
    ModeRecord &record = m_modes[kScreenMode];
    return size_t(step) < record.placed.size() ? *record.placed[size_t(step)] : cellOf(record, part[step]);
}

void CSheetPageImages::FinishPreparation()
{
    // Takes the opening step first if the steps have not begun, so that m_step is a valid index
    // into the part from here on.
    if (m_step < 0 && !FillStep(nullptr))
        return;
    const IdList *part = currentPart();
    if (!part)
        return;
    // The steps left, in two passes over the cells: every picture first, then every holder. A
    // cell's picture and its holder run through much code of their own; made a cell at a time,
    // each half pushed the other's code out of the processor's instruction cache. Only the second
    // pass touches the holes, so that a hole is read while its cell is finished and not once more
    // in the first pass, its memory gone cold again in between.
    struct Pending {
        IHoleItem *hole; // null for a copy that shares the cell before it
        IBitmapPtr picture;
    };
    std::vector<Pending> pending;
    pending.reserve(size_t(part->size() - m_step));
    try {
        // The copies of an image follow one another and share its cell: the first fills it, and
        // one that a step before this call filled needs nothing.
        const IHoleItem *previous = m_step > 0 ? stepCell(*part, m_step - 1).holeItem.get() : nullptr;
        // For a part A A B starting at step 0 the entries are A's hole, null and B's hole, so two
        // bitmaps serve three steps. Starting at step 1, A's hole is already the previous one and
        // just B gets a bitmap. An error ends the list early, and the entries before it are still
        // finished below.
        for (INT32 step = m_step; step < INT32(part->size()); ++step) {
            IHoleItem *hole = stepCell(*part, step).holeItem.get();
            Pending entry{hole != previous ? hole : nullptr, {}};
            if (entry.hole)
                entry.picture = MakeCellBitmap((*part)[step], true, m_draftBudget);
            previous = hole;
            pending.push_back(std::move(entry));
        }
    } catch (...) {
        // As a failed step: this cell and those after it stay pending.
    }
    // Remembered so that the loop can tell its own advance of m_step from a restart caused by the
    // calls it makes.
    const INT32 first = m_step;
    for (size_t i = 0; i < pending.size(); ++i) {
        // A sink of the change events may have placed the cells again, the steps starting over:
        // the holes listed here are gone then.
        if (m_step != first + INT32(i))
            return;
        Pending &entry = pending[i];
        if (entry.hole) {
            try {
                const ComPtr<IHoleItem> hole(entry.hole);
                ComPtr<IImage> shown;
                ComCheck(hole->GetImage(shown.put()));
                // A cell met again further on has its picture already.
                if (!shown) {
                    // If the first pass got no bitmap, no holder is made and the hole is handed
                    // null; the step still counts as done when SetImage reports success.
                    const ComPtr<IImage> draft =
                        entry.picture ? MakeCellHolder((*part)[m_step], true, m_draftBudget, entry.picture.get())
                                      : nullptr;
                    // Let go while the picture is at hand: the holder holds it now.
                    entry.picture = nullptr;
                    ComCheck(hole->SetImage(draft.get()));
                }
            } catch (...) {
                // As a failed step: this cell and those after it stay pending.
                return;
            }
        }
        ++m_step;
    }
}

// The block branch dereferences record and frame, so a caller naming a valid block in screen mode
// has to pass both.
void CSheetPageImages::DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record,
                                      const THvzFrame *frame, const hvzImage::THvzRegion *region, INT32 flags,
                                      INT32 blockNumber)
{
    // A request naming no block, or one the page lacks, draws the whole page.
    if (mode != kScreenMode || blockNumber < 1 || size_t(blockNumber) > GetBlockCount()) {
        CSheetPage::DrawBackground(device, mode, record, frame, region, flags, blockNumber);
        return;
    }
    const ComPtr<IImage> picture = GetComposition(kScreenMode);
    if (!picture)
        return;
    PageSize size;
    ComCheck(picture->GetSize(&size));
    const THvzFrame &block = GetBlocks()[size_t(blockNumber - 1)];
    // The page size is brought to the block's units before dividing. On a page 200 by 300, a block
    // with w 100 and h 150 becomes 0.5 by 0.5 of the page.
    const double width = hvzImage::ConvertUnits(size.width, size.units, block.units);
    const double height = hvzImage::ConvertUnits(size.height, size.units, block.units);
    // The block as a part of the page, placed where the component draws the page in the frame.
    const THvzFrame relative{kRelativeUnits, block.cx / width, block.cy / height, block.w / width, block.h / height, 0};
    const THvzFrame cell = hvzImage::MapFrameIntoParent(*frame, relative);
    DrawingRecord cut = *record;
    cut.rect =
        hvzImage::FrameToRect(hvzImage::FrameBoundingFrame(hvzImage::MapFrameToDevice(record->context.mapping, cell)));
    hvzImage::THvzRegion cellRegion;
    cellRegion.kind = 1;
    cellRegion.frame = cell;
    ImageSourceSpace source(GetDocument());
    // The device receives the whole page picture with the whole frame; just the record's rectangle
    // and the region are narrowed to the block. The block therefore lands at the place and scale
    // it has in a full drawing.
    const HRESULT hr = device.DrawImageRect(source, picture.get(), &cut, frame, &cellRegion, flags);
    if (FAILED(hr))
        RaiseComError(hr);
}

CString CSheetPageImages::GetDescription()
{
    return GetObjectNumber();
}

CString CSheetPageImages::GetObjectNumber()
{
    const IdList *part = currentPart();
    if (!part || part->empty() || part->front().IsEmpty())
        return {};
    CTheDocument &document = *GetDocument();
    const int first = document.GetImageNumber(part->front());
    // Ids are compared, not numbers, so a part filled with copies of one image reads "7" rather
    // than "7 - 7". Images stand in ascending number order, which makes the front the lowest;
    // numbers in between may be missing.
    if (part->back().IsEmpty() || part->back() == part->front())
        return CString(QString::number(first));
    return CString(QString("%1 - %2").arg(first).arg(document.GetImageNumber(part->back())));
}

CString CSheetPageImages::GetObjectTag()
{
    const IdList *part = currentPart();
    if (!part || part->empty() || part->front().IsEmpty())
        return {};
    CTheDocument &document = *GetDocument();
    const CString first = document.GetImageFileName(part->front(), false);
    if (part->back().IsEmpty() || part->back() == part->front())
        return first;
    return first + u" - " + document.GetImageFileName(part->back(), false);
}

// Works out the folder shared by the part's images once per selection; forgetPlacedCells clears
// the flag. Folders F, F, G leave the common folder empty, and the folder lookups then have
// nothing to start from.
void CSheetPageImages::loadFieldState()
{
    if (m_fieldsLoaded)
        return;
    m_fieldsLoaded = true;
    m_commonFolder.Empty();
    const IdList *part = currentPart();
    if (!part || part->empty())
        return;
    CTheDocument &document = *GetDocument();
    const CString folder = document.GetImageFolder(part->front());
    for (const CString &id : *part)
        if (document.GetImageFolder(id) != folder)
            return;
    m_commonFolder = folder;
}

bool CSheetPageImages::folderChainValue(const CString &folderId, const CString &field, UINT32 flags, VARIANT *value,
                                        int kind)
{
    CTheDocument &document = *GetDocument();
    std::set<CString, IdLess> visited;
    // Climbs from the folder to its parents until a value is set or the parent is empty. The
    // visited set ends a chain that loops: with A under B and B under A, the second visit to A
    // stops the search. An empty start folder gives false at once.
    for (CString folder = folderId; !folder.IsEmpty() && visited.insert(folder).second;
         folder = document.GetFolderParent(folder)) {
        const CDetails details{*document.GetFolderDetailFields(), document.GetFolderDetails(folder)};
        // Collected in a local variant, so an answer that is present but not set leaves the
        // caller's value alone while the search goes on.
        Variant found;
        if (document.GetDetailValue(details, field, flags, &found, kind) && isSet(found)) {
            *value = found.detach();
            return true;
        }
    }
    return false;
}

bool CSheetPageImages::folderPictureValue(UINT32 flags, VARIANT *value)
{
    CTheDocument &document = *GetDocument();
    const CString imageId = document.GetFolderImage(m_commonFolder);
    if (imageId.IsEmpty())
        return false;
    const bool load = (flags & kLoadFlag) != 0;
    IBitmapPtr picture, mask, background;
    // A loading request needs the full picture and gives up without it; otherwise the prepared
    // picture is passed on even if it is null.
    if (load) {
        picture = GetImageForName(imageId);
        if (!picture)
            return false;
        mask = document.GetImageMaskPicture(imageId, 1);
        OnErrorAbortRetryIgnore ask;
        background = document.GetImageBackgroundFullImage(imageId, ask);
    } else {
        picture = document.GetImagePicture(imageId, kPreparedSize);
        mask = document.GetImageMaskPicture(imageId, 0);
        background = document.GetImageBackgroundImage(imageId);
    }
    const ComPtr<IImage> item = CreateImageHolderItem(picture.get(), mask.get(), background.get(),
                                                      PlacementOf(document.GetImageCropScale(imageId)));
    Required(item);
    const Variant type(int32_t(document.GetImageType(imageId)));
    ComCheck(item->SetProperty(kIcmTransformProperty, &type));
    ComCheck(item->CorrectPlacement(0));
    // The identity is a digest of the tag, the image id and the load flag, not of the pixels. The
    // same image asked for twice in the same way gets the same identity, while its loaded and
    // unloaded forms differ.
    DigestFeed feed;
    feed.Tag(kFolderPictureTag);
    const QString &units = imageId.qstring();
    feed.Units(reinterpret_cast<const char16_t *>(units.utf16()), size_t(units.size()));
    feed.Int32(0);
    feed.Int32(load ? 1 : 0);
    MD5_CTX context;
    MD5Init(&context);
    feed.FlushInto(&context);
    BYTE identity[kImageIdentityBytes];
    MD5Final(&context, identity);
    ComCheck(Required(QueryOptional<IImageIdentity>(item)).SetIdentity(identity));
    *value = Variant(static_cast<IUnknown *>(item.get())).detach();
    return true;
}

// With an object named, a single source answers and its result is final. Without one the sources
// are asked from near to far: the sheet's own fields, the common folder and its parents, the job,
// the document and at last the page base.
bool CSheetPageImages::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (flags & kChildSourcesFlag)
        return CSheetPage::GetValue(object, field, flags, value, kind);
    CTheDocument *document = GetDocument();
    if (!document)
        return false;
    loadFieldState();
    const CDetails job{*document->GetFileDetailFields(), document->GetJobDetails()};
    if (object) {
        if (object->CompareNoCase(u"folder") == 0) {
            if (m_commonFolder.IsEmpty())
                return false;
            const CDetails details{*document->GetFolderDetailFields(), document->GetFolderDetails(m_commonFolder)};
            return document->GetDetailValue(details, field, flags, value, kind);
        }
        if (object->CompareNoCase(u"folders") == 0)
            return folderChainValue(m_commonFolder, field, flags, value, kind);
        if (object->CompareNoCase(u"file") == 0)
            return document->GetDetailValue(job, field, flags, value, kind);
        return CSheetPage::GetValue(object, field, flags, value, kind);
    }
    if (kind != kPictureRequest) {
        // An empty sheet or folder name does not end the lookup; the field is then searched for in
        // the folder details and beyond like any other.
        if (field.CompareNoCase(u"sheet") == 0 && answerText(m_sheetName, value))
            return true;
        if (field.CompareNoCase(u"folder") == 0 && !m_commonFolder.IsEmpty() &&
            answerText(document->GetFolderName(m_commonFolder), value))
            return true;
    } else if (field.CompareNoCase(u"folder") == 0 && !m_commonFolder.IsEmpty()) {
        // Final for a picture request: when the common folder has no usable picture, the answer is
        // false and the remaining sources are not asked.
        return folderPictureValue(flags, value);
    }
    if (folderChainValue(m_commonFolder, field, flags, value, kind))
        return true;
    Variant found;
    // The job's answer counts just when it is set, so that an unset job field still lets the
    // document and the page base answer.
    if (document->GetDetailValue(job, field, flags, &found, kind) && isSet(found)) {
        *value = found.detach();
        return true;
    }
    return document->GetValue(nullptr, field, flags, value, kind) ||
           CSheetPage::GetValue(nullptr, field, flags, value, kind);
}

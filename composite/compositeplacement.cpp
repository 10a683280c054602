// CCompositePage: the areas of a prepared composition replaced by named holders, the block cells
// with their scatter, the boards, the rotated subject's main blocks and bitmaps, and the frame of a
// subject's cell.
#include "composite/compositepage.h"

#include "composite/cellscatter.h"
#include "composite/compositepageparts.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/itemkinds.h"
#include "render/devices/componentcalls.h"
#include "render/composition/compositionfill.h"
#include "render/composition/parsedparts.h"
#include "render/devices/renderitems.h"
#include "templates/designs.h"

#include <numeric>
#include <optional>

using namespace hvzImage;
using rendercalls::ForEachParsedPart;
using rendercalls::GetTextProperty;
using rendercalls::QueryOptional;
using rendercalls::QueryRequired;
using rendercalls::Required;

namespace {

// Each check passes its own number to CMyException as the line, so a report tells which of them
// failed.
constexpr int kNoEmptyHolderLine = 1927;
constexpr int kNoBitmapHolderLine = 1970;
constexpr int kNoBlockAreaLine = 1990;
constexpr int kPlacementsLine = 2048;
constexpr int kNoBoardDesignLine = 2751;
// The fill options of a block area: which cell takes each number.
constexpr int32_t kFillReversedReading = 1;
// This option and kFillInOrder ignore the order stored in the placement. A value other than the
// three named here follows that order from its start.
constexpr int32_t kFillReversed = 2;
constexpr int32_t kFillInOrder = 3;
// The frame of a subject without a cell.
const THvzFrame kNoCell{2, 0, 0, 1, 1, 0};

// A failed creation and a missing image interface both end in the same E_NOINTERFACE. The caller's
// line is what tells one use from another.
ComPtr<IImage> newHolder(int line)
{
    ComPtr<IUnknown> object;
    ComPtr<IImage> holder;
    if (FAILED(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(object.query(holder)) || !holder)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", kCompositeSource, line);
    return holder;
}

// COM gives one IUnknown pointer per object whichever interface is asked, so this key identifies
// the item itself and works for items without a name.
Variant keyOf(const ComPtr<IImage> &item)
{
    return Variant(QueryRequired<IUnknown>(item).get());
}

// The format text is repeated where the holders are filled, as in PlaceBoards and PlaceMainBlocks.
// A changed prefix must change there too, or the holders are no longer found.
CString numbered(const char *format, INT32 number)
{
    return CString(QString::fromLatin1(format).arg(number));
}

// Puts the holder under the name directly above the anchor, framed and clipped to the frame.
void insertHolder(IImageItems &composition, const ComPtr<IImage> &anchor, const CString &name, IImage *holder,
                  const THvzFrame &frame, const THvzFrame &clip)
{
    THvzRegion region;
    region.kind = 1;
    region.frame = clip;
    // The anchor must still be in the composition, which is why PlaceAreas removes an area only
    // after its last holder is in.
    ComCheck(composition.Insert(keyOf(anchor), Variant(name), name.GetString(), &frame, &region, holder));
}

THvzFrame itemFrame(IImageItems &composition, const ComPtr<IImage> &item)
{
    THvzFrame frame;
    ComCheck(composition.GetItemFrame(keyOf(item), &frame));
    return frame;
}

// The number each cell of a placement takes by the area's fill option: cell index -> k, -1 for a
// cell no number chooses.
std::vector<INT32> cellNumbers(const CArrangement::PLACEMENT &placement, int32_t fill)
{
    // With three cells and the order {2, 0, 1}, the default option gives cell 2 the number 0, cell
    // 0 the number 1 and cell 1 the number 2, so the result is {1, 2, 0}. Reversed reading gives
    // {1, 0, 2}, and plain reversal {2, 1, 0}.
    const INT32 n = INT32(placement.cells.size());
    std::vector<int32_t> order = placement.order;
    // A placement without an order is read in the sequence of its cells.
    if (order.empty()) {
        order.resize(size_t(n));
        std::iota(order.begin(), order.end(), 0);
    }
    std::vector<INT32> numbers(size_t(n), -1);
    for (INT32 k = 0; k < n; ++k) {
        INT32 cell = 0;
        if (fill == kFillReversed)
            cell = n - 1 - k;
        else if (fill == kFillInOrder)
            cell = k;
        else if (fill == kFillReversedReading)
            cell = size_t(n - 1 - k) < order.size() ? order[size_t(n - 1 - k)] : -1;
        else
            cell = size_t(k) < order.size() ? order[size_t(k)] : -1;
        // An order that is too short or names a cell outside the placement leaves that number
        // unused. If a cell is named twice, the later number stays.
        if (cell >= 0 && cell < n)
            numbers[size_t(cell)] = k;
    }
    return numbers;
}

} // namespace

// Collects the areas during the walk over the parsed design and exchanges them afterwards, each
// area marking the place of its holders until it is removed. The holders all show one shared empty
// item. FillBlock, PlaceBoards, PlaceMainBlocks and the text fills later replace them by name or
// position, up to the counts stored in the state here.
void CCompositePage::PlaceAreas(CompositionState &state, ARRANGEMENT &arrangement, INT32 buildMode)
{
    IImageItems &composition = Required(state.composition);
    const ComPtr<IImage> design = QueryRequired<IImage>(state.composition);
    const ComPtr<IImageRender> parts = CreateImageRenderItem(design.get(), kWholeDesign);

    // Every build places afresh: counts left by an earlier build would name holders it no longer has.
    state.mainBlockCount = state.boardCount = state.unfeaturedCount = state.featuredCount = 0;
    state.rowNaming.clear();

    const ComPtr<IImage> empty = newHolder(kNoEmptyHolderLine);
    identifyHolder(empty.get(), "empty-holder", {});

    std::vector<ComPtr<IImage>> blocks, mainBlocks, unfeatured, featured;
    // Holes with the same pose and view share one holder, so SetRotatedSubjectBitmaps changes all
    // of them by setting a single picture.
    std::map<PoseViewPair, ComPtr<IImage>, PoseViewLess> bitmapHolders;
    INT32 bitmaps = 0;
    ForEachParsedPart(*parts, [&](const ComPtr<IImageParseItem> &, const ComPtr<IImageParseItem> &parent,
                                  const ComPtr<IImage> &item) {
        // The first interface that matches decides, so an item lands in one list at most. Holes
        // count as bitmaps only in a rotated build and only when they are not labeled items.
        if (QueryOptional<ICompositeBlockArea>(item))
            blocks.push_back(item);
        else if (QueryOptional<ICompositeMainBlockArea>(item))
            mainBlocks.push_back(item);
        else if (QueryOptional<ICompositeUnfeaturedArea>(item))
            unfeatured.push_back(item);
        else if (QueryOptional<ICompositeFeaturedArea>(item))
            featured.push_back(item);
        else if (buildMode == RotatedBuild && !QueryOptional<ILabeledImageItem>(item) &&
                 QueryOptional<IHoleItem>(item)) {
            // The page's main pose and view are the starting values, which the hole's own texts
            // may replace.
            PoseViewPair pair(m_mainPose, m_mainView);
            GetTextProperty(*item, u"poses", pair.first);
            GetTextProperty(*item, u"views", pair.second);
            state.pagePairs.insert(pair);
            ComPtr<IImage> &shared = bitmapHolders[pair];
            if (!shared) {
                shared = newHolder(kNoBitmapHolderLine);
                identifyHolder(shared.get(), "bitmap-holder", pair);
            }
            ComPtr<IImage> parentItem;
            ComCheck(parent->GetImage(parentItem.put()));
            // The shared holder and the name go to the item returned here, not to the parsed one.
            const ComPtr<IImage> copy =
                SetImageItemValues(QueryOptional<IImageItems>(parentItem).get(), item.get(), true);
            ComCheck(QueryRequired<IHoleItem>(copy)->SetPicture(shared.get()));
            if (const auto names = QueryOptional<IImageItems2>(state.composition))
                ComCheck(names->SetItemName(keyOf(copy), numbered("bitmap/%1", bitmaps++).GetString()));
        }
    });
    // Block areas are the only kind a design must have; the other lists may be empty.
    if (blocks.empty())
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBlockAreaLine);

    std::optional<CellScatter> scatter;
    if (m_randomize)
        scatter.emplace(m_randomizeSeed, m_randomizeMaxX, m_randomizeMaxY);

    if (buildMode == RotatedBuild)
        for (const PoseViewPair &pair : state.pagePairs) {
            // A pair in the state that no hole of this walk asked for has no holder, and its name
            // is set to null. SetRotatedSubjectBitmaps skips such a pair.
            const auto shared = bitmapHolders.find(pair);
            IImage *holder = shared == bitmapHolders.end() ? nullptr : shared->second.get();
            ComCheck(composition.SetNamedObject(MakeBitmapHolderName(pair.first, pair.second).GetString(), holder));
        }

    if (buildMode == RotatedBuild) {
        PageSize size;
        ComCheck(Required(GetMainBlockDesign(false)).GetSize(&size));
        const THvzSize mainSize{size.units, size.width, size.height, size.rotation};
        for (size_t o = 0; o < mainBlocks.size(); ++o) {
            // The main block's design size is fitted into the area, while the clip stays the whole
            // area frame.
            const THvzFrame frame = itemFrame(composition, mainBlocks[o]);
            insertHolder(composition, mainBlocks[o], numbered("main-block/%1", INT32(o)), empty.get(),
                         FrameFitSize(frame, mainSize), frame);
        }
        state.mainBlockCount = INT32(mainBlocks.size());
    }
    // Other builds drop these areas without a holder. Their count stays 0, so PlaceMainBlocks
    // replaces nothing.
    for (const ComPtr<IImage> &area : mainBlocks)
        ComCheck(composition.Remove(keyOf(area)));

    const std::vector<ARRANGEMENT::PLACEMENT> &placements = arrangement.Placements();
    // Areas and placements are paired by index alone, so the walk must meet the block areas in the
    // order of the arrangement's placements.
    if (blocks.size() != placements.size())
        throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kCompositeSource, kPlacementsLine);
    const ARRANGEMENT::AREA_SET &areaSet = arrangement.GetAreaSet();

    state.cells.clear();
    // Areas of one group continue one numbering. If two areas of a group have 6 and 4 cells, the
    // first takes 0 to 5 and the second 6 to 9. Areas in no group share the counter of kUngrouped.
    std::map<INT32, INT32> counters;
    for (size_t o = 0; o < blocks.size(); ++o) {
        const ARRANGEMENT::PLACEMENT &placement = placements[o];
        const auto grouped = areaSet.areaGroups.find(int32_t(o));
        const INT32 group = grouped == areaSet.areaGroups.end() ? kUngrouped : grouped->second;
        INT32 &counter = counters[group];
        const int32_t fill = o < areaSet.areas.size() ? areaSet.areas[o].fill : 0;
        const std::vector<INT32> numbers = cellNumbers(placement, fill);
        for (size_t i = 0; i < placement.cells.size(); ++i) {
            const THvzFrame &cell = placement.cells[i];
            // A cell without a number still gets the empty holder but no cell name, so FillBlock
            // does not reach it.
            const CString name = numbers[i] < 0 ? CString() : MakeBlockCellName(counter + numbers[i], group);
            // The key sorts cells by row and then from left to right, and FeaturedSubjectList
            // starts a new row whenever the centre's y changes. It therefore takes the frame
            // before scattering, as shifted centres would break up the rows.
            state.cells[{cell.cy, cell.cx, double(i)}] = name;
            const THvzFrame placed = scatter ? scatter->Scatter(cell) : cell;
            insertHolder(composition, blocks[o], name, empty.get(), placed, placed);
        }
        // Advances by all cells, numbered or not, so the next area of the group cannot repeat a
        // number.
        counter += INT32(placement.cells.size());
        // Each insert goes directly above the area, so the board, coming last, lies beneath the
        // cells. Boards are numbered across all areas.
        if (m_boardPlace != 0 && placement.hasBoard)
            insertHolder(composition, blocks[o], numbered("board/%1", state.boardCount++), empty.get(),
                         placement.boardFrame, placement.boardFrame);
        ComCheck(composition.Remove(keyOf(blocks[o])));
    }

    for (size_t t = 0; t < unfeatured.size(); ++t) {
        // Without unfeatured subjects the area disappears and the count stays 0, which leaves the
        // later text fill nothing to replace.
        if (!m_unfeatured.empty()) {
            const THvzFrame frame = itemFrame(composition, unfeatured[t]);
            insertHolder(composition, unfeatured[t], numbered("unfeatured/%1", INT32(t)), empty.get(), frame, frame);
            state.unfeaturedCount = INT32(unfeatured.size());
        }
        ComCheck(composition.Remove(keyOf(unfeatured[t])));
    }

    for (size_t u = 0; u < featured.size(); ++u) {
        if (!m_featured.empty()) {
            const THvzFrame frame = itemFrame(composition, featured[u]);
            const CString name = MakeFeaturedName(INT32(u));
            // The row naming is read now because the area is removed below. FillFeaturedTexts
            // finds it again under the holder's name.
            state.rowNaming[name] = ImageRowNames(featured[u].get()).Read();
            insertHolder(composition, featured[u], name, empty.get(), frame, frame);
            state.featuredCount = INT32(featured.size());
        }
        ComCheck(composition.Remove(keyOf(featured[u])));
    }
}

// Gives the subject the next free number of its group, matching the numbers PlaceAreas wrote into
// the cell names. The caller must keep the same counters for the whole build: the first subject of
// a group gets 0, the next 1.
void CCompositePage::FillBlock(CompositionState &state, const BlockSubject &entry, const SubjectGroups &groups,
                               std::map<INT32, INT32> &counters, const NamePositions &cellPositions)
{
    const SubjectHolders &holders = GetSubjectHolders(state, entry.id, {entry.pose, entry.view});
    const SubjectGroup *const *grouped = groups.find(entry.id);
    const INT32 group = grouped ? (*grouped)->second : kUngrouped;
    const INT32 counter = counters[group]++;
    ComCheck(Required(state.composition).Replace(CellItemKey(counter, group, cellPositions), holders.block.get()));
    // FeaturedSubjectList and GetSubjectCellFrame use this record to get from a cell to its
    // subject and back.
    state.placedSubjects[entry.id] = {counter, group};
}

// The board is rendered once and the same image goes into each board holder. A missing layout
// throws even when there is no holder to fill.
void CCompositePage::PlaceBoards(CompositionState &state, CInfoSource *source)
{
    CTemplateSet *boards = templateSet(CDesigns::CompositeBoards);
    if (!boards || !boards->Contains(m_boardLayout))
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoBoardDesignLine);
    const bool print = state.mode == kPrintMode;
    const ComPtr<IImage> board = QueryRequired<IImage>(boards->GetVersionImage(m_boardLayout, print));
    RenderComposition(board.get(), source, print, 0);
    for (INT32 b = 0; b < state.boardCount; ++b)
        ComCheck(Required(state.composition).Replace(Variant(numbered("board/%1", b)), board.get()));
}

void CCompositePage::SetRotatedSubjectBitmaps(CompositionState &state, const CString &subjectId)
{
    HolderMap &pageHolders = GetSubjectHolders(state, subjectId, {}).page;
    for (const PoseViewPair &pair : state.pagePairs) {
        // A subject without a picture for the pair passes null on, so the previous subject's
        // picture is not kept.
        const ComPtr<IImage> picture = QueryOptional<IImage>(pageHolders[pair]);
        ComPtr<IImage> named;
        ComCheck(Required(state.composition)
                     .GetNamedObject(MakeBitmapHolderName(pair.first, pair.second).GetString(), named.put()));
        if (const ComPtr<IHoleItem> holder = QueryOptional<IHoleItem>(named))
            ComCheck(holder->SetPicture(picture.get()));
    }
}

void CCompositePage::PlaceMainBlocks(CompositionState &state, const CString &subjectId)
{
    // Marks the subject as placed without a cell, and does so even when the page shows no main
    // block.
    state.placedSubjects[subjectId] = {-1, -1};
    if (!m_mainBlock)
        return;
    const ComPtr<IImage> mainBlock = GetSubjectHolders(state, subjectId, {}).mainBlock;
    for (INT32 m = 0; m < state.mainBlockCount; ++m)
        ComCheck(Required(state.composition).Replace(Variant(numbered("main-block/%1", m)), mainBlock.get()));
}

// A stored position is valid only while the composition's items keep their places, so the table
// must be built after the inserts and removals of PlaceAreas.
Variant NamedItemKey(const CString &name, const NamePositions *positions)
{
    if (positions) {
        const auto at = positions->names.find(name);
        if (at != positions->names.end())
            return Variant(int32_t(at->second));
    }
    return Variant(name);
}

Variant CellItemKey(INT32 counter, INT32 group, const NamePositions &positions)
{
    // The group fills the upper 32 bits and the counter the lower, so counter 5 of group 1 and
    // counter 1 of group 5 have different keys. The name is written only when the key is unknown.
    const auto at = positions.cells.find(NamePositions::CellKey(counter, group));
    if (at != positions.cells.end())
        return Variant(int32_t(at->second));
    return Variant(CCompositePage::MakeBlockCellName(counter, group));
}

// Answers from the screen composition, whatever other modes hold. The frame is that of the placed
// holder, so it includes any scatter.
THvzFrame CCompositePage::GetSubjectCellFrame(const CString &subjectId)
{
    CompositionState &state = GetModeState(kScreenMode);
    const PlacedSubject placed = state.placedSubjects[subjectId];
    // Both values must be -1, because a subject in no group has group -1 too but a counter from 0
    // upwards.
    if ((placed.counter == -1 && placed.group == -1) || !state.composition)
        return kNoCell;
    THvzFrame frame;
    // A cell that cannot be found gives the default frame instead of an exception.
    if (FAILED(state.composition->GetItemFrame(Variant(MakeBlockCellName(placed.counter, placed.group)), &frame)))
        return kNoCell;
    return frame;
}

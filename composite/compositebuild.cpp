// CCompositePage: the composition requests with their build states, the arrangements' status, the
// build sequences, the prepared design, the names of unnamed items, the stored adjustments and the
// page operations built on them.
#include "composite/compositepage.h"

#include "composite/compositepageparts.h"
#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/itemkinds.h"
#include "render/devices/componentcalls.h"
#include "render/colour/icm.h"
#include "render/composition/parsedparts.h"
#include "render/composition/compositionfill.h"
#include "render/devices/renderdevice.h"
#include "render/devices/renderitems.h"
#include "platform/com/bstr.h"

#include <algorithm>
#include <cstdio>

using namespace hvzImage;
using rendercalls::ForEachParsedPart;
using rendercalls::QueryOptional;
using rendercalls::QueryRequired;

namespace {

constexpr int kNoPageDesignLine = 1862;
// The orientations of the page design.
constexpr INT32 kPlain = 0;
constexpr INT32 kRotated = 1;
const CString kMiscPrefix(u"misc/");

ComPtr<IImage> asImage(const ComPtr<IImageItems> &composition)
{
    return QueryOptional<IImage>(composition);
}

CString numbered(const CString &prefix, INT32 number)
{
    return prefix + CString(QString::number(number));
}

// The first position of each item name of the composition; none without item names. Valid while
// no item is inserted or removed.
NamePositions namePositions(const ComPtr<IImageItems> &items)
{
    NamePositions positions;
    const ComPtr<IImageItems2> names = QueryOptional<IImageItems2>(items);
    if (!names)
        return positions;
    LONG count = 0;
    ComCheck(items->GetCount(&count));
    for (LONG p = 0; p < count; ++p) {
        Bstr name;
        ComCheck(names->GetItemName(Variant(int32_t(p)), name.put()));
        CString text = BstrToCString(name.get());
        INT32 counter = 0, group = 0;
        // Block cells are filed under their counter and group, other items under their text.
        // emplace leaves an existing entry alone, so the first of several equal names keeps its
        // position.
        if (ReadBlockCellName(text, counter, group))
            positions.cells.emplace(NamePositions::CellKey(counter, group), p);
        else
            positions.names.emplace(std::move(text), p);
    }
    return positions;
}

} // namespace

// Without a rotation the index plays no part; with one, an index of -1 means that no variant is
// chosen yet.
INT32 CCompositePage::GetBuildMode() const
{
    if (!m_rotation)
        return PlainBuild;
    return m_rotatedIndex != -1 ? RotatedBuild : UnchosenBuild;
}

// Takes a state from NotStarted through Prepared to Built, or to Failed, which is final here:
// later calls get null at once. Without wait, and with arrangements still running, the caller gets
// the composition as prepared so far, with no areas placed or blocks filled by this call.
ComPtr<IImage> CCompositePage::RequestComposition(CompositionState &state, bool wait)
{
    if (state.buildState == CompositionState::Failed)
        return nullptr;
    try {
        // A pending layout is made before the Built test, so a stored composition isn't handed out
        // ahead of it.
        if (m_needsLayout)
            PrepareLayout(true);
        if (state.buildState == CompositionState::Built)
            return asImage(state.composition);
        if (!GetArrangementStatus().finished) {
            if (!wait) {
                // Only the first call that doesn't wait prepares the composition; repeated ones
                // return the same object until the arrangements are finished.
                if (state.buildState == CompositionState::NotStarted) {
                    PrepareComposition(state, this, GetBuildMode());
                    state.buildState = CompositionState::Prepared;
                }
                return asImage(state.composition);
            }
            WaitForArrangements();
        }
        // The status is asked again because the wait above may have changed it. A failed
        // arrangement's message leads to null and Failed, not to an exception.
        if (!GetArrangementStatus().message.IsEmpty()) {
            state.buildState = CompositionState::Failed;
            return nullptr;
        }
        state.buildState = CompositionState::Prepared;
        // The build starts from a new clone of the design, as buildSequence calls
        // PrepareComposition itself; a composition prepared earlier is replaced, not continued.
        buildWhole(state);
        state.buildState = CompositionState::Built;
        // The page's digest is set only after the whole build has succeeded, so a half-built
        // composition doesn't carry it. A composition without the interface goes without.
        if (const ComPtr<IImageIdentity> identity = QueryOptional<IImageIdentity>(state.composition)) {
            const PageDigest digest = GetDigest();
            ComCheck(identity->SetIdentity(digest.data()));
        }
        return asImage(state.composition);
    } catch (...) {
        // The exception reaches the caller once; the next request finds Failed and returns null
        // instead of trying again.
        state.buildState = CompositionState::Failed;
        throw;
    }
}

// An empty status means not finished. The main arrangement is asked first, then the second, then
// the groups, and a failure of either of the first two is reported without waiting for those after
// it.
CCompositePage::ArrangementStatus CCompositePage::GetArrangementStatus()
{
    const auto failed = [](ARRANGEMENT &arrangement) { return !arrangement.Succeeded(); };
    if (!m_mainArrangement.IsDone())
        return {};
    if (failed(m_mainArrangement))
        return {true, m_mainArrangement.GetMessage()};
    if (!m_rotation)
        return {true, CString()};
    if (!m_secondArrangement.IsDone())
        return {};
    if (failed(m_secondArrangement))
        return {true, m_secondArrangement.GetMessage()};
    // All groups must be done before any of their failures is reported; the loop after this one
    // then keeps the first message that isn't empty.
    for (auto &[group, arrangement] : m_groupArrangements)
        if (!arrangement->IsDone())
            return {};
    ArrangementStatus status{true, CString()};
    for (auto &[group, arrangement] : m_groupArrangements)
        if (failed(*arrangement) && status.message.IsEmpty())
            status.message = arrangement->GetMessage();
    return status;
}

// Waits for the same arrangements that GetArrangementStatus asks about: the main one alone without
// a rotation, else the second and the groups as well.
void CCompositePage::WaitForArrangements()
{
    m_mainArrangement.WaitAndStore();
    if (!m_rotation)
        return;
    m_secondArrangement.WaitAndStore();
    for (auto &[group, arrangement] : m_groupArrangements)
        arrangement->WaitAndStore();
}

void CCompositePage::buildWhole(CompositionState &state)
{
    // The ids that had holder records before the build; the catch below compares against them to
    // find the records this build added.
    CIdSet held;
    for (const auto &[subject, record] : state.subjectHolders)
        held.insert(held.end(), subject.id());
    // Nothing a build does changes a subject's details or the block designs: both are read once.
    BuildMemo memo;
    // Its subjects are those the page lists: their entries are made without the table growing.
    memo.subjects.reserve(m_featured.size());
    m_buildMemo = &memo;
    // The pointer's deleter doesn't delete the page: it clears m_buildMemo on every way out,
    // including a throw. Without it the member would go on pointing to the local memo after the
    // return.
    const std::unique_ptr<CCompositePage, void (*)(CCompositePage *)> forget(
        this, [](CCompositePage *page) { page->m_buildMemo = nullptr; });
    try {
        BuildComposition(state);
    } catch (...) {
        // The holder records this build made go with it, their holders disconnected; those made
        // before it (the screen's fill steps) stay.
        for (auto record = state.subjectHolders.begin(); record != state.subjectHolders.end();) {
            if (held.count(record->first.id()) != 0) {
                ++record;
                continue;
            }
            // The events are released while the record still exists; erase then returns the next
            // record, so the loop doesn't advance by itself.
            releaseHolderEvents(record->second);
            record = state.subjectHolders.erase(record);
        }
        throw;
    }
}

// Chooses the arrangement, information source and subjects for buildSequence. A page without a
// chosen variant uses the main arrangement with itself as source; a chosen subject with a cell
// uses the second arrangement or its group's, and one without a cell falls back to the main
// arrangement, though with its own source.
void CCompositePage::BuildComposition(CompositionState &state)
{
    const INT32 buildMode = GetBuildMode();
    if (buildMode != RotatedBuild) {
        const bool unchosen = buildMode == UnchosenBuild;
        // The flag picks the subject run: entry 0 for a plain page, entry 1 for a page with a
        // rotation and no variant chosen.
        buildSequence(state, this, buildMode, m_mainArrangement, m_blockSubjects[unchosen], nullptr, false,
                      unchosen ? TextChoices{2, 0, 2} : TextChoices{0, 0, 0});
        return;
    }
    const CString *chosen = rotatedSubject();
    if (!chosen) // a variant index beyond the rotation list
        RaiseComError(E_INVALIDARG);
    const CString subject = *chosen;
    CPageItemInfoSource source(this, subject);
    ARRANGEMENT *arrangement = &m_secondArrangement;
    const auto &groups = m_secondArrangement.GetAreaSet().subjectGroups;
    const auto group = groups.find(subject);
    // A subject in a group takes that group's arrangement. Ungrouped subjects, and all subjects
    // while m_keepRotatedWithRest is set, stay with the second arrangement.
    if (group != groups.end() && group->second != kUngrouped && !m_keepRotatedWithRest)
        arrangement = GetArrangement(group->second);
    const SubjectRun &subjects = m_blockSubjects[true];
    const bool blocked =
        std::any_of(subjects.begin(), subjects.end(), [&](const BlockSubject &entry) { return entry.id == subject; });
    if (!blocked) {
        // A subject of the rotation list without a picture has no cell: the plain page for it.
        buildSequence(state, &source, UnchosenBuild, m_mainArrangement, subjects, nullptr, false, {1, 1, 2});
        return;
    }
    // Unless the chosen subject is kept with the rest, the block loop passes over it, as
    // PlaceMainBlocks already deals with it.
    buildSequence(state, &source, RotatedBuild, *arrangement, subjects, &subject, !m_keepRotatedWithRest, {1, 1, 1});
}

// The order of the steps matters: PrepareComposition creates the composition that the others
// change, and unnamed items get their names before the stored adjustments are applied and before
// the name positions are read. chosen may be null, but only when skipChosen is false, since the
// loop dereferences it.
void CCompositePage::buildSequence(CompositionState &state, CInfoSource *source, INT32 buildMode,
                                   ARRANGEMENT &arrangement, const SubjectRun &subjects, const CString *chosen,
                                   bool skipChosen, const TextChoices &texts)
{
    PrepareComposition(state, source, buildMode);
    PlaceAreas(state, arrangement, buildMode);
    NameUnnamedItems(state);
    applyTweaks(state, chosen != nullptr);
    if (m_boardPlace != 0)
        PlaceBoards(state, source);
    if (chosen) {
        SetRotatedSubjectBitmaps(state, *chosen);
        PlaceMainBlocks(state, *chosen);
    }
    std::map<INT32, INT32> counters;
    // Read after the placing steps, because an insertion or removal would make the positions wrong
    // for the fills below.
    const NamePositions cellPositions = namePositions(state.composition);
    const auto &subjectGroups = arrangement.GetAreaSet().subjectGroups;
    SubjectGroups groups;
    groups.reserve(subjectGroups.size());
    // The table points at the arrangement's own entries instead of copying them, so the area set
    // must not change until the blocks are filled.
    for (const SubjectGroup &group : subjectGroups)
        groups.insert(group.first, &group);
    bool skipping = skipChosen;
    for (const BlockSubject &entry : subjects) {
        // Only the first entry of the chosen subject is skipped. With entries A, B, A and A
        // chosen, the loop fills B and then the second A.
        if (skipping && entry.id == *chosen) {
            skipping = false;
            continue;
        }
        FillBlock(state, entry, groups, counters, cellPositions);
    }
    if (!m_unfeatured.empty())
        FillUnfeaturedTexts(state, texts.unfeatured, &cellPositions);
    if (!m_featured.empty())
        FillFeaturedTexts(state, texts.featured, &cellPositions);
    EqualizeTextSizes(state, texts.equalize);
}

void CCompositePage::applyTweaks(CompositionState &state, bool rotatedPlace)
{
    if (!QueryOptional<IImageItems2>(state.composition))
        return;
    // The stores keep adjustments per version: the version key keeps another version's off this one.
    IImageItems *composition = state.composition.get();
    // Exactly one of the two pointers is set: the second for a build with a chosen subject's cell,
    // the first for other builds.
    GetDocument()->ApplyCompositeTweaks(CompositeTweakKey(m_compositeKey, m_versionKey),
                                        rotatedPlace ? nullptr : composition, rotatedPlace ? composition : nullptr);
}

// Makes a fresh composition from the page design: clones it, removes the parts that don't apply,
// renders the rest with the source and collects the pose and view pairs. Throws when there is no
// page design.
void CCompositePage::PrepareComposition(CompositionState &state, CInfoSource *source, INT32 buildMode)
{
    const bool print = state.mode == kPrintMode;
    const ComPtr<IImage> design = GetPageDesign(true, buildMode == RotatedBuild ? kRotated : kPlain, print);
    if (!design)
        throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, kNoPageDesignLine);
    ComPtr<IImage> copy;
    // The removals and the rendering below work on the clone, so the design that GetPageDesign
    // returned isn't changed by them.
    ComCheck(design->Clone(copy.put()));
    state.composition = QueryRequired<IImageItems>(copy);

    const ComPtr<IImageRender> parts = CreateImageRenderItem(copy.get(), kWholeDesign);
    ForEachParsedPart(*parts, [&](const ComPtr<IImageParseItem> &, const ComPtr<IImageParseItem> &parent,
                                  const ComPtr<IImage> &item) {
        // A part must suit the build mode, and an area for featured or unfeatured subjects also
        // needs at least one subject of its kind on the page.
        bool keep = ItemUsageApplies(item.get(), buildMode);
        if (QueryOptional<ICompositeUnfeaturedArea>(item))
            keep = keep && !m_unfeatured.empty();
        else if (QueryOptional<ICompositeFeaturedArea>(item))
            keep = keep && !m_featured.empty();
        if (keep)
            return;
        // An item inside a group is removed from its group: the composition lists only its own.
        ComPtr<IImage> parentItem;
        ComCheck(parent->GetImage(parentItem.put()));
        // A parent that is no item container has nothing to remove from, so the removal goes to
        // the composition itself.
        ComPtr<IImageItems> container = QueryOptional<IImageItems>(parentItem);
        if (!container)
            container = state.composition;
        ComCheck(container->Remove(Variant(QueryRequired<IUnknown>(item).get())));
    });

    // Rendering comes after the removals, so parts that were dropped take no part in it.
    RenderComposition(copy.get(), source, print, 0);

    const PoseViewPair mainPair(m_mainPose, m_mainView);
    state.areaPairs = CollectPoseViewPairs(GetBlockDesign(print).get(), {m_imagePose, m_imageView});
    state.mainPairs = CollectPoseViewPairs(GetMainBlockDesign(print).get(), mainPair);
    // The page pairs come from both orientations of the design, whichever one this build uses.
    state.pagePairs = CollectPoseViewPairs(GetPageDesign(true, kRotated, print).get(), mainPair);
    state.pagePairs.merge(CollectPoseViewPairs(GetPageDesign(true, kPlain, print).get(), mainPair));
}

CString CCompositePage::FormatSourceId(const GUID &id)
{
    // Room for 32 hex digits and the terminating null. The fields are padded with zeros, so each
    // id gives the same length: {00000001-0002-0003-0405-060708090A0B} becomes
    // 00000001000200030405060708090A0B.
    char text[33];
    std::snprintf(text, sizeof text, "%.8lX%.4X%.4X%.2X%.2X%.2X%.2X%.2X%.2X%.2X%.2X", (unsigned long)id.Data1,
                  unsigned(id.Data2), unsigned(id.Data3), unsigned(id.Data4[0]), unsigned(id.Data4[1]),
                  unsigned(id.Data4[2]), unsigned(id.Data4[3]), unsigned(id.Data4[4]), unsigned(id.Data4[5]),
                  unsigned(id.Data4[6]), unsigned(id.Data4[7]));
    return CString(QString::fromLatin1(text));
}

// Removes the design-only items and names the unnamed ones, leaving existing names as they are.
// The numbers follow item order, so the same items in the same order get the same names again.
void CCompositePage::NameUnnamedItems(CompositionState &state)
{
    const ComPtr<IImageItems2> names = QueryOptional<IImageItems2>(state.composition);
    if (!names)
        return;
    IImageItems &items = *state.composition;
    INT32 misc = 0;
    std::map<CString, INT32> bySource;
    LONG count = 0;
    // The count is asked on every pass because removals shrink it. After a removal the next item
    // moves into position p, so p advances only past items that stay.
    for (LONG p = 0; ComCheck(items.GetCount(&count)), p < count;) {
        const Variant position{int32_t(p)};
        ComPtr<IImage> item;
        ComCheck(items.Item(position, item.put()));
        if (QueryOptional<IDesignOnlyItem>(item)) {
            ComCheck(items.Remove(Variant(QueryRequired<IUnknown>(item).get())));
            continue;
        }
        Bstr name;
        ComCheck(names->GetItemName(position, name.put()));
        if (name.length() == 0) {
            GUID id;
            bool sourced = false;
            // The second interface is tried only when the item lacks the first. If the first is
            // there but its GetSourceId fails, the item is named as one without a source.
            if (const auto first = QueryOptional<ISourcedItem>(item))
                sourced = SUCCEEDED(first->GetSourceId(&id));
            else if (const auto second = QueryOptional<ISourcedItem2>(item))
                sourced = SUCCEEDED(second->GetSourceId(&id));
            CString given;
            if (sourced) {
                const CString text = FormatSourceId(id);
                // Each source has its own numbering from 0: two unnamed items of one source end in
                // /0 and /1, and the first of another source in /0 again. Items without a source
                // share one count, misc/0, misc/1 and so on.
                given = numbered(text + u"/", bySource[text]++);
            } else {
                given = numbered(kMiscPrefix, misc++);
            }
            ComCheck(names->SetItemName(position, given.GetString()));
        }
        ++p;
    }
}

ComPtr<IImage> CCompositePage::GetComposition(INT32 mode)
{
    // This runs outside RequestComposition's try block, so a layout that throws here reaches the
    // caller without marking the state as Failed.
    if (m_needsLayout)
        PrepareLayout(false);
    return RequestComposition(GetModeState(mode), true);
}

void CCompositePage::StartPreparation()
{
    CompositionState &state = GetModeState(kScreenMode);
    if (state.buildState == CompositionState::Failed)
        return;
    try {
        if (m_needsLayout)
            PrepareLayout(false);
        // While arrangements run, this only prepares the composition and returns; once they are
        // finished, the same call does the whole build.
        RequestComposition(state, false);
    } catch (...) {
        // Preparing in the background never fails its caller; the state remembers the failure.
    }
}

// Gets the screen composition without waiting for arrangements, then puts the question. A missing
// composition or an exception answers false. Asking isn't always cheap: with the arrangements
// finished, the request builds a composition that isn't built yet.
bool CCompositePage::askScreenComposition(const std::function<bool()> &question)
{
    CompositionState &state = GetModeState(kScreenMode);
    if (state.buildState == CompositionState::Failed)
        return false;
    try {
        if (m_needsLayout)
            PrepareLayout(false);
        return RequestComposition(state, false) && question();
    } catch (...) {
        // A question, not a step: the build that draws meets the failure again and keeps it.
        return false;
    }
}

bool CCompositePage::HasPendingFill()
{
    // The fill is pending while m_nextFill differs from the number of featured subjects: with 5
    // subjects and m_nextFill at 3 the answer is true.
    return askScreenComposition([this] { return INT32(m_featured.size()) != m_nextFill; });
}

bool CCompositePage::IsPrepared()
{
    // The status is asked again because the request also returns a composition that is merely
    // prepared, with arrangements still running.
    return askScreenComposition([this] { return !m_needsLayout && GetArrangementStatus().finished; });
}

// The blocking way to a complete screen page: layout, arrangements, composition, then fill steps
// until FillStep returns false. Without a composition there is nothing to fill, so it stops early.
void CCompositePage::FinishPreparation()
{
    if (m_needsLayout)
        PrepareLayout(false);
    WaitForArrangements();
    if (!GetComposition(kScreenMode))
        return;
    while (FillStep(nullptr)) {
    }
}

void CCompositePage::DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record,
                                    const THvzFrame *frame, const THvzRegion *region, INT32 flags, INT32 subjectNumber)
{
    // Subject 0 stands for the whole page; that and every mode but the screen's go to the base
    // class. Past this point record and frame are dereferenced, so they must not be null.
    if (mode != kScreenMode || subjectNumber == 0) {
        CPage::DrawBackground(device, mode, record, frame, region, flags, subjectNumber);
        return;
    }
    // Callers pass 1 to the number of featured subjects; any other subject has no cell to show.
    if (subjectNumber < 0 || size_t(subjectNumber) > m_featured.size())
        return;
    const ComPtr<IImage> composition = GetComposition(kScreenMode);
    if (!composition)
        return;
    // The cell in the frame as the component places the composition's items there.
    const THvzFrame cell = MapFrameIntoParent(*frame, GetSubjectCellFrame(m_featured[size_t(subjectNumber - 1)]));
    // The copy leaves the caller's record untouched. Its rectangle shrinks to the cell's bounds on
    // the device, while the draw call still gets the whole frame, because the composition belongs
    // to the page and not to the cell.
    DrawingRecord cut = *record;
    cut.rect = FrameToRect(FrameBoundingFrame(MapFrameToDevice(record->context.mapping, cell)));
    THvzRegion cellRegion;
    cellRegion.kind = 1;
    cellRegion.frame = cell;
    ImageSourceSpace source(GetDocument());
    const HRESULT hr = device.DrawImageRect(source, composition.get(), &cut, frame, &cellRegion, flags);
    if (FAILED(hr))
        RaiseComError(hr);
}

// CCompositePage: the layout pass. It reads the block areas of the page designs with their options
// and holes, resolves the "Grouping" names into subject groups, splits each group into row runs and
// starts the page's arrangements.
#include "composite/compositepage.h"

#include "composite/compositepageparts.h"
#include "document/document.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/itemkinds.h"
#include "render/devices/componentcalls.h"
#include "render/devices/frameunits.h"
#include "render/devices/renderitems.h"
#include "templates/designs.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

using namespace hvzImage;
using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// These numbers go into the exception as its line, so they identify the design that could not be
// had and not the place of the throw. The board number is shared by two checks.
constexpr int kLayoutNoBlockDesignLine = 1547;
constexpr int kLayoutNoBoardDesignLine = 1553;
constexpr int kLayoutNoPageDesignLine = 1211;
// The picture memory of the progressive fill, shared by the featured subjects.
constexpr INT32 kPictureMemory = 8388608;
// The limits apply to one subject's share of kPictureMemory. The upper one is reached at 16
// subjects (8388608 / 16 = 524288), the lower one at 2048. With more subjects than that the shares
// add up to more than kPictureMemory.
constexpr INT32 kMinPictureBudget = 4096;
constexpr INT32 kMaxPictureBudget = 524288;
// Layout-word bit: only design-only items keep cells away.
constexpr WORD kDesignOnlyHoles = 0x10;
constexpr char16_t kGroupingSeparator = u'\t';
// Stands for "names were given but none matched". Names are cut at tabs, so no name read from a
// design can equal it.
const CString kNoMatch(u"\t");

[[noreturn]] void raiseFailure(int line)
{
    throw CMyException(E_FAIL, "E_FAIL", kCompositeSource, line);
}

// The property converted to the type; an absent property stays VT_EMPTY.
Variant property(IImage &item, const char16_t *name, VARTYPE type)
{
    Variant value;
    ComCheck(item.GetProperty(name, &value));
    if (value.vt == VT_EMPTY || value.vt == type)
        return value;
    Variant converted;
    ComCheck(VariantChangeType(&converted, &value, 0, type));
    return converted;
}

// An absent option reads as 0, so callers cannot tell it from an explicit 0.
int32_t shortOption(IImage &item, const char16_t *name)
{
    const Variant value = property(item, name, VT_I2);
    return value.vt == VT_EMPTY ? 0 : value.iVal;
}

// A value that is already VT_BOOL counts as true for any nonzero content, not just VARIANT_TRUE.
// Other types go through VariantChangeType first, and an absent property is false.
bool boolOption(IImage &item, const char16_t *name)
{
    Variant value;
    ComCheck(item.GetProperty(name, &value));
    if (value.vt == VT_BOOL)
        return value.boolVal != 0;
    if (value.vt == VT_EMPTY)
        return false;
    Variant converted;
    ComCheck(VariantChangeType(&converted, &value, 0, VT_BOOL));
    return converted.boolVal == VARIANT_TRUE;
}

THvzSize sizeOf(IImage &image)
{
    PageSize size;
    ComCheck(image.GetSize(&size));
    return {size.units, size.width, size.height, size.rotation};
}

// Takes the place of the board size or main block size when the page has no such design.
const THvzSize kUnitSize{kRelativeUnits, 1.0, 1.0, 0};

// An item's kind is told by the interfaces it answers to; the reference obtained for the test is
// dropped at once.
template <class I> bool answers(const ComPtr<IImage> &item)
{
    return QueryOptional<I>(item) != nullptr;
}

} // namespace

// Decides from the item's "usage" text, two numbers as in "a/b", whether the item takes part in a
// build of the given mode. With a = 0 the second number picks the modes: "0/1" applies to
// PlainBuild and UnchosenBuild but not to RotatedBuild. With a = 1 the mode is ignored and the
// unfeatured list decides: "1/0" needs unfeatured subjects, "1/1" needs none. Other numbers apply
// everywhere.
bool CCompositePage::ItemUsageApplies(IImage *item, INT32 buildMode) const
{
    Variant usage;
    ComCheck(item->GetProperty(u"usage", &usage));
    if (usage.vt != VT_BSTR && usage.vt != VT_EMPTY) {
        Variant text;
        ComCheck(VariantChangeType(&text, &usage, 0, VT_BSTR));
        usage = text;
    }
    const QByteArray text = usage.vt == VT_BSTR ? CString(usage.bstrVal).qstring().toLatin1() : QByteArray();
    int a = 0;
    int b = 0;
    // Both numbers must be read. An absent or empty usage, or a lone "0", gives fewer than two and
    // leaves the item in use for every mode.
    if (std::sscanf(text.constData(), "%d/%d", &a, &b) != 2)
        return true;
    if (a == 0)
        return buildMode == PlainBuild || (b == 0   ? buildMode == RotatedBuild
                                           : b == 1 ? buildMode == UnchosenBuild
                                                    : true);
    if (a == 1)
        return b == 0 ? !m_unfeatured.empty() : b == 1 ? m_unfeatured.empty() : true;
    return true;
}

// Runs the layout and turns any exception into false unless the caller wants it passed on. After a
// failure the page still asks for a layout, because runLayout sets m_needsLayout first and clears
// it through FinishLayout as its last step.
bool CCompositePage::PrepareLayout(bool rethrow)
{
    try {
        runLayout();
        return true;
    } catch (...) {
        if (rethrow)
            throw;
        return false;
    }
}

// Resets the state of the last pass, reads the areas of both page designs, then starts the
// arrangements with the featured count. The flags are set to "not laid out" before anything can
// throw, so an aborted pass is never taken for a finished one.
void CCompositePage::runLayout()
{
    m_laidOut = false;
    m_needsLayout = true;
    m_mainArrangement.Cancel();
    m_secondArrangement.Cancel();
    for (auto &[group, arrangement] : m_groupArrangements)
        arrangement->Cancel();
    // Every pass lists the subjects afresh: a failed earlier pass may have left runs behind.
    for (SubjectRun &run : m_blockSubjects)
        run.clear();
    // These caches depend on the current featured subjects, so they hold for one pass only. They
    // are emptied here as well as at the end because an exception skips the clearing at the end.
    m_passMembers.clear();
    m_passRuns.clear();
    m_passGrouping.reset();

    const ComPtr<IImage> block = GetBlockDesign(false);
    if (!block)
        raiseFailure(kLayoutNoBlockDesignLine);
    // A board place of 0 means no board, and then no board design is needed; m_boardDesigns[0] is
    // read below under the same condition.
    if (m_boardPlace != 0)
        cacheBoardDesign();

    CTemplateSet *pages = templateSet(CDesigns::CompositePages);
    // Only a first value: reading the rotated design below can still switch m_rotation on. It has
    // to be set before the reads and tested after them.
    m_rotation = pages && pages->Contains(m_pageLayout) && pages->GetVersionFlag(m_pageLayout, 0);
    m_mainBlock = false;
    ARRANGEMENT::AREA_SET plain, rotated;
    // The plain design is read first, and its grouping is kept so that the rotated read can take
    // it over when the names agree.
    ReadDesignAreas(0, plain);
    ReadDesignAreas(1, rotated);

    const INT32 n = INT32(m_featured.size());
    // Without featured subjects there is nothing to divide by and the budget is -1. Otherwise 100
    // subjects get 83886 each, while 10 subjects would get 838860 and are held at 524288.
    m_pictureBudget = n == 0 ? -1 : std::clamp(kPictureMemory / n, kMinPictureBudget, kMaxPictureBudget);
    const THvzSize cellShape = sizeOf(*block);
    const THvzSize boardSize = m_boardPlace != 0 ? sizeOf(Required(m_boardDesigns[0])) : kUnitSize;
    const int32_t flags = int16_t(m_layoutFlags);

    m_mainArrangement.Compute(plain, cellShape, n, flags, m_overlapX, m_overlapY, boardSize);
    if (m_rotation) {
        // The rotated page is computed for one subject fewer, 12 featured subjects giving 11,
        // unless m_keepRotatedWithRest is set and all 12 are counted.
        const INT32 m = m_keepRotatedWithRest ? n : n - 1;
        m_secondArrangement.Compute(rotated, cellShape, m, flags, m_overlapX, m_overlapY, boardSize);
        // Each group of the rotated design also gets an arrangement of its own, found by group id
        // and limited by its name set. This is done only when the count was lowered above.
        if (!rotated.groups.empty() && !m_keepRotatedWithRest)
            for (const auto &[names, group] : rotated.groups)
                GetArrangement(group.id)->Compute(rotated, cellShape, m, flags, m_overlapX, m_overlapY, names,
                                                  boardSize);
    }
    m_passMembers.clear();
    m_passRuns.clear();
    m_passGrouping.reset();
    // Must come last: it marks the layout as done and applies a variant index that was asked for
    // in the meantime.
    FinishLayout(m_rotation);
}

// Fetches the board design once and keeps it in the first slot; ApplyVersionSettings empties the
// slots when the board layout changes. A layout that is not in the set and a version without an
// image fail alike.
void CCompositePage::cacheBoardDesign()
{
    if (m_boardDesigns[0])
        return;
    CTemplateSet *boards = templateSet(CDesigns::CompositeBoards);
    if (!boards || !boards->Contains(m_boardLayout))
        raiseFailure(kLayoutNoBoardDesignLine);
    m_boardDesigns[0] = QueryOptional<IImage>(boards->GetVersionImage(m_boardLayout, false));
    if (!m_boardDesigns[0])
        raiseFailure(kLayoutNoBoardDesignLine);
}

// Walks the items of one page design, 0 for the plain and 1 for the rotated pass, and sorts them
// into block areas and holes. It then groups the subjects by the names on the areas and appends
// them to the pass's list in m_blockSubjects.
void CCompositePage::ReadDesignAreas(INT32 pass, ARRANGEMENT::AREA_SET &areas)
{
    const bool rotatedPass = pass != 0;
    const ComPtr<IImage> design = GetPageDesign(true, pass, false);
    if (!design)
        raiseFailure(kLayoutNoPageDesignLine);
    const THvzSize size = sizeOf(*design);
    // The page frame is positioned by its centre: a page of 10 by 20 gives 5 and 10. Item frames
    // are mapped into it, so areas and holes share page coordinates.
    const THvzFrame page{size.units, size.w * 0.5, size.h * 0.5, size.w, size.h, size.rotation};
    const ComPtr<IImage> mainDesign = GetMainBlockDesign(false);
    const THvzSize mainSize = mainDesign ? sizeOf(*mainDesign) : kUnitSize;
    // The main block frame needs fitting only if the main design differs from an unrotated square
    // of one relative unit, measured in the design's own units.
    const double unit = ConvertUnits(1.0, kRelativeUnits, mainSize.units);
    const bool fitMain = mainSize.w != unit || mainSize.h != unit || mainSize.rotation != 0.0;

    // Remembers for each name whether it matches, ignoring case, since several areas often repeat
    // a name and a test may search the document.
    std::map<CString, bool, NoCaseLess> matchedNames;
    std::vector<THvzFrame> pageHoles;
    const ComPtr<IImageRender> parts = CreateImageRenderItem(design.get(), kWholeDesign);
    LONG count = 0;
    // The count is asked for again before each step, and the comma makes the comparison use the
    // fresh value.
    for (LONG i = 0; ComCheck(parts->GetCount(&count)), i < count; ++i) {
        ComPtr<IImageParseItem> part;
        ComCheck(parts->Item(Variant(int32_t(i)), part.put()));
        ComPtr<IImage> item;
        ComCheck(Required(part).GetImage(item.put()));
        THvzFrame frame;
        ComCheck(part->GetFrame(&frame));
        frame = MapFrameIntoParent(page, frame);

        if (answers<ICompositeBlockArea>(item)) {
            // An area without width or height can take no cells and is left out altogether.
            if (frame.w == 0 || frame.h == 0)
                continue;
            ARRANGEMENT::AREA area;
            area.frame = frame;
            area.align = shortOption(*item, u"Align");
            area.valign = shortOption(*item, u"VAlign");
            area.place = shortOption(*item, u"Place");
            area.fill = shortOption(*item, u"Fill");
            area.mirror = m_placeBottomUp ? 1 : 0;
            area.board = boolOption(*item, u"Board") ? m_boardPlace : 0;
            const Variant grouping = property(*item, u"Grouping", VT_BSTR);
            CString names = grouping.vt == VT_BSTR ? CString(grouping.bstrVal) : CString();
            // Takes one name off the list per round. "A\t\tB" gives "A", an empty field that is
            // skipped, and "B".
            while (!names.IsEmpty()) {
                const CString name = TrimSpaces(TakeDelimitedField(names, kGroupingSeparator));
                if (name.IsEmpty())
                    continue;
                // Set for a name even if it matches nothing, so that the check after the loop can
                // tell "no names" from "no matching names".
                area.grouped = true;
                const auto [cached, isNew] = matchedNames.try_emplace(name, false);
                if (isNew)
                    cached->second = NameMatches(name);
                if (cached->second)
                    area.groups.insert(name);
            }
            // An empty set would put the area among the ungrouped ones and fill it with the
            // remaining subjects. The marker keeps it apart, in one group with other areas whose
            // names all failed.
            if (area.grouped && area.groups.empty())
                area.groups = {kNoMatch};
            areas.areas.push_back(std::move(area));
            continue;
        }
        const bool mainBlockArea = answers<ICompositeMainBlockArea>(item);
        if (mainBlockArea) {
            // A main block area in the rotated design is enough to make the page rotate, whatever
            // the version flag said. This happens before the usage and watermark checks, so those
            // cannot undo it.
            if (rotatedPass)
                m_rotation = m_mainBlock = true;
            // The hole is the space the main block fills after fitting, not the whole area drawn
            // for it.
            if (fitMain)
                frame = FrameFitSize(frame, mainSize);
            if (!rotatedPass)
                continue;
        } else if (answers<ICompositeUnfeaturedArea>(item)) {
            // With no unfeatured subjects to list, this area stays open for cells.
            if (m_unfeatured.empty())
                continue;
        } else if (!answers<ILabeledImageItem>(item) && answers<IHoleItem>(item)) {
            if (!rotatedPass)
                continue;
            // An unlabeled hole item also makes the page rotate, and it keeps cells away in the
            // rotated pass only.
            m_rotation = true;
        }

        IImage &candidate = Required(item);
        // Items that the build for this pass would not use, and watermarks, take no space from the
        // cells.
        if (!ItemUsageApplies(&candidate, rotatedPass ? RotatedBuild : UnchosenBuild) ||
            boolOption(candidate, u"watermark"))
            continue;
        const bool designOnly = answers<IDesignOnlyItem>(item);
        if ((m_layoutFlags & kDesignOnlyHoles) && !designOnly)
            continue;
        // The order of items matters here. Main block areas and design-only items are collected
        // for every area of the page, but any other item becomes a hole only in the areas read
        // before it. An area that comes later in the design is not cut by it.
        if (mainBlockArea || designOnly)
            pageHoles.push_back(frame);
        else
            for (ARRANGEMENT::AREA &area : areas.areas)
                area.holes.push_back(frame);
    }
    for (ARRANGEMENT::AREA &area : areas.areas)
        area.holes.insert(area.holes.end(), pageHoles.begin(), pageHoles.end());
    // A page's only area carries the board even if its "Board" option is off.
    if (m_boardPlace != 0 && areas.areas.size() == 1)
        areas.areas.front().board = m_boardPlace;

    // The other page design of the pass usually names the same groups: its grouping is taken over.
    std::vector<std::pair<bool, std::set<CString>>> names;
    // The names are copied before grouping, because groupSubjects may clear the grouped mark of an
    // area. The comparison with the other design needs the marks as they were read.
    names.reserve(areas.areas.size());
    for (const ARRANGEMENT::AREA &area : areas.areas)
        names.emplace_back(area.grouped, area.groups);
    // The same marks and names in the same area order give the same groups and row counts, so the
    // result is copied. Frames, holes and options stay those of this design.
    if (m_passGrouping && m_passGrouping->names == names) {
        const ARRANGEMENT::AREA_SET &made = m_passGrouping->made;
        for (size_t i = 0; i < areas.areas.size(); ++i) {
            areas.areas[i].grouped = made.areas[i].grouped;
            areas.areas[i].firstRow = made.areas[i].firstRow;
            areas.areas[i].lastRow = made.areas[i].lastRow;
        }
        areas.labels = made.labels;
        areas.groups = made.groups;
        areas.areaGroups = made.areaGroups;
        areas.subjectGroups = made.subjectGroups;
        SubjectRun &list = m_blockSubjects[rotatedPass];
        list.insert(list.end(), m_passGrouping->subjects.begin(), m_passGrouping->subjects.end());
        return;
    }
    // Remembers where this read starts in the list, so that only the subjects added by this
    // grouping are kept for the other design.
    const size_t listed = m_blockSubjects[rotatedPass].size();
    groupSubjects(rotatedPass, areas);
    const SubjectRun &list = m_blockSubjects[rotatedPass];
    m_passGrouping.reset(new PassGrouping{std::move(names), areas, SubjectRun(list.begin() + listed, list.end())});
}

// Gives areas with the same name set a common group, then assigns each featured subject to one
// group and appends the row runs to the pass's list. The entry for the empty set is made first, so
// it exists for the leftover subjects even if every area has names.
void CCompositePage::groupSubjects(bool rotatedPass, ARRANGEMENT::AREA_SET &areas)
{
    areas.labels[kUngrouped] = {};
    areas.groups[{}] = {kUngrouped, 0, {}};
    INT32 nextGroup = 1;
    for (size_t i = 0; i < areas.areas.size(); ++i) {
        ARRANGEMENT::AREA &area = areas.areas[i];
        bool clash = false;
        // An area clashes if it shares a name with an earlier area without having the same set.
        // After {A,B} and {A,B}, which form one group, {B,C} clashes over B. An earlier area that
        // clashed itself still counts, so a following {C,D} clashes with {B,C}.
        for (size_t t = 1; t <= i && !clash; ++t) {
            const std::set<CString> &earlier = areas.areas[i - t].groups;
            if (earlier == area.groups)
                continue;
            clash = std::any_of(earlier.begin(), earlier.end(),
                                [&](const CString &name) { return area.groups.count(name) != 0; });
        }
        // A clashing area joins no group and gets no entry in areaGroups; it also loses its
        // grouped mark.
        if (clash) {
            area.grouped = false;
            continue;
        }
        // Equal sets find the same entry, and areas without names find the one made for the empty
        // set. Only a new set uses up an id, starting from 1.
        auto [entry, isNew] = areas.groups.try_emplace(area.groups);
        if (isNew) {
            entry->second.id = nextGroup++;
            areas.labels[entry->second.id] = area.groups;
        }
        entry->second.areas.insert(int32_t(i));
        areas.areaGroups[int32_t(i)] = entry->second.id;
    }

    const auto setRowCounts = [&](const ARRANGEMENT::GROUP &group, const SubjectRuns &runs) {
        // Row counts can be tied to an area only if the group has exactly one; with several areas
        // they keep the values they had.
        if (group.areas.size() != 1)
            return;
        ARRANGEMENT::AREA &area = areas.areas[size_t(*group.areas.begin())];
        area.firstRow = int32_t(runs.firstRow.size());
        area.lastRow = int32_t(runs.lastRow.size());
    };
    // A subject belongs to the first group that lists it. Only featured subjects are listed, and
    // each of them ends up in map D, so the map is filled afterwards in id order, which appends.
    std::unordered_map<IdKey, int32_t, IdHash, IdEqual> groupOf;
    for (auto &[names, group] : areas.groups) {
        if (group.id == kUngrouped)
            continue;
        // With a single name the cached set is used in place, without a copy. Several names are
        // merged, so a subject under two of them appears once.
        CIdSet merged;
        const CIdSet *members = &merged;
        for (const CString &name : names) {
            auto [named, isNew] = m_passMembers.try_emplace(name);
            if (isNew)
                named->second = subjectsNamed(name, nullptr, false);
            if (names.size() == 1)
                members = &named->second;
            else
                merged.insert(named->second.begin(), named->second.end());
        }
        const SubjectRuns &runs = runsOf(*members);
        setRowCounts(group, runs);
        appendRuns(runs, rotatedPass);
        // The count rises only for subjects that no group handled before has claimed.
        for (const CString &subject : *members)
            if (groupOf.try_emplace(subject, group.id).second)
                ++group.count;
    }
    CIdSet ungrouped;
    // m_homeFolders holds an entry for each featured subject, so those that no group claimed are
    // found here and go to the ungrouped rest.
    for (const auto &[subject, folder] : m_homeFolders) {
        const auto grouped = groupOf.find(subject);
        const int32_t id = grouped == groupOf.end() ? kUngrouped : grouped->second;
        areas.subjectGroups.emplace_hint(areas.subjectGroups.end(), subject, id);
        if (id == kUngrouped)
            ungrouped.insert(ungrouped.end(), subject);
    }
    const SubjectRuns &runs = runsOf(ungrouped);
    ARRANGEMENT::GROUP &rest = areas.groups[{}];
    setRowCounts(rest, runs);
    appendRuns(runs, rotatedPass);
    rest.count += int32_t(ungrouped.size());
}

// Splits a subject set once per pass and answers equal sets from the cache. The reference points
// into m_passRuns, so it must not be used after the pass clears it.
const CCompositePage::SubjectRuns &CCompositePage::runsOf(const CIdSet &subjects)
{
    const auto known = m_passRuns.find(subjects);
    if (known != m_passRuns.end())
        return known->second;
    return m_passRuns.emplace(subjects, SplitSubjectRows(subjects)).first->second;
}

// First [a], middle [b, c] and last [d] are appended as a, b, c, d, or as d, b, c, a when placing
// bottom up. The order inside a run does not change.
void CCompositePage::appendRuns(const SubjectRuns &runs, bool rotated)
{
    SubjectRun &list = m_blockSubjects[rotated];
    const SubjectRun *order[] = {&runs.firstRow, &runs.middle, &runs.lastRow};
    if (m_placeBottomUp)
        std::swap(order[0], order[2]);
    for (const SubjectRun *run : order)
        list.insert(list.end(), run->begin(), run->end());
}

// Collects the subjects a name stands for from the folder groups, the composite's own labels and
// the document's labels. Hits are limited to the candidates, or to the featured subjects if none
// are given. With `first` set the search ends at the first hit and the result holds one subject.
CIdSet CCompositePage::subjectsNamed(const CString &name, const CIdSet *candidates, bool first)
{
    CIdSet found;
    const auto accept = [&](const CString &subject) {
        return candidates ? candidates->count(subject) != 0 : m_homeFolders.count(subject) != 0;
    };
    const auto take = [&](const auto &subjects) {
        // Answers true only when `first` is set and a hit was made, so the early returns below
        // never cut a full search short.
        for (const CString &subject : subjects)
            if (accept(subject)) {
                found.insert(found.end(), subject); // most lists come in id order
                if (first)
                    return true;
            }
        return false;
    };
    CTheDocument &document = *GetDocument();
    const auto folderGroup = m_folderGroups.find(name);
    if (folderGroup != m_folderGroups.end()) {
        // A folder group holds featured subjects only.
        if (!candidates && !first)
            found = folderGroup->second;
        else if (take(folderGroup->second))
            return found;
    }
    if (take(m_objects.FindByLabel(name)))
        return found;
    // A composite with one included folder searches labels in that folder instead of the whole
    // document.
    if (take(m_singleFolder.IsEmpty() ? document.FindItemByLabel(name)
                                      : document.FindItemByLabelInFolder(m_singleFolder, name)))
        return found;
    // Subjects already found above may come up again here; the set keeps them once.
    for (const CString &folder : m_objects.includedFolders)
        if (take(document.FindItemByLabelInFolder(folder, name)))
            return found;
    return found;
}

// A folder group is created together with its first subject, so its presence alone proves a match
// and saves the label search.
bool CCompositePage::NameMatches(const CString &name)
{
    return m_folderGroups.count(name) != 0 || !subjectsNamed(name, nullptr, true).empty();
}

CIdSet CCompositePage::SubjectsMatchingName(const CIdSet &candidates, const CString &name)
{
    return subjectsNamed(name, &candidates, false);
}

// Splits the subjects into first, middle and last row runs. Membership in a row's image group
// decides first, and only the other subjects are placed by the pose and view of the picture chosen
// for them.
CCompositePage::SubjectRuns CCompositePage::SplitSubjectRows(const CIdSet &subjects)
{
    SubjectRuns runs;
    if (subjects.empty())
        return runs;
    // The subjects the row groups take; the bottom row takes those both groups name.
    const auto taken = [&](const CString &group) {
        // An empty setting means no row group. It must not be looked up, because subjects without
        // a home folder are filed under an empty folder name and would match.
        return group.IsEmpty() ? CIdSet() : SubjectsMatchingName(subjects, group);
    };
    const CIdSet bottomGroup = taken(m_version.BottomRowImageGroup);
    const CIdSet topGroup = taken(m_version.TopRowImageGroup);
    const auto same = [](const CString &a, const CString &b) { return a.CompareNoCase(b) == 0; };
    // Guards the comparison below: with neither pose nor view set for a row, a chosen picture that
    // has neither would compare equal and land in that row.
    const bool hasTopPose = !m_version.TopRowImagePose.IsEmpty() || !m_version.TopRowImageView.IsEmpty();
    const bool hasBottomPose = !m_version.BottomRowImagePose.IsEmpty() || !m_version.BottomRowImageView.IsEmpty();
    const std::vector<PoseViewPair> pairs{{m_version.BottomRowImagePose, m_version.BottomRowImageView},
                                          {m_version.TopRowImagePose, m_version.TopRowImageView},
                                          {m_imagePose, m_imageView}};
    // Without a pose or view to ask for, every subject shows its own picture in the middle rows.
    const bool choosesPictures = std::any_of(pairs.begin(), pairs.end(), [](const PoseViewPair &pair) {
        return !pair.first.IsEmpty() || !pair.second.IsEmpty();
    });
    // Each subject goes to its run in the sorted order, so that every run comes out sorted.
    const IdList sorted = GetDocument()->SortItemIds(subjects, m_version.Settings.Sort);
    runs.middle.reserve(size_t(sorted.size()));
    for (const CString &subject : sorted) {
        if (bottomGroup.count(subject) != 0) {
            // Subjects placed by a row group get the main pose and view, and no picture is
            // selected for them.
            runs.lastRow.push_back({subject, m_mainPose, m_mainView});
            continue;
        }
        if (topGroup.count(subject) != 0) {
            runs.firstRow.push_back({subject, m_mainPose, m_mainView});
            continue;
        }
        if (!choosesPictures) {
            runs.middle.push_back({subject, CString(), CString()});
            continue;
        }
        const SubjectImage chosen = SelectSubjectImage(subject, pairs, false);
        SubjectRun *row = &runs.middle;
        // The top row is tested first, so it wins if both rows ask for the same pose and view. For
        // the row groups it is the other way round.
        if (hasTopPose && same(chosen.pose, m_version.TopRowImagePose) &&
            same(chosen.viewCode, m_version.TopRowImageView))
            row = &runs.firstRow;
        else if (hasBottomPose && same(chosen.pose, m_version.BottomRowImagePose) &&
                 same(chosen.viewCode, m_version.BottomRowImageView))
            row = &runs.lastRow;
        row->push_back({subject, chosen.pose, chosen.viewCode});
    }
    return runs;
}

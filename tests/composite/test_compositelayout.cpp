// The composite page's layout pass: the block areas of the page designs with their options and
// holes, the subject groups of their "Grouping" names, the row runs, the picture budget and the
// arrangements it starts, on designs built in code and subjects made through the document.
#include "arrangementtesting.h"
#include "compositetest.h"

#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <mutex>
#include <tuple>

namespace compositetest {
namespace {

using AREA_SET = CArrangement::AREA_SET;
using Names = std::set<CString>;

// The tests compare areas by these frames; the overlap of a frame with an area does not decide
// whether it is a hole. What counts in the tests below is the order of the items in the design:
// kAboveA at x 60 follows kAreaA but precedes kAreaB, so only A gets it, while kAboveBoth at x 160
// follows both and is a hole of both.
const THvzFrame kAreaA{4, 50, 50, 80, 80, 0};
const THvzFrame kAreaB{4, 150, 50, 80, 80, 0};
const THvzFrame kAboveA{4, 60, 20, 10, 10, 0};
const THvzFrame kAboveBoth{4, 160, 20, 10, 10, 0};
const THvzFrame kDesignOnly{4, 100, 90, 20, 10, 0};
const THvzFrame kWatermark{4, 100, 10, 20, 10, 0};
const THvzFrame kHolder{4, 10, 10, 5, 5, 0};
const THvzFrame kRotatedOnly{4, 20, 20, 4, 4, 0};

// The options are taken by value, so adding the area kind here leaves the caller's list as it was.
// The kind "block" makes the item an area for subjects; the main block's area is written out by
// hand in its test because it needs another kind.
ItemRecipe area(const THvzFrame &frame, std::vector<std::pair<const char16_t *, CString>> options = {})
{
    options.emplace_back(u"area-kind", CString("block"));
    return {frame, {}, options, false, &CLSID_CompositeArea};
}

ItemRecipe textItem(const THvzFrame &frame, std::vector<std::pair<const char16_t *, CString>> properties = {})
{
    return {frame, {}, properties, false, &CLSID_TextItem};
}

// Turns frames into text so that a failed comparison prints readable numbers. The sixth member of
// the frame is left out, so these comparisons say nothing about it.
std::vector<std::string> frames(const std::vector<THvzFrame> &list)
{
    std::vector<std::string> out;
    for (const THvzFrame &f : list)
        out.push_back(
            QStringLiteral("%1 %2 %3 %4 %5").arg(f.units).arg(f.cx).arg(f.cy).arg(f.w).arg(f.h).toStdString());
    return out;
}

Names nameSet(std::initializer_list<const char *> list)
{
    Names out;
    for (const char *name : list)
        out.insert(CString(name));
    return out;
}

// Keeps the order of the run and drops the poses, which the tests check separately where they
// matter.
std::vector<CString> ids(const CCompositePage::SubjectRun &run)
{
    std::vector<CString> out;
    for (const auto &entry : run)
        out.push_back(entry.id);
    return out;
}

// Every request the page's arrangements were asked to solve.
struct Recorder {
    std::mutex lock;
    std::vector<CArrangement::REQUEST> requests;
    // The returned function holds a pointer to this recorder, so the recorder must outlive any
    // page that was given it.
    CArrangement::SolveFunction function()
    {
        // Leaves the placements untouched and returns false with a text, so a request is noted
        // without any arrangement being worked out.
        return [this](const CArrangement::REQUEST &request, std::vector<CArrangement::PLACEMENT> &,
                      const std::function<bool()> &) {
            // Solves may run at the same time on several threads, so the list is only extended
            // under the lock.
            const std::lock_guard<std::mutex> guard(lock);
            requests.push_back(request);
            return std::make_pair(false, CString("recorded"));
        };
    }
};

class CompositeLayout : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        room = folder("Room");
        // The 20 by 30 block is the cell shape that the arrangement requests carry later. The page
        // design named below is not made here: each test makes its own "page" before it shows one.
        MakeDesign("block", {kBlockTemplate, {4, 20, 30, 0}, {}});
        version.Designs.PageLayout = CString("page");
        version.Designs.BlockLayout = CString("block");
    }
    // Builds the composite from the fixture's version as it stands at the call, so a test must
    // finish changing the version before calling this. Without a recorder the page gets an empty
    // solve function.
    std::unique_ptr<CCompositePage> shown(Recorder *recorder = nullptr)
    {
        return std::make_unique<CCompositePage>(document.get(),
                                                std::make_pair(composite("Class", room, version), CString()), CString(),
                                                recorder ? recorder->function() : nullptr);
    }
    // Pass 0 reads the plain page and pass 1 the rotated one. Reading is not free of side effects:
    // the page also lists its block subjects and learns whether it rotates or has a main block,
    // and tests ask for these afterwards.
    AREA_SET areasOf(CCompositePage &page, INT32 pass)
    {
        AREA_SET set;
        page.ReadDesignAreas(pass, set);
        return set;
    }
    // The first names are "0", "1" and so on, starting again at each call, so subjects from two
    // calls can share a name and are told apart by their ids alone.
    std::vector<CString> subjects(int count, const char *last = "Pupil")
    {
        std::vector<CString> made;
        for (int i = 0; i < count; ++i)
            made.push_back(subject(QString::number(i).toUtf8().constData(), last, room));
        return made;
    }

    CString room;
    CCompositeVersion version;
};

// Two block areas and one of zero width, an item above each, a design-only item, a watermark, a
// picture holder and an item used only on the rotated page.
DesignRecipe optionsDesign()
{
    DesignRecipe design;
    // The order of this list matters, since an item is a hole only of areas that come before it.
    // The unreadable "Align" of the second area would fail the pass if it were read, which shows
    // that the width is tested first.
    design.items = {
        area(kAreaA,
             {{u"Align", CString("2")}, {u"VAlign", CString("1")}, {u"Place", CString("3")}, {u"Fill", CString("1")}}),
        area({4, 100, 50, 0, 20, 0}, {{u"Align", CString("x")}}),
        textItem(kAboveA),
        area(kAreaB, {{u"Board", CString("1")}}),
        textItem(kAboveBoth),
        textItem(kDesignOnly, {{u"design-only", CString("1")}}),
        textItem(kWatermark, {{u"watermark", CString("1")}}),
        {kHolder, {}, {}},
        textItem(kRotatedOnly, {{u"usage", CString("0/0")}})};
    return design;
}

TEST_F(CompositeLayout, AreasCarryTheirOptionsAndTheHolesAboveThem)
{
    MakeDesign("page", optionsDesign());
    // With two areas present, the place goes to the one whose "Board" option is set, here the
    // second; the first keeps 0.
    version.Designs.BoardPlace = 3;
    const auto page = shown();
    const AREA_SET plain = areasOf(*page, 0);
    // Reading the plain page alone does not reveal the rotation; the same question is answered
    // with true after pass 1.
    EXPECT_FALSE(page->HasRotation());
    ASSERT_EQ(plain.areas.size(), 2u); // the zero-width area is skipped, its bad option unread
    const CArrangement::AREA &a = plain.areas[0];
    EXPECT_EQ(frames({a.frame}), frames({kAreaA}));
    // The four options arrive as the numbers 2, 1, 3 and 1. The mirror is 0 because the design
    // flags do not ask for placing bottom up.
    EXPECT_EQ(std::make_tuple(a.align, a.valign, a.place, a.fill, a.mirror, a.board),
              std::make_tuple(2, 1, 3, 1, 0, 0));
    EXPECT_EQ(plain.areas[1].board, 3);
    // The watermark follows both areas yet is a hole of neither. The design-only item comes last
    // in the list.
    EXPECT_EQ(frames(a.holes), frames({kAboveA, kAboveBoth, kDesignOnly}));
    EXPECT_EQ(frames(plain.areas[1].holes), frames({kAboveBoth, kDesignOnly}));

    // The rotated page also keeps cells away from the holder and the item used only there, and
    // the holder makes the page rotate.
    const AREA_SET rotated = areasOf(*page, 1);
    EXPECT_TRUE(page->HasRotation());
    // Holes do not simply follow the item order: the design-only item stands before the holder in
    // the design but after it here, so the ordinary items are collected first and the design-only
    // ones added at the end.
    EXPECT_EQ(frames(rotated.areas[0].holes), frames({kAboveA, kAboveBoth, kHolder, kRotatedOnly, kDesignOnly}));
    EXPECT_EQ(frames(rotated.areas[1].holes), frames({kAboveBoth, kHolder, kRotatedOnly, kDesignOnly}));
}

TEST_F(CompositeLayout, LayoutBitFourLeavesOnlyDesignOnlyHoles)
{
    MakeDesign("page", optionsDesign());
    // 0x11 has bit 4 (0x10) set, which drops the ordinary items from the holes. In pass 1 that
    // includes the holder and the item used only there.
    version.LayoutFlags = 0x11;
    version.Designs.DesignFlags = CCompositeDesigns::PlaceBottomUp;
    const auto page = shown();
    for (INT32 pass : {0, 1}) {
        const AREA_SET set = areasOf(*page, pass);
        for (const CArrangement::AREA &a : set.areas) {
            EXPECT_EQ(frames(a.holes), frames({kDesignOnly})) << pass;
            // Placing bottom up sets the mirror on the areas of both passes, unlike the test
            // above, where the flag is not set and the mirror is 0.
            EXPECT_EQ(a.mirror, 1);
        }
    }
}

TEST_F(CompositeLayout, ALoneAreaTakesTheBoardPlaceAndMainBlockAreasArePageWideHoles)
{
    // The main block's area is 40 by 40. A block of 20 by 40 fitted into it keeps the full height
    // of 40 and gets a width of 40 * 20 / 40 = 20 about the same centre, which is the hole
    // expected at the end.
    const THvzFrame mainArea{4, 150, 50, 40, 40, 0};
    DesignRecipe design;
    design.items = {area(kAreaA), {mainArea, {}, {{u"area-kind", CString("main-block")}}, false, &CLSID_CompositeArea}};
    MakeDesign("page", design);
    // The main block is half as wide as it is tall: the area's hole is fitted to it.
    MakeDesign("main", {kBlockTemplate, {4, 20, 40, 0}, {}});
    version.Designs.MainBlockLayout = CString("main");
    version.Designs.BoardPlace = 2;
    const auto page = shown();
    const AREA_SET plain = areasOf(*page, 0);
    // The main block's area is not an area for subjects, so one area is left. Being alone, it
    // takes the board place 2 without having a "Board" option.
    ASSERT_EQ(plain.areas.size(), 1u);
    EXPECT_EQ(plain.areas[0].board, 2);
    // On the plain page the main block takes no room: it becomes a hole, and HasMainBlock turns
    // true, only once the rotated page has been read.
    EXPECT_TRUE(plain.areas[0].holes.empty());
    EXPECT_FALSE(page->HasMainBlock());
    const AREA_SET rotated = areasOf(*page, 1);
    EXPECT_TRUE(page->HasRotation());
    EXPECT_TRUE(page->HasMainBlock());
    EXPECT_EQ(frames(rotated.areas[0].holes), frames({{4, 150, 50, 20, 40, 0}}));
}

TEST_F(CompositeLayout, AnOptionThatIsNoNumberFailsThePass)
{
    DesignRecipe design;
    design.items = {area(kAreaA, {{u"Align", CString("x")}})};
    MakeDesign("page", design);
    const auto page = shown();
    // The argument chooses how a failure is reported: false makes the call return false, true lets
    // the exception out. In both cases the page stays in need of layout. The bad number surfaces
    // as a _com_error, whereas the tests of absent designs expect a CMyException.
    EXPECT_FALSE(page->PrepareLayout(false));
    EXPECT_TRUE(page->NeedsLayout());
    EXPECT_FALSE(page->IsLaidOut());
    EXPECT_THROW(page->PrepareLayout(true), _com_error);
}

TEST_F(CompositeLayout, GroupingNamesMakeGroupsAndClashesStayUngrouped)
{
    // The folder exists but holds no featured subject, so its name designates nobody on this page.
    const CString blue = folder("Blue");
    const CString ann = subject("Ann", "Able", room);
    const CString bob = subject("Bob", "Baker", room);
    const CString cy = subject("Cy", "Cole", room);
    const CString dee = subject("Dee", "Dale", room);
    const CString eve = subject("Eve", "Egan", room);
    document->SetItemLabel(ann, CString("red"));
    document->SetItemLabel(bob, CString("red"));
    document->SetItemLabel(cy, CString("tall\tone"));
    document->SetItemLabel(dee, CString("green"));
    (void)blue;
    DesignRecipe design;
    // Names are separated by tabs and trimmed, and empty ones are dropped, so the first two areas
    // both end with red and green. Quotes keep a tab inside a name, as in the label of cy. A name
    // that matches no featured subject is removed from the set.
    design.items = {area(kAreaA, {{u"Grouping", CString(" red \tgreen")}}),
                    area(kAreaB, {{u"Grouping", CString("green\tred\t\t")}}),
                    area({4, 100, 20, 20, 20, 0}, {{u"Grouping", CString("red")}}),
                    area({4, 100, 80, 20, 20, 0}, {{u"Grouping", CString("\"tall\tone\"\tnobody")}}),
                    area({4, 20, 20, 10, 10, 0}, {{u"Grouping", CString("nobody\tBlue")}}),
                    area({4, 20, 80, 10, 10, 0})};
    MakeDesign("page", design);
    const auto page = shown();
    const AREA_SET set = areasOf(*page, 0);
    ASSERT_EQ(set.areas.size(), 6u);
    // When no name of an area matches anyone, its set becomes the single name "\t". The area thus
    // stays grouped and is given nobody, instead of falling back to the ungrouped subjects.
    const std::vector<Names> expectedNames{nameSet({"red", "green"}), nameSet({"green", "red"}), nameSet({"red"}),
                                           nameSet({"tall\tone"}),    nameSet({"\t"}),           {}};
    // The third area names red alone. That set overlaps the red and green group of the earlier
    // areas without being equal to it, so the area keeps its names but is not grouped.
    const bool expectedGrouped[] = {true, true, false, true, true, false};
    for (size_t i = 0; i < set.areas.size(); ++i) {
        EXPECT_EQ(set.areas[i].groups, expectedNames[i]) << i;
        EXPECT_EQ(set.areas[i].grouped, expectedGrouped[i]) << i;
    }
    // The same two names in either order are one group; the overlapping set is left out.
    EXPECT_EQ(set.areaGroups, (std::map<int32_t, int32_t>{{0, 1}, {1, 1}, {3, 2}, {4, 3}, {5, -1}}));
    EXPECT_EQ(set.labels,
              (std::map<int32_t, Names>{
                  {-1, {}}, {1, nameSet({"green", "red"})}, {2, nameSet({"tall\tone"})}, {3, nameSet({"\t"})}}));
    // The three are ann and bob, labelled red, and dee, labelled green: a subject needs to match
    // just one of the names.
    EXPECT_EQ(set.groups.at(nameSet({"red", "green"})).count, 3);
    EXPECT_EQ(set.groups.at(nameSet({"red", "green"})).areas, (std::set<int32_t>{0, 1}));
    EXPECT_EQ(set.groups.at(nameSet({"tall\tone"})).count, 1);
    EXPECT_EQ(set.groups.at(nameSet({"\t"})).count, 0);
    EXPECT_EQ(set.groups.at({}).count, 1);
    EXPECT_EQ(set.groups.at({}).areas, (std::set<int32_t>{5}));
    // The subjects map to the same numbers as the areas, so eve with -1 goes to area 5, the one
    // without a grouping.
    EXPECT_EQ(set.subjectGroups,
              (std::map<CString, int32_t, IdLess>{{ann, 1}, {bob, 1}, {dee, 1}, {cy, 2}, {eve, -1}}));
    // Every featured subject is listed once, group after group.
    const std::vector<CString> listed = ids(page->GetBlockSubjects(false));
    EXPECT_EQ(std::set<CString>(listed.begin(), listed.end()).size(), 5u);
    EXPECT_EQ(listed.size(), 5u);
    // Group 1 fills the positions 0 to 2, cy of group 2 comes at 3 and the ungrouped eve closes
    // the list, although -1 is the lowest number.
    EXPECT_EQ(listed.back(), eve);
    EXPECT_EQ(listed[3], cy);
}

TEST_F(CompositeLayout, NamesDesignateFolderGroupsAndLabels)
{
    const CString hall = folder("Hall");
    const CString ann = subject("Ann", "Able", room);
    const CString bob = subject("Bob", "Baker", hall);
    const CString cy = subject("Cy", "Cole", hall);
    document->SetItemLabel(bob, CString("tall"));
    // The page is built by hand here because shown() features only one folder, and this test needs
    // two folders and a label that belongs to the composite and not to the document.
    CItemsSet objects;
    objects.includedFolders = {room, hall};
    objects.SetLabel(cy, CString("captain"));
    CCompositeVersions versions;
    versions.First = version;
    CCompositePage page(document.get(), {composite("Class", objects, versions), CString()}, CString());
    const CIdSet everyone{ann, bob, cy};
    const struct {
        const char *name;
        CIdSet candidates;
        CIdSet expected;
    } cases[] = {
        {"HALL", everyone, {bob, cy}}, // a folder group, without regard to case
        {"Hall", {ann, bob}, {bob}},   // only among the candidates
        {"tall", everyone, {bob}},     // a subject's label in the job
        {"captain", everyone, {cy}},   // a label of the composite
        {"nobody", everyone, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(page.SubjectsMatchingName(c.candidates, CString(c.name)), c.expected) << c.name;
        // NameMatches takes no candidates and asks about the subjects the page features. The two
        // answers can be compared because each narrowed case still leaves a match, as bob does for
        // "Hall".
        EXPECT_EQ(page.NameMatches(CString(c.name)), !c.expected.empty()) << c.name;
    }
}

TEST_F(CompositeLayout, RowRunsFollowTheTopAndBottomRulesAndTheSort)
{
    // By index, 1 and 4 have a picture in the pose of the top row, 0 and 5 carry the label of the
    // bottom row, and 2 and 3 match neither rule. The picture of 2 is in another pose, which must
    // not move it out of the middle.
    const std::vector<CString> all = subjects(6);
    matchedImage(1, all[1], "Top");
    matchedImage(2, all[4], "Top");
    matchedImage(3, all[2], "Portrait");
    document->SetItemLabel(all[0], CString("teacher"));
    document->SetItemLabel(all[5], CString("teacher"));
    version.TopRowImagePose = CString("Top");
    // The label was set as "teacher", so the rule has to match without regard to case.
    version.BottomRowImageGroup = CString("Teacher");
    version.ImagePoseMain = CString("Big");
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    for (const bool bottomUp : {false, true}) {
        version.Designs.DesignFlags = bottomUp ? CCompositeDesigns::PlaceBottomUp : 0;
        const auto page = shown();
        const AREA_SET set = areasOf(*page, 0);
        // The only area of the ungrouped subjects wants their first and last rows.
        EXPECT_EQ(set.areas[0].firstRow, 2);
        EXPECT_EQ(set.areas[0].lastRow, 2);
        const CIdSet everyone(all.begin(), all.end());
        const CCompositePage::SubjectRuns runs = page->SplitSubjectRows(everyone);
        // The expected order comes from the document's own default sort, so the test does not rely
        // on the order in which the subjects were made.
        const auto inOrder = [&](std::vector<CString> expected) {
            const IdList sorted = document->SortItemIds(CIdSet(expected.begin(), expected.end()), CItemsSort());
            return std::vector<CString>(sorted.begin(), sorted.end());
        };
        EXPECT_EQ(ids(runs.firstRow), inOrder({all[1], all[4]}));
        EXPECT_EQ(ids(runs.lastRow), inOrder({all[0], all[5]}));
        EXPECT_EQ(ids(runs.middle), inOrder({all[2], all[3]}));
        // The first run was chosen by pose, so its entries show that pose.
        EXPECT_EQ(u8(runs.firstRow[0].pose), "Top");
        EXPECT_EQ(u8(runs.lastRow[0].pose), "Big"); // the bottom group shows the main pose
        // Placing bottom up changes only the order of the listing. The runs keep their members,
        // but the last row is listed first, then the middle, then the first row.
        std::vector<CString> expected = bottomUp ? ids(runs.lastRow) : ids(runs.firstRow);
        for (const auto &run : {ids(runs.middle), bottomUp ? ids(runs.firstRow) : ids(runs.lastRow)})
            expected.insert(expected.end(), run.begin(), run.end());
        EXPECT_EQ(ids(page->GetBlockSubjects(false)), expected) << bottomUp;
    }
}

// Subjects 1 and 2 satisfy both rules. They must be listed once, so the first row ends up empty
// and nobody is in two runs.
TEST_F(CompositeLayout, ASubjectBothRowGroupsNameGoesToTheLastRow)
{
    const std::vector<CString> all = subjects(4);
    document->SetItemLabel(all[1], CString("staff"));
    document->SetItemLabel(all[2], CString("staff"));
    version.TopRowImageGroup = CString("staff");
    version.BottomRowImageGroup = CString("staff");
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    const auto page = shown();
    const CCompositePage::SubjectRuns runs = page->SplitSubjectRows(CIdSet(all.begin(), all.end()));
    const IdList staff = document->SortItemIds(CIdSet{all[1], all[2]}, CItemsSort());
    const IdList rest = document->SortItemIds(CIdSet{all[0], all[3]}, CItemsSort());
    EXPECT_TRUE(runs.firstRow.empty());
    EXPECT_EQ(ids(runs.lastRow), std::vector<CString>(staff.begin(), staff.end()));
    EXPECT_EQ(ids(runs.middle), std::vector<CString>(rest.begin(), rest.end()));
}

TEST_F(CompositeLayout, EachPageDesignGroupsItsOwnAreas)
{
    const std::vector<CString> all = subjects(5);
    document->SetItemLabel(all[0], CString("red"));
    document->SetItemLabel(all[1], CString("green"));
    document->SetItemLabel(all[2], CString("green"));
    // The area set as its key bytes: areas with their groups and row counts, labels, groups, maps.
    const auto grouping = [](const AREA_SET &set) {
        CArrangement::REQUEST request;
        request.areaSet = set;
        return CArrangement::RequestKeyBytes(request);
    };
    const struct {
        const char *design;
        const char *secondGrouping;
    } cases[] = {{"alike", ""}, {"otherwise", "green"}};
    for (const auto &c : cases) {
        DesignRecipe design;
        design.oriented = true;
        design.items = {area(kAreaA, {{u"Grouping", CString("red")}})};
        int picture = 0;
        // The callback runs once for each orientation, and the counter tells the first call from
        // later ones. Both orientations share the first area, grouped by red, and may differ in
        // the second.
        MakeDesign(c.design, design, [&](const ComPtr<IImageItems> &items) {
            // One orientation's second area may be grouped.
            const CString grouping(picture++ == 0 ? "" : c.secondGrouping);
            const auto block = Make<IImage>(CLSID_CompositeArea);
            const Variant kind{CString("block")}, names{grouping};
            // The assertions inside the callback leave only the callback when they fail, not the
            // test.
            ASSERT_EQ(block->SetProperty(u"area-kind", &kind), S_OK);
            ASSERT_EQ(block->SetProperty(u"Grouping", &names), S_OK);
            ASSERT_EQ(items->Add(Variant(CString("b")), u"b", &kAreaB, nullptr, block.get()), S_OK);
        });
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.design);
        // The rotated design read after the plain one, and alone on a page of its own.
        version.Designs.PageLayout = CString(c.design);
        const auto page = shown();
        const AREA_SET plain = areasOf(*page, 0);
        const AREA_SET rotated = areasOf(*page, 1);
        // This page never reads the plain design. If groups or numbers from the plain pass leaked
        // into the rotated one, the two rotated sets would differ.
        const auto alone = shown();
        const AREA_SET expected = areasOf(*alone, 1);
        EXPECT_EQ(grouping(rotated), grouping(expected));
        EXPECT_EQ(ids(page->GetBlockSubjects(true)), ids(alone->GetBlockSubjects(true)));
        EXPECT_EQ(grouping(rotated) == grouping(plain), *c.secondGrouping == 0);
        // Red and the ungrouped subjects make two groups, and green adds a third in just one
        // orientation. Taking the larger size avoids depending on which orientation that is.
        EXPECT_EQ(std::max(plain.groups.size(), rotated.groups.size()), *c.secondGrouping == 0 ? 2u : 3u);
    }
}

TEST_F(CompositeLayout, PictureBudgetSpreadsTheMemoryOverTheSubjects)
{
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    // The values agree with 8388608 shared among the subjects, rounded down and held between 4096
    // and 524288. For 1000 subjects that is 8388; for 2 it would be 4194304, so the upper bound
    // applies; for 4096 it would be 2048, so the lower one does. With no subjects the budget is -1
    // and nothing is divided.
    const struct {
        int subjects;
        INT32 budget;
    } cases[] = {{0, -1}, {2, 524288}, {1000, 8388}, {4096, 4096}};
    int made = 0;
    for (const auto &c : cases) {
        // Subjects stay in the document from case to case, so only the difference is added, which
        // requires the cases to be in rising order. Each case needs a new page to measure its own
        // number.
        subjects(c.subjects - made, "Budget");
        made = c.subjects;
        const auto page = shown();
        ASSERT_TRUE(page->PrepareLayout(false)) << c.subjects;
        EXPECT_EQ(page->GetPictureBudget(), c.budget) << c.subjects;
    }
}

TEST_F(CompositeLayout, AMissingBlockDesignFailsUntilItExists)
{
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    const std::vector<CString> all = subjects(3);
    version.Designs.BlockLayout = CString("later");
    const auto page = shown();
    EXPECT_FALSE(page->PrepareLayout(false));
    EXPECT_TRUE(page->NeedsLayout());
    EXPECT_FALSE(page->IsLaidOut());
    try {
        // The call must throw; reaching the next line is itself a failure, which is why it is
        // reported there.
        page->PrepareLayout(true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
    }
    MakeDesign("later", {kBlockTemplate, {4, 20, 30, 0}, {}});
    // The reload comes after the design is made and before the retry. The same page object then
    // succeeds, so an earlier failure is not held against it.
    document->GetDesigns()->Reload(true);
    ASSERT_TRUE(page->PrepareLayout(false));
    EXPECT_FALSE(page->NeedsLayout());
    EXPECT_TRUE(page->IsLaidOut());
    const std::vector<CString> listed = ids(page->GetBlockSubjects(false));
    EXPECT_EQ(CIdSet(listed.begin(), listed.end()), CIdSet(all.begin(), all.end()));
    // The set comparison above cannot see duplicates; the size shows that the two failed attempts
    // left no second copy of a subject.
    EXPECT_EQ(listed.size(), all.size());
}

TEST_F(CompositeLayout, MissingDesignsFailThePassWithTheirOwnErrors)
{
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    subjects(2);
    // The result code is the same for all three, so the ending of the message is what tells which
    // design could not be found.
    const struct {
        const char *what;
        void (*change)(CCompositeVersion &);
        const char *raised;
    } cases[] = {
        {"block", [](CCompositeVersion &v) { v.Designs.BlockLayout = CString("none"); }, "compositepage(1547)"},
        {"board",
         [](CCompositeVersion &v) {
             v.Designs.BoardPlace = 1;
             v.Designs.BoardLayout = CString("none");
         },
         "compositepage(1553)"},
        {"page", [](CCompositeVersion &v) { v.Designs.PageLayout = CString("none"); }, "compositepage(1211)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alters a fresh copy, so the design name broken by one case cannot cause the
        // error expected of the next.
        CCompositeVersion changed = version;
        c.change(changed);
        CCompositePage page(document.get(), {composite(c.what, room, changed), CString()}, CString());
        EXPECT_FALSE(page.PrepareLayout(false));
        EXPECT_TRUE(page.NeedsLayout());
        EXPECT_FALSE(page.IsLaidOut());
        try {
            page.PrepareLayout(true);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_FAIL);
            EXPECT_TRUE(QByteArray(e.what()).endsWith(c.raised)) << e.what();
        }
    }
}

TEST_F(CompositeLayout, APassThatFailsAfterListingSubjectsListsThemOnceOnTheRetry)
{
    DesignRecipe design;
    design.items = {area(kAreaA)};
    MakeDesign("page", design);
    MakeDesign("board", {7, {4, 10, 10, 0}, {}});
    const std::vector<CString> all = subjects(3);
    version.Designs.BoardPlace = 1;
    version.Designs.BoardLayout = CString("board");
    const auto page = shown();
    AREA_SET set;
    page->ReadDesignAreas(0, set); // runs listed as a failing pass would leave them
    ASSERT_EQ(page->GetBlockSubjects(false).size(), 3u);
    // The complete layout reads the plain areas again. It has to clear the earlier runs first, or
    // the three subjects would be listed as six.
    ASSERT_TRUE(page->PrepareLayout(false));
    EXPECT_EQ(page->GetBlockSubjects(false).size(), 3u);
}

TEST_F(CompositeLayout, TheArrangementsAreAskedForEveryPageAndGroup)
{
    const std::vector<CString> all = subjects(4);
    document->SetItemLabel(all[0], CString("red"));
    DesignRecipe design;
    design.oriented = true;
    design.items = {area(kAreaA, {{u"Grouping", CString("red")}}), area(kAreaB)};
    MakeDesign("page", design);
    version.OverlapX = 0.25;
    // Read as a signed 16-bit number, 0x8013 is 32787 - 65536 = -32749, so the upper bits of the
    // 32-bit flags are set as well.
    version.LayoutFlags = 0x8013; // sign-extended into the flags
    // Declared before the page, so that it is still there while the page waits for its last
    // solves.
    Recorder recorder;
    auto page = shown(&recorder);
    page->SelectVariant(1);  // remembered while the page needs layout
    page->GetComposition(0); // lays the page out first
    EXPECT_FALSE(page->NeedsLayout());
    EXPECT_TRUE(page->HasRotation());
    EXPECT_EQ(page->GetVariantIndex(), 1);
    page.reset(); // waits for every solve
    // Nothing adds to the list any more once the page is gone, so from here on it is read without
    // the lock.
    ASSERT_EQ(recorder.requests.size(), 4u);
    for (const CArrangement::REQUEST &request : recorder.requests) {
        EXPECT_EQ(request.flags, int32_t(int16_t(0x8013)));
        EXPECT_EQ(request.horizontalOverlap, 0.25);
        // Only the units and the size of the cell are compared, with the centre filled in as 0.
        // The 20 by 30 comes from the block design made in SetUp.
        EXPECT_EQ(frames({THvzFrame{request.cellShape.units, 0, 0, request.cellShape.w, request.cellShape.h, 0}}),
                  frames({THvzFrame{4, 0, 0, 20, 30, 0}}));
        // A request made for one group still carries both areas of its page; its own names say
        // which group it is for.
        EXPECT_EQ(request.areaSet.areas.size(), 2u);
        if (!request.ownNames.empty())
            EXPECT_EQ(request.ownNames, nameSet({"red"}));
    }
    // The plain page for all four; the rotated page, its ungrouped subjects and its group for three.
    std::multiset<std::pair<int32_t, size_t>> shapes;
    for (const CArrangement::REQUEST &request : recorder.requests)
        shapes.insert({request.count, request.ownNames.size()});
    EXPECT_EQ(shapes, (std::multiset<std::pair<int32_t, size_t>>{{4, 0}, {3, 0}, {3, 0}, {3, 1}}));
    // Each request keys as the independent key script says.
    QJsonArray described;
    for (const CArrangement::REQUEST &request : recorder.requests)
        described.append(arrangementtesting::keyJson(request));
    // All requests go to the script in one run. The keys come back in the order of the requests,
    // so they are matched by index, and the size is asserted first to keep the indexes valid.
    const QJsonArray keys =
        RunPythonJson(arrangementtesting::script("arrangement_key.py"), QJsonDocument(described)).array();
    ASSERT_EQ(keys.size(), int(recorder.requests.size()));
    for (size_t i = 0; i < recorder.requests.size(); ++i)
        EXPECT_EQ(CArrangement::MakeRequestKey(recorder.requests[i]).qstring(),
                  keys.at(int(i)).toObject()["key"].toString());
}

} // namespace
} // namespace compositetest

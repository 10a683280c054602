// Building the composite page's composition: the requests and their build states while the
// arrangements are held, the prepared design, the names of unnamed items, the areas replaced by
// named holders in each build mode, the cells filled by fill option with each subject's colour
// (rendered and probed with PIL), the scatter, the stored adjustments per version, the row naming
// of featured areas and the background cut to one subject's cell.
#include "compositetest.h"

#include "composite/cellscatter.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/itemkinds.h"
#include "model/graphics/itemframes.h"
#include "platform/com/bstr.h"
#include "platform/graphics/dc.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderbitmap.h"
#include "render/devices/renderdevice.h"
#include "tests/filestore/noisepicture.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cctype>
#include <thread>

namespace compositetest {
namespace {

using Arrangement = CArrangement;
using Property = std::pair<const char16_t *, CString>;

// A solve held until the test opens the gate (or the arrangement cancels it); then the solver's
// answer, or a failure when told to fail.
struct Gate {
    // Atomic because a held solve spins on it in another thread while the test thread sets it; a
    // solve run on the test thread itself could never see the gate open.
    std::atomic<bool> open{false};
    // Counted on entry, before the wait, so a solve that is still held is already included.
    std::atomic<int> solves{0};
    // A plain bool that the solve reads after the gate opens, so it has to be set before a page
    // can start solving.
    bool fail = false;
    // The returned function keeps a pointer to this gate, so the gate has to outlive the page that
    // solves with it. The tests declare the gate before the page, which makes the page go first at
    // the end of the scope.
    Arrangement::SolveFunction function()
    {
        return [this](const Arrangement::REQUEST &request, std::vector<Arrangement::PLACEMENT> &placements,
                      const std::function<bool()> &cancelled) -> std::pair<bool, CString> {
            ++solves;
            while (!open.load()) {
                // Asked on each turn of the wait. Without it, an arrangement cancelled while the
                // gate is closed would spin here for ever. A cancelled solve answers false with an
                // empty message, unlike a failed one, which carries a text.
                if (cancelled())
                    return {false, CString()};
                std::this_thread::yield();
            }
            if (fail)
                return {false, CString(Arrangement::kNoBlockSize)};
            // The real solver gets a callback that never cancels, so once the gate is open a solve
            // runs to its end and its answer does not depend on timing.
            return Arrangement::Solve(request, placements, [] { return false; });
        };
    }
};

// Makes the recipe of a composite area. The kind travels as one more property, "area-kind", added
// behind the caller's options; the options are taken by value, so a list the caller reuses does
// not grow.
ItemRecipe areaOf(const char *kind, const THvzFrame &frame, std::vector<Property> options = {})
{
    options.emplace_back(u"area-kind", CString(kind));
    return {frame, {}, options, false, &CLSID_CompositeArea};
}

// Frames are {units, centre x, centre y, width, height, angle}, here in millimetres on a page of
// 200 x 100. This one spans 10 to 130 across and 10 to 90 down. The five frames do not overlap, so
// a pixel probed in a block cell cannot belong to another area.
const THvzFrame kBlockFrame{4, 70, 50, 120, 80, 0};
const THvzFrame kMainFrame{4, 170, 50, 40, 50, 0};
const THvzFrame kFeaturedFrame{4, 170, 85, 40, 10, 0};
const THvzFrame kUnfeaturedFrame{4, 170, 15, 40, 10, 0};
const THvzFrame kBitmapFrame{4, 190, 95, 8, 8, 0};
constexpr int kSubjects = 30;
// Pixels per millimetre of the rendered pages.
constexpr int kScale = 4;

// A colour that tells subject i apart: the steps 37, 71 and 113 share no factor with 200, 210 and
// 220, so two indexes below 46200 never get the same colour. Subject 1 gets (77, 101, 133),
// subject 6 gets (62, 36, 38). The offsets keep each channel at 20 or more, so no subject is
// black, which the background test relies on when it counts pixels that are not black.
QRgb colourOf(int i)
{
    return qRgb(40 + (i * 37) % 200, 30 + (i * 71) % 210, 20 + (i * 113) % 220);
}

// A number in the Variant addresses the item by its position; elsewhere in these tests a text in
// the same place addresses it by name.
CString itemName(IImageItems &items, LONG position)
{
    Bstr name;
    EXPECT_EQ(As<IImageItems2>(ComPtr<IImageItems>(&items))->GetItemName(Variant(int32_t(position)), name.put()), S_OK);
    return BstrToCString(name.get());
}

// The names in position order, so that a test can compare the whole list at once. If the count
// cannot be read, the expectation fails and the list stays empty.
std::vector<std::string> namesOf(const ComPtr<IImageItems> &items)
{
    std::vector<std::string> names;
    LONG count = 0;
    EXPECT_EQ(items->GetCount(&count), S_OK);
    for (LONG i = 0; i < count; ++i)
        names.push_back(u8(itemName(*items, i)));
    return names;
}

// How many names of the composition start with the prefix and go on with a number.
int countNamed(const std::vector<std::string> &names, const std::string &prefix)
{
    // The search is anchored at position 0, so "block/" does not count "main-block/0" and
    // "featured/" does not count "unfeatured/0". The digit is required behind the prefix:
    // "block/12" counts, "block/" alone does not.
    int n = 0;
    for (const std::string &name : names)
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() && std::isdigit(name[prefix.size()]))
            ++n;
    return n;
}

// Tests change `version` and the designs first and then call shown(), which turns them into a
// composite and a page. The composite is made once and remembered in `key`, so a test that changes
// `version` afterwards has to empty `key` before the next shown().
class CompositeBuild : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        // The cell is 20 mm wide and 30 mm high. The holder's frame has units 2, fractions of the
        // cell: centre 0.5, 0.5 and size 1, 1.
        room = folder("Room");
        // The block and main-block designs: one holder over the whole cell.
        MakeDesign("block", {kBlockTemplate, {4, 20, 30, 0}, {{{2, 0.5, 0.5, 1, 1, 0}, {}, {}}}, false, {}});
        version.Designs.PageLayout = CString("page");
        version.Designs.BlockLayout = CString("block");
        version.Designs.MainBlockLayout = CString("block");
        version.Settings.UnmatchedWhat = 0; // subjects without a picture are listed as unfeatured
    }
    // The page design: a block area with the options, main-block, featured and unfeatured areas,
    // a bitmap holder and any further items.
    void makePage(std::vector<Property> blockOptions = {}, bool oriented = false, std::vector<ItemRecipe> more = {},
                  const char *name = "page")
    {
        // Also selects the new design for the next composite. A test that makes several designs
        // therefore has to set PageLayout again before it shows one of the earlier ones.
        version.Designs.PageLayout = CString(name);
        DesignRecipe page;
        page.oriented = oriented;
        // The order is part of the contract with the tests: the items have no names, and the
        // prepared composition reports them as "item0" to "item4" in this order. Changing it would
        // shift the names the tests look for.
        page.items = {areaOf("block", kBlockFrame, blockOptions),
                      areaOf("main-block", kMainFrame),
                      areaOf("featured", kFeaturedFrame),
                      areaOf("unfeatured", kUnfeaturedFrame),
                      {kBitmapFrame, {}, {}}};
        // Further items follow the fixed five, so the first of them is "item5".
        page.items.insert(page.items.end(), more.begin(), more.end());
        MakeDesign(name, page);
    }
    // Subjects each with a picture of its own colour; answers them in featured order.
    std::vector<CString> colouredSubjects(int count)
    {
        // The index in the returned list is also the argument of colourOf, which is how a test
        // finds the colour to expect for a subject.
        std::vector<CString> made;
        for (int i = 0; i < count; ++i) {
            const CString s = subject(QString::number(i).toUtf8().constData(), "Pupil", room);
            ImageSource source;
            source.picture = gqvtest::MakeSolidPicture(8, 12, colourOf(i));
            // The number i + 1 both stores the picture and matches it to the subject, so the two
            // calls have to agree. The numbers start at 1 in each call; a second call within one
            // test would store at the same numbers again.
            document->StoreImageAt(-2, i + 1, source, 0, {});
            document->MatchImageToItem(i + 1, s);
            made.push_back(s);
        }
        return made;
    }
    // Makes a page on the fixture's composite. With a gate, the page solves through the gate's
    // function; an empty version key means the base version.
    std::unique_ptr<CCompositePage> shown(Gate *gate = nullptr, const CString &versionKey = CString())
    {
        // The settings in `version` are handed over at this moment. As long as `key` is filled,
        // later changes to `version` do not reach the page.
        if (key.IsEmpty())
            key = composite("Class", room, version);
        return std::make_unique<CCompositePage>(document.get(), std::make_pair(key, versionKey), CString(),
                                                gate ? gate->function() : nullptr);
    }

    CString room;
    // Empty until the first shown(), or until a test fills it with a composite of its own, as the
    // test of the stored adjustments does.
    CString key;
    CCompositeVersion version;
};

// Walks one mode state from Prepared to Built with the solver held in between, so that each answer
// is checked at a known moment and not by timing.
TEST_F(CompositeBuild, ANonWaitingRequestAnswersThePreparedDesignUntilTheArrangementsAreDone)
{
    makePage();
    colouredSubjects(3);
    Gate gate;
    const auto page = shown(&gate);
    CompositionState &state = page->GetModeState(0);
    // The second argument says whether to wait. With false the call returns at once with what
    // there is, here the prepared design.
    const ComPtr<IImage> prepared = page->RequestComposition(state, false);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(state.buildState, CompositionState::Prepared);
    // The prepared design: the page design's items with the unfeatured area removed (no unfeatured
    // subjects), no cells.
    const auto items = As<IImageItems>(prepared);
    // "item3" is missing and "item4" keeps its name: the names come from the places in the page
    // design, and removing an item does not number the rest anew.
    EXPECT_EQ(namesOf(items), (std::vector<std::string>{"item0", "item1", "item2", "item4"}));
    // Asked again, the same prepared design: it is made once.
    EXPECT_EQ(page->RequestComposition(state, false).get(), prepared.get());
    page->StartPreparation();
    // The solver is still held here, so the fill is pending, the page is not prepared, and a
    // request that does not wait still answers the same object as before.
    EXPECT_TRUE(page->HasPendingFill());
    EXPECT_FALSE(page->IsPrepared());
    EXPECT_EQ(page->RequestComposition(state, false).get(), prepared.get());
    EXPECT_FALSE(page->GetArrangementStatus().finished);

    // Has to come before the waiting request: with the gate closed, that request would wait for a
    // solve that cannot end.
    gate.open.store(true);
    const ComPtr<IImage> built = page->RequestComposition(state, true);
    ASSERT_TRUE(built);
    EXPECT_EQ(state.buildState, CompositionState::Built);
    // One cell for each of the three subjects.
    EXPECT_EQ(countNamed(namesOf(As<IImageItems>(built)), "block/"), 3);
    // The composition is identified by the page digest.
    BYTE identity[kImageIdentityBytes];
    ASSERT_EQ(built->GetIdentity(identity), S_OK);
    const PageDigest digest = page->GetDigest();
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), identity));
    EXPECT_TRUE(page->IsPrepared());
    // Asking by page mode answers the very object built above; it is not built a second time.
    EXPECT_EQ(page->GetComposition(0).get(), built.get());
}

TEST_F(CompositeBuild, AFailedArrangementFailsTheStateForGood)
{
    makePage();
    colouredSubjects(2);
    Gate gate;
    // Set before the page exists, so the solver thread cannot read it too early.
    gate.fail = true;
    const auto page = shown(&gate);
    page->StartPreparation();
    // The gate is still closed, so the failure has not happened yet and the state shows the
    // prepared design.
    EXPECT_EQ(page->GetModeState(0).buildState, CompositionState::Prepared);
    gate.open.store(true);
    // A failed arrangement is reported by a null composition, not by an exception. The solver's
    // message stays readable in the arrangement status.
    EXPECT_FALSE(page->GetComposition(0));
    EXPECT_EQ(page->GetModeState(0).buildState, CompositionState::Failed);
    EXPECT_EQ(u8(page->GetArrangementStatus().message), Arrangement::kNoBlockSize);
    // From now on every request answers at once, without a new layout or solve.
    const int solves = gate.solves.load();
    page->StartPreparation();
    EXPECT_FALSE(page->HasPendingFill());
    EXPECT_FALSE(page->IsPrepared());
    EXPECT_FALSE(page->GetComposition(0));
    EXPECT_EQ(gate.solves.load(), solves);
    // Another page mode has its own state.
    EXPECT_EQ(page->GetModeState(2).buildState, CompositionState::NotStarted);
}

TEST_F(CompositeBuild, AnErrorWhileRequestingFailsTheStateAndPassesOn)
{
    makePage();
    colouredSubjects(2);
    // Boards are asked for with a design name that the test never makes, so the error comes up
    // while the composition is being requested and not in the solver.
    version.Designs.BoardPlace = 1;
    version.Designs.BoardLayout = CString("no board");
    const auto page = shown();
    // The first request lets the exception through to the caller and marks the state as failed.
    // The requests after it answer null without throwing, and StartPreparation does not throw
    // either.
    EXPECT_THROW(page->GetComposition(0), CMyException);
    EXPECT_EQ(page->GetModeState(0).buildState, CompositionState::Failed);
    EXPECT_FALSE(page->GetComposition(0));
    EXPECT_NO_THROW(page->StartPreparation());
    EXPECT_FALSE(page->IsPrepared());
}

// Reading the table below: a first number 0 ties the item to the build mode, "0/0" being kept in
// modes 0 and 1 and "0/1" in modes 0 and 2. A first number 1 ties it to the unfeatured subjects,
// "1/0" being kept only when there are some and "1/1" only when there are none. Other texts, such
// as "x" and "2/0", keep the item in each mode.
TEST_F(CompositeBuild, UsageTextsKeepOrRemoveItemsInEachBuildMode)
{
    const char *usages[] = {"0/0", "0/1", "1/0", "1/1", "x", "2/0"};
    std::vector<ItemRecipe> more;
    // The six text items follow the five of the page design and so become "item5" to "item10", in
    // the order of `usages`.
    for (const char *usage : usages)
        more.push_back({{4, 10, 10, 5, 5, 0}, {}, {{u"usage", CString(usage)}}, false, &CLSID_TextItem});
    makePage({}, false, more);
    colouredSubjects(2);
    // Kept per build mode 0, 1, 2, without and with an unfeatured subject.
    const struct {
        const char *usage;
        bool kept[2][3];
    } cases[] = {
        {"0/0", {{true, true, false}, {true, true, false}}},  {"0/1", {{true, false, true}, {true, false, true}}},
        {"1/0", {{false, false, false}, {true, true, true}}}, {"1/1", {{true, true, true}, {false, false, false}}},
        {"x", {{true, true, true}, {true, true, true}}},      {"2/0", {{true, true, true}, {true, true, true}}}};
    // The case without an unfeatured subject has to run first, because the subject added in the
    // second pass stays in the document.
    for (const bool unfeatured : {false, true}) {
        if (unfeatured)
            subject("Zed", "Without", room); // no picture
        // The composite is the same in both passes, since `key` stays filled. The page is made
        // anew and finds the subject that was added to the folder in between.
        const auto page = shown();
        ASSERT_EQ(page->GetUnfeaturedSubjects().size(), size_t(unfeatured));
        for (INT32 mode = 0; mode < 3; ++mode) {
            // A state of the test's own, prepared directly for the wanted build mode. This reaches
            // the three modes without arranging cells or choosing a variant.
            CompositionState state;
            page->PrepareComposition(state, page.get(), mode);
            const std::vector<std::string> names = namesOf(state.composition);
            const auto has = [&](const std::string &name) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            // The cases stand in the same order as `usages`, so case i belongs to item 5 + i. The
            // bool serves as the index: false is 0, without, and true is 1, with.
            for (size_t i = 0; i < std::size(cases); ++i)
                EXPECT_EQ(has("item" + std::to_string(5 + i)), cases[i].kept[unfeatured][mode])
                    << cases[i].usage << " in build mode " << mode << (unfeatured ? " with" : " without");
            // The unfeatured area stays only with an unfeatured subject; the others stay.
            EXPECT_EQ(has("item3"), unfeatured);
            EXPECT_TRUE(has("item0") && has("item1") && has("item2") && has("item4"));
        }
    }
}

TEST_F(CompositeBuild, UnnamedItemsAreNamedBySourceOrCounted)
{
    makePage();
    const auto page = shown();
    CompositionState state;
    // The composition is put together by hand, so the naming is tested apart from any page design.
    // The page only lends the method.
    state.composition = Make<IImageItems>(CLSID_ImageDocument);
    const CString source("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    // Adds one text item with the given properties. A null name leaves the item unnamed.
    const auto add = [&](std::vector<Property> properties, const char16_t *name) {
        const auto item = Make<IImage>(CLSID_TextItem);
        for (const auto &[property, text] : properties) {
            const Variant value(text);
            ASSERT_EQ(item->SetProperty(property, &value), S_OK);
        }
        const THvzFrame frame{2, 0.5, 0.5, 0.1, 0.1, 0};
        ASSERT_EQ(state.composition->Add(Variant(int32_t(0)), name, &frame, nullptr, item.get()), S_OK);
    };
    // Traced through: the first item takes its source id without braces and dashes, plus "/0";
    // "kept" holds its name; the unnamed design-only item goes; the item without a source becomes
    // "misc/0"; the second one from the source gets "/1", as each source has its own counter. The
    // last item goes although it has a name, because design-only counts before the name.
    add({{u"source-id", source}}, nullptr);
    add({}, u"kept");
    add({{u"design-only", CString("1")}}, nullptr);
    add({}, nullptr);
    add({{u"source-id", source}}, nullptr);
    add({{u"design-only", CString("1")}}, u"named but design only");
    page->NameUnnamedItems(state);
    EXPECT_EQ(namesOf(state.composition), (std::vector<std::string>{"0A1B2C3D4E5F60718293A4B5C6D7E8F9/0", "kept",
                                                                    "misc/0", "0A1B2C3D4E5F60718293A4B5C6D7E8F9/1"}));
}

TEST_F(CompositeBuild, EachBuildModeNamesItsParts)
{
    // The plain design has no main-block area and no holder: no rotated variants.
    DesignRecipe plain;
    plain.items = {areaOf("block", kBlockFrame, {{u"Board", CString("1")}}), areaOf("featured", kFeaturedFrame),
                   areaOf("unfeatured", kUnfeaturedFrame)};
    MakeDesign("plain", plain);
    makePage({{u"Board", CString("1")}}, true);
    MakeDesign("board", {7, {4, 30, 20, 0}, {}, false, {}});
    version.Designs.BoardLayout = CString("board");
    version.Designs.BoardPlace = 1;
    // The designs are made before the first page is shown, since the list of templates is read
    // when a page first asks for it.
    const std::vector<CString> subjects = colouredSubjects(kSubjects);
    subject("Zed", "Without", room);
    version.Designs.PageLayout = CString("plain");
    const auto plainPage = shown();
    // Without this, the second page would be shown on the first composite, which uses the plain
    // design.
    key = CString();
    version.Designs.PageLayout = CString("page");
    const auto rotatedPage = shown();
    // What each build mode should hold. An index of -1 means that no variant is chosen. With
    // variant 4 chosen, one of the 30 subjects moves from its cell to the main block, leaving 29
    // cells, and the bitmap holder gets its named part.
    struct Case {
        CCompositePage *page;
        INT32 index;
        INT32 buildMode;
        int blocks, mainBlocks, bitmaps;
    } cases[] = {{plainPage.get(), -1, CCompositePage::PlainBuild, kSubjects, 0, 0},
                 {rotatedPage.get(), -1, CCompositePage::UnchosenBuild, kSubjects, 0, 0},
                 {rotatedPage.get(), 4, CCompositePage::RotatedBuild, kSubjects - 1, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buildMode);
        CCompositePage *page = c.page;
        // The layout is waited for before the variant is chosen, and the rotation list is read
        // further down to find out which subject was taken.
        ASSERT_TRUE(page->PrepareLayout(true));
        page->SelectVariant(c.index);
        EXPECT_EQ(page->GetBuildMode(), c.buildMode);
        const ComPtr<IImage> built = page->GetComposition(0);
        ASSERT_TRUE(built);
        const auto items = As<IImageItems>(built);
        const std::vector<std::string> names = namesOf(items);
        const CompositionState &state = page->GetModeState(0);
        EXPECT_EQ(countNamed(names, "block/"), c.blocks);
        // The state's map of cells has to agree with the named items, counted separately above.
        EXPECT_EQ(int(state.cells.size()), c.blocks);
        EXPECT_EQ(countNamed(names, "board/"), 1);
        EXPECT_EQ(state.boardCount, 1);
        EXPECT_EQ(countNamed(names, "main-block/"), c.mainBlocks);
        EXPECT_EQ(state.mainBlockCount, c.mainBlocks);
        EXPECT_EQ(countNamed(names, "featured/"), 1);
        EXPECT_EQ(countNamed(names, "unfeatured/"), 1);
        EXPECT_EQ(countNamed(names, "bitmap/"), c.bitmaps);
        ComPtr<IImage> shared;
        // Success alone does not say that the object exists, so each success code is accepted here
        // and the pointer decides.
        ASSERT_TRUE(SUCCEEDED(items->GetNamedObject(u"bitmap(,)", shared.put())));
        EXPECT_EQ(shared != nullptr, c.bitmaps == 1);
        // Every block subject but the rotated one is placed: its cell shows its filled block design.
        for (const CString &s : subjects) {
            const CCompositePage::PlacedSubject placed = page->GetModeState(0).placedSubjects.at(s);
            // The chosen subject has no cell of its own, which a counter of -1 shows. It must not
            // be looked up by cell name.
            if (c.index != -1 && s == page->GetRotationList()[size_t(c.index)]) {
                EXPECT_EQ(placed.counter, -1);
                continue;
            }
            ComPtr<IImage> cell;
            ASSERT_EQ(items->Item(Variant(CCompositePage::MakeBlockCellName(placed.counter, placed.group)), cell.put()),
                      S_OK);
            // Compares the objects themselves: the cell holds the subject's filled design and not
            // a copy of it.
            EXPECT_EQ(cell.get(), page->GetModeState(0).subjectHolders.at(s).block.get());
        }
    }
}

// A page rendered and probed at each featured subject's cell centre by PIL: the colour there is the
// subject's own.
class CompositeCells : public CompositeBuild {
protected:
    // The subjects' cell centres (in pixels of the rendered page) in block subject order, after the
    // mode-2 composition was checked at each of them.
    // The page of `width` x `height` mm is drawn at `scale` pixels a millimetre.
    std::vector<QPointF> probedCentres(CCompositePage &page, const std::vector<CString> &subjects, const char *name,
                                       double width = 200, double height = 100, double scale = kScale)
    {
        const ComPtr<IImage> screen = page.GetComposition(0);
        // Both compositions must exist, but the pixels are taken from mode 2. A null one ends the
        // helper with an empty list, so callers check the number of centres.
        const ComPtr<IImage> print = page.GetComposition(2);
        EXPECT_TRUE(screen && print);
        if (!screen || !print)
            return {};
        // Rounded to whole pixels: 400 x 300 mm at 150 dpi gives 2362 x 1772.
        const ComPtr<IBitmap> bitmap =
            RenderPageToDevice(document.get(), print.get(), int(width * scale + 0.5), int(height * scale + 0.5));
        const QString path = templates.filePath(QString(name) + ".png");
        EXPECT_EQ(bitmap->SaveFile(path.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // The page lists the subjects in its own order, so the expected colour is found through
        // the subject and not through its place in the list.
        std::map<CString, int> colourIndex;
        for (size_t i = 0; i < subjects.size(); ++i)
            colourIndex[subjects[i]] = int(i);
        // Probes, centres and expected indexes are filled together, one entry of each per cell.
        // The colours that come back are matched to them by position.
        QJsonArray probes;
        std::vector<QPointF> centres;
        std::vector<int> expected;
        const bool rotated = page.GetBuildMode() != CCompositePage::PlainBuild;
        for (const CCompositePage::BlockSubject &entry : page.GetBlockSubjects(rotated)) {
            // Units 4 mark a real cell in millimetres. A subject without a cell answers with other
            // units and is passed over, so it is missing from the returned centres too.
            const THvzFrame cell = page.GetSubjectCellFrame(entry.id);
            if (cell.units != 4)
                continue; // the rotated subject has no cell
            const QPointF centre(cell.cx * scale, cell.cy * scale);
            centres.push_back(centre);
            probes.append(QJsonArray{int(centre.x()), int(centre.y())});
            expected.push_back(colourIndex.at(entry.id));
        }
        // One Python run reads all the probes, instead of one process for each cell. The answer is
        // a list of [r, g, b] in the order of the probes.
        const QJsonArray colours = RunPythonJson(R"(
import json, sys
from PIL import Image
request = json.load(sys.stdin)
im = Image.open(request["path"]).convert("RGB")
json.dump([list(im.getpixel((x, y))) for x, y in request["probes"]], sys.stdout)
)",
                                                 QJsonDocument(QJsonObject{{"path", path}, {"probes", probes}}))
                                       .array();
        EXPECT_EQ(size_t(colours.size()), expected.size());
        // Bounded by both lists, so a short answer fails the size check above but does not read
        // past the end.
        for (int i = 0; i < colours.size() && size_t(i) < expected.size(); ++i) {
            const QRgb want = colourOf(expected[size_t(i)]);
            const QJsonArray got = colours[i].toArray();
            // Two steps of tolerance per channel allow for rounding while the picture is drawn;
            // the PNG itself loses nothing.
            EXPECT_NEAR(got[0].toInt(), qRed(want), 2) << name << " cell " << i;
            EXPECT_NEAR(got[1].toInt(), qGreen(want), 2) << name << " cell " << i;
            EXPECT_NEAR(got[2].toInt(), qBlue(want), 2) << name << " cell " << i;
        }
        // Handed back in subject order even when a colour is wrong, so that the caller can still
        // judge the order of the cells.
        return centres;
    }
};

// Whether the centres run row by row from the top (or from the bottom), each row left to right (or
// right to left).
bool runsInRows(const std::vector<QPointF> &centres, bool topDown, bool leftToRight)
{
    // Starts at the second centre, so a list with no centre or just one counts as in order.
    // Callers check the size first.
    for (size_t i = 1; i < centres.size(); ++i) {
        const double dx = centres[i].x() - centres[i - 1].x();
        const double dy = centres[i].y() - centres[i - 1].y();
        // Centres less than a pixel apart in height count as one row. From (100, 40) to (180, 40)
        // is a step to the right within a row; from (180, 40) to (100, 160) is a new row further
        // down.
        const bool sameRow = std::abs(dy) < 1;
        // Within a row, two centres at the same x are an error as well. Between rows only the
        // vertical direction is checked, not where the new row begins.
        if (sameRow ? (leftToRight ? dx <= 0 : dx >= 0) : (topDown ? dy < 0 : dy > 0))
            return false;
    }
    return true;
}

TEST_F(CompositeCells, FillOptionsChooseTheCellsOfEachSubject)
{
    // "Place" 1 fills each row from the right. The reading order runs from the bottom when exactly
    // one of bottom-up and fill option 1 is set.
    const struct {
        const char *fill;
        bool bottomUp;
        bool topDown;
        bool leftToRight;
    } cases[] = {
        {"0", false, true, true},  // reading order
        {"1", false, true, false}, // reading order from the bottom, reversed
        {"2", false, false, true}, // fill order reversed
        {"3", false, true, false}, // fill order
        {"0", true, false, true},  // reading order from the bottom
    };
    // The suffix "-up" keeps the last case apart from the first, which has the same fill option.
    // The name serves for the design, the trace and the rendered picture.
    const auto nameOf = [](const auto &c) { return std::string("fill") + c.fill + (c.bottomUp ? "-up" : ""); };
    // The job's templates are listed when a page first asks for them: every design is made first.
    for (const auto &c : cases)
        makePage({{u"Fill", CString(c.fill)}, {u"Place", CString("1")}}, false, {}, nameOf(c).c_str());
    const std::vector<CString> subjects = colouredSubjects(kSubjects);
    for (const auto &c : cases) {
        const std::string name = nameOf(c);
        SCOPED_TRACE(name);
        // Needed because each makePage call above selected its own design, which leaves the last
        // one selected.
        version.Designs.PageLayout = CString(name.c_str());
        version.Designs.DesignFlags = c.bottomUp ? DWORD(CCompositeDesigns::PlaceBottomUp) : 0;
        // Emptied so that shown() makes a new composite with the design and flags just set.
        key = CString();
        const auto page = shown();
        const std::vector<QPointF> centres = probedCentres(*page, subjects, name.c_str());
        // An assertion and not an expectation, because an empty list would pass the check of the
        // order.
        ASSERT_EQ(centres.size(), size_t(kSubjects));
        EXPECT_TRUE(runsInRows(centres, c.topDown, c.leftToRight));
    }
}

TEST_F(CompositeCells, TheRotatedSubjectLeavesItsCellUnlessKeptWithTheRest)
{
    const std::vector<CString> subjects = colouredSubjects(kSubjects);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        makePage({}, true);
        version.Designs.DesignFlags = keep ? DWORD(CCompositeDesigns::KeepRotatedWithRest) : 0;
        key = CString();
        const auto page = shown();
        ASSERT_TRUE(page->PrepareLayout(true));
        // Variants count from 0 in the rotation list, so this is the eighth subject.
        page->SelectVariant(7);
        const CString chosen = page->GetRotationList()[7];
        const std::vector<QPointF> centres = probedCentres(*page, subjects, keep ? "rotated-kept" : "rotated");
        // 30 centres when the rotated subject is kept with the rest, 29 when its cell is given up.
        EXPECT_EQ(centres.size(), size_t(keep ? kSubjects : kSubjects - 1));
        // The same rule that probedCentres uses to pass over a subject: units 4 for a real cell, 2
        // when there is none.
        EXPECT_EQ(page->GetSubjectCellFrame(chosen).units, keep ? 4 : 2);
        // The main block shows the chosen subject's design.
        ComPtr<IImage> main;
        ASSERT_EQ(As<IImageItems>(page->GetComposition(0))->Item(Variant(u"main-block/0"), main.put()), S_OK);
        EXPECT_EQ(main.get(), page->GetModeState(0).subjectHolders.at(chosen).mainBlock.get());
    }
}

TEST_F(CompositeBuild, AVariantBeyondTheRotationListFailsTheBuild)
{
    makePage();
    colouredSubjects(3);
    const auto page = shown();
    ASSERT_TRUE(page->PrepareLayout(true));
    // With no rotation there would be no list to go beyond, and the failure below would prove
    // nothing.
    ASSERT_TRUE(page->HasRotation());
    // Three subjects give the variants 0 to 2, so 3 is the first one outside. Choosing it is
    // accepted; the error comes when the composition is built and leaves the state failed.
    page->SelectVariant(3);
    EXPECT_THROW(page->GetComposition(0), _com_error);
    EXPECT_EQ(page->GetModeState(0).buildState, CompositionState::Failed);
}

TEST_F(CompositeBuild, TheScatterFollowsTheSeed)
{
    makePage();
    colouredSubjects(12);
    version.Designs.RandomizeMaxX = 0.3;
    version.Designs.RandomizeMaxY = 0.2;
    version.RandomizeSeed = 77;
    // Builds a page with the given flag and seed and returns the frames of its cells. Each call
    // empties `key`, so equal results come from two separate builds and not from one that was
    // kept.
    const auto framesOf = [&](bool randomize, INT32 seed) {
        version.Designs.DesignFlags = randomize ? DWORD(CCompositeDesigns::Randomize) : 0;
        version.RandomizeSeed = seed;
        key = CString();
        const auto page = shown();
        const auto items = As<IImageItems>(page->GetComposition(0));
        std::vector<THvzFrame> frames;
        // The key of a cell holds the vertical place first and the horizontal one second, which is
        // why the two are swapped when the unmoved frame is made.
        for (const auto &[position, name] : page->GetModeState(0).cells) {
            THvzFrame frame;
            EXPECT_EQ(items->GetItemFrame(Variant(name), &frame), S_OK);
            // The cells map keeps the places before the scatter.
            const THvzFrame unmoved{4, std::get<1>(position), std::get<0>(position), frame.w, frame.h, 0};
            // The scatter moves a cell to the left and up. To the right it can go only by half a
            // draw step, about 0.0001 mm for a cell 20 mm wide.
            EXPECT_LE(frame.cx, unmoved.cx + 0.5 / 32766 * 0.3 * frame.w + 1e-9);
            EXPECT_GE(frame.cx, unmoved.cx - 0.3 * frame.w - 1e-9);
            EXPECT_LE(frame.cy, unmoved.cy + 1e-9);
            EXPECT_GE(frame.cy, unmoved.cy - 0.2 * 32767 / 32766 * frame.h - 1e-9);
            // With the flag off, the places must be exactly equal, without tolerance, even though
            // the limits and the seed are still set.
            if (!randomize) {
                EXPECT_EQ(frame.cx, unmoved.cx);
                EXPECT_EQ(frame.cy, unmoved.cy);
            }
            frames.push_back(frame);
        }
        return frames;
    };
    const auto centres = [](const std::vector<THvzFrame> &frames) {
        std::vector<std::pair<double, double>> out;
        for (const THvzFrame &f : frames)
            out.emplace_back(f.cx, f.cy);
        return out;
    };
    const auto first = framesOf(true, 77);
    // Exact comparisons on purpose: the same seed has to repeat each place to the last bit, while
    // another seed or no scatter has to differ somewhere.
    EXPECT_EQ(centres(framesOf(true, 77)), centres(first));
    EXPECT_NE(centres(framesOf(true, 78)), centres(first));
    EXPECT_NE(centres(framesOf(false, 77)), centres(first));

    // The extreme draws, as the layouts compute them.
    const THvzFrame cell{4, 100, 50, 20, 30, 0};
    // Draws of 0 leave the height alone and shift x by half a step: 100 + 20 * 0.3 * 0.5 / 32766,
    // about 100.00009.
    const THvzFrame low = CellScatter::Move(cell, 0.3, 0.2, 0, 0);
    EXPECT_DOUBLE_EQ(low.cx, 100 + 20 * (0.3 * (0.5 / 32766.0)));
    EXPECT_DOUBLE_EQ(low.cy, 50);
    // Draws of 32767 shift by slightly more than the full limit, since the divisor is 32766: x
    // becomes about 93.99991 and y about 43.99982. The size of the cell stays as it was.
    const THvzFrame high = CellScatter::Move(cell, 0.3, 0.2, 32767, 32767);
    EXPECT_DOUBLE_EQ(high.cx, 100 + 20 * (0.3 * ((0.5 - 32767) / 32766.0)));
    EXPECT_DOUBLE_EQ(high.cy, 50 - 30 * (0.2 * (32767 / 32766.0)));
    EXPECT_EQ(high.w, cell.w);
    EXPECT_EQ(high.h, cell.h);
    // Two draws a cell, each within range; none while nothing is scattered.
    CellScatter scatter(5, 1, 1);
    EXPECT_EQ(scatter.Draws(), 0);
    // With both limits at 1 a cell may move by its whole width and height, the widest range,
    // checked here on a thousand cells.
    for (int i = 0; i < 1000; ++i) {
        const THvzFrame moved = scatter.Scatter(cell);
        EXPECT_LE(moved.cx, cell.cx + cell.w * 0.5 / 32766 + 1e-9);
        EXPECT_GE(moved.cy, cell.cy - cell.h * 32767 / 32766 - 1e-9);
    }
    EXPECT_EQ(scatter.Draws(), 2000);
}

TEST_F(CompositeBuild, EachVersionGetsItsOwnStoredAdjustments)
{
    makePage();
    colouredSubjects(4);
    CCompositeVersions versions;
    // The first version is the base, addressed by an empty version key; the further ones are
    // addressed by their names.
    versions.First = version;
    CCompositeVersion further = version;
    versions.AddFurther(CString("Second"), further);
    versions.AddFurther(CString("Third"), further);
    CItemsSet objects;
    objects.includedFolders.push_back(room);
    // Filled here, so that shown() uses this composite with its three versions and does not make
    // one from `version`.
    key = composite("Class", objects, versions);
    // The adjustments: "block/0" moved, stored for the base and the second version.
    const THvzFrame moved{4, 12, 13, 14, 15, 0};
    // The adjustments are an image document whose item bears the name of the cell. The test uses
    // only the item's name and frame.
    const auto tweaked = Make<IImageItems>(CLSID_ImageDocument);
    ASSERT_EQ(tweaked->Add(Variant(u"block/0"), u"block/0", &moved, nullptr, Make<IImage>(CLSID_HoleItem).get()), S_OK);
    const THvzFrame base{4, 22, 23, 24, 25, 0};
    const auto baseTweaked = Make<IImageItems>(CLSID_ImageDocument);
    ASSERT_EQ(baseTweaked->Add(Variant(u"block/0"), u"block/0", &base, nullptr, Make<IImage>(CLSID_HoleItem).get()),
              S_OK);
    // Stored before a page is shown. The base is stored second, which would reveal it if storing
    // one version overwrote another.
    document->SetCompositePageTweaks({key, CString("Second")}, nullptr, tweaked.get(), nullptr, nullptr);
    document->SetCompositePageTweaks({key, CString()}, nullptr, baseTweaked.get(), nullptr, nullptr);
    // A new page for each version, so that nothing is carried over from the version looked at
    // before.
    const auto cellOf = [&](const char *versionKey) {
        const auto page = shown(nullptr, CString(versionKey));
        THvzFrame frame;
        EXPECT_EQ(As<IImageItems>(page->GetComposition(0))->GetItemFrame(Variant(u"block/0"), &frame), S_OK);
        return frame;
    };
    EXPECT_EQ(cellOf("Second").cx, moved.cx);
    EXPECT_EQ(cellOf("").cx, base.cx);
    // "Third" has nothing stored and must not inherit from the base either: its cell is neither at
    // 22 nor at 12.
    const THvzFrame third = cellOf("Third");
    EXPECT_NE(third.cx, moved.cx);
    EXPECT_NE(third.cx, base.cx);
}

TEST_F(CompositeBuild, FeaturedAreasKeepTheRowNamingTheirItemsHold)
{
    DesignRecipe design;
    // Two areas of the kind "featured", the first with its own row naming and the second with
    // none. The frame of the second is merely a free place on the page.
    design.items = {areaOf("block", kBlockFrame),
                    areaOf("featured", kFeaturedFrame,
                           {{u"On", CString("1")}, {u"Naming", CString("3")}, {u"ReplaceRow", CString("Line")}}),
                    areaOf("featured", kUnfeaturedFrame)};
    MakeDesign("page", design);
    colouredSubjects(3);
    const auto page = shown();
    ASSERT_TRUE(page->GetComposition(0));
    const CompositionState &state = page->GetModeState(0);
    ASSERT_EQ(state.rowNaming.size(), 2u);
    EXPECT_EQ(state.featuredCount, 2);
    // The settings are stored under the name the area gets in the composition, not under its place
    // in the design.
    const RowNamesSettings set = state.rowNaming.at(CString("featured/0"));
    EXPECT_EQ(set.Naming, RowNamesSettings::OrdinalWords);
    EXPECT_EQ(set.ReplaceRow, "Line");
    // The same as ImageRowNames reads from the design's own items.
    const auto designItems = As<IImageItems>(page->GetPageDesign(true, 0, false));
    // Position 0 of the design is the block area, so the featured areas stand at 1 and 2.
    for (const auto &[name, index] : {std::pair{"featured/0", 1}, std::pair{"featured/1", 2}}) {
        ComPtr<IImage> item;
        ASSERT_EQ(designItems->Item(Variant(int32_t(index)), item.put()), S_OK);
        const RowNamesSettings expected = ImageRowNames(item.get()).Read();
        const RowNamesSettings stored = state.rowNaming.at(CString(name));
        // Each entry of the table points to a flag, a number or, failing both, a text. Going
        // through the table means that a field added there is compared here without a change.
        for (const RowNamesField &field : kRowNamesFields) {
            if (field.flag) {
                EXPECT_EQ(stored.*field.flag, expected.*field.flag) << name;
            } else if (field.number) {
                EXPECT_EQ(stored.*field.number, expected.*field.number) << name;
            } else {
                EXPECT_EQ(stored.*field.text, expected.*field.text) << name;
            }
        }
    }
    // An area without any naming property still gets an entry, filled with the defaults.
    EXPECT_EQ(state.rowNaming.at(CString("featured/1")).Naming, RowNamesSettings::CardinalNumbers);
}

TEST_F(CompositeBuild, TheBackgroundOfASubjectIsItsCell)
{
    makePage();
    const std::vector<CString> subjects = colouredSubjects(6);
    const auto page = shown();
    // Completes the preparation first, so that the background is drawn from finished cells.
    page->FinishPreparation();
    constexpr int kWidth = 200 * kScale, kHeight = 100 * kScale;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    CBitmap bitmap;
    bitmap.CreateDIBSection(header);
    dc.SelectObject(&bitmap);
    RenderContext context = MakeRenderContext(RECT{0, 0, kWidth, kHeight});
    const THvzFrame page200{4, 100, 50, 200, 100, 0};
    // Maps the page of 200 x 100 mm to 800 x 400 pixels, 4 pixels a millimetre, the scale that the
    // probes below count with.
    hvzImage::SetFrameMapping(context.mapping, page200, RECT{0, 0, kWidth, kHeight});
    const DrawingRecord record{context, RECT{0, 0, kWidth, kHeight}, 0};
    const INT32 n = INT32(page->GetFeaturedSubjects().size());
    // The page drawn whole, and moved 20 mm to the right and 10 mm down.
    const THvzFrame moved{4, 120, 60, 200, 100, 0};
    const struct {
        const THvzFrame *frame;
        INT32 number;
    } cases[] = {{&page200, 1}, {&page200, n}, {&page200, n + 1}, {&page200, -1}, {&moved, n}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " at " << c.frame->cx);
        // The cases share one bitmap, and the count below takes each pixel that is not black as
        // drawn. Without clearing, the cell of the case before would be counted again.
        dc.PatBlt(0, 0, kWidth, kHeight, BLACKNESS);
        sRgbDevice device(dc.GetSafeHdc());
        page->DrawBackground(device, 0, &record, c.frame, nullptr, 0, c.number);
        const QImage pixels = bitmap.GetImage().convertToFormat(QImage::Format_RGB888);
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                drawn += pixels.pixel(x, y) != qRgb(0, 0, 0);
        // Numbers count from 1. Both n + 1 and -1 name no subject and must leave the bitmap black.
        if (c.number < 1 || c.number > n) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        const CString &s = page->GetFeaturedSubjects()[size_t(c.number - 1)];
        const THvzFrame cell = page->GetSubjectCellFrame(s);
        ASSERT_EQ(cell.units, 4);
        const int colour = int(std::find(subjects.begin(), subjects.end(), s) - subjects.begin());
        // The frame gives the page's centre, so half its size leads to the corner. For the moved
        // page the corner is at (20, 10): a cell centred at (30, 25) would be probed at pixel
        // (200, 140).
        const double left = c.frame->cx - c.frame->w / 2, top = c.frame->cy - c.frame->h / 2;
        const QRgb inside = pixels.pixel(int((left + cell.cx) * kScale), int((top + cell.cy) * kScale));
        const QRgb want = colourOf(colour);
        EXPECT_NEAR(qRed(inside), qRed(want), 2);
        EXPECT_NEAR(qGreen(inside), qGreen(want), 2);
        EXPECT_NEAR(qBlue(inside), qBlue(want), 2);
        // Nothing outside the cell's pixels.
        const double cellPixels = (cell.w * kScale + 2) * (cell.h * kScale + 2);
        EXPECT_GT(drawn, 0);
        EXPECT_LE(drawn, cellPixels);
    }
}

// The whole page: 500 subjects in two grouped block areas and one for the rest, boards, featured and
// unfeatured areas and a main block for the rotated variants.
TEST_F(CompositeCells, AWholePageOfFiveHundredSubjects)
{
    DesignRecipe page;
    page.size = {4, 400, 300, 0};
    // Two areas bound to a grouping of the same name as a folder, and a third without grouping,
    // which takes the subjects of neither group.
    page.items = {areaOf("block", {4, 100, 80, 180, 140, 0}, {{u"Grouping", CString("G1")}}),
                  areaOf("block", {4, 300, 80, 180, 140, 0}, {{u"Grouping", CString("G2")}}),
                  areaOf("block", {4, 160, 230, 300, 120, 0}, {{u"Board", CString("1")}}),
                  areaOf("main-block", {4, 360, 230, 60, 100, 0}),
                  areaOf("featured", {4, 360, 292, 60, 12, 0}),
                  areaOf("unfeatured", {4, 360, 168, 60, 10, 0})};
    MakeDesign("whole", page);
    MakeDesign("board", {7, {4, 30, 20, 0}, {}, false, {}});
    version.Designs.PageLayout = CString("whole");
    version.Designs.BoardLayout = CString("board");
    version.Designs.BoardPlace = 1;
    const CString g1 = folder("G1"), g2 = folder("G2");
    std::vector<CString> subjects;
    for (int i = 0; i < 500; ++i) {
        // 150 subjects in G1, 150 in G2 and the last 200 in the room.
        const CString home = i < 150 ? g1 : i < 300 ? g2 : room;
        const CString s = subject(QString::number(i).toUtf8().constData(), "Pupil", home);
        ImageSource source;
        source.picture = gqvtest::MakeSolidPicture(4, 6, colourOf(i));
        document->StoreImageAt(-2, i + 1, source, 0, {});
        document->MatchImageToItem(i + 1, s);
        subjects.push_back(s);
    }
    // Without a picture these three are listed as unfeatured, so they get no cell and are not part
    // of `subjects`.
    for (const char *first : {"X", "Y", "Z"})
        subject(first, "Without", room);
    CItemsSet objects;
    objects.includedFolders = {g1, g2, room};
    CCompositeVersions versions;
    versions.First = version;
    key = composite("Whole", objects, versions);
    // A local page that hides the fixture's method of the same name; it is made directly on the
    // composite with three folders.
    const auto shown = std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString());

    // The screen path: start, fill step by step, then ready once the arrangements are done.
    shown->StartPreparation();
    ASSERT_TRUE(shown->HasPendingFill());
    INT32 progress = -1, steps = 0;
    // Each call does one step and answers whether there was something to do, so the loop ends by
    // itself when the fill is complete.
    while (shown->FillStep(&progress))
        ++steps;
    EXPECT_EQ(progress, 500);
    EXPECT_EQ(steps, 501); // the first step only starts
    EXPECT_FALSE(shown->HasPendingFill());
    // The fill being done does not mean that the arrangements are; IsPrepared is checked after
    // both.
    shown->WaitForArrangements();
    EXPECT_TRUE(shown->IsPrepared());
    ASSERT_TRUE(shown->HasRotation());
    EXPECT_EQ(shown->GetUnfeaturedSubjects().size(), 3u);

    // Every subject in its cell, at 150 dpi; the groups keep to their areas.
    const std::vector<QPointF> centres = probedCentres(*shown, subjects, "whole", 400, 300, 150 / 25.4);
    EXPECT_EQ(centres.size(), 500u);
    const std::string png = templates.filePath("whole.png").toStdString();
    // Removed first, because QFile::copy does not replace a file that is already there.
    QFile::remove(QString(TEST_BINARY_DIR) + "/compositepage-whole.png");
    QFile::copy(QString::fromStdString(png), QString(TEST_BINARY_DIR) + "/compositepage-whole.png");
    const CompositionState &state = shown->GetModeState(0);
    std::map<INT32, std::set<int>> groups; // group -> the folders of its subjects (0, 1, 2)
    // Index ranges stand for the folders, as in the loop that made the subjects. A subject that
    // was not placed makes at() throw and fails the test.
    for (size_t i = 0; i < subjects.size(); ++i)
        groups[state.placedSubjects.at(subjects[i]).group].insert(i < 150 ? 0 : i < 300 ? 1 : 2);
    ASSERT_EQ(groups.size(), 3u);
    // Group -1 is the area without grouping, and it may hold subjects of the room only.
    EXPECT_EQ(groups.at(-1), std::set<int>{2});
    for (const auto &[group, folders] : groups)
        EXPECT_EQ(folders.size(), 1u) << group;
    const auto items = As<IImageItems>(shown->GetComposition(0));
    const std::vector<std::string> names = namesOf(items);
    EXPECT_EQ(countNamed(names, "board/"), 1);
    EXPECT_EQ(countNamed(names, "featured/"), 1);
    EXPECT_EQ(countNamed(names, "unfeatured/"), 1);

    // Choosing a subject gives its variant: the subject owns the page and fills the main block.
    shown->SelectVariantFor(CObjectID(2, subjects[320]));
    EXPECT_EQ(shown->GetOwnerID(), CObjectID(2, subjects[320]));
    // Requested again after the choice, since the composition fetched before belongs to the page
    // without a variant.
    const auto variant = As<IImageItems>(shown->GetComposition(0));
    ASSERT_TRUE(variant);
    ComPtr<IImage> main;
    ASSERT_EQ(variant->Item(Variant(u"main-block/0"), main.put()), S_OK);
    EXPECT_EQ(main.get(), shown->GetModeState(0).subjectHolders.at(subjects[320]).mainBlock.get());
    // The flag that keeps the rotated subject with the rest is not set here, so its cell is given
    // up, as the counter of -1 shows.
    EXPECT_EQ(shown->GetModeState(0).placedSubjects.at(subjects[320]).counter, -1);
}

} // namespace
} // namespace compositetest

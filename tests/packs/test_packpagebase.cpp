// The pack page base over a store double and layouts and plates made as template files: problem
// texts, the page picture of each mode, the frame, the image ids of a run, the field lookups and the
// child pages' preparation and cut marks.
#include "tests/packs/packpagetest.h"

#include "controls/options/options.h"
#include "foundation/text/localetext.h"
#include "packs/layout/outputmark.h"
#include "packs/packpages/packpagefields.h"
#include "platform/com/comerror.h"
#include "platform/ui/strings.h"
#include "tests/filestore/noisepicture.h"

#include <QFileInfo>

namespace {

using namespace packstest;

// These two values go in the last argument of GetValue. Most text lookups refuse a picture
// request, so the tests pass kPictureRequest to check that refusal and, for files beside the
// layout, to get past it.
constexpr int kTextRequest = 0;
constexpr int kPictureRequest = 1;
// With this flag a lookup without an object also reaches the page's EntryObjects and the sources
// added with AddInfoSource. EntryValuesOfAJobFile asks for "greeting" both ways: "hello" with the
// flag, nothing without it.
constexpr UINT32 kQuestion = 0x02;

// The text a lookup answers; "<none>" when it answers nothing.
std::string lookUp(CInfoSource &source, const char *object, const char *field, UINT32 flags = 0,
                   int kind = kTextRequest)
{
    // The qualifier is a named local because GetValue takes its address. A null object is passed
    // on as a null pointer, which is a different question from an object whose name is empty.
    const CString qualifier(object);
    Variant value;
    if (!source.GetValue(object ? &qualifier : nullptr, CString(field), flags, &value, kind))
        return "<none>";
    // Each answered lookup is checked for its type here, so the tables below only have to compare
    // texts. A refused lookup has returned before this and its value is not looked at.
    EXPECT_EQ(value.vt, VT_BSTR);
    return CString(value.bstrVal).toUtf8();
}

// A source that answers one field.
class OneField : public CInfoSource {
public:
    OneField(const char *name, const char *text) : CInfoSource(nullptr), m_name(name), m_text(text) {}
    // The object and the flags are ignored, so a test that gets no answer from this source knows
    // the page did not pass the question on. The field name is compared without regard to case.
    bool GetValue(const CString *, const CString &field, UINT32, VARIANT *value, int kind) override
    {
        if (kind != 0 || field.CompareNoCase(m_name) != 0)
            return false;
        *value = Variant(m_text).detach();
        // The detach above hands the string to the caller's VARIANT. Without it the temporary
        // would free the string at the end of the statement and leave the caller a dangling
        // pointer.
        return true;
    }

private:
    CString m_name, m_text;
};

// A child page with fill steps, recording its calls.
class StepPage : public CPage {
public:
    // The log is held by reference so that several pages can write into one list and the test can
    // see how their calls interleave. It has to outlive the pages.
    StepPage(bool preparation, int steps, std::vector<std::string> &log, const char *name)
        : CPage(nullptr), m_preparation(preparation), m_steps(steps), m_log(log), m_name(name)
    {
    }
    hvzImage::THvzSize GetPageSize() override { return {}; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
    bool NeedsPreparation() override { return m_preparation; }
    void StartPreparation() override { m_log.push_back(m_name + " start"); }
    // Pending and prepared depend on the remaining steps alone, not on m_preparation. A page that
    // needs preparation but has no steps therefore reports itself prepared from the start.
    bool HasPendingFill() override { return m_steps > 0; }
    bool IsPrepared() override { return m_steps == 0; }
    bool FillStep(INT32 *) override
    {
        m_log.push_back(m_name + " step");
        // The answer says whether more steps remain. With 2 steps the first call leaves 1 and
        // returns true, the second leaves 0 and returns false. With 0 steps the call is still
        // logged, returns false and does not take the count below zero.
        return m_steps > 0 && --m_steps > 0;
    }
    void FinishPreparation() override { m_log.push_back(m_name + " finish"); }

private:
    bool m_preparation;
    int m_steps;
    std::vector<std::string> &m_log;
    std::string m_name;
};

// Leaving out the holes gives one default hole, which is what makes a picture send a request when
// it is filled. Passing {} gives a layout without holes, for tests where only the page image
// should count.
TemplateRecipe layout(float width, float height, std::vector<PackHoleRecipe> holes = {PackHoleRecipe{}})
{
    TemplateRecipe recipe;
    recipe.size = {kInches, width, height, 0};
    recipe.holes = std::move(holes);
    return recipe;
}

// A plate differs from a layout only in its type, so it has the default hole too and sends
// requests of its own when filled.
TemplateRecipe plate(float width, float height)
{
    TemplateRecipe recipe = layout(width, height);
    recipe.type = 1;
    return recipe;
}

// The tests share an order of calls: MakeTemplate for each template, then UseTemplates, then
// AddEntry for the queue entry and last Page with that entry's key. The entry has to exist before
// the page, as making a page for an unknown key raises.
class PackPageBase : public PackPageBaseTest {};

// Only one problem is reported, and the layout wins: with both names wrong the text speaks of the
// layout alone. An empty plate name means no plate and is valid, while an empty layout name counts
// as unknown and leaves nothing after the colon.
TEST_F(PackPageBase, ProblemTextsNameTheLayoutFirstThenThePlate)
{
    MakeTemplate("L1", layout(10, 8));
    MakeTemplate("P1", plate(4, 6));
    UseTemplates();
    struct Row {
        const char *layout, *item, *problem;
    } rows[] = {
        {"L1", "", ""},
        {"L1", "P1", ""},
        {"nope", "", "unknown layout page: nope"},
        {"L1", "gone", "unknown layout item: gone"},
        {"nope", "gone", "unknown layout page: nope"},
        {"", "P1", "unknown layout page: "},
    };
    for (const Row &row : rows) {
        // All rows use the key "k", so the page has to be made after this call in each round to
        // see the names of its own row.
        store->AddEntry(u"k", CString(row.layout), CString(row.item));
        const auto page = Page(u"k");
        EXPECT_EQ(page->GetErrorText().toUtf8(), row.problem) << row.layout << "/" << row.item;
        EXPECT_EQ(page->IsValid(), *row.problem == 0) << row.layout << "/" << row.item;
    }
    EXPECT_EQ(ui::LoadString(783), CString("unknown layout"));
}

// A missing queue entry is treated more strictly than a missing layout: the latter still gives a
// page, which carries its problem as a text.
TEST_F(PackPageBase, AnUnknownQueueKeyRaisesAndMakesNoPage)
{
    UseTemplates();
    EXPECT_THROW(Page(u"missing"), CMyException);
}

TEST_F(PackPageBase, TheLayoutsTextsAndAVariantTheLayoutLacksBecomesMain)
{
    TemplateRecipe withPreview = layout(10, 8);
    withPreview.preview = true;
    MakeTemplate("L1", layout(10, 8));
    MakeTemplate("L2", withPreview);
    UseTemplates();
    store->AddEntry(u"a", u"L1", CString());
    store->AddEntry(u"b", u"L2", CString());
    // The second argument of Page is the variant asked for. L1 has neither a preview nor a
    // customer picture, so 1 and 2 both fall back to 0. L2 has a preview, so 1 is kept.
    EXPECT_EQ(Page(u"a", 1)->GetPackDesignType(), 0);
    EXPECT_EQ(Page(u"a", 2)->GetPackDesignType(), 0);
    EXPECT_EQ(Page(u"b", 1)->GetPackDesignType(), 1);
    const auto page = Page(u"b");
    const CPacks::LAYOUT &entry = store->packs->GetEntry({-1, u"L2"});
    EXPECT_EQ(page->GetDesignKey(), entry.key);
    // The product code is the layout's key, the same text as the design key, while the product key
    // is the entry's designKey. The names invite mixing them up, so each is pinned.
    EXPECT_EQ(page->GetProductCode(), entry.key);
    EXPECT_EQ(page->GetProductKey(), entry.designKey);
    EXPECT_EQ(page->GetDesignName(), entry.description);
}

TEST_F(PackPageBase, OnePicturePerModeWithThePagesIdentity)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    const auto page = Page(u"k");
    const ComPtr<IImage> screen = page->GetComposition(0);
    ASSERT_TRUE(screen);
    // Comparing pointers rather than contents shows that the second call returns the stored
    // picture and does not build an equal one.
    EXPECT_EQ(page->GetComposition(0).get(), screen.get());
    const ComPtr<IImage> final = page->GetComposition(2);
    ASSERT_TRUE(final);
    EXPECT_NE(final.get(), screen.get());
    EXPECT_EQ(page->GetComposition(2).get(), final.get());

    // The identity the picture carries is the page's digest.
    const PageDigest digest = page->GetDigest();
    BYTE identity[kImageIdentityBytes];
    ASSERT_EQ(screen->GetIdentity(identity), S_OK);
    // Both sides are turned into byte arrays, whose comparison includes the length, so the digest
    // must also be exactly kImageIdentityBytes long.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(identity), sizeof identity),
              QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())));
}

TEST_F(PackPageBase, AFailedModeIsNotTriedAgain)
{
    TemplateRecipe oriented = layout(10, 8);
    // An oriented layout takes its direction from the page image, which gives the build a reason
    // to look for "img1" and so to fire the hook set below.
    oriented.oriented = true;
    MakeTemplate("L1", oriented);
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    const auto page = Page(u"k", 0, u"img1");
    // The layout leaves its template set while the page looks at its image: its picture cannot be had.
    store->onImageExists = [&] { designs->GetPackLayouts().Remove(u"L1"); };
    // The number of times the store was asked for its packs stands in for build attempts. The
    // first call must raise it, or the test would prove nothing; the second must leave it where it
    // was, which shows that the failure is remembered for mode 1.
    const int before = store->packsAsked;
    EXPECT_FALSE(page->GetComposition(1));
    const int firstBuild = store->packsAsked - before;
    EXPECT_GT(firstBuild, 0);
    EXPECT_FALSE(page->GetComposition(1));
    EXPECT_EQ(store->packsAsked - before, firstBuild);
    // Another mode tries on its own, and meets the set's error for the key it lacks.
    EXPECT_THROW(page->GetComposition(0), CMyException);
}

TEST_F(PackPageBase, APageWithAProblemAsksNoTemplatesAndAnswersNothingDrawn)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    for (const char *key : {"", "nope"}) {
        store->AddEntry(u"k", CString(key), CString());
        const auto page = Page(u"k", 0, u"img1");
        // This id would be added only by a pass over the template. It must be missing from the
        // used images below, while the page image and the explicitly added id are still reported
        // for a page with a problem.
        page->noted = u"extra";
        page->AddUsedImage(u"accessed");
        // The counts are taken after the page is made, so whatever its construction asked for is
        // left out and only the calls that follow are measured.
        const int packs = store->packsAsked, designs = store->designsAsked;
        for (INT32 mode : {0, 1, 2})
            EXPECT_FALSE(page->GetComposition(mode)) << key;
        const hvzImage::THvzSize size = page->GetPageSize();
        EXPECT_EQ(size.w, 0) << key;
        EXPECT_EQ(size.h, 0) << key;
        EXPECT_EQ(page->GetUsedImages(), (ImageKeySet{u"img1", u"accessed"})) << key;
        EXPECT_EQ(store->packsAsked, packs) << key;
        EXPECT_EQ(store->designsAsked, designs) << key;
        EXPECT_TRUE(page->requests.empty()) << key;
    }
}

TEST_F(PackPageBase, TheFrameFollowsAPlateOnAnOrientedLayout)
{
    TemplateRecipe oriented = layout(10, 8);
    oriented.oriented = true;
    MakeTemplate("L1", oriented);
    MakeTemplate("L2", layout(10, 8));
    MakeTemplate("Wide", plate(6, 4));
    MakeTemplate("Tall", plate(4, 6));
    UseTemplates();
    // The expected frames are read from the layout set's own two oriented images rather than
    // written as numbers, so the rows compare the page with the picture it should be drawn on.
    const auto sizeOf = [&](bool horizontal) {
        PageSize size;
        EXPECT_EQ(As<IImage>(designs->GetPackLayouts().GetOrientedImage(u"L1", horizontal, false))->GetSize(&size),
                  S_OK);
        return size;
    };
    const PageSize across = sizeOf(true), upright = sizeOf(false);
    // These two checks keep the table meaningful: if both directions had the same size, the Wide
    // and Tall rows would pass whichever direction the page chose.
    EXPECT_GT(across.width, across.height);
    EXPECT_LT(upright.width, upright.height);
    // The pages have no page image, so the plate alone decides: the 6 by 4 plate lays L1 across
    // and the 4 by 6 plate stands it upright. L2 is not oriented and stays 10 by 8 even under the
    // upright plate.
    struct Row {
        const char16_t *layout, *plate;
        double width, height;
    } rows[] = {
        {u"L1", u"Wide", across.width, across.height},
        {u"L1", u"Tall", upright.width, upright.height},
        {u"L2", u"Tall", 10, 8},
    };
    for (const Row &row : rows) {
        store->AddEntry(u"k", row.layout, row.plate);
        const hvzImage::THvzSize size = Page(u"k")->GetPageSize();
        EXPECT_EQ(size.units, kInches);
        EXPECT_FLOAT_EQ(size.w, row.width) << CString(row.layout).toUtf8() << CString(row.plate).toUtf8();
        EXPECT_FLOAT_EQ(size.h, row.height) << CString(row.layout).toUtf8() << CString(row.plate).toUtf8();
    }
}

TEST_F(PackPageBase, ThePlateIsFilledFirstThenThePage)
{
    MakeTemplate("L1", layout(10, 8));
    MakeTemplate("P1", plate(4, 6));
    UseTemplates();
    store->AddEntry(u"k", u"L1", u"P1");
    const auto page = Page(u"k");
    ASSERT_TRUE(page->GetComposition(2));
    // Every request of the plate's fill comes before the first of the page's.
    std::string order;
    for (const TestPackPage::Request &request : page->requests) {
        EXPECT_EQ(request.mode, 2);
        EXPECT_FALSE(request.idsOnly);
        // Consecutive requests of one kind collapse into one letter, so the number of requests
        // does not matter. Plate, plate, page gives "pl", whereas a return to the plate after the
        // page would give "plp" and fail.
        if (order.empty() || order.back() != (request.plate ? 'p' : 'l'))
            order += request.plate ? 'p' : 'l';
    }
    EXPECT_EQ(order, "pl");
}

// A pass that raises differs from a build that yields no picture: the latter is remembered as
// failed for its mode, as AFailedModeIsNotTriedAgain shows, while here the same mode can be asked
// again and succeeds.
TEST_F(PackPageBase, APassThatRaisesLeavesNoHalfFilledPicture)
{
    MakeTemplate("L1", layout(10, 8));
    MakeTemplate("P1", plate(4, 6));
    UseTemplates();
    store->AddEntry(u"k", u"L1", u"P1");
    const auto page = Page(u"k");
    page->raise = true;
    EXPECT_THROW(page->GetComposition(2), CMyException);
    ASSERT_FALSE(page->requests.empty());
    // The last request before the error belongs to the plate, so the error came from the nested
    // pass. That is the harder case, because the page has to leave the nesting as well as drop the
    // picture.
    EXPECT_TRUE(page->requests.back().plate);
    // Asked again, the page is filled again from the plate on, which counts as nested no longer
    // once its pass has ended.
    page->raise = false;
    page->requests.clear();
    ASSERT_TRUE(page->GetComposition(2));
    ASSERT_FALSE(page->requests.empty());
    // The first request is the plate's and the last is the page's. Had the half-filled plate been
    // kept, the second run would start with the page; had the nesting stayed counted, the last
    // request would still look like the plate's.
    EXPECT_TRUE(page->requests.front().plate);
    EXPECT_FALSE(page->requests.back().plate);
}

TEST_F(PackPageBase, ObjectPicturesOfFinalOutputAndTheHolePlacementOption)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    const auto page = Page(u"k", 0, u"img1");
    // The job lacks the image: no picture, and the id counts as used.
    EXPECT_FALSE(page->RenderObjectImage(2, u"img1", CString(), CString()));
    EXPECT_EQ(page->GetInfoSourceImages(), ImageKeySet{u"img1"});
    PageImageState state;
    // A missing picture is stored too: the key is in the map with background although the result
    // is null, so a later lookup can tell "tried and failed" from "not tried". The map without
    // background is not touched.
    EXPECT_FALSE(page->GetCachedObjectPicture(state, CString(), true));
    EXPECT_EQ(state.objectPicturesWithBackground.count(CString()), 1u);
    EXPECT_TRUE(state.objectPicturesWithoutBackground.empty());

    // The options are shared by the whole process, so the old value has to be put back or later
    // tests would run with the changed one. EXPECT_THROW catches the error and lets the test go
    // on, so the restoring line is reached.
    const bool saved = GetOptions().CorrectTemplateHolePlacement;
    GetOptions().CorrectTemplateHolePlacement = true;
    // The same lack of an image that gives null in final output raises here, in mode 0 with the
    // option on. The id is recorded before the error leaves the call, so "img2" is among the used
    // images afterwards.
    EXPECT_THROW(page->RenderObjectImage(0, u"img2", CString(), CString()), _com_error);
    GetOptions().CorrectTemplateHolePlacement = saved;
    EXPECT_EQ(page->GetInfoSourceImages(), (ImageKeySet{u"img1", u"img2"}));
    EXPECT_EQ(CString(kOutputMarkProperty).GetLength(), 5);
}

TEST_F(PackPageBase, ThePageImageTurnsAnOrientedLayoutAndCarriesTheOutputMarkInFinalOutput)
{
    TemplateRecipe oriented = layout(10, 8);
    oriented.oriented = true;
    MakeTemplate("L1", oriented);
    UseTemplates();
    // The pictures differ only in their proportions, 30 by 20 and 20 by 30. There is no plate in
    // this entry, so the page image is what turns the layout.
    store->pictures[u"wide"] = gqvtest::MakeNoisePicture(30, 20);
    store->pictures[u"tall"] = gqvtest::MakeNoisePicture(20, 30);
    store->AddEntry(u"k", u"L1", CString());
    const hvzImage::THvzSize across = Page(u"k", 0, u"wide")->GetPageSize();
    const hvzImage::THvzSize upright = Page(u"k", 0, u"tall")->GetPageSize();
    EXPECT_GT(across.w, across.h);
    EXPECT_LT(upright.w, upright.h);

    const auto page = Page(u"k", 0, u"wide");
    const ComPtr<IImage> final = page->RenderObjectImage(2, u"wide", CString(), CString());
    ASSERT_TRUE(final);
    Variant mark;
    ASSERT_EQ(final->GetProperty(kOutputMarkProperty, &mark), S_OK);
    EXPECT_EQ(mark.vt, VT_I2);
    EXPECT_EQ(mark.iVal, 1);
    const ComPtr<IImage> screen = page->RenderObjectImage(0, u"wide", CString(), CString());
    ASSERT_TRUE(screen);
    Variant none;
    // The result of GetProperty is not checked, since only the outcome matters: a screen picture
    // must leave the variant empty, so that the mark distinguishes final output.
    screen->GetProperty(kOutputMarkProperty, &none);
    EXPECT_EQ(none.vt, VT_EMPTY);

    const bool saved = GetOptions().CorrectTemplateHolePlacement;
    GetOptions().CorrectTemplateHolePlacement = true;
    // With the option on and the image present the picture is made, so the error of the previous
    // test comes from the missing image and not from the option itself.
    EXPECT_TRUE(page->RenderObjectImage(0, u"tall", CString(), CString()));
    GetOptions().CorrectTemplateHolePlacement = saved;
    // The cached object picture is made once per view and background flag.
    PageImageState state;
    const ComPtr<IImage> cached = page->GetCachedObjectPicture(state, CString(), true);
    ASSERT_TRUE(cached);
    EXPECT_EQ(page->GetCachedObjectPicture(state, CString(), true).get(), cached.get());
    // GetObjectPictureFor returns the entry made with background, for the same state and view. The
    // one without background is a separate picture, so the flag has to be part of the lookup.
    EXPECT_EQ(page->GetObjectPictureFor(state, CString()).get(), cached.get());
    EXPECT_NE(page->GetCachedObjectPicture(state, CString(), false).get(), cached.get());
}

TEST_F(PackPageBase, ImageIdsOfARunTakeEachIdentityOnce)
{
    MakeTemplate("L1", layout(10, 8));
    MakeTemplate("L2", layout(10, 8, {}));
    UseTemplates();
    // 20 identities repeated 100 times make 2000 pages. Even numbers use L2, which has no holes,
    // and odd numbers use L1, so 10 identities have something to ask.
    constexpr int kIdentities = 20, kRepeats = 100;
    for (int i = 0; i < kIdentities; ++i)
        store->AddEntry(CString(QString("k%1").arg(i)), i % 2 ? u"L1" : u"L2", CString());
    std::vector<std::shared_ptr<TestPackPage>> pages;
    // The repeats are the outer loop, so two pages of one identity are 19 other pages apart.
    // Comparing a page only with the one before it would not find the duplicates.
    for (int r = 0; r < kRepeats; ++r)
        for (int i = 0; i < kIdentities; ++i) {
            pages.push_back(Page(CString(QString("k%1").arg(i)), 0, CString(QString("img%1").arg(i))));
            pages.back()->noted = CString(QString("extra%1").arg(i));
        }

    // The expected set is the union of what a fresh page of each identity reports on its own.
    // Skipping repeated pages may save passes but must not lose an id.
    ImageKeySet alone;
    for (int i = 0; i < kIdentities; ++i) {
        const auto single = Page(CString(QString("k%1").arg(i)), 0, CString(QString("img%1").arg(i)));
        single->noted = CString(QString("extra%1").arg(i));
        const ImageKeySet own = single->GetUsedImages();
        alone.insert(own.begin(), own.end());
    }

    ImageKeySet images;
    // One visited set has to be passed to all pages of the run, because it is what lets a page
    // recognise an identity that was already collected.
    CPage::VisitedPages visited;
    for (const auto &page : pages)
        page->CollectUsedImages(images, visited);
    EXPECT_EQ(images, alone);
    int passes = 0;
    for (const auto &page : pages)
        for (const TestPackPage::Request &request : page->requests) {
            EXPECT_TRUE(request.idsOnly);
            ++passes;
        }
    // Only the layouts with a hole ask; each identity is collected once.
    EXPECT_EQ(passes, kIdentities / 2);
    // Layouts without holes note nothing but the page image.
    EXPECT_EQ(images.count(u"extra0"), 0u);
    EXPECT_EQ(images.count(u"extra1"), 1u);
    EXPECT_EQ(images.count(u"img0"), 1u);
}

// A run compares the pages' identities by all that makes them: a page differing from the first in
// any part of its identity has its own ids-only pass, one differing in its entry key alone has none.
TEST_F(PackPageBase, ImageIdsOfARunTellIdentitiesApartByEachPart)
{
    MakeTemplate("L1", layout(10, 8));
    // L3 has the same recipe as L1, so a page on it differs from the first in the layout's name
    // alone and not in anything drawn.
    MakeTemplate("L3", layout(10, 8));
    MakeTemplate("P1", plate(10, 8));
    UseTemplates();
    store->AddEntry(u"first", u"L1", CString(), {2, u"s1"});
    // Each row changes one part against the first page, except the last, which moves a character
    // between two. "s1" with "i1" and "s" with "1i1" both join to "s1i1", so an identity that ran
    // its parts together without a boundary would take them for the same page.
    const struct {
        const char *what;
        const char16_t *layout;
        const char16_t *plate;
        CObjectID owner;
        const char16_t *image;
        bool ownPass;
    } cases[] = {
        {"entry key only", u"L1", u"", {2, u"s1"}, u"i1", false},
        {"image", u"L1", u"", {2, u"s1"}, u"i2", true},
        {"owner id", u"L1", u"", {2, u"s2"}, u"i1", true},
        {"owner type", u"L1", u"", {3, u"s1"}, u"i1", true},
        {"layout", u"L3", u"", {2, u"s1"}, u"i1", true},
        {"plate", u"L1", u"P1", {2, u"s1"}, u"i1", true},
        // The same units split differently between two parts.
        {"owner id and image", u"L1", u"", {2, u"s"}, u"1i1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store->AddEntry(u"second", c.layout, c.plate, c.owner);
        const auto first = Page(u"first", 0, u"i1");
        const auto second = Page(u"second", 0, c.image);
        first->noted = u"extra-first";
        second->noted = u"extra-second";
        ImageKeySet images;
        CPage::VisitedPages visited;
        // The first page has to be collected before the second, with the same visited set; the
        // second is then either skipped or given its own pass. Its noted id shows which, as it
        // enters the images only during such a pass.
        first->CollectUsedImages(images, visited);
        second->CollectUsedImages(images, visited);
        EXPECT_EQ(!second->requests.empty(), c.ownPass);
        EXPECT_EQ(images.count(u"extra-second"), c.ownPass ? 1u : 0u);
        // The digest has to agree with the comparison used by the run: equal when the second page
        // is skipped, different when it has its own pass.
        EXPECT_EQ(first->GetDigest() == second->GetDigest(), !c.ownPass);
    }
}

TEST_F(PackPageBase, ImageIdsTakeChildPagesOfKindOneOnly)
{
    MakeTemplate("L1", layout(10, 8, {}));
    UseTemplates();
    store->AddEntry(u"a", u"L1", CString());
    store->AddEntry(u"b", u"L1", CString());
    store->AddEntry(u"c", u"L1", CString());
    const auto page = Page(u"a", 0, u"main");
    const auto packChild = Page(u"b", 0, u"child");
    const auto otherChild = Page(u"c", 0, u"other");
    // The other child keeps the types TestPackPage gives it and its image is taken, while this one
    // is left out. L1 has no holes here, so the only ids that can appear are the page images.
    otherChild->types = {1, 2};
    page->children = {packChild, otherChild};
    EXPECT_EQ(page->GetUsedImages(), (ImageKeySet{u"main", u"child"}));
}

TEST_F(PackPageBase, ImageIdsTakeThePreviewCustomerAndMainPictures)
{
    TemplateRecipe all = layout(10, 8);
    all.preview = all.customer = true;
    MakeTemplate("L3", all);
    UseTemplates();
    store->AddEntry(u"d", u"L3", CString());
    const auto page = Page(u"d", 0, u"x");
    page->GetUsedImages();
    // One request comes from the single hole in each of the three pictures. No picture was asked
    // for by mode, so collecting ids has to go through all the variants the layout has and not
    // only the page's own.
    EXPECT_EQ(page->requests.size(), 3u);
}

TEST_F(PackPageBase, EntryValuesOfAJobFile)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    store->entries[u"k"].productCode = u"P-1";
    store->entries[u"k"].productDescription = u"Print";
    // The package code is set although the "package" row expects no answer: in a job file such
    // fields stay unanswered even when the entry has values. EntryValuesOfADatabaseJob asks some
    // of the same names with the database switched on and gets texts.
    store->entries[u"k"].packageCode = u"A";
    const auto page = Page(u"k");
    page->EntryObjects[u"Greeting"] = u"hello";
    page->AddInfoSource(std::make_shared<OneField>("child", "from child"));
    struct Row {
        const char *object, *field;
        UINT32 flags;
        int kind;
        const char *answer;
    } rows[] = {
        {"PRODUCT", "Code", 0, kTextRequest, "P-1"},
        {"product", "description", 0, kTextRequest, "Print"},
        {"product", "name", 0, kTextRequest, "Print"},
        {"product", "other", 0, kTextRequest, "<none>"},
        {"product", "code", 0, kPictureRequest, "<none>"},
        {"order", "anything", 0, kTextRequest, "<none>"},
        {"orderitem", "anything", 0, kTextRequest, "<none>"},
        {"elsewhere", "code", 0, kTextRequest, "<none>"},
        {nullptr, "greeting", kQuestion, kTextRequest, "hello"},
        {nullptr, "greeting", 0, kTextRequest, "<none>"},
        {nullptr, "child", kQuestion, kTextRequest, "from child"},
        {nullptr, "child", 0, kTextRequest, "<none>"},
        {nullptr, "package", 0, kTextRequest, "<none>"},
        {nullptr, "productcode", 0, kTextRequest, "<none>"},
        {nullptr, "orderkey", 0, kTextRequest, "<none>"},
        {nullptr, "order-defaultset", 0, kTextRequest, "<none>"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(lookUp(*page, row.object, row.field, row.flags, row.kind), row.answer)
            << (row.object ? row.object : "") << ":" << row.field;
}

TEST_F(PackPageBase, TheOrderSourceIsMadeOnceForTheEntrysOrder)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    store->entries[u"k"].orderKey = u"O-7";
    const auto page = Page(u"k");
    EXPECT_EQ(lookUp(*page, "order", "key"), "O-7");
    EXPECT_EQ(lookUp(*page, "ORDER", "Key"), "O-7");
    EXPECT_EQ(lookUp(*page, "order", "key", 0, kPictureRequest), "<none>");
    // Two answered lookups and a refused picture request led to one search for the order, so the
    // page keeps the source it made the first time.
    EXPECT_EQ(store->ordersFound, 1);
}

TEST_F(PackPageBase, EntryValuesOfADatabaseJob)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->database = true;
    store->AddEntry(u"k", u"L1", CString());
    CQueueEntry &entry = store->entries[u"k"];
    entry.productCode = u"P-1";
    entry.packageName = u"Family pack";
    entry.orderKey = u"O-7";
    entry.orderCustomer = u"cust";
    entry.preOrderSet = u"s1";
    store->orderDate = 46000;
    store->preOrderSets = {u"s1", u"s2", u"s3"};
    // s1 and s3 have names that differ only in case, so a lookup by set name has to gather both.
    // s2 has a name but no pre-orders, which gives an empty answer and not a refusal.
    store->setNames = {{u"s1", u"Spring"}, {u"s2", u"Autumn"}, {u"s3", u"SPRING"}};
    store->packages.AddPackage(u"A", u"Package A", COleCurrency());
    store->packages.AddPackage(u"B", u"Package B", COleCurrency());
    store->packages.AddPackage(u"C", u"Package C", COleCurrency());
    const auto entries = [](const char16_t *code) {
        PreOrderItem item;
        item.PackageCode = code;
        return CPreOrders{{u"1", {item}}};
    };
    // The first key, with both parts empty, holds the default set. The other two belong to s1 and
    // s3, so each package code shows which set a text was built from.
    store->preOrders = {{{CString(), CString()}, entries(u"C")},
                        {{u"s1", CString()}, entries(u"A")},
                        {{u"s3", CString()}, entries(u"B")}};
    const auto page = Page(u"k");
    // The text is kept in a named string because the table below stores only its c_str() pointer,
    // which would dangle if it came from a temporary.
    const std::string orderText = (FormatShortDateText(46000) + " #O-7").toUtf8();
    // The entry has no product description, so "product" shows the code in brackets.
    // "order(spring)" finds s1 and s3 and joins their packages as "Package A / Package B". The set
    // name ignores case, but "order(" itself must be in lower case and closed by a bracket;
    // otherwise the field is refused.
    struct Row {
        const char *field, *answer;
    } rows[] = {
        {"package", "Family pack"},
        {"packagecode", ""},
        {"PackageTitle", "Family pack"},
        {"product", "[P-1]"},
        {"productcode", "P-1"},
        {"productdescription", ""},
        {"orderkey", "O-7"},
        {"customerkey", "cust"},
        {"ordersetname", "Spring"},
        {"order-thisorder", orderText.c_str()},
        {"order-thisset", "Package A"},
        {"order-defaultset", "Package C"},
        {"order(spring)", "Package A / Package B"},
        {"order(Autumn)", ""},
        {"ORDER(spring)", "<none>"},
        {"order(spring", "<none>"},
        {"orderx", "<none>"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(lookUp(*page, nullptr, row.field), row.answer) << row.field;

    // Without an order key the order's texts are empty.
    entry.orderKey.Empty();
    const auto noOrder = Page(u"k");
    EXPECT_EQ(lookUp(*noOrder, nullptr, "order-thisorder"), "");
    // The entry still names the set s1, so it is the missing order key alone that empties this
    // text.
    EXPECT_EQ(lookUp(*noOrder, nullptr, "order-thisset"), "");
}

TEST_F(PackPageBase, CustomerValuesByOwner)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    CCustomer customer;
    customer.Firstname = u"Ada";
    customer.Address = u"1 Road\nTown";
    store->customers[u"c-id"] = customer;
    // Without a customer each field, even an unknown one, answers an empty text; only once a
    // customer is found is the field name judged, and "nonsense" refused. Types 7 and 3 lead to a
    // customer here, by "c-id" and by "C-KEY", while 0 and 2 do not even with an existing id. The
    // line break in the address comes back as a carriage return.
    struct Row {
        CObjectID owner;
        const char *field, *answer;
    } rows[] = {
        {{0, u"c-id"}, "firstname", ""},           {{0, u"c-id"}, "nonsense", ""},
        {{7, CString()}, "nonsense", ""},          {{7, u"c-id"}, "FirstName", "Ada"},
        {{7, u"c-id"}, "address", "1 Road\rTown"}, {{7, u"c-id"}, "nonsense", "<none>"},
        {{3, u"C-KEY"}, "firstname", "Ada"},       {{3, u"unknown"}, "firstname", ""},
        {{2, u"c-id"}, "firstname", ""},
    };
    for (const Row &row : rows) {
        store->AddEntry(u"k", u"L1", CString(), row.owner);
        const auto page = Page(u"k");
        Variant value;
        const bool answered = page->GetCustomerValue(CString(row.field), &value, kTextRequest);
        // The variant is read only after an answer, since a refused lookup need not have put a
        // string into it.
        EXPECT_EQ(answered ? CString(value.bstrVal).toUtf8() : std::string("<none>"), row.answer)
            << row.owner.type << " " << row.field;
    }
}

TEST_F(PackPageBase, ImageLayoutAndFileValues)
{
    TemplateRecipe recipe = layout(10, 8);
    MakeTemplate("L1", recipe);
    MakeTemplate("P1", plate(4, 6));
    UseTemplates();
    store->AddEntry(u"k", u"L1", u"P1");
    store->correction.Intensity = 5;
    store->correction.Red = -3;
    const auto page = Page(u"k", 0, u"img1");
    // The image and layout lookups have the same signature, so one helper can take either as a
    // member pointer. GetFileValue takes an object and flags as well and is called directly below.
    const auto text = [&](bool (CPackPage_::*lookup)(const CString &, VARIANT *, int), const char *field,
                          int kind = kTextRequest) {
        Variant value;
        if (!((*page).*lookup)(CString(field), &value, kind))
            return std::string("<none>");
        return CString(value.bstrVal).toUtf8();
    };
    // Values other than zero carry their sign and zero has none: an intensity of 5 becomes "I+5",
    // a red of -3 becomes "R-3" and the untouched parts read "C0" or "G0".
    EXPECT_EQ(page->GetColorCorrections(), CString("I+5/C0/R-3/G0/B0/S0"));
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "imagecorrections"), "I+5/C0/R-3/G0/B0/S0");
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "no"), "42");
    EXPECT_EQ(page->GetObjectNumber(), CString("42"));
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "tag"), "img1");
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "filename"), "img1.jpg");
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "pathfilename"), "/pictures/img1.jpg");
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "tag", kPictureRequest), "<none>");
    EXPECT_EQ(text(&CPackPage_::GetImageValue, "size"), "<none>");
    EXPECT_EQ(text(&CPackPage_::GetLayoutValue, "packlayout"),
              store->packs->GetEntry({-1, u"L1"}).description.toUtf8());
    EXPECT_EQ(text(&CPackPage_::GetLayoutValue, "design"), store->packs->GetPlate({-1, u"P1"}).description.toUtf8());
    // Files beside the layout are asked of the job as pictures only.
    Variant value;
    // Two conditions are tried one at a time: the right path with a text request, then a picture
    // request for a name without the leading ".\". Both must be refused before the job is asked
    // for anything.
    EXPECT_FALSE(page->GetFileValue(nullptr, u".\\logo.png", 0, &value, kTextRequest));
    EXPECT_FALSE(page->GetFileValue(nullptr, u"logo.png", 0, &value, kPictureRequest));
    EXPECT_TRUE(store->graphicsAsked.empty());
    // The result is left unchecked, because the point is the path the job was asked for: the
    // leading dot is replaced by the folder of the layout's source file and the backslashes become
    // forward slashes, ending in "/art/logo.png".
    page->GetFileValue(nullptr, u".\\art\\logo.png", 0, &value, kPictureRequest);
    const QString folder = QFileInfo(store->packs->GetEntry({-1, u"L1"}).source.qstring()).path();
    EXPECT_EQ(store->graphicsAsked, std::vector<CString>{CString(folder + "/art/logo.png")});
}

TEST_F(PackPageBase, ChildPagesArePreparedInTurn)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    const auto page = Page(u"k");
    // A page without children has nothing to do and counts as prepared without StartPreparation
    // having been called.
    EXPECT_FALSE(page->FillStep(nullptr));
    EXPECT_FALSE(page->NeedsPreparation());
    EXPECT_FALSE(page->HasPendingFill());
    EXPECT_TRUE(page->IsPrepared());

    std::vector<std::string> log;
    // The four children cover the cases: no preparation needed, two steps, preparation with
    // nothing to fill, and one step. Only "a" and "b" keep the parent from being prepared.
    page->children = {std::make_shared<StepPage>(false, 0, log, "none"), std::make_shared<StepPage>(true, 2, log, "a"),
                      std::make_shared<StepPage>(true, 0, log, "done"), std::make_shared<StepPage>(true, 1, log, "b")};
    EXPECT_TRUE(page->NeedsPreparation());
    EXPECT_TRUE(page->HasPendingFill());
    EXPECT_FALSE(page->IsPrepared());
    page->StartPreparation();
    while (page->FillStep(nullptr)) {
    }
    // Every child that needs preparation is started before the first step, and one child is
    // finished with before the next gets a step. "a" takes two steps, "done" is asked once
    // although it has none left, "b" takes one, and "none" is not called at all.
    EXPECT_EQ(
        log, (std::vector<std::string>{"a start", "done start", "b start", "a step", "a step", "done step", "b step"}));
    EXPECT_FALSE(page->HasPendingFill());
    EXPECT_TRUE(page->IsPrepared());
    EXPECT_FALSE(page->FillStep(nullptr));
    log.clear();
    page->FinishPreparation();
    EXPECT_EQ(log, (std::vector<std::string>{"a finish", "done finish", "b finish"}));
}

TEST_F(PackPageBase, CutMarksOfTheLayoutAndTheChildPagesSorted)
{
    TemplateRecipe recipe = layout(10, 8);
    // The marks are given out of order, and the child pages add one at the same offset as the
    // layout's, 1.0, to test both the sorting and the tie.
    recipe.cutMarks.Marks = {{5.0, false, false}, {1.0, true, false}};
    recipe.cutMarks.Horizontal = false;
    MakeTemplate("L1", recipe);
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString());
    const auto page = Page(u"k");
    page->childMarks.Marks = {{3.0, false, true}, {1.0, false, true}};
    page->childMarks.Horizontal = true;
    const CCutMarks marks = page->GetCutMarks();
    // The direction comes from the layout: the child marks say horizontal and are still merged
    // into a result that is not.
    EXPECT_FALSE(marks.Horizontal);
    // This has to be an ASSERT, as the loop below indexes four marks and would run past the end of
    // a shorter list.
    ASSERT_EQ(marks.Marks.size(), 4u);
    const double offsets[] = {1.0, 1.0, 3.0, 5.0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(marks.Marks[i].Offset, offsets[i]);
    // The two marks at 1.0 cannot be told apart by offset, so Hard shows that both were kept and
    // that the one that is not hard comes first.
    EXPECT_FALSE(marks.Marks[0].Hard);
    EXPECT_TRUE(marks.Marks[1].Hard);
}

TEST_F(PackPageBase, TheIdentityStartsWithTheBaseFields)
{
    MakeTemplate("L1", layout(10, 8));
    UseTemplates();
    store->AddEntry(u"k", u"L1", CString(), {2, u"s1"});
    const auto page = Page(u"k");
    DigestFeed expected;
    // The tag is fed before the base fields because a digest depends on the order of what it is
    // fed. A page without an image must match this feed exactly, so a change to the order or
    // content of the base fields changes the identity of such pages.
    expected.Tag("testpage/");
    FeedPackPageBase(expected, {2, u"s1"}, u"L1", CString(), 0);
    PageDigest digest;
    expected.DigestInto(digest.data());
    EXPECT_EQ(page->GetDigest(), digest);
}

} // namespace

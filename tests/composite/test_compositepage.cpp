// The composite page: the version it shows, its subject lists, its page operations (description,
// variants, digest, size) and its design pictures resized to the page resize text.
#include "compositetest.h"

#include "composite/compositepageparts.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

namespace compositetest {
namespace {

// Sets the page layout and page resize texts and leaves the rest of the version at its defaults,
// so a difference between two test pages comes from these two texts.
CCompositeVersion versionWith(const char *layout, const char *resize = "")
{
    CCompositeVersion version;
    version.Designs.PageLayout = CString(layout);
    version.Designs.PageResize = CString(resize);
    return version;
}

class CompositePage : public CompositeTest {
protected:
    void SetUp() override
    {
        // The base fixture supplies folder(), so its own set-up has to run before the room is
        // made.
        CompositeTest::SetUp();
        room = folder("Room 1");
    }
    CString room;
};

// The page is asked for by a pair of composite key and version key. An empty version key takes
// First, "SPRING" finds "Spring", and an unknown key such as "autumn" gives an empty design key
// instead of falling back to "base".
TEST_F(CompositePage, TheVersionIsChosenByKeyWithoutRegardToCase)
{
    CCompositeVersions versions;
    versions.First = versionWith("base");
    versions.AddFurther(CString("Spring"), versionWith("spring"));
    CItemsSet objects;
    objects.includedFolders.push_back(room);
    const CString key = composite("Class", objects, versions);
    const struct {
        const char *version;
        const char *layout;
    } cases[] = {{"", "base"}, {"Spring", "spring"}, {"SPRING", "spring"}, {"autumn", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(u8(page(key, CString(c.version))->GetDesignKey()), c.layout) << c.version;
}

TEST_F(CompositePage, SubjectsAreFeaturedByTheirPictureForTheImagePose)
{
    const CString other = folder("room 1"); // the same folder group without regard to case
    const CString posed = subject("Ann", "Able", room);
    const CString plain = subject("Bob", "Baker", other);
    const CString bare = subject("Cy", "Cole", room);
    // Ann's picture has the pose the cases ask for, Bob's has another, and Cy gets none. Under
    // "Portrait" Bob therefore counts as unmatched just as Cy does.
    matchedImage(1, posed, "Portrait");
    matchedImage(2, plain, "Fun");
    CItemsSet objects;
    objects.includedFolders = {room, other};
    objects.secondIds = {plain}; // kept out of rotation

    // UnmatchedWhat decides where a subject without a fitting picture goes: 0 lists it as
    // unfeatured, 1 features it all the same, and 2 leaves it out of both lists. With "Portrait"
    // and 2, Bob and Cy appear in neither.
    const struct {
        const char *pose;
        LONG unmatched;
        std::vector<std::string> featured, unfeatured;
    } cases[] = {
        {"Portrait", 0, {"Ann Able"}, {"Bob Baker", "Cy Cole"}},
        {"Portrait", 1, {"Ann Able", "Bob Baker", "Cy Cole"}, {}},
        {"Portrait", 2, {"Ann Able"}, {}},
        // Without a pose every subject with an image is featured; the one without goes by the rule.
        {"", 0, {"Ann Able", "Bob Baker"}, {"Cy Cole"}},
        {"", 2, {"Ann Able", "Bob Baker"}, {}},
    };
    for (const auto &c : cases) {
        CCompositeVersions versions;
        versions.First.ImagePose = CString(c.pose);
        versions.First.Settings.UnmatchedWhat = c.unmatched;
        const auto shown = page(composite("Class", objects, versions));
        EXPECT_EQ(named(IdList(shown->GetFeaturedSubjects().begin(), shown->GetFeaturedSubjects().end())), c.featured)
            << c.pose << " " << c.unmatched;
        EXPECT_EQ(named(IdList(shown->GetUnfeaturedSubjects().begin(), shown->GetUnfeaturedSubjects().end())),
                  c.unfeatured)
            << c.pose << " " << c.unmatched;
        // Featured or not, every subject not kept out takes part in the rotation.
        EXPECT_EQ(named(IdList(shown->GetRotationList().begin(), shown->GetRotationList().end())),
                  (std::vector<std::string>{"Ann Able", "Cy Cole"}));
        // The home folder keeps the spelling of the folder the subject was made in, even though
        // both spellings fall into one folder group. Bob stays in "room 1" and the others in "Room
        // 1".
        for (const CString &featured : shown->GetFeaturedSubjects())
            EXPECT_EQ(u8(shown->GetHomeFolders().at(featured)), featured == plain ? "room 1" : "Room 1");
        // This has to hold before begin() is dereferenced below. The merged group counts featured
        // subjects alone: one in the first case, three in the second.
        ASSERT_EQ(shown->GetFolderGroups().size(), 1u);
        EXPECT_EQ(shown->GetFolderGroups().begin()->second.size(), c.featured.size());
        // The lists above were all read while the page still needed its layout, so they don't
        // depend on one.
        EXPECT_TRUE(shown->NeedsLayout());
    }
}

TEST_F(CompositePage, TheDescriptionNamesTheContextObjectOrTheChosenSubject)
{
    const CString ann = subject("Ann", "Lee", room);
    subject("Bob", "Ray", room);
    // The second half of the pair is the version key and the last argument the options text. Both
    // are empty here, which leaves the first version in force.
    LaidOutPage shown(document.get(), {composite("Class 3", room), CString()}, CString());
    EXPECT_EQ(u8(shown.GetDescription()), "Class 3");
    // The argument decides whether the page has variants: in the variants test below, true gives
    // one per subject in the rotation and false a single page.
    shown.FinishLayout(true);
    // An object id pairs a kind with a key: kind 2 goes with a subject's key here, and kind 1 with
    // a folder's.
    shown.SelectVariantFor(CObjectID(2, ann));
    EXPECT_EQ(u8(shown.GetDescription()), "Class 3 - " + u8(document->GetItemDisplayName(ann)));
    EXPECT_EQ(shown.GetOwnerID(), CObjectID(2, ann));
    EXPECT_EQ(shown.GetObjectID(), CObjectID(2, ann));
    // The context object wins over the subject, and clears the choice.
    shown.SetContextObject(CObjectID(1, room));
    // The context object goes in front with a colon, while a chosen subject is appended after a
    // dash.
    EXPECT_EQ(u8(shown.GetDescription()), "Room 1: Class 3");
    EXPECT_EQ(shown.GetOwnerID(), CObjectID());
    // Clearing the context doesn't bring back the subject chosen earlier: the description is
    // "Class 3" again, without Ann.
    shown.ClearContextObject();
    EXPECT_EQ(u8(shown.GetDescription()), "Class 3");
}

TEST_F(CompositePage, VariantsFollowTheRotationAndTheBuiltStates)
{
    const CString ann = subject("Ann", "Lee", room);
    const CString bob = subject("Bob", "Ray", room);
    LaidOutPage shown(document.get(), {composite("Class", room), CString()}, CString());
    // A choice while the page needs layout is only remembered; the layout applies it.
    shown.SelectVariant(1);
    // An index of -1 means that no variant is selected, although index 1 has already been asked
    // for.
    EXPECT_EQ(shown.GetVariantIndex(), -1);
    shown.FinishLayout(true);
    EXPECT_EQ(shown.GetVariantIndex(), 1);
    EXPECT_EQ(shown.GetVariantCount(), 2);
    EXPECT_TRUE(shown.HasSelectedVariant());
    // Choosing a subject makes the page uncacheable; the plain page further down has none chosen
    // and stays cacheable.
    EXPECT_FALSE(shown.IsCacheable());

    // One state is set to 2 and one to 1, so that the later change of subject shows both effects:
    // 2 drops back to 1, while 1 stays as it is.
    shown.GetModeState(0).buildState = 2;
    shown.GetModeState(2).buildState = 1;
    EXPECT_EQ(shown.GetModeState(2).mode, 2);
    shown.SelectVariant(1); // the same subject: the built states stay
    EXPECT_EQ(shown.GetModeState(0).buildState, 2);
    // Ids outside the rotation are ignored: Bob remains the owner and the built state stays at 2.
    // An index out of range behaves differently and clears the owner, as the end of this test
    // shows.
    shown.SelectVariantFor(CObjectID(1, room)); // not a subject
    shown.SelectVariantFor(CObjectID(2, CString("nobody")));
    EXPECT_EQ(shown.GetOwnerID(), CObjectID(2, bob));
    EXPECT_EQ(shown.GetModeState(0).buildState, 2);
    shown.SelectVariantFor(CObjectID(2, ann)); // another: built states go back to prepared
    EXPECT_EQ(shown.GetVariantIndex(), 0);
    EXPECT_EQ(shown.GetModeState(0).buildState, 1);
    EXPECT_EQ(shown.GetModeState(2).buildState, 1);

    LaidOutPage plain(document.get(), {composite("Plain", room), CString()}, CString());
    // Without variants the count is 1, and neither a positive index nor -1 selects anything.
    plain.FinishLayout(false);
    for (const INT32 index : {3, -1}) {
        plain.SelectVariant(index);
        EXPECT_EQ(plain.GetVariantCount(), 1);
        EXPECT_EQ(plain.GetVariantIndex(), -1);
        EXPECT_FALSE(plain.HasSelectedVariant());
        EXPECT_TRUE(plain.IsCacheable());
    }
    // An index past the rotation list names no subject.
    shown.SelectVariant(7);
    EXPECT_EQ(shown.GetOwnerID(), CObjectID());
    EXPECT_EQ(u8(shown.GetDescription()), "Class");
}

// The hashed bytes are a fixed prefix, then the composite key, version key and resize text, each
// in UTF-16 followed by a comma, then the subject index as four bytes and a comma. Changing the
// order, a separator or the width of the index changes each digest.
TEST_F(CompositePage, TheDigestIsTheMd5OfKeysResizeAndSubject)
{
    subject("Ann", "Lee", room);
    subject("Bob", "Ray", room);
    CCompositeVersions versions;
    // This version has a resize text of its own, so the cases cover a resize taken from the
    // version, one taken from the options, and options that override the version.
    versions.AddFurther(CString("v2"), versionWith("", "10000:5000:1"));
    CItemsSet objects;
    objects.includedFolders.push_back(room);
    const CString key = composite("Class", objects, versions);
    const struct {
        const char *version;
        const char *options;
        INT32 subject;
    } cases[] = {{"", "", -1},
                 {"v2", "", -1},
                 {"", "<resize>21000:29700:1</resize>", -1},
                 {"v2", "<resize>21000:29700:2</resize>", -1},
                 {"", "", 0},
                 {"", "", 1}};
    // Collects the same inputs for Python, which works out the digests independently of the page.
    QJsonArray input;
    std::vector<QByteArray> digests;
    for (const auto &c : cases) {
        LaidOutPage shown(document.get(), {key, CString(c.version)}, CString(c.options));
        shown.FinishLayout(true);
        shown.SelectVariant(c.subject);
        const PageDigest digest = shown.GetDigest();
        // Kept as lower-case hex so that it compares directly with Python's hexdigest.
        digests.push_back(QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex());
        // Works out the resize text in force. "<resize>" is 8 characters and "21000:29700:1" is
        // 13, so mid(8, 13) cuts out the element's text. Without options, "v2" gives its own text
        // and the first version an empty one.
        const QString resize = QString(c.options).isEmpty() ? (QString(c.version).isEmpty() ? "" : "10000:5000:1")
                                                            : QString(c.options).mid(8, 13);
        input.append(QJsonArray{key.qstring(), c.version, resize, c.subject});
        // An equal page gives an equal digest.
        LaidOutPage again(document.get(), {key, CString(c.version)}, CString(c.options));
        // The second page goes through the same layout and selection before its digest is asked
        // for, so equality shows that the digest doesn't depend on the page instance.
        again.FinishLayout(true);
        again.SelectVariant(c.subject);
        EXPECT_EQ(again.GetDigest(), digest);
    }
    // In the raw string the backslash and zero reach Python unchanged, and Python reads them as
    // one zero byte. The "<i" format packs the index as a little-endian 32-bit integer, so -1
    // becomes four 0xFF bytes.
    const QJsonArray expected = RunPythonJson(R"(
import hashlib, json, struct, sys
out = []
for key, version, resize, subject in json.load(sys.stdin):
    data = b"compositepage/\0"
    for text in (key, version, resize):
        data += text.encode("utf-16-le") + b","
    data += struct.pack("<i", subject) + b","
    out.append(hashlib.md5(data).hexdigest())
print(json.dumps(out))
)",
                                              QJsonDocument(input))
                                    .array();
    // The loop below indexes both lists together, so differing lengths have to end the test here.
    ASSERT_EQ(expected.size(), int(digests.size()));
    for (size_t i = 0; i < digests.size(); ++i)
        EXPECT_EQ(digests[i], expected[int(i)].toString().toLatin1()) << i;
    // A set drops duplicates, so equal sizes mean that all the cases gave different digests.
    EXPECT_EQ(std::set<QByteArray>(digests.begin(), digests.end()).size(), digests.size());
}

// A page asked again after its variant or its page resize changed gives the digest of a page made
// that way, not the one it gave before.
TEST_F(CompositePage, TheDigestFollowsTheVariantAndTheResize)
{
    subject("Ann", "Lee", room);
    subject("Bob", "Ray", room);
    CItemsSet objects;
    objects.includedFolders.push_back(room);
    const CString key = composite("Class", objects, {});
    // Makes the reference: a new page that gets its options and subject before its first digest,
    // and so can't hold an answer from an earlier state.
    const auto digestOf = [&](const char *options, INT32 subject) {
        LaidOutPage fresh(document.get(), {key, CString()}, CString(options));
        fresh.FinishLayout(true);
        fresh.SelectVariant(subject);
        return fresh.GetDigest();
    };
    LaidOutPage page(document.get(), {key, CString()}, CString());
    page.FinishLayout(true);
    const PageDigest plain = page.GetDigest();
    EXPECT_EQ(plain, digestOf("", -1));
    page.SelectVariant(1);
    EXPECT_EQ(page.GetDigest(), digestOf("", 1));
    // Going back to no subject has to restore the first digest, so the selection leaves no trace
    // in it.
    page.SelectVariant(-1);
    EXPECT_EQ(page.GetDigest(), plain);
    // The live page takes the resize from its version and the reference page takes it from its
    // options. Their digests agree because the resize text in force is hashed, not where it came
    // from.
    page.ApplyVersionSettings(versionWith("", "10000:5000:1"));
    EXPECT_EQ(page.GetDigest(), digestOf("<resize>10000:5000:1</resize>", -1));
    EXPECT_NE(page.GetDigest(), plain);
}

TEST_F(CompositePage, ThePageSizeIsInInchesThroughSinglePrecision)
{
    // The first number of a size is its unit. Unit 3 is passed through as inches, unit 4 is
    // divided by 25.4, and unit 5 gives a size of 0 by 0, the same as a layout that doesn't exist.
    MakeDesign("inches", {kPageTemplate, {3, 10, 8, 0}, {}, false, {}});
    MakeDesign("millimetres", {kPageTemplate, {4, 210, 297, 0}, {}, false, {}});
    MakeDesign("twips", {kPageTemplate, {5, 14400, 11520, 0}, {}, false, {}});
    // Resize numbers count hundredths of a millimetre: 21000 is 210 mm, and 210 / 25.4 narrowed to
    // float is 8.267716407775879. The expected values repeat that narrowing, which lets the test
    // compare exactly.
    const struct {
        const char *layout;
        const char *resize;
        const char *options;
        double width, height;
    } cases[] = {
        {"", "21000:29700:1", "", double(float(double(float(210)) / 25.4)), double(float(double(float(297)) / 25.4))},
        {"inches", "", "", 10, 8},
        {"millimetres", "", "", double(float(210 / 25.4)), double(float(297 / 25.4))},
        {"twips", "", "", 0, 0},
        {"missing", "", "", 0, 0},
        // The options' resize element wins over the version's; an empty one keeps the version's.
        {"inches", "10000:5000:1", "<resize>21000:29700:1</resize>", 8.267716407775879, 11.692913055419922},
        {"inches", "21000:29700:1", "<resize></resize>", 8.267716407775879, 11.692913055419922},
    };
    for (const auto &c : cases) {
        const auto shown =
            page(composite("Sized", room, versionWith(c.layout, c.resize)), CString(), CString(c.options));
        const hvzImage::THvzSize size = shown->GetPageSize();
        // The unit is inches even when the size is zero.
        EXPECT_EQ(size.units, 3) << c.layout;
        // Seventeen significant digits tell any two doubles apart, so a failure message shows even
        // a difference in the last bit.
        EXPECT_EQ(size.w, c.width) << c.layout << " " << c.resize << " "
                                   << QString::number(size.w, 'g', 17).toStdString();
        EXPECT_EQ(size.h, c.height) << c.layout << " " << c.resize;
    }
    // These two lines check the test's own expected values against plain decimals, so that an
    // error in the float expression can't go unnoticed.
    EXPECT_NEAR(double(float(double(float(210)) / 25.4)), 8.267716, 5e-7);
    EXPECT_NEAR(double(float(double(float(297)) / 25.4)), 11.692913, 5e-7);
}

TEST_F(CompositePage, NewVersionSettingsDropTheCachedDesignsTheyChange)
{
    MakeDesign("page", {});
    MakeDesign("other", {});
    MakeDesign("block", {kBlockTemplate, {3, 2, 3, 0}, {}, false, {}});
    CCompositeVersion version = versionWith("page");
    version.Designs.BlockLayout = CString("block");
    LaidOutPage shown(document.get(), {composite("Class", room, version), CString()}, CString());
    shown.FinishLayout(false);
    // Holding these references keeps the old designs alive. A new design therefore can't be
    // created at the same address, and comparing pointers is a sound way to tell whether one was
    // replaced.
    const ComPtr<IImage> pageDesign = shown.GetPageDesign(false, 0, false);
    const ComPtr<IImage> blockDesign = shown.GetBlockDesign(false);
    ASSERT_TRUE(pageDesign && blockDesign);

    // The same settings keep everything.
    shown.ApplyVersionSettings(version);
    EXPECT_FALSE(shown.NeedsLayout());
    EXPECT_EQ(shown.GetPageDesign(false, 0, false).get(), pageDesign.get());
    EXPECT_EQ(shown.GetBlockDesign(false).get(), blockDesign.get());
    // Another head position needs no new layout.
    version.Designs.PlaceHead = 0.25;
    shown.ApplyVersionSettings(version);
    EXPECT_FALSE(shown.NeedsLayout());
    // A block layout drops the block designs only, without a new layout.
    version.Designs.BlockLayout = CString("missing");
    shown.ApplyVersionSettings(version);
    EXPECT_FALSE(shown.NeedsLayout());
    // An unknown block layout gives a null design here instead of an exception.
    EXPECT_FALSE(shown.GetBlockDesign(false));
    EXPECT_EQ(shown.GetPageDesign(false, 0, false).get(), pageDesign.get());
    // Overlaps and the layout word need a new layout.
    version.OverlapX = 0.1;
    shown.ApplyVersionSettings(version);
    EXPECT_TRUE(shown.NeedsLayout());
    // Completes the layout again, so that the need found after the next change can come from the
    // page layout alone.
    shown.FinishLayout(false);
    // A page layout drops the page designs.
    version.Designs.PageLayout = CString("other");
    shown.ApplyVersionSettings(version);
    EXPECT_TRUE(shown.NeedsLayout());
    // Both page designs are made from the same empty recipe, so the pointer is what shows that the
    // cached one was dropped.
    EXPECT_NE(shown.GetPageDesign(false, 0, false).get(), pageDesign.get());
    EXPECT_EQ(u8(shown.GetDesignKey()), "other");
}

TEST_F(CompositePage, ArrangementsSolveWithTheFunctionThePageWasGiven)
{
    // Declared before the page so that it outlives it: the solving function holds a reference to
    // this counter.
    int solves = 0;
    CCompositePage shown(document.get(), {composite("Class", room), CString()}, CString(),
                         [&solves](const CArrangement::REQUEST &, std::vector<CArrangement::PLACEMENT> &,
                                   const std::function<bool()> &) {
                             ++solves;
                             // A result of false still passes its text on, and GetMessage returns
                             // it below.
                             return std::make_pair(false, CString("held"));
                         });
    CArrangement *arrangement = shown.GetArrangement(1);
    arrangement->Compute(CArrangement::AREA_SET(), {2, 1, 1, 0}, 3, 1, 0, 0, {2, 1, 1, 0});
    // The count and the message are read after this call, which brings in the result that Compute
    // started.
    arrangement->WaitAndStore();
    EXPECT_EQ(solves, 1);
    EXPECT_EQ(u8(arrangement->GetMessage()), "held");
}

TEST_F(CompositePage, PageOperationsWithoutAComposition)
{
    MakeDesign("page", {});
    const auto shown = page(composite("Class", room, versionWith("page")));
    EXPECT_EQ(shown->GetPageTypes(), std::set<INT32>{2});
    EXPECT_EQ(u8(shown->GetProductCode()), "[composite]");
    EXPECT_EQ(u8(shown->GetDesignName()), "page");
    EXPECT_TRUE(shown->ShowsOwner());
    EXPECT_TRUE(shown->NeedsPreparation());
    EXPECT_TRUE(shown->GetPrintJobFlag());
    // An arrangement is kept per number: asking twice gives the same object, and another number,
    // even -1, gives a different one. Mode states work the same way, and one not built yet starts
    // at 0.
    EXPECT_EQ(shown->GetArrangement(3), shown->GetArrangement(3));
    EXPECT_NE(shown->GetArrangement(3), shown->GetArrangement(-1));
    EXPECT_EQ(&shown->GetModeState(1), &shown->GetModeState(1));
    EXPECT_EQ(shown->GetModeState(1).buildState, 0);
    // The group comes before the slash and the counter after it, the reverse of the argument
    // order: (12, 3) gives "block3/12". Group -1 means no group and is left out, while -2 is
    // written.
    EXPECT_EQ(u8(CCompositePage::MakeBlockCellName(4, -1)), "block/4");
    EXPECT_EQ(u8(CCompositePage::MakeBlockCellName(12, 3)), "block3/12");
    EXPECT_EQ(u8(CCompositePage::MakeBlockCellName(2147483647, 2147483647)), "block2147483647/2147483647");
    // The smallest INT32 is written as a subtraction because 2147483648 doesn't fit in an int
    // before the minus sign is applied.
    EXPECT_EQ(u8(CCompositePage::MakeBlockCellName(-2147483647 - 1, -2)), "block-2/-2147483648");
    EXPECT_EQ(u8(CCompositePage::MakeFeaturedName(0)), "featured/0");
    EXPECT_EQ(u8(CCompositePage::MakeFeaturedName(-2147483647 - 1)), "featured/-2147483648");
    // A layout key the templates lack raises their error.
    const auto missing = page(composite("Lost", room, versionWith("lost")));
    // The page itself is created without trouble; the exception comes when the design's name is
    // asked for.
    EXPECT_THROW(missing->GetDesignName(), CMyException);
}

// A name is accepted only if writing its two numbers again would give exactly the same text. That
// rules out "block/03", "block/+3", "block/-0" and "block-1/3", although a lenient number parser
// would read them.
TEST(BlockCellNames, OnlyTheNamesThePageWritesAreReadBack)
{
    const struct {
        const char16_t *name;
        bool read;
        INT32 counter;
        INT32 group;
    } cases[] = {
        {u"block/4", true, 4, -1},
        {u"block3/12", true, 12, 3},
        {u"block0/0", true, 0, 0},
        {u"block2147483647/2147483647", true, 2147483647, 2147483647},
        {u"block-2/-2147483648", true, -2147483647 - 1, -2},
        {u"block-1/3", false, 0, 0},          // no group is written for -1
        {u"block/03", false, 0, 0},           // leading zero
        {u"block00/3", false, 0, 0},
        {u"block/-0", false, 0, 0},
        {u"block/+3", false, 0, 0},
        {u"block/2147483648", false, 0, 0},   // beyond INT32
        {u"block-2147483649/1", false, 0, 0},
        {u"block/1x", false, 0, 0},
        {u"blockx/1", false, 0, 0},
        {u"block3/", false, 0, 0},
        {u"block3", false, 0, 0},
        {u"Block/1", false, 0, 0},
        {u"block/\u0661", false, 0, 0},      // an Arabic-Indic digit
        {u"featured/1", false, 0, 0},
    };
    for (const auto &c : cases) {
        const CString name(c.name);
        SCOPED_TRACE(name.qstring().toStdString());
        INT32 counter = 0, group = 0;
        ASSERT_EQ(ReadBlockCellName(name, counter, group), c.read);
        // The two outputs aren't checked for a refused name, so callers shouldn't rely on them in
        // that case.
        if (!c.read)
            continue;
        EXPECT_EQ(counter, c.counter);
        EXPECT_EQ(group, c.group);
        // Writing the numbers back has to reproduce the name, which ties the reader and the writer
        // to one format.
        EXPECT_EQ(CCompositePage::MakeBlockCellName(counter, group), name);
    }
}

} // namespace
} // namespace compositetest

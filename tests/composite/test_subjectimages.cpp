// The composite page's choice of subject pictures by pose and view, the pose-view pairs its designs
// ask for, and the images it would show.
#include "compositetest.h"

namespace compositetest {
namespace {

using PairSet = std::set<std::pair<std::string, std::string>>;

class SubjectImages : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        room = folder("Room");
        close = document->AddImageViewSet(CString("Close"));
        wide = document->AddImageViewSet(CString("Wide"));
        ann = subject("Ann", "Lee", room);
        bob = subject("Bob", "Ray", room);
        cy = subject("Cy", "Fox", room);
        annPortrait = matchedImage(1, ann, "Portrait");
        annFun = matchedImage(2, ann, "Fun");
        bobOwn = matchedImage(3, bob);
    }

    std::unique_ptr<CCompositePage> shown(const CCompositeVersion &version = {})
    {
        return page(composite("Class", room, version));
    }

    static PairSet named(const CCompositePage::PoseViewSet &pairs)
    {
        PairSet out;
        for (const auto &[pose, view] : pairs)
            out.insert({u8(pose), u8(view)});
        return out;
    }

    CString room, close, wide, ann, bob, cy, annPortrait, annFun, bobOwn;
};

TEST_F(SubjectImages, PoseAndViewAlternativesAreTriedInOrder)
{
    const auto p = shown();
    using Pairs = std::vector<CCompositePage::PoseViewPair>;
    const auto pair = [](const char *pose, const char *view) {
        return CCompositePage::PoseViewPair(CString(pose), CString(view));
    };
    const struct {
        const CString *subject;
        Pairs pairs;
        CString image, view;
        const char *pose, *code;
    } cases[] = {
        // The second of two poses: that image, that pose.
        {&ann, {pair("Smile\tFun", "")}, annFun, CString(), "Fun", ""},
        {&ann, {pair("\tPortrait\t", "")}, annPortrait, CString(), "Portrait", ""},
        // One pose without an image and no other pair: the subject's own image, no pose.
        {&bob, {pair("Portrait", "")}, bobOwn, CString(), "", ""},
        // No image at all: nothing, whatever the pairs.
        {&cy, {pair("Portrait", "Close")}, CString(), CString(), "", ""},
        // The second view code is one of the job's, in other letter case.
        {&bob, {pair("", "Medium\tclose")}, bobOwn, close, "", "close"},
        {&bob, {pair("", "Medium")}, bobOwn, CString(), "", ""},
        // The first pair gives the image, the second the view.
        {&ann, {pair("Fun", ""), pair("Portrait", "Wide")}, annFun, wide, "Fun", "Wide"},
        {&ann, {pair("Fun", "Close"), pair("Portrait", "Wide")}, annFun, close, "Fun", "Close"},
    };
    for (const auto &c : cases) {
        const CCompositePage::SubjectImage got = p->SelectSubjectImage(*c.subject, c.pairs);
        SCOPED_TRACE(u8(c.pairs.front().first) + "|" + u8(c.pairs.front().second));
        EXPECT_EQ(got.imageKey, c.image);
        EXPECT_EQ(got.view, c.view);
        EXPECT_EQ(u8(got.pose), c.pose);
        EXPECT_EQ(u8(got.viewCode), c.code);
        // Asked without the key, the pose and view are the same.
        const CCompositePage::SubjectImage choice = p->SelectSubjectImage(*c.subject, c.pairs, false);
        EXPECT_EQ(choice.view, c.view);
        EXPECT_EQ(u8(choice.pose), c.pose);
        EXPECT_EQ(u8(choice.viewCode), c.code);
    }
    EXPECT_EQ(p->FindPoseImage(ann, CString()), std::make_pair(CString(), CString()));
    EXPECT_EQ(p->FindView(CString("WIDE")), std::make_pair(wide, CString("WIDE")));
    EXPECT_EQ(p->FindView(CString("\t")), std::make_pair(CString(), CString()));
}

TEST_F(SubjectImages, HoldersOfADesignAskForTheirPosesAndViews)
{
    DesignRecipe design;
    design.items = {{{2, 0.2, 0.2, 0.1, 0.1, 0}, {}, {{u"poses", CString("Fun")}, {u"views", CString("Wide")}}},
                    {{2, 0.4, 0.4, 0.1, 0.1, 0}, {}, {{u"poses", CString("Portrait")}}},
                    {{2, 0.6, 0.6, 0.1, 0.1, 0}, {}, {}},
                    {{2, 0.8, 0.8, 0.1, 0.1, 0}, {}, {{u"poses", CString("Label")}}, true}};
    MakeDesign("holders", design);
    MakeDesign("empty", {});
    CCompositeVersion version;
    version.Designs.PageLayout = CString("holders");
    const auto p = shown(version);
    const CCompositePage::PoseViewPair defaults(CString("P0"), CString("V0"));
    EXPECT_EQ(named(p->CollectPoseViewPairs(p->GetPageDesign(false, 0, false).get(), defaults)),
              (PairSet{{"Fun", "Wide"}, {"Portrait", "V0"}, {"P0", "V0"}}));
    EXPECT_TRUE(p->CollectPoseViewPairs(nullptr, defaults).empty());
    version.Designs.PageLayout = CString("empty");
    const auto plain = shown(version);
    EXPECT_TRUE(plain->CollectPoseViewPairs(plain->GetPageDesign(false, 0, false).get(), defaults).empty());
}

TEST_F(SubjectImages, UsedImagesCoverEverySubjectForEveryPair)
{
    DesignRecipe pageDesign;
    pageDesign.items = {{{2, 0.2, 0.2, 0.1, 0.1, 0}, {}, {{u"poses", CString("Fun")}}}};
    MakeDesign("page", pageDesign);
    DesignRecipe block;
    block.type = kBlockTemplate;
    block.items = {{{2, 0.5, 0.5, 0.5, 0.5, 0}, {}, {}}};
    MakeDesign("block", block);
    CCompositeVersion version;
    version.Designs.PageLayout = CString("page");
    version.Designs.BlockLayout = CString("block");
    version.ImagePose = CString("Portrait"); // Bob and Cy are not featured
    version.Settings.UnmatchedWhat = 0;
    const auto p = shown(version);
    ASSERT_EQ(p->GetUnfeaturedSubjects().size(), 2u);
    ImageKeySet images;
    CPage::VisitedPages visited;
    p->CollectUsedImages(images, visited);
    // (Fun) from the page design: Ann's fun picture, Bob's own; (Portrait) from the block design:
    // Ann's portrait, Bob's own; Cy has none (the empty key).
    EXPECT_EQ(images, (ImageKeySet{annPortrait, annFun, bobOwn, CString()}));
}

} // namespace
} // namespace compositetest

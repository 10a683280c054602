// The pack page of a subject over a job file: the job's designs as the pack catalogue, the pictures
// of its holes drawn against ImageMagick, the picture requests hole by hole (source image, holder
// key, accessed ids, nesting), the recursion guard and what a request puts back.
#include "tests/packs/packpageitemtest.h"

#include "packs/layout/outputmark.h"

#include <QImage>

namespace {

using namespace packpagetest;

// A subject page whose picture requests a test can make one at a time on a state of its own.
class AskingItemPage : public CPackPageItem {
public:
    using CPackPageItem::CPackPageItem;

    // The picture the page gives a hole with the properties (and name) in the state; null when the
    // page answers false.
    ComPtr<IImage> Ask(PageImageState &state, const ItemProperties &properties, const CString &name = CString(),
                       UINT32 flags = 0)
    {
        CurrentImage = &state;
        Variant value;
        const bool answered = GetItemValue(&properties, nullptr, name, flags, &value, 1);
        CurrentImage = nullptr;
        if (!answered || value.vt != VT_UNKNOWN)
            return nullptr;
        ComPtr<IImage> picture;
        ComPtr<IUnknown>(value.punkVal).query(picture);
        return picture;
    }

    using CPackPage_::ImageID;
    using CPackPage_::ObjectIDs;
    using CPackPage_::Pose;
    using CPackPage_::View;
};

class PackPageItem : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        home = family("Lee", room);
        document->AddFamilyMember(home, ann);
        // The last image matched is the default one.
        own = Picture(1, "red");
        posed = Picture(2, "blue");
        document->MatchImageToItem(2, ann);
        document->MatchImageToItem(1, ann);
        document->SetImagePose(posed, CString(u"B"));
        roomImage = Picture(3, "lime");
        document->MatchImageToFolder(3, room);
        familyImage = Picture(4, "yellow");
        document->MatchImageToFamily(4, home);
    }

    // The colour name of the picture's centre pixel ("white" when it draws nothing there).
    std::string ColourOf(const ComPtr<IImage> &picture)
    {
        if (!picture)
            return "none";
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), picture.get(), 30, 30);
        const QString file = dir.filePath("probe.png");
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        const QImage image(file);
        const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
        static const std::map<QRgb, std::string> names = {{qRgb(255, 0, 0), "red"},
                                                          {qRgb(0, 0, 255), "blue"},
                                                          {qRgb(0, 255, 0), "lime"},
                                                          {qRgb(255, 255, 0), "yellow"},
                                                          {qRgb(255, 255, 255), "white"}};
        const auto found = names.find(pixel & 0xFFFFFF | 0xFF000000);
        return found == names.end() ? QString::number(pixel, 16).toStdString() : found->second;
    }

    std::unique_ptr<AskingItemPage> Page(const char *layout = "L", const char *plate = "", const char *pose = "")
    {
        return std::make_unique<AskingItemPage>(document.get(), Entry({2, ann}, layout, plate, pose), 0);
    }

    // A layout 4 x 2 in with one plain hole.
    void PlainLayout(const char *key = "L") { MakeTemplate(key, kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}}); }

    std::vector<std::string> Accessed(CPage &page)
    {
        std::vector<std::string> ids;
        for (const CString &id : page.GetInfoSourceImages())
            ids.push_back(colours.count(id) ? colours[id] : "'" + id.toUtf8() + "'");
        return ids;
    }

    CString room, ann, home, own, posed, roomImage, familyImage;
};

TEST_F(PackPageItem, TheJobsDesignsAreItsPackCatalogue)
{
    PlainLayout("Layout A");
    MakeTemplate("Plate A", kPlateTemplate, {kInches, 2, 3, 0}, {HoleRecipe{}});
    CPacks &packs = document->GetPacks();
    EXPECT_EQ(&packs, &document->GetDesigns()->GetPacks());
    EXPECT_TRUE(packs.HasLayout({-1, CString(u"layout a")}));
    EXPECT_TRUE(packs.HasPlate({-1, CString(u"Plate A")}));
    EXPECT_TRUE(document->HasPackLayout(CString(u"Layout A")));
    EXPECT_FALSE(document->HasPackLayout(CString(u"Plate A")));
    // A page of the job finds its layout.
    EXPECT_TRUE(Page("Layout A", "Plate A")->IsValid());
    EXPECT_FALSE(Page("Layout B")->IsValid());
}

TEST_F(PackPageItem, StartValues)
{
    PlainLayout();
    const auto page = Page();
    EXPECT_EQ(page->ImageID, own);
    EXPECT_EQ(page->GetObjectID(), CObjectID(2, ann));
    EXPECT_EQ(page->GetOwnerID(), CObjectID(2, ann));
    EXPECT_EQ(Accessed(*page), std::vector<std::string>{"red"});
    // A pose and no image: the page starts without one, noted as accessed all the same.
    const auto posedPage = Page("L", "", "B");
    EXPECT_EQ(posedPage->ImageID, CString());
    EXPECT_EQ(Accessed(*posedPage), std::vector<std::string>{"''"});
    // An explicit image wins over the pose.
    AskingItemPage explicitPage(document.get(), Entry({2, ann}, "L", "", "B", familyImage), 0);
    EXPECT_EQ(explicitPage.ImageID, familyImage);
}

struct HoleCase {
    const char *name;
    std::vector<std::pair<const char16_t *, Variant>> properties;
    bool nested;
    const char *colour;
    std::vector<std::string> holders;
};

TEST_F(PackPageItem, UnnamedHolesByFillPosesViewsAndBackground)
{
    PlainLayout();
    const CString viewSet = document->AddImageViewSet(CString(u"Close"));
    const std::vector<HoleCase> cases = {
        {"fill absent", {}, false, "red", {}},
        {"fill 0", {{u"fill", Short(0)}}, false, "red", {}},
        {"fill 1", {{u"fill", Short(1)}}, false, "red", {}},
        {"fill 3: the home folder", {{u"fill", Short(3)}}, false, "lime", {}},
        {"fill 4: the family", {{u"fill", Short(4)}}, false, "yellow", {}},
        {"fill 1, pose B", {{u"fill", Short(1)}, {u"poses", Variant(CString(u"B"))}}, false, "blue", {"B\t\t+"}},
        {"unknown pose skipped",
         {{u"fill", Short(1)}, {u"poses", Variant(CString(u"Z\t\"B\""))}},
         false,
         "blue",
         {"B\t\t+"}},
        {"pose *", {{u"fill", Short(1)}, {u"poses", Variant(CString(u" * "))}}, false, "red", {"*\t\t+"}},
        {"no pose found", {{u"fill", Short(1)}, {u"poses", Variant(CString(u"Z"))}}, false, "none", {"\t\t+"}},
        {"no-background alone", {{u"no-background", Short(1)}}, false, "red", {"\t\t-"}},
        {"view", {{u"fill", Short(1)}, {u"views", Variant(CString(u"Far\tClose"))}}, false, "red", {"\tClose\t+"}},
        {"unknown view", {{u"fill", Short(1)}, {u"views", Variant(CString(u"Far"))}}, false, "red", {}},
        {"nested, no key", {{u"fill", Short(3)}}, true, "lime", {}},
        {"nested, fill 2 without key", {{u"fill", Short(2)}}, true, "red", {}},
        {"nested, pose B", {{u"fill", Short(2)}, {u"poses", Variant(CString(u"B"))}}, true, "blue", {"B\t\t+"}},
        {"fill 2 without a template", {{u"fill", Short(2)}, {u"item", Variant(CString(u"None"))}}, false, "none", {}},
        {"fill 3 with a pose the folder lacks",
         {{u"fill", Short(3)}, {u"poses", Variant(CString(u"B"))}},
         false,
         "none",
         {}},
    };
    for (const HoleCase &c : cases) {
        const auto page = Page();
        PageImageState state;
        state.plateRendering = c.nested;
        ItemProperties properties;
        for (const auto &[name, value] : c.properties)
            properties[CString(name)] = value;
        EXPECT_EQ(ColourOf(page->Ask(state, properties)), c.colour) << c.name;
        std::vector<std::string> keys;
        for (const auto &[key, holder] : state.holders)
            keys.push_back(key.toUtf8());
        EXPECT_EQ(keys, c.holders) << c.name;
        EXPECT_EQ(page->ImageID, own) << c.name;
        EXPECT_EQ(state.plateRendering, c.nested) << c.name;
    }
    (void)viewSet;
}

TEST_F(PackPageItem, HoldersAndNestedPicturesAreMadeOncePerKey)
{
    MakeTemplate("P", kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    PlainLayout();
    const auto page = Page();
    PageImageState state;
    state.mode = 2;
    ItemProperties nested, holder;
    nested[CString(u"fill")] = Short(2);
    nested[CString(u"item")] = Variant(CString(u"P"));
    nested[CString(u"poses")] = Variant(CString(u"B"));
    holder[CString(u"fill")] = Short(5);
    holder[CString(u"poses")] = Variant(CString(u"B"));
    const ComPtr<IImage> first = page->Ask(state, nested);
    ASSERT_TRUE(first);
    EXPECT_EQ(page->Ask(state, nested), first);
    std::vector<std::string> keys;
    for (const auto &[key, picture] : state.compositions)
        keys.push_back(key.toUtf8());
    EXPECT_EQ(keys, std::vector<std::string>{"P\tB\t\t+"});
    ASSERT_EQ(state.holders.size(), 1u);
    const ComPtr<IImage> shared = state.holders.begin()->second;
    EXPECT_EQ(page->Ask(state, holder), shared);
    // Final holders carry the output mark.
    Variant mark;
    ASSERT_EQ(shared->GetProperty(kOutputMarkProperty, &mark), S_OK);
    EXPECT_EQ(mark.vt, VT_I2);
    EXPECT_EQ(mark.iVal, 1);
    EXPECT_EQ(page->ObjectIDs, std::set<CString>{u"P"});
}

// Outside nested rendering a hole is given the picture that an earlier hole asking the same was
// given; a nested hole, and a hole that asks anything else, is answered for itself.
TEST_F(PackPageItem, HolesThatAskTheSameShareTheirPictureOutsideNesting)
{
    PlainLayout();
    const auto page = Page();
    ItemProperties plain, objectFill, posed, emptyPoses, folderImage;
    objectFill[CString(u"fill")] = Short(1);
    posed = objectFill;
    posed[CString(u"poses")] = Variant(CString(u"B"));
    emptyPoses = objectFill;
    emptyPoses[CString(u"poses")] = Variant(CString());
    folderImage[CString(u"fill")] = Short(3);
    PageImageState state, other;
    // Without a fill a hole shows the plate picture, but a nested one the subject's picture.
    state.platePicture = page->Ask(other, folderImage);
    EXPECT_EQ(ColourOf(page->Ask(state, plain)), "lime");
    state.plateRendering = true;
    EXPECT_EQ(ColourOf(page->Ask(state, plain)), "red");
    state.plateRendering = false;
    EXPECT_EQ(ColourOf(page->Ask(state, plain)), "lime");
    const ComPtr<IImage> first = page->Ask(state, posed);
    EXPECT_EQ(ColourOf(first), "blue");
    EXPECT_EQ(page->Ask(state, posed), first);
    // An empty list of poses finds no pose; no list at all shows the subject.
    EXPECT_EQ(ColourOf(page->Ask(state, objectFill)), "red");
    EXPECT_EQ(ColourOf(page->Ask(state, emptyPoses)), "none");
    EXPECT_EQ(ColourOf(page->Ask(state, objectFill)), "red");
    EXPECT_EQ(page->ImageID, own);
}

// Each page fills its own copy of the layout: pages on one layout show their own subjects, in the
// displayed and the final mode, and the layout the job's designs hold keeps its empty hole.
TEST_F(PackPageItem, PagesOnOneLayoutShowTheirOwnSubjectsAndLeaveTheLayoutEmpty)
{
    PlainLayout();
    const CString bob = subject("Bob", "Ray", room);
    Picture(9, "blue");
    document->MatchImageToItem(9, bob);
    for (const INT32 mode : {0, 2}) {
        const auto first = Page();
        AskingItemPage second(document.get(), Entry({2, bob}, "L"), 0);
        EXPECT_EQ(ColourOf(first->GetComposition(mode)), "red") << mode;
        EXPECT_EQ(ColourOf(second.GetComposition(mode)), "blue") << mode;
        EXPECT_EQ(ColourOf(Page()->GetComposition(mode)), "red") << mode;
    }
    CTemplateSet &layouts = document->GetDesigns()->GetPackLayouts();
    EXPECT_EQ(ColourOf(As<IImage>(layouts.GetOrientedImage(CString(u"L"), false, false))), "white");
}

TEST_F(PackPageItem, ANamedHoleNamesATemplateDirectlyOrThroughFields)
{
    MakeTemplate("Lee", kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    PlainLayout();
    const auto page = Page();
    PageImageState state;
    EXPECT_TRUE(page->Ask(state, ItemProperties(), CString(u"@Last")));
    EXPECT_EQ(page->ObjectIDs, std::set<CString>{u"Lee"});
    // Kept under the hole's own name.
    EXPECT_EQ(state.compositions.count(CString(u"@Last")), 1u);
    EXPECT_FALSE(page->Ask(state, ItemProperties(), CString(u"Nothing")));
    // A subject's label names its image.
    const CString bob = subject("Bob", "Ray", room);
    Picture(9, "blue");
    document->MatchImageToItem(9, bob);
    ASSERT_EQ(document->FindItemByLabelInFolder(room, CString(u"Bob Ray")).size(), 1);
    EXPECT_EQ(ColourOf(page->Ask(state, ItemProperties(), CString(u"Bob Ray"))), "blue");
    // "folder" and "family" are their objects' images, none in a pass that collects ids.
    EXPECT_EQ(ColourOf(page->Ask(state, ItemProperties(), CString(u"FOLDER"))), "lime");
    PageImageState ids;
    ids.idsOnly = true;
    EXPECT_FALSE(page->Ask(ids, ItemProperties(), CString(u"family")));
}

TEST_F(PackPageItem, ThePageDrawnMatchesImageMagicksComposition)
{
    constexpr int width = 400, height = 200;
    struct DrawnHole {
        HoleRecipe recipe;
        const char *colour;
    };
    const auto hole = [](double cx, std::vector<std::pair<const char16_t *, Variant>> properties,
                         const char *label = "") {
        HoleRecipe recipe;
        recipe.frame = {2, cx, 0.5, 0.15, 0.4, 0};
        recipe.properties = std::move(properties);
        recipe.label = CString(label);
        return recipe;
    };
    const std::vector<DrawnHole> holes = {
        {hole(0.1, {}), "red"},
        {hole(0.26, {{u"fill", Short(3)}}), "lime"},
        {hole(0.42, {{u"fill", Short(4)}}), "yellow"},
        {hole(0.58, {{u"fill", Short(1)}, {u"poses", Variant(CString(u"B"))}}), "blue"},
        {hole(0.74, {}, "family"), "yellow"},
        {hole(0.9, {}, "folder"), "lime"},
    };
    std::vector<HoleRecipe> recipes;
    for (const DrawnHole &h : holes)
        recipes.push_back(h.recipe);
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, recipes);
    const auto page = Page();
    const QString drawn = Draw(*page, 0, width, height);
    ASSERT_FALSE(drawn.isEmpty());

    QStringList draw{"-size", QString("%1x%2").arg(width).arg(height), "xc:white"};
    std::vector<std::pair<int, int>> centres;
    for (const DrawnHole &h : holes) {
        const THvzFrame &f = h.recipe.frame;
        const int left = qRound((f.cx - f.w / 2) * width), top = qRound((f.cy - f.h / 2) * height);
        const int right = qRound((f.cx + f.w / 2) * width) - 1, bottom = qRound((f.cy + f.h / 2) * height) - 1;
        draw << "-fill" << h.colour << "-draw"
             << QString("rectangle %1,%2 %3,%4").arg(left).arg(top).arg(right).arg(bottom);
        centres.push_back({int(f.cx * width), int(f.cy * height)});
    }
    const QString expected = dir.filePath("expected.png");
    ASSERT_EQ(QProcess::execute("convert", draw << "PNG24:" + expected), 0);
    // "compare" prints the absolute and, in brackets, the normalised error.
    const QByteArray rmse = RunProgram("compare", {"-metric", "RMSE", drawn, expected, "null:"}, true);
    const int open = rmse.indexOf('('), close = rmse.indexOf(')');
    ASSERT_GT(close, open) << rmse.toStdString();
    EXPECT_LT(rmse.mid(open + 1, close - open - 1).toDouble(), 0.01) << rmse.toStdString();
    const std::map<std::string, std::string> rgb = {
        {"red", "255 0 0"}, {"blue", "0 0 255"}, {"lime", "0 255 0"}, {"yellow", "255 255 0"}};
    const std::vector<std::string> pixels = Probe(drawn, centres);
    ASSERT_EQ(pixels.size(), holes.size());
    for (size_t i = 0; i < holes.size(); ++i)
        EXPECT_EQ(pixels[i], rgb.at(holes[i].colour)) << "hole " << i;
}

} // namespace

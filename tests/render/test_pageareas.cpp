// The page areas of a nested design: every page area with its kind, name, properties, frame and
// placement, in parse order; other items are left out, and so are errors of creation.
#include "render/composition/pageareas.h"

#include "foundation/errors/myexception.h"
#include "tests/render/rendertest.h"

#include <string>

namespace {

using namespace rendertest;

class PageAreas : public RenderTest {
public:
    // The kind comes in as a Variant so that a test can store an integer, a text or nothing at
    // all. Kind and name go in as properties, the fill through IImageArea. The checks only record
    // a failure, so the item is returned even after one.
    static ComPtr<IImage> pageArea(const Variant &kind, const char16_t *name, const HolderPlacement &fill)
    {
        const auto area = make<IImage>(CLSID_PageAreaItem);
        EXPECT_EQ(area->SetProperty(u"kind", &kind), S_OK);
        const Variant nameValue(name);
        EXPECT_EQ(area->SetProperty(u"name", &nameValue), S_OK);
        EXPECT_EQ(as<IImageArea>(area)->SetFill(&fill), S_OK);
        return area;
    }
};

TEST_F(PageAreas, OfANestedDesign)
{
    const auto design = newDesign({4, 210, 297, 0});
    // The eight values all differ, so a field read from the wrong position shows: the third is
    // offsetY, the last alignY.
    const HolderPlacement fitted{1, 0.1, -0.2, 1.5, 4, 3, 0.25, 0.75};
    const HolderPlacement plain{0, 0, 0, 1, 0, 0, 0.5, 0.5};
    const auto composite = pageArea(Variant(int32_t(1)), u"Class 4B", fitted);
    const Variant fill(int32_t(2));
    ASSERT_EQ(composite->SetProperty(u"Fill", &fill), S_OK);
    // A frame lists units, centre x, centre y, width, height and rotation, so this one must come
    // back with cx 50 and h 100.
    add(design, u"first", {4, 50, 60, 80, 100, 0}, composite);
    // Not a page area: four items are added in all, and just two areas may come out.
    add(design, u"a hole", {4, 150, 60, 40, 40, 0}, make<IImage>(CLSID_HoleItem));
    const auto nested = newDesign({4, 100, 100, 0});
    add(nested, u"group", {4, 30, 40, 50, 20, 0.25}, pageArea(Variant(u"2"), u"Team", plain));
    add(design, u"nested", {4, 100, 200, 100, 100, 0}, nested);

    const std::vector<PageArea> areas = GetPageAreas(as<IImage>(design).get());
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].kind, 1);
    EXPECT_EQ(areas[0].name, "Class 4B");
    EXPECT_EQ(areas[0].frame.units, 4);
    EXPECT_EQ(areas[0].frame.cx, 50);
    EXPECT_EQ(areas[0].frame.h, 100);
    EXPECT_EQ(areas[0].placement.fillMode, 1);
    EXPECT_EQ(areas[0].placement.offsetY, -0.2);
    EXPECT_EQ(areas[0].placement.alignY, 0.75);
    ASSERT_EQ(areas[0].properties.count(CString("Fill")), 1u);
    // Fill went in as a 32-bit integer, so lVal can be read without a conversion.
    EXPECT_EQ(areas[0].properties.at(CString("Fill")).lVal, 2);
    EXPECT_EQ(areas[0].properties.at(CString("name")).toText(), "Class 4B");

    // The kind "2" converts to an integer; the frame is the one its own container stores.
    EXPECT_EQ(areas[1].kind, 2);
    EXPECT_EQ(areas[1].name, "Team");
    EXPECT_EQ(areas[1].frame.cx, 30);
    EXPECT_EQ(areas[1].frame.cy, 40);
    EXPECT_EQ(areas[1].frame.rotation, 0.25);
    EXPECT_EQ(areas[1].placement.alignX, 0.5);
}

TEST_F(PageAreas, PageLinksAreTheCompositeAndGroupAreas)
{
    const auto layout = newDesign({3, 8, 10, 0});
    const HolderPlacement fit{1, 0, 0, 1, 0, 0, 0.5, 0.5};
    const HolderPlacement fill{2, 0, 0, 1, 0, 0, 0.5, 0.5};
    // The group comes first although its kind number is higher than the composite's: the links
    // keep the order of the items and are not sorted by kind.
    add(layout, u"group", {3, 2, 2, 3, 2, 0}, pageArea(Variant(int32_t(2)), u"Team", fill));
    add(layout, u"other", {3, 6, 2, 3, 2, 0}, pageArea(Variant(int32_t(3)), u"Other", fit));
    add(layout, u"composite", {3, 4, 7, 6, 4, 0.25}, pageArea(Variant(int32_t(1)), u"Class", fit));
    // An area without a kind is passed over like kind 3 and raises no error, unlike a kind text
    // that cannot be read as a number.
    add(layout, u"none", {3, 4, 9, 1, 1, 0}, pageArea(Variant(), u"", fit));

    const std::vector<PageLink> links = CollectPageLinks(as<IImage>(layout).get());
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].kind, PageLink::kGroup);
    EXPECT_EQ(links[0].subtype, "Team");
    EXPECT_EQ(links[0].fitMode, 2);
    EXPECT_EQ(links[0].frame.cx, 2);
    EXPECT_EQ(links[0].options.at(CString("name")).toText(), "Team");
    EXPECT_EQ(links[1].kind, PageLink::kComposite);
    EXPECT_EQ(links[1].subtype, "Class");
    EXPECT_EQ(links[1].fitMode, 1);
    EXPECT_EQ(links[1].frame.rotation, 0.25);
}

TEST_F(PageAreas, NoneForANullDesignAndTheRenderersErrorWithoutARenderer)
{
    EXPECT_TRUE(GetPageAreas(nullptr).empty());
    const auto design = newDesign({4, 210, 297, 0});
    // The design is made before the interface is hidden, so the failure arises in GetPageAreas
    // itself. It must pass E_NOINTERFACE on in a CMyException instead of returning an empty list.
    imaging::testing::HideInterface(CLSID_ImageRenderer, IID_IImageRender);
    try {
        GetPageAreas(as<IImage>(design).get());
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_NE(std::string(e.what()).find(" render(406)"), std::string::npos) << e.what();
    }
}

TEST_F(PageAreas, AKindThatIsNoNumberIsAnError)
{
    const auto design = newDesign({4, 210, 297, 0});
    // The text "2" converts to a number, this one does not, and the conversion error leaves
    // GetPageAreas as a _com_error.
    add(design, u"odd", {4, 50, 50, 10, 10, 0}, pageArea(Variant(u"composite"), u"x", HolderPlacement{}));
    EXPECT_THROW(GetPageAreas(as<IImage>(design).get()), _com_error);
}

} // namespace

// Pack plates by key: the plate's picture with one shared hole "image" that every plain hole shows
// whatever its "fill", labeled image holes left alone, fresh and independent per call.
#include "packs/layout/packsplate.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/testing.h"
#include "tests/packs/packstest.h"

#include <gmock/gmock.h>

namespace {

using namespace packstest;
using ::testing::HasSubstr;

// Fixture with two templates of type 1: "Plate" with four holes and "Turning", which has separate
// pictures for the two orientations.
class PackPlates : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        TemplateRecipe plate;
        plate.type = 1;
        // The first three holes differ in their fill: 1, 0 and none. The fourth has fill 0 like
        // the second but is labeled, so a difference between these two comes from the label.
        plate.holes = {{{2, 0.2, 0.5, 0.2, 0.5, 0}, int16_t(1)},
                       {{2, 0.5, 0.5, 0.2, 0.5, 0}, int16_t(0)},
                       {{2, 0.8, 0.5, 0.2, 0.5, 0}, std::nullopt},
                       {{2, 0.5, 0.1, 0.2, 0.1, 0}, int16_t(0), true}};
        MakeTemplate("Plate", plate);
        TemplateRecipe oriented;
        oriented.type = 1;
        oriented.oriented = true;
        MakeTemplate("Turning", oriented);
    }

    // A failed lookup is reported here and a null pointer handed back, since a fatal assertion
    // cannot return a value.
    static ComPtr<IImage> itemOf(const ComPtr<IImage> &picture, const char16_t *key)
    {
        ComPtr<IImage> item;
        EXPECT_EQ(As<IImageItems>(picture)->Item(Variant(key), item.put()), S_OK);
        return item;
    }
    // Returned as IUnknown because COM guarantees one IUnknown pointer per object, while pointers
    // to other interfaces of the same object may differ. Null means that the hole shows nothing.
    static ComPtr<IUnknown> shownBy(const ComPtr<IImage> &item)
    {
        ComPtr<IImage> shown;
        As<IHoleItem>(item)->GetPicture(shown.put());
        return As<IUnknown>(shown);
    }
};

TEST_F(PackPlates, EveryPlainHoleShowsTheOneSharedHole)
{
    // The template is named "Plate"; asking for "PLATE" here and "plate" below shows that case
    // does not matter.
    const ComPtr<IImage> plate = GetPlateImage(Packs(), u"PLATE", true, false);
    ASSERT_TRUE(plate);
    LONG count = 0;
    ASSERT_EQ(As<IImageItems>(plate)->GetCount(&count), S_OK);
    // Four holes from the template and the shared hole "image".
    EXPECT_EQ(count, 5);
    const ComPtr<IUnknown> shared = As<IUnknown>(itemOf(plate, u"image"));
    // Identity is compared, not looks: the three holes must show the very object that is found
    // under "image", so that a picture set there later reaches them too.
    for (const char16_t *key : {u"hole0", u"hole1", u"hole2"})
        EXPECT_EQ(shownBy(itemOf(plate, key)), shared) << CString(key).qstring().toStdString();
    EXPECT_FALSE(shownBy(itemOf(plate, u"hole3"))) << "the labeled hole keeps its own content";
    EXPECT_FALSE(shownBy(itemOf(plate, u"image")));
}

// Different objects alone would not rule out shared contents, so a picture is also put into the
// first plate's shared hole, and the second one must stay empty.
TEST_F(PackPlates, TwoPreparationsAreIndependent)
{
    const ComPtr<IImage> first = GetPlateImage(Packs(), u"plate", true, false);
    const ComPtr<IImage> second = GetPlateImage(Packs(), u"plate", true, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(As<IUnknown>(itemOf(first, u"image")), As<IUnknown>(itemOf(second, u"image")));
    EXPECT_NE(As<IUnknown>(itemOf(first, u"hole0")), As<IUnknown>(itemOf(second, u"hole0")));
    const ComPtr<IImage> red = SolidPicture("red");
    ASSERT_EQ(As<IHoleItem>(itemOf(first, u"image"))->SetPicture(red.get()), S_OK);
    EXPECT_FALSE(shownBy(itemOf(second, u"image")));
    EXPECT_EQ(shownBy(itemOf(first, u"image")), As<IUnknown>(red));
}

TEST_F(PackPlates, OrientedPlatesAndUnknownKeys)
{
    CPacks &packs = Packs();
    EXPECT_FALSE(IsPlateOriented(packs, u"plate"));
    EXPECT_TRUE(IsPlateOriented(packs, u"turning"));
    // The two flags choose the picture of an oriented plate: true, false gives "main-h" and false,
    // true gives "main-v". A plate without orientation answers "main".
    EXPECT_EQ(TextProperty(GetPlateImage(packs, u"turning", true, false), u"which"), CString(u"main-h"));
    EXPECT_EQ(TextProperty(GetPlateImage(packs, u"turning", false, true), u"which"), CString(u"main-v"));
    EXPECT_EQ(TextProperty(GetPlateImage(packs, u"plate", false, false), u"which"), CString(u"main"));

    // An unknown or empty key gives a null picture, whereas the question about orientation has no
    // such neutral answer and raises E_INVALIDARG for an unknown key.
    EXPECT_FALSE(GetPlateImage(packs, u"missing", true, false));
    EXPECT_FALSE(GetPlateImage(packs, CString(), true, false));
    try {
        IsPlateOriented(packs, u"missing");
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
}

TEST_F(PackPlates, ASharedHoleThatCannotBeMadeRaisesNoInterface)
{
    CPacks &packs = Packs();
    // The setting outlives the call, so it has to be undone after the try block, or later tests
    // could not make hole items.
    imaging::testing::HideInterface(CLSID_HoleItem, IID_IHoleItem);
    try {
        GetPlateImage(packs, u"plate", true, false);
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_THAT(e.what(), HasSubstr("packsplate"));
        EXPECT_THAT(e.what(), HasSubstr("51"));
    }
    imaging::testing::ShowAllInterfaces();
}

// Needs no fixture, as the record stands by itself. The key alone decides: description and design
// key leave it empty, and setting the key ends that.
TEST(PackPlateRecord, AnEmptyKeyIsNoPlateWhateverTheOtherTexts)
{
    CPacks::PLATE plate;
    EXPECT_TRUE(plate.IsEmpty());
    plate.description = u"Silver frame";
    plate.designKey = u"SF";
    EXPECT_TRUE(plate.IsEmpty());
    plate.key = u"silver";
    EXPECT_FALSE(plate.IsEmpty());
}

} // namespace

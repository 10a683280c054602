// Pack layouts by key: the variant chosen with its fallback to the main picture, sizes in inches at
// single precision, cut marks, and the page picture prepared with its shared holes "default" and
// "bitmap" (linked by each hole's "fill"; labeled items and the shared holes themselves left alone).
#include "packs/layout/packslayout.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comerror.h"
#include "tests/packs/packstest.h"

#include <gmock/gmock.h>

namespace {

using namespace packstest;
using ::testing::HasSubstr;

// The three templates cover the cases of the fallback: no variant at all, every variant in both
// orientations, and a preview without a customer picture.
class PackLayouts : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        MakeTemplate("Plain", {});
        TemplateRecipe full;
        full.oriented = full.preview = full.customer = true;
        MakeTemplate("Full", full);
        TemplateRecipe previewOnly;
        previewOnly.oriented = previewOnly.preview = true;
        MakeTemplate("PreviewOnly", previewOnly);
    }
};

// The "which" mark of a picture; "null" for none.
CString which(const ComPtr<IImage> &picture)
{
    // Giving "null" as text lets a missing picture be compared in the same table as a found one.
    return picture ? TextProperty(picture, u"which") : CString(u"null");
}

TEST_F(PackLayouts, EachVariantFallsBackToTheMainPictureOfTheOrientation)
{
    using Getter = ComPtr<IImage> (*)(CPacks &, const CString &, bool, bool);
    // Each row is a key, the function asked, the orientation and the mark expected. "previewonly"
    // has no customer picture, so that request ends at "main-v" or "main-h", keeping the
    // orientation asked for. "FULL" shows that the case of a key does not matter.
    const struct {
        const char16_t *key;
        Getter get;
        bool horizontal;
        const char16_t *expected;
    } cases[] = {
        {u"plain", GetLayoutImage, true, u"main"},
        {u"plain", GetPreviewLayoutImage, false, u"main"},
        {u"plain", GetCustomerLayoutImage, true, u"main"},
        {u"FULL", GetLayoutImage, true, u"main-h"},
        {u"full", GetLayoutImage, false, u"main-v"},
        {u"full", GetPreviewLayoutImage, true, u"preview-h"},
        {u"full", GetCustomerLayoutImage, false, u"customer-v"},
        {u"previewonly", GetPreviewLayoutImage, false, u"preview-v"},
        {u"previewonly", GetCustomerLayoutImage, false, u"main-v"},
        {u"previewonly", GetCustomerLayoutImage, true, u"main-h"},
        {u"missing", GetLayoutImage, true, u"null"},
        {u"missing", GetPreviewLayoutImage, true, u"null"},
        {u"missing", GetCustomerLayoutImage, true, u"null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CString(c.key).qstring().toStdString() + (c.horizontal ? " horizontal" : " vertical"));
        EXPECT_EQ(which(c.get(Packs(), c.key, c.horizontal, false)), CString(c.expected));
    }
}

TEST_F(PackLayouts, KindsAndOrientation)
{
    CPacks &packs = Packs();
    // Variants other than 1 and 2 count as present without a look at the template, which is why 0
    // also holds for "missing" further down.
    for (int variant : {0, 3, -1})
        EXPECT_TRUE(HasLayoutKind(packs, u"plain", variant)) << variant;
    EXPECT_FALSE(HasLayoutKind(packs, u"plain", 1));
    EXPECT_FALSE(HasLayoutKind(packs, u"plain", 2));
    EXPECT_TRUE(HasLayoutKind(packs, u"full", 1));
    EXPECT_TRUE(HasLayoutKind(packs, u"full", 2));
    EXPECT_FALSE(HasLayoutKind(packs, u"previewonly", 2));
    EXPECT_TRUE(HasLayoutKind(packs, u"missing", 0));

    EXPECT_FALSE(IsLayoutOriented(packs, u"plain", 0));
    EXPECT_TRUE(IsLayoutOriented(packs, u"full", 0));
    EXPECT_TRUE(IsLayoutOriented(packs, u"full", 2));

    // Neither looks for the key first: the template set's error comes through.
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { HasLayoutKind(packs, u"missing", 1); },
             [&] { HasLayoutKind(packs, u"missing", 2); },
             [&] { IsLayoutOriented(packs, u"missing", 0); },
         }) {
        // Reaching the line after the call means nothing was thrown, which is a failure here. The
        // error has to be a CMyException; another type would not be caught and would fail the test
        // as well.
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
}

TEST_F(PackLayouts, SizesInInchesAtSinglePrecision)
{
    // 254 mm / 25.4 is 10 inches and 203.2 / 25.4 is 8. The template with unit 5 is expected to
    // measure 0 x 0, not a converted size.
    for (const auto &[key, size] : std::vector<std::pair<QString, PageSize>>{{"Metric", {kMillimetres, 254, 203.2, 0}},
                                                                             {"Letter", {kInches, 8.5, 11, 0}},
                                                                             {"Twips", {5, 14400, 11520, 0}}}) {
        TemplateRecipe recipe;
        recipe.size = size;
        MakeTemplate(key, recipe);
    }
    // Oriented with a preview but no customer picture: the preview size comes from its own
    // picture, while the customer size falls back to the main picture of the orientation, 5 x 7
    // when vertical.
    TemplateRecipe turned;
    turned.size = {kInches, 7, 5, 0};
    turned.oriented = turned.preview = true;
    MakeTemplate("Turned", turned);
    CPacks &packs = Packs();

    using Getter = void (*)(CPacks &, const CString &, bool, PackSize &);
    const struct {
        const char16_t *key;
        Getter get;
        bool horizontal;
        float width, height;
    } cases[] = {
        {u"metric", GetLayoutSize, true, 10, 8},
        {u"metric", GetLayoutSize, false, 10, 8},
        {u"letter", GetLayoutSize, true, 8.5, 11},
        {u"letter", GetCustomerLayoutSize, false, 8.5, 11},
        {u"twips", GetLayoutSize, true, 0, 0},
        // The preview follows the orientation. The main size takes the single picture, which an
        // oriented layout does not keep: it measures the picture of the orientation instead.
        {u"turned", GetLayoutSize, true, 7, 5},
        {u"turned", GetLayoutSize, false, 5, 7},
        {u"turned", GetPreviewLayoutSize, true, 7, 5},
        {u"turned", GetPreviewLayoutSize, false, 5, 7},
        {u"turned", GetCustomerLayoutSize, false, 5, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(CString(c.key).qstring().toStdString() + (c.horizontal ? " horizontal" : " vertical"));
        // Starting from -1 proves that all four fields are written. The zeros expected for "twips"
        // are therefore a result and not what was there before.
        PackSize size{-1, -1, -1, -1};
        c.get(packs, c.key, c.horizontal, size);
        EXPECT_EQ(size.x, 0);
        EXPECT_EQ(size.y, 0);
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.height);
    }

    // Nothing is written for a key the set lacks.
    for (Getter get : {GetLayoutSize, GetPreviewLayoutSize, GetCustomerLayoutSize}) {
        // Four different values, so that a reset or a swap of any field would show. A caller has
        // to preset the size itself if the key may be missing.
        PackSize preset{1, 2, 3, 4};
        get(packs, u"missing", true, preset);
        EXPECT_EQ(preset.x, 1);
        EXPECT_EQ(preset.y, 2);
        EXPECT_EQ(preset.width, 3);
        EXPECT_EQ(preset.height, 4);
    }
}

TEST_F(PackLayouts, CutMarksOfTheLayoutOrOneSharedEmptyRecord)
{
    TemplateRecipe cut;
    cut.cutMarks.Marks = {{2.5, true, false}, {5, false, true}};
    MakeTemplate("Cut", cut);
    CPacks &packs = Packs();
    EXPECT_EQ(GetLayoutCutMarks(packs, u"CUT"), cut.cutMarks);
    // Kept as a reference, not a copy, because the last check compares addresses: two different
    // missing keys must give the very same empty record.
    const CCutMarks &first = GetLayoutCutMarks(packs, u"missing");
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(&GetLayoutCutMarks(packs, u"other missing"), &first);
}

// The picture of each item of the prepared page, by its key.
ComPtr<IImage> itemOf(const ComPtr<IImage> &page, const char16_t *key)
{
    // A failed lookup is recorded without ending the test, and the caller then gets a null item.
    ComPtr<IImage> item;
    EXPECT_EQ(As<IImageItems>(page)->Item(Variant(key), item.put()), S_OK);
    return item;
}

// The result is an IUnknown because COM gives an object one identity through that interface. Two
// pointers can then be compared to tell whether two holes show the same object, whichever
// interface they came from. It is null both for an item that is not a hole and for a hole that
// shows nothing.
ComPtr<IUnknown> shownBy(const ComPtr<IImage> &item)
{
    const auto hole = As<IHoleItem>(item);
    ComPtr<IImage> shown;
    if (hole)
        hole->GetPicture(shown.put());
    return As<IUnknown>(shown);
}

// Both shared holes are added even when no hole of the layout uses them, so code that sets their
// pictures can look them up on such a page too.
TEST_F(PackLayouts, ALayoutWithoutHolesGetsExactlyTheTwoSharedHoles)
{
    const ComPtr<IImage> page = GetLayoutImage(Packs(), u"plain", true, false);
    ASSERT_TRUE(page);
    LONG count = 0;
    ASSERT_EQ(As<IImageItems>(page)->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    for (const char16_t *key : {u"default", u"bitmap"}) {
        const ComPtr<IImage> hole = itemOf(page, key);
        EXPECT_TRUE(As<IHoleItem>(hole));
        EXPECT_FALSE(shownBy(hole)) << "a shared hole shows nothing of its own";
    }
}

TEST_F(PackLayouts, EveryPlainHoleShowsTheSharedHoleOfItsFill)
{
    TemplateRecipe recipe;
    // The items are later found as "hole0" to "hole4", by their place in this list. Fill 1 leads
    // to "bitmap"; 0, 2 and no fill lead to "default". The last one is labeled and has fill 1, so
    // it would be linked to "bitmap" if the label were not looked at first.
    recipe.holes = {{{2, 0.2, 0.5, 0.2, 0.5, 0}, int16_t(1)},
                    {{2, 0.4, 0.5, 0.2, 0.5, 0}, int16_t(0)},
                    {{2, 0.6, 0.5, 0.2, 0.5, 0}, int16_t(2)},
                    {{2, 0.8, 0.5, 0.2, 0.5, 0}, std::nullopt},
                    {{2, 0.5, 0.1, 0.2, 0.1, 0}, int16_t(1), true}};
    MakeTemplate("Holes", recipe);
    const ComPtr<IImage> page = GetLayoutImage(Packs(), u"holes", false, false);
    ASSERT_TRUE(page);
    const ComPtr<IUnknown> defaultHole = As<IUnknown>(itemOf(page, u"default"));
    const ComPtr<IUnknown> bitmapHole = As<IUnknown>(itemOf(page, u"bitmap"));
    EXPECT_EQ(shownBy(itemOf(page, u"hole0")), bitmapHole);
    for (const char16_t *key : {u"hole1", u"hole2", u"hole3"})
        EXPECT_EQ(shownBy(itemOf(page, key)), defaultHole) << CString(key).qstring().toStdString();
    EXPECT_FALSE(shownBy(itemOf(page, u"hole4"))) << "the labeled item is not linked";
    EXPECT_TRUE(As<ILabeledImageItem>(itemOf(page, u"hole4")));
    // The shared holes are items of the same page, so linking must pass over them; otherwise
    // "default", having no fill of its own, could end up showing itself.
    EXPECT_FALSE(shownBy(itemOf(page, u"default")));
    EXPECT_FALSE(shownBy(itemOf(page, u"bitmap")));
}

TEST_F(PackLayouts, SharedHolesThatCannotBeMadeRaiseNoInterface)
{
    // Fetched before the interface is hidden, so that only the call under test runs without it.
    CPacks &packs = Packs();
    imaging::testing::HideInterface(CLSID_HoleItem, IID_IHoleItem);
    try {
        GetLayoutImage(packs, u"plain", true, false);
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_THAT(e.what(), HasSubstr("packslayout"));
        EXPECT_THAT(e.what(), HasSubstr("131"));
    }
    // Hiding lasts until this call, so it has to be undone before anything else makes a hole item.
    imaging::testing::ShowAllInterfaces();
    // A missing key never gets that far.
    imaging::testing::HideInterface(CLSID_HoleItem, IID_IHoleItem);
    // The interface is hidden again, yet the result is null and not an error: the key is looked up
    // before the shared holes are made.
    EXPECT_FALSE(GetLayoutImage(packs, u"missing", true, false));
    imaging::testing::ShowAllInterfaces();
}

TEST_F(PackLayouts, APictureWithoutItemsIsAPointerError)
{
    const auto holder = Make<IImage>(CLSID_ImageHolder);
    try {
        // Called directly, since a picture that comes from a template has items. The error is a
        // _com_error here, not the CMyException raised for shared holes that cannot be made.
        PrepareLayoutImage(holder.get());
        ADD_FAILURE() << "no error";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    // A catalogue without designs has no template sets to ask.
    CPacks alone;
    // Left unset because the call throws. This differs from a missing key in an existing set,
    // where the call returns and leaves the size as it was.
    PackSize size;
    EXPECT_THROW(GetLayoutSize(alone, u"plain", true, size), _com_error);
}

} // namespace

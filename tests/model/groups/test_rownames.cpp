// Row naming: the captions of every naming style, order and override, the finishing texts, and the
// rules kept as properties of a design's image item.
#include "model/groups/rownames.h"

#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "model/graphics/graphicvalue.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

namespace {

QStringList Made(const RowNamesSettings &settings, int count)
{
    RowNames names(settings);
    return names.MakeRowNames(count);
}

// Naming 0 gives cardinal numbers, 1 cardinal words, 2 ordinal numbers and 3 ordinal words. Order
// 1 counts from the front, so the first caption gets the highest number.
RowNamesSettings Naming(int naming, int order = 0)
{
    RowNamesSettings s;
    s.Naming = naming;
    s.Order = order;
    return s;
}

} // namespace

TEST(RowNames, Captions)
{
    // The front row comes last in the list, so with four rows the front name takes the place of
    // "First Row" there, and the prepended text goes before all four captions.
    RowNamesSettings front = Naming(3, 1);
    front.FrontNameOn = true;
    front.FrontName = "Front";
    front.Prepend = "The ";
    RowNamesSettings middle = Naming(0);
    // This override holds for exactly three rows: with three the second caption becomes "Middle",
    // with four nothing changes.
    middle.Override3On = true;
    middle.Override3Middle = "Middle";
    RowNamesSettings line = Naming(0);
    line.BackNameOn = true;
    // The back name replaces the whole first caption before the finishing texts are applied. The
    // replacement of "Row" respects case, so "Back Row row" becomes "Back Line row" and then gets
    // the "!".
    line.BackName = "Back Row row";
    line.ReplaceRow = "Line";
    line.Append = "!";
    // With a single row the back name is not used, and the caption stays "1st Row".
    RowNamesSettings single = Naming(2);
    single.BackNameOn = true;
    single.BackName = "Back";
    // The override for one row wins over the naming style, and its text is still finished: "Row
    // only" becomes "Line only".
    RowNamesSettings override1 = single;
    override1.Override1On = true;
    override1.Override1Single = "Row only";
    override1.ReplaceRow = "Line";
    // Switched off, the answer is an empty list, not a list of three empty captions.
    RowNamesSettings off = Naming(1);
    off.On = false;

    struct Case {
        const char *what;
        RowNamesSettings settings;
        int count;
        QStringList captions;
    } cases[] = {
        {"defaults", {}, 3, {"Row 1", "Row 2", "Row 3"}},
        {"cardinal words", Naming(1), 2, {"Row One", "Row Two"}},
        {"ordinal numbers", Naming(2), 4, {"1st Row", "2nd Row", "3rd Row", "4th Row"}},
        {"ordinal words", Naming(3), 2, {"First Row", "Second Row"}},
        {"from the front", Naming(0, 1), 2, {"Row 2", "Row 1"}},
        {"front name, prepended", front, 4, {"The Fourth Row", "The Third Row", "The Second Row", "The Front"}},
        {"three rows overridden", middle, 3, {"Row 1", "Middle", "Row 3"}},
        {"four rows not overridden", middle, 4, {"Row 1", "Row 2", "Row 3", "Row 4"}},
        {"Row replaced, not row", line, 3, {"Back Line row!", "Line 2!", "Line 3!"}},
        {"one row with a back name", single, 1, {"1st Row"}},
        {"one row overridden, finished", override1, 1, {"Line only"}},
        {"off", off, 3, {}},
        {"naming out of range", Naming(4), 1, {"Row 1"}},
        {"negative naming", Naming(-1), 1, {"Row 1"}},
        {"order out of range", Naming(0, 2), 2, {"Row 1", "Row 2"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Made(c.settings, c.count), c.captions) << c.what;
}

TEST(RowNames, WordTablesEndAndOrdinalsOfTheTeens)
{
    // The cardinal words end at nineteen and the ordinal ones at twentieth. The next row gets a
    // wholly empty caption, without even the word "Row"; index 19 is row 20.
    const QStringList cardinal = Made(Naming(1), 20);
    EXPECT_EQ(cardinal[18], "Row Nineteen");
    EXPECT_EQ(cardinal[19], "");
    const QStringList ordinal = Made(Naming(3), 21);
    EXPECT_EQ(ordinal[19], "Twentieth Row");
    EXPECT_EQ(ordinal[20], "");

    // The numbers printed under photographs: 11th, 12th, 13th (not 11st), as in 111th and 112th.
    const QStringList numbers = Made(Naming(2), 113);
    // The last two digits decide first: 11 to 13 take "th", so 111 gives "111th", while 101 and 21
    // go by their last digit and take "st".
    const std::pair<int, const char *> expected[] = {{11, "11th Row"},   {12, "12th Row"},   {13, "13th Row"},
                                                     {21, "21st Row"},   {22, "22nd Row"},   {23, "23rd Row"},
                                                     {101, "101st Row"}, {111, "111th Row"}, {112, "112th Row"},
                                                     {113, "113th Row"}, {20, "20th Row"}};
    for (const auto &[number, caption] : expected)
        EXPECT_EQ(numbers[number - 1], caption);
}

TEST(RowNames, ReadAndWriteInMemory)
{
    // Settings held in memory start switched on, whereas an image item without properties reads as
    // off.
    RowNames names;
    EXPECT_TRUE(names.Read().On);
    RowNamesSettings s = Naming(3);
    s.Delimiter = "-";
    names.Write(s);
    EXPECT_EQ(names.Read().Naming, 3);
    EXPECT_EQ(names.Read().Delimiter, "-");
}

class ImageRowNamesTest : public ::testing::Test {
protected:
    // Runs once before the first fixture is built, which the item below needs, as it is created
    // while each fixture is constructed.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    ComPtr<IImage> item = CreateImagingObject<IImage>(CLSID_HoleItem);

    // Uses EXPECT because ASSERT works only in functions returning void; after a failure the test
    // goes on with whatever the variant holds.
    Variant property(const char16_t *name)
    {
        Variant value;
        EXPECT_EQ(item->GetProperty(name, &value), S_OK);
        return value;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void set(const char16_t *name, const Variant &value) { ASSERT_EQ(item->SetProperty(name, &value), S_OK); }
};

TEST_F(ImageRowNamesTest, RoundTripAsShortIntegersAndTexts)
{
    RowNamesSettings s = Naming(3, 1);
    s.On = true;
    s.BackNameOn = s.FrontNameOn = s.Override1On = s.Override3On = true;
    // The eight texts all differ, so two properties swapped in reading or writing would show.
    s.BackName = "B";
    s.FrontName = "F";
    s.Override1Single = "S";
    s.Override3Middle = "M";
    s.ReplaceRow = "Line";
    s.Prepend = "<";
    s.Append = ">";
    s.Delimiter = " - ";
    ImageRowNames(item.get()).Write(s);

    for (const char16_t *name : {u"On", u"Naming", u"Order", u"BackNameOn", u"Override3On"})
        EXPECT_EQ(property(name).vt, VT_I2);
    EXPECT_EQ(property(u"Naming").iVal, 3);
    // A flag is stored as 1, not as the -1 of VARIANT_TRUE.
    EXPECT_EQ(property(u"FrontNameOn").iVal, 1);
    EXPECT_EQ(property(u"Delimiter").vt, VT_BSTR);

    // A second holder on the same item, so the settings must come from the item's properties and
    // not from what the first holder was given.
    ImageRowNames fresh(item.get());
    const RowNamesSettings back = fresh.Read();
    EXPECT_TRUE(back.On && back.BackNameOn && back.FrontNameOn && back.Override1On && back.Override3On);
    EXPECT_EQ(back.Naming, 3);
    EXPECT_EQ(back.Order, 1);
    for (const auto &[read, written] : {std::pair(back.BackName, s.BackName),
                                        {back.FrontName, s.FrontName},
                                        {back.Override1Single, s.Override1Single},
                                        {back.Override3Middle, s.Override3Middle},
                                        {back.ReplaceRow, s.ReplaceRow},
                                        {back.Prepend, s.Prepend},
                                        {back.Append, s.Append},
                                        {back.Delimiter, s.Delimiter}})
        EXPECT_EQ(read, written);
}

TEST_F(ImageRowNamesTest, AnItemWithoutPropertiesMakesNoCaptions)
{
    ImageRowNames names(item.get());
    const RowNamesSettings s = names.Read();
    // A missing On property counts as off, which is why three rows give an empty list below.
    EXPECT_FALSE(s.On);
    EXPECT_EQ(s.Naming, 0);
    EXPECT_EQ(s.Delimiter, ": ") << "the default of a missing delimiter";
    EXPECT_EQ(s.BackName, "");
    EXPECT_EQ(names.MakeRowNames(3), QStringList());
}

TEST_F(ImageRowNamesTest, AnEmptyDelimiterStaysEmpty)
{
    set(u"Delimiter", Variant(u""));
    // A delimiter that is present but empty is kept; only a missing one becomes ": ".
    EXPECT_EQ(ImageRowNames(item.get()).Read().Delimiter, "");
}

TEST_F(ImageRowNamesTest, OtherTypesAreConverted)
{
    set(u"Naming", Variant(3.0));
    set(u"On", Variant(int32_t(-2)));
    set(u"BackName", Variant(int32_t(12)));
    // The double 3.0 reads as 3, the integer 12 as the text "12", and a flag is true for -2 as
    // well, not just for 1.
    const RowNamesSettings s = ImageRowNames(item.get()).Read();
    EXPECT_EQ(s.Naming, 3);
    EXPECT_TRUE(s.On);
    EXPECT_EQ(s.BackName, "12");
}

TEST_F(ImageRowNamesTest, AFailedConversionRaisesTheComError)
{
    set(u"Naming", Variant(u"third"));
    // Built outside the try block, so only an error raised by Read is accepted.
    ImageRowNames names(item.get());
    try {
        names.Read();
        ADD_FAILURE() << "no error";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
}

TEST_F(ImageRowNamesTest, TheFirstReadIsCachedAndWritesKeepItEqual)
{
    ImageRowNames names(item.get());
    names.Write(Naming(2)); // no cache yet: only the item changes
    EXPECT_EQ(names.Read().Naming, 2);

    set(u"Naming", Variant(int32_t(1))); // a change behind the holder's back is not seen
    EXPECT_EQ(names.Read().Naming, 2);

    // Once a read has filled the cache, a write must change both the cache and the item; were one
    // left out, one of the two checks below would still see an older naming.
    names.Write(Naming(3));
    EXPECT_EQ(names.Read().Naming, 3);
    EXPECT_EQ(property(u"Naming").iVal, 3);
}

// Default design sizes in the profile and in the user's units, the name-list text items, and size
// texts.
#include "templatetest.h"

#include "controls/options/options.h"
#include "foundation/files/bytestreams.h"
#include "platform/com/bstr.h"
#include "platform/com/persist.h"
#include "platform/settings/profile.h"
#include "model/units.h"
#include "templates/designsizes.h"
#include "templates/imagingobject.h"
#include "tests/platform/settingsfixture.h"

#include <clocale>
#include <cstdio>

namespace {

// Fixture for the tests that read and write default sizes. It remembers the metric option and the
// unit source that were in force and puts both back, because they are program-wide and a test that
// flips them would otherwise change the result of the next one.
class DesignSizes : public SettingsTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The unit source registered below asks the option again at each call, so a test may flip
        // UseMetricUnits after SetUp and the next size comes in the other unit.
        m_metric = GetOptions().record.UseMetricUnits;
        // The unit source the program registers at start-up.
        m_units = RegisterDefaultUnits(
            []() -> int { return GetOptions().record.UseMetricUnits ? UnitMillimetres : UnitInches; });
    }
    void TearDown() override
    {
        RegisterDefaultUnits(m_units);
        GetOptions().record.UseMetricUnits = m_metric;
        SettingsTest::TearDown();
    }
    bool m_metric = false;
    DefaultUnitsSource m_units = nullptr;
};

// Text that gives no usable size falls back to 10 by 8 in unit 3: no entry, a unit of 0 or 1, a
// missing height, or a word where the unit belongs. Leading blanks, extra blanks between fields
// and text after the third number do no harm.
TEST_F(DesignSizes, GroupSizeFromTheProfile)
{
    struct Case {
        const char16_t *stored; // null: none
        PageSize expected;
    } cases[] = {
        {nullptr, {3, 10.0, 8.0, 0}},
        {u"4 254 203.2", {4, 254.0, 203.2, 0}},
        {u"  5 14400   11520 trailing", {5, 14400, 11520, 0}},
        {u"1 254 203.2", {3, 10.0, 8.0, 0}},
        {u"0 254 203.2", {3, 10.0, 8.0, 0}},
        {u"4 254", {3, 10.0, 8.0, 0}},
        {u"four 254 203.2", {3, 10.0, 8.0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? CString(c.stored).qstring().toStdString() : "none");
        WriteProfileString(u"Design", u"Size4", c.stored);
        LoadDesignSizeSettings();
        // Units of 3 and 5 come back in inches, 4 in millimetres, with the options unit.
        GetOptions().record.UseMetricUnits = c.expected.units == 4;
        const PageSize size = GetDefaultDesignSize(4);
        const int units = c.expected.units == 4 ? 4 : 3;
        EXPECT_EQ(size.units, units);
        // A size stored in unit 5 is expected in inches at 1440 to the inch: 14400 / 1440 = 10 and
        // 11520 / 1440 = 8. The other units come back with the number they were stored with.
        EXPECT_NEAR(size.width, units == 4 ? c.expected.width : (c.expected.units == 5 ? 10.0 : c.expected.width),
                    1e-9);
        EXPECT_NEAR(size.height, units == 4 ? c.expected.height : (c.expected.units == 5 ? 8.0 : c.expected.height),
                    1e-9);
        EXPECT_EQ(size.rotation, 0.0);
    }
}

TEST_F(DesignSizes, DefaultsInTheUsersUnits)
{
    WriteProfileString(u"Design", u"Size4", nullptr);
    LoadDesignSizeSettings();
    GetOptions().record.UseMetricUnits = true;
    PageSize size = GetDefaultDesignSize(4);
    EXPECT_EQ(size.units, 4);
    EXPECT_NEAR(size.width, 254.0, 1e-9);
    EXPECT_NEAR(size.height, 203.2, 1e-9);
    // Only the option changes, with no second load: the 254 by 203.2 just read (10 and 8 times
    // 25.4) must turn back into exactly 10 by 8, so reading in one unit may not alter what is
    // kept.
    GetOptions().record.UseMetricUnits = false;
    size = GetDefaultDesignSize(4);
    EXPECT_EQ(size.units, 3);
    EXPECT_EQ(size.width, 10.0);
    EXPECT_EQ(size.height, 8.0);

    // A kind that never got a size, and a size in device units, which is not converted.
    size = GetDefaultDesignSize(11);
    EXPECT_EQ(size.units, 3);
    EXPECT_EQ(size.width, 0.0);
    EXPECT_EQ(size.height, 0.0);
    SetDefaultDesignSize(12, {1, 640, 480, 0.25});
    size = GetDefaultDesignSize(12);
    EXPECT_EQ(size.units, 1);
    EXPECT_EQ(size.width, 640.0);
    EXPECT_EQ(size.rotation, 0.25);
}

TEST_F(DesignSizes, SavedWithAPointInAGermanLocale)
{
    // setlocale returns a pointer that its next call may overwrite, so the name is copied before
    // the locale is changed.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is not installed";
    char check[16];
    std::snprintf(check, sizeof check, "%g", 203.2);
    EXPECT_STREQ(check, "203,2") << "the C runtime writes decimal commas now";

    SetDefaultDesignSize(4, {4, 254.0, 203.2, 0});
    // Written with six significant digits, so 1234567 becomes 1.23457e+06 and loses its last
    // digit, and 0.00001 becomes 1e-05; the point has to stay a point in both.
    SetDefaultDesignSize(9, {3, 1234567.0, 0.00001, 0});
    SaveDesignSizeSettings();
    EXPECT_EQ(GetProfileString(u"Design", u"Size4"), CString("4 254 203.2"));
    EXPECT_EQ(GetProfileString(u"Design", u"Size9"), CString("3 1.23457e+06 1e-05"));
    // And it is read back as written, in the same locale.
    LoadDesignSizeSettings();
    // Metric, the unit the size was saved in, so a lost fraction would show: reading 203.2 by the
    // rules of a comma locale would stop at 203.
    GetOptions().record.UseMetricUnits = true;
    EXPECT_NEAR(GetDefaultDesignSize(4).height, 203.2, 1e-9);
    std::setlocale(LC_ALL, old.c_str());
}

// The fields are width, height and count, split by colons, with lengths in hundredths of a
// millimetre: 25400 / 100 = 254.0. A number ends at its first other character, so 12.5 reads as 12
// and gives 0.12; a missing or unreadable field gives 0, quotes are dropped, and 99999999999 is
// held at 2147483647. Empty text leaves the start value untouched.
TEST(ParseSizeSpec, Fields)
{
    struct Case {
        const char16_t *text;
        int units;
        double width, height;
        int count;
    } cases[] = {
        {u"25400:20320:3", 4, 254.0, 203.2, 3},
        {u"2540", 4, 25.4, 0.0, 0},
        {u"", 2, 1.0, 1.0, 77}, // the count stays as the caller set it
        {u" -500:+700:  12x", 4, -5.0, 7.0, 12},
        {u"abc:12.5:x", 4, 0.0, 0.12, 0},
        {u"\"1000\":2000:4", 4, 10.0, 20.0, 4},
        {u"99999999999:1:1", 4, 2147483647 / 100.0, 0.01, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CString(c.text).qstring().toStdString());
        SizeSpec start;
        start.count = 77;
        const SizeSpec spec = ParseSizeSpec(CString(c.text), start);
        EXPECT_EQ(spec.size.units, c.units);
        EXPECT_DOUBLE_EQ(spec.size.width, c.width);
        EXPECT_DOUBLE_EQ(spec.size.height, c.height);
        EXPECT_EQ(spec.size.rotation, 0.0);
        EXPECT_EQ(spec.count, c.count);
    }
}

class TextItems : public templatetest::TemplateTest {
protected:
    ComPtr<IImage> newDesign()
    {
        ComPtr<IImage> image;
        EXPECT_EQ(CreateImagingObject(CLSID_ImageDocument, image), S_OK);
        return image;
    }
    // The whole text, from 0 to the end, without the closing mark that GetText counts as part of
    // it; a blank item therefore comes out empty.
    static CString textOf(const ComPtr<ITextItem> &item)
    {
        Bstr text;
        EXPECT_EQ(item->GetText(0, -1, text.put()), S_OK);
        const CString all = text.toCString();
        return all.Left(all.GetLength() - 1); // less the final mark
    }
};

TEST_F(TextItems, DefaultItemsInTimesNewRoman)
{
    const ComPtr<IImage> design = newDesign();
    const ComPtr<ITextItem> featured = GetFeaturedTextItem(design.get());
    EXPECT_EQ(textOf(featured), CString("[@name|, ]"));
    FontRecord font;
    ASSERT_EQ(featured->GetFont(&font), S_OK);
    EXPECT_EQ(font.size, 96);
    EXPECT_EQ(font.font.lfHeight, 256);
    EXPECT_EQ(CString(font.font.lfFaceName), CString("Times New Roman"));
    EXPECT_LT(font.font.lfWeight, 700);
    EXPECT_EQ(font.font.lfItalic, 0);
    EXPECT_EQ(font.font.lfUnderline, 0);
    EXPECT_EQ(textOf(GetUnfeaturedTextItem(design.get())), CString("Unfeatured: [@name|, ]."));
}

TEST_F(TextItems, StoredItemsFromBstrBytesOfAnyLength)
{
    const ComPtr<ITextItem> original = CreateTextItem("Featured: [@name| and ]");
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(original.query(persist), S_OK);
    const ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    ASSERT_EQ(OleSaveToStream(persist.get(), stream.get()), S_OK);
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_END, &end), S_OK);
    QByteArray bytes(int(end.QuadPart), 0);
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(bytes.data(), ULONG(bytes.size()), nullptr), S_OK);

    const ComPtr<IImage> design = newDesign();
    // The stored form as it is and one byte longer, so that one of the two has an odd length.
    for (const QByteArray &stored : {bytes, bytes + 'x'}) {
        SCOPED_TRACE(stored.size());
        Variant value;
        value.vt = VT_BSTR;
        // The length is given in bytes, because a count of whole 16-bit characters could not carry
        // the odd one. The extra byte lies behind the stored item and must not alter the text
        // read.
        value.bstrVal = SysAllocStringByteLen(stored.constData(), UINT(stored.size()));
        ASSERT_EQ(design->SetProperty(u"featured-text", &value), S_OK);
        EXPECT_EQ(textOf(GetFeaturedTextItem(design.get())), CString("Featured: [@name| and ]"));
    }
    // Any other value gives a blank item.
    const Variant number(int32_t(5));
    ASSERT_EQ(design->SetProperty(u"unfeatured-text", &number), S_OK);
    EXPECT_EQ(textOf(GetUnfeaturedTextItem(design.get())), CString());
}

} // namespace

// Colour-space handles from LOGCOLORSPACEW records: the refusals with their last errors, the intent
// each carries, and a profile named by file.
#include "platform/colour/colourdirectory.h"
#include "platform/colour/colourspace.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a record that CreateColorSpaceW accepts as it stands, so a test can change one field and
// know that field decided the outcome. The record starts zeroed, which leaves lcsFilename empty; a
// file is named only when a test writes one.
LOGCOLORSPACEW calibratedSrgb(LONG intent)
{
    LOGCOLORSPACEW record{};
    record.lcsSignature = LCS_SIGNATURE;
    record.lcsVersion = LCS_VERSION;
    record.lcsSize = sizeof record;
    record.lcsCSType = LCS_CALIBRATED_RGB;
    record.lcsIntent = intent;
    // sRGB's primaries adapted to D50, in 2.30 fixed point; gamma 2.2 in 16.16.
    const double columns[3][3] = {{0.4360, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7139}};
    // Row i of columns holds X, Y and Z of one primary, and this array pairs the rows with red,
    // green and blue in that order. 0.4360 * 2^30 gives 468151435 once the cast drops the
    // fraction.
    CIEXYZ *endpoints[3] = {&record.lcsEndpoints.ciexyzRed, &record.lcsEndpoints.ciexyzGreen,
                            &record.lcsEndpoints.ciexyzBlue};
    for (int i = 0; i < 3; ++i)
        *endpoints[i] = {FXPT2DOT30(columns[i][0] * (1 << 30)), FXPT2DOT30(columns[i][1] * (1 << 30)),
                         FXPT2DOT30(columns[i][2] * (1 << 30))};
    // 2.2 * 65536 is 144179.2, stored as 144179.
    record.lcsGammaRed = record.lcsGammaGreen = record.lcsGammaBlue = DWORD(2.2 * 65536);
    return record;
}

TEST(ColourSpaceHandles, EachSystemIntentTravelsAsItsIccIntent)
{
    // The two numberings run differently: the LCS_GM_ values are separate bits (business 1,
    // graphics 2, images 4, absolute 8), while the ICC intents count from 0 to 3. A handle that
    // kept the system value would fail here.
    const std::pair<LONG, int> intents[] = {
        {LCS_GM_IMAGES, 0}, {LCS_GM_GRAPHICS, 1}, {LCS_GM_BUSINESS, 2}, {LCS_GM_ABS_COLORIMETRIC, 3}};
    for (const auto &[system, icc] : intents) {
        const LOGCOLORSPACEW record = calibratedSrgb(system);
        HCOLORSPACE handle = CreateColorSpaceW(&record);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ColourSpaceIntent(handle), icc);
        ASSERT_TRUE(ColourSpaceProfile(handle));
        EXPECT_EQ(ColourSpaceProfile(handle)->colourSpace(), colour::ColourSpace::Rgb);
        EXPECT_TRUE(DeleteColorSpace(handle));
    }
    EXPECT_FALSE(DeleteColorSpace(nullptr));
}

TEST(ColourSpaceHandles, WrongRecordsAreRefusedWithTheLastError)
{
    // Each row spoils one field of an otherwise good record. The intent 3 has two LCS_GM_ bits set
    // at once, so it names no single intent, and the last row leaves no terminating null in
    // lcsFilename.
    struct Case {
        const char *what;
        void (*spoil)(LOGCOLORSPACEW &);
    } cases[] = {
        {"signature", [](LOGCOLORSPACEW &r) { r.lcsSignature = 0; }},
        {"version", [](LOGCOLORSPACEW &r) { r.lcsVersion = 0x300; }},
        {"size", [](LOGCOLORSPACEW &r) { r.lcsSize = 100; }},
        {"type", [](LOGCOLORSPACEW &r) { r.lcsCSType = 0x73524742; }},
        {"intent", [](LOGCOLORSPACEW &r) { r.lcsIntent = 3; }},
        {"file name without its end",
         [](LOGCOLORSPACEW &r) { std::fill(std::begin(r.lcsFilename), std::end(r.lcsFilename), u'x'); }},
    };
    for (const Case &c : cases) {
        LOGCOLORSPACEW record = calibratedSrgb(LCS_GM_IMAGES);
        c.spoil(record);
        // Cleared for each row, so the error read below cannot be left over from the row before.
        SetLastError(0);
        EXPECT_EQ(CreateColorSpaceW(&record), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    EXPECT_EQ(CreateColorSpaceW(nullptr), nullptr);
}

class NamedSpace : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_colour.isValid());
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colour.path()));
    }
    HCOLORSPACE named(const char16_t *name)
    {
        LOGCOLORSPACEW record = calibratedSrgb(LCS_GM_GRAPHICS);
        // Copies the units without a terminator. The rest of lcsFilename is still zero from
        // calibratedSrgb and ends the name, so the name must be shorter than the array.
        std::copy(name, name + std::char_traits<char16_t>::length(name), record.lcsFilename);
        return CreateColorSpaceW(&record);
    }
    QTemporaryDir m_colour;
};

TEST_F(NamedSpace, AFileNameOpensThatProfileFromTheColourDirectory)
{
    // The standard name opens although the test has put no file in the colour directory yet.
    HCOLORSPACE standard = named(kStandardSrgbProfileName);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(ColourSpaceProfile(standard)->digest(), colour::Profile::describedSrgb()->digest());
    DeleteColorSpace(standard);

    // Needs Ghostscript's CMYK profile at this path. Without it the copy creates nothing and the
    // handle assertion below ends the test.
    QFile::copy("/usr/share/color/icc/ghostscript/default_cmyk.icc", m_colour.filePath("cmyk.icc"));
    HCOLORSPACE cmyk = named(u"cmyk.icc");
    ASSERT_NE(cmyk, nullptr);
    // The record still says calibrated RGB, so Cmyk shows that the named file decides the profile.
    // The intent stays the record's: LCS_GM_GRAPHICS reads back as 1.
    EXPECT_EQ(ColourSpaceProfile(cmyk)->colourSpace(), colour::ColourSpace::Cmyk);
    EXPECT_EQ(ColourSpaceIntent(cmyk), 1);
    DeleteColorSpace(cmyk);

    EXPECT_EQ(named(u"missing.icc"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    QFile junk(m_colour.filePath("junk.icc"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no profile");
    // Closing writes out the buffered bytes before the file is opened by name.
    junk.close();
    EXPECT_EQ(named(u"junk.icc"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PROFILE);
}

} // namespace

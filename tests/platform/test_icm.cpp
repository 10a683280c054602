// The system's colour calls on device contexts: the state every context starts with, the ICM mode,
// colour spaces, device profiles and proof targets with Windows' results and last errors, the
// technology compatible contexts inherit, and the shared cache's count of transforms made.
#include "platform/colour/colourdirectory.h"
#include "platform/colour/colourtransforms.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"
#include "platform/com/hresult.h"
#include "platform/graphics/icm.h"
#include "platform/com/lasterror.h"
#include "platform/settings/profile.h"
#include "settingsfixture.h"
#include "ui/uitest.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <vector>

namespace {

const QString kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const QString kGrey = "/usr/share/color/icc/Gray.icc";

// Owns a plain handle and deletes it at the end of the scope, so a failed assertion does not leave
// the context behind.
struct MemoryDc {
    HDC hdc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(hdc); }
};

// Asks twice, as the call requires: without a buffer it fails but reports the size needed, then it
// fills a buffer of that size. The size includes the closing zero, which fromUtf16 needs to find
// the end.
QString profileOf(HDC hdc)
{
    DWORD size = 0;
    EXPECT_FALSE(GetICMProfileW(hdc, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<char16_t> name(size);
    EXPECT_TRUE(GetICMProfileW(hdc, &size, name.data()));
    return QString::fromUtf16(name.data());
}

HCOLORSPACE spaceFromFile(const QString &path, LONG intent = LCS_GM_IMAGES)
{
    LOGCOLORSPACEW record{};
    // The record starts out all zero. That also ends the file name, since copy_n below copies no
    // closing zero; the path must therefore be shorter than the field.
    record.lcsSignature = LCS_SIGNATURE;
    record.lcsVersion = LCS_VERSION;
    record.lcsSize = sizeof(record);
    record.lcsCSType = LCS_CALIBRATED_RGB;
    record.lcsIntent = intent;
    std::copy_n(path.utf16(), path.size(), record.lcsFilename);
    return CreateColorSpaceW(&record);
}

std::u16string wide(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

TEST(Icm, AContextStartsOffWithTheStockSpaceAndTheStandardProfile)
{
    MemoryDc a, b;
    EXPECT_EQ(SetICMMode(a.hdc, ICM_QUERY), ICM_OFF);
    ASSERT_NE(GetColorSpace(a.hdc), nullptr);
    // Both contexts answer the same handle: the stock space is shared and not made for each
    // context.
    EXPECT_EQ(GetColorSpace(a.hdc), GetColorSpace(b.hdc));
    EXPECT_EQ(profileOf(a.hdc), ColourDirectory() + "/sRGB Color Space Profile.icm");
    // A buffer of exactly the size answered is enough; one character less is not.
    DWORD size = 0;
    GetICMProfileW(a.hdc, &size, nullptr);
    std::vector<char16_t> name(size);
    DWORD shorter = size - 1;
    EXPECT_FALSE(GetICMProfileW(a.hdc, &shorter, name.data()));
    // The failed call replaces the size passed in with the size needed, so a caller can retry at
    // once.
    EXPECT_EQ(shorter, size);
}

TEST(Icm, CallsWithoutAContextFail)
{
    // Cleared first, so that an error left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(SetICMMode(nullptr, ICM_QUERY), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetColorSpace(nullptr), nullptr);
    DWORD size = 0;
    EXPECT_FALSE(GetICMProfileW(nullptr, &size, nullptr));
    EXPECT_FALSE(SetICMProfileW(nullptr, u"sRGB Color Space Profile.icm"));
    MemoryDc dc;
    // 7 is not one of the modes, so the call answers 0 and sets the error for a bad parameter,
    // although the context itself is valid.
    EXPECT_EQ(SetICMMode(dc.hdc, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetColorSpace(dc.hdc, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ColorMatchToTarget(dc.hdc, nullptr, CS_ENABLE));
    EXPECT_FALSE(ColorMatchToTarget(dc.hdc, dc.hdc, 9));
}

TEST(Icm, ModeSwitchesManagementAndQueryAnswersIt)
{
    MemoryDc dc;
    // A change answers 1 for success, while a query answers the mode itself, so the two results
    // have to be read differently.
    ASSERT_EQ(SetICMMode(dc.hdc, ICM_ON), 1);
    EXPECT_EQ(SetICMMode(dc.hdc, ICM_QUERY), ICM_ON);
    // The mode and the state's switch are one setting: what SetICMMode changes is seen by the
    // drawing code through this state.
    DeviceColourState state;
    ASSERT_TRUE(GetDeviceColourState(dc.hdc, &state));
    EXPECT_TRUE(state.enabled);
    ASSERT_EQ(SetICMMode(dc.hdc, ICM_OFF), 1);
    EXPECT_EQ(SetICMMode(dc.hdc, ICM_QUERY), ICM_OFF);
}

TEST(Icm, SelectingASpaceAnswersThePreviousOneAndSetsSourceAndIntent)
{
    MemoryDc dc;
    HCOLORSPACE adobe = spaceFromFile(kAdobe, LCS_GM_GRAPHICS);
    ASSERT_NE(adobe, nullptr);
    HCOLORSPACE stock = GetColorSpace(dc.hdc);
    EXPECT_EQ(SetColorSpace(dc.hdc, adobe), stock);
    EXPECT_EQ(GetColorSpace(dc.hdc), adobe);
    DeviceColourState state;
    GetDeviceColourState(dc.hdc, &state);
    ASSERT_TRUE(state.source);
    // Compares the profiles by digest, that is by content, so the context need not hold the very
    // same object.
    EXPECT_EQ(state.source->digest(), ColourSpaceProfile(adobe)->digest());
    // The graphics intent of the space, LCS_GM_GRAPHICS, becomes relative colorimetric in the
    // context's state.
    EXPECT_EQ(state.intent, colour::kRelativeColorimetric);
    // The stock space goes back first, so that no context still uses the other one when it is
    // deleted.
    EXPECT_EQ(SetColorSpace(dc.hdc, stock), adobe);
    DeleteColorSpace(adobe);
}

TEST(Icm, DeviceProfilesAreResolvedAndRefusedWithTheirErrors)
{
    QTemporaryDir dir;
    QFile junk(dir.path() + "/junk.icc");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Longer than the 128 bytes of an ICC header but without a valid one, so the file exists and
    // still is no profile.
    junk.write(QByteArray(200, 'x'));
    // Closing writes the buffered bytes out, so that the profile loader finds them in the file.
    junk.close();
    struct Case {
        QString name;
        DWORD error;
    } cases[] = {
        {dir.path() + "/missing.icc", ERROR_FILE_NOT_FOUND},
        {"no such profile.icm", ERROR_FILE_NOT_FOUND},
        {dir.path() + "/junk.icc", ERROR_INVALID_PROFILE},
    };
    for (const Case &c : cases) {
        // A new context for each case, so that the standard profile expected afterwards cannot
        // come from an earlier round.
        MemoryDc dc;
        SetLastError(0);
        EXPECT_FALSE(SetICMProfileW(dc.hdc, wide(c.name).c_str())) << c.name.toStdString();
        EXPECT_EQ(GetLastError(), c.error) << c.name.toStdString();
        EXPECT_EQ(profileOf(dc.hdc), ColourDirectory() + "/sRGB Color Space Profile.icm");
    }
    MemoryDc dc;
    ASSERT_TRUE(SetICMProfileW(dc.hdc, wide(kAdobe).c_str()));
    EXPECT_EQ(profileOf(dc.hdc), kAdobe);
    // A relative name is a path in the colour directory; "\" counts as "/".
    ASSERT_TRUE(SetICMProfileW(dc.hdc, u"sRGB Color Space Profile.icm"));
    EXPECT_EQ(profileOf(dc.hdc), ColourDirectory() + "/sRGB Color Space Profile.icm");
}

TEST(Icm, AProfileThatCannotTakeRgbPixelsServesOnlyAsAProofTarget)
{
    MemoryDc proof, dc;
    // Any output profile is taken while management is off (a proof target's context)...
    ASSERT_TRUE(SetICMProfileW(proof.hdc, wide(kGrey).c_str()));
    // ... but management cannot be switched on over it, and the mode stays.
    SetLastError(0);
    EXPECT_EQ(SetICMMode(proof.hdc, ICM_ON), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PROFILE);
    EXPECT_EQ(SetICMMode(proof.hdc, ICM_QUERY), ICM_OFF);
    // With management on, such a profile is refused and the device keeps its own.
    ASSERT_EQ(SetICMMode(dc.hdc, ICM_ON), 1);
    EXPECT_FALSE(SetICMProfileW(dc.hdc, wide(kGrey).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PROFILE);
    EXPECT_EQ(profileOf(dc.hdc), ColourDirectory() + "/sRGB Color Space Profile.icm");
    // As a proof target it is engaged and released.
    ASSERT_TRUE(ColorMatchToTarget(dc.hdc, proof.hdc, CS_ENABLE));
    DeviceColourState state;
    GetDeviceColourState(dc.hdc, &state);
    ASSERT_TRUE(state.proof);
    // The target was given its profile through SetICMProfileW with management off; the link takes
    // the proof profile from there.
    EXPECT_EQ(state.proof->colourSpace(), colour::ColourSpace::Grey);
    // Proofed through grey, a saturated red comes out grey.
    const COLORREF shown = DeviceColour(dc.hdc, RGB(220, 20, 20));
    // Equal channels mean a neutral colour. The small tolerance allows for rounding on the way
    // through the grey profile and back.
    EXPECT_NEAR(GetRValue(shown), GetGValue(shown), 2);
    EXPECT_NEAR(GetGValue(shown), GetBValue(shown), 2);
    ASSERT_TRUE(ColorMatchToTarget(dc.hdc, proof.hdc, CS_DISABLE));
    GetDeviceColourState(dc.hdc, &state);
    EXPECT_FALSE(state.proof);
}

TEST(Icm, CompatibleContextsInheritTheTechnology)
{
    // QPrinter needs a running application object, so this comes before the printer is made.
    uitest::App();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Declared after the printer, so it is destroyed before the printer it draws on.
    CDC printerDc;
    ASSERT_TRUE(printerDc.CreatePrinterDC(&printer));
    MemoryDc screenCompatible;
    HDC fromPrinter = CreateCompatibleDC(printerDc.GetSafeHdc());
    // Made from a memory context and not from the printer, which shows that the technology is
    // passed on from copy to copy.
    HDC fromThat = CreateCompatibleDC(fromPrinter);
    CDC viaClass;
    ASSERT_TRUE(viaClass.CreateCompatibleDC(&printerDc));
    struct Case {
        const char *what;
        HDC hdc;
        int technology;
    } cases[] = {
        {"printer", printerDc.GetSafeHdc(), DT_RASPRINTER},
        {"memory for the screen", screenCompatible.hdc, DT_RASDISPLAY},
        {"memory for the printer", fromPrinter, DT_RASPRINTER},
        {"memory for that memory context", fromThat, DT_RASPRINTER},
        {"CDC member for the printer", viaClass.GetSafeHdc(), DT_RASPRINTER},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetDeviceCaps(c.hdc, TECHNOLOGY), c.technology) << c.what;
    DeleteDC(fromThat);
    DeleteDC(fromPrinter);
    EXPECT_FALSE(DeleteDC(nullptr));
}

using IcmScreen = SettingsTest;

TEST_F(IcmScreen, APaintContextStartsWithTheMonitorProfileSetting)
{
    QImage canvas(4, 4, QImage::Format_RGB32);
    {
        // Only one painter may be active on an image at a time, so this one lives in a block that
        // ends before the second is made.
        QPainter painter(&canvas);
        CDC dc;
        ASSERT_TRUE(dc.CreateOverPainter(&painter));
        EXPECT_EQ(profileOf(dc.GetSafeHdc()), ColourDirectory() + "/sRGB Color Space Profile.icm");
        EXPECT_EQ(GetDeviceCaps(dc.GetSafeHdc(), TECHNOLOGY), DT_RASDISPLAY);
    }
    // Written before the next context is created, because the setting gives a paint context its
    // starting profile.
    WriteProfileString(u"Color Management", u"MonitorProfile", CString(kAdobe));
    QPainter painter(&canvas);
    CDC dc;
    ASSERT_TRUE(dc.CreateOverPainter(&painter));
    EXPECT_EQ(profileOf(dc.GetSafeHdc()), kAdobe);
    // Memory contexts keep the standard profile.
    MemoryDc memory;
    EXPECT_EQ(profileOf(memory.hdc), ColourDirectory() + "/sRGB Color Space Profile.icm");
}

TEST(TransformCache, CountsTheTransformsItMakes)
{
    // A cache of its own instead of the shared one, so that transforms made by other tests do not
    // enter the count.
    colour::TransformCache cache;
    colour::TransformRequest request;
    request.source = colour::Profile::fromFile(kAdobe);
    request.destination = colour::Profile::srgb();
    ASSERT_TRUE(cache.get(request));
    for (int i = 0; i < 10; ++i)
        cache.get(request);
    // Eleven requests for the same conversion have made one transform; the other ten were answered
    // from the cache.
    EXPECT_EQ(cache.made(), 1u);
    // The intent is part of what tells requests apart, so changing it alone calls for a second
    // transform.
    request.intent = colour::kRelativeColorimetric;
    cache.get(request);
    EXPECT_EQ(cache.made(), 2u);
}

// Render devices drawing one picture from the job's colour space (Debian's compatibleWithAdobeRGB1998
// kept in the job) or from none: each row of the device table against tificc on the same pixels,
// the context's colour state put back after the device, the refused contexts, the missing profiles,
// a printer whose profile is sRGB, and profile names and transforms made once for many draws.
#include "render/devices/renderdevice.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/imaging.h"
#include "model/render/colormanagementsettings.h"
#include "platform/colour/colourtransforms.h"
#include "platform/graphics/dccolour.h"
#include "platform/graphics/icm.h"
#include "tests/filestore/gqvtest.h"
#include "tests/render/devicetesting.h"

#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace devicetest;

// Draws one noise picture through the screen, printer and sRGB bitmap devices into memory targets
// and compares the pixels with what tificc makes of the same source. The fixture supplies the job,
// a printer profile, the print settings and the picture; a test then picks the job's colour space
// and the management settings before it makes a device. Those settings are shared by the whole
// process, so the fixture resets them at its end. Other tests look at the context's colour state,
// at counters of repeated work, and at the errors returned or raised.
constexpr int kSide = 48;

class RenderDevices : public gqvtest::StoreTest {
protected:
    // Failures here use EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. Management starts enabled with proofing left at its default, so
    // a test that needs a proof asks for it itself.
    RenderDevices()
    {
        RegisterImagingClasses();
        EXPECT_TRUE(store().CreateJob(path("devices.gqv"), 0, {}, false));
        printerProfile = dir.filePath("printer.icc");
        WritePrinterProfile(printerProfile);
        print.profile = CString(printerProfile);
        source = NoiseImage(kSide, kSide);
        picture = LoadPicture(source, dir.filePath("noise.png"));
        settings().Enabled = true;
    }
    // The settings object outlives the fixture, so without this reset a test that turned on
    // proofing or turned off management would change the tests after it.
    ~RenderDevices() override { settings() = ColorManagementSettings(); }

    static ColorManagementSettings &settings() { return GetColorManagementSettings(); }

    // This and jobSpaceNone write under the same key, so a later call replaces the job's picture
    // space in the middle of a test. A failed ASSERT leaves only this helper, not the calling
    // test.
    void jobSpaceAdobe() { ASSERT_TRUE(document->SetColorProfile(CString(kAdobe), kDocBitmapSpaceKey)); }
    void jobSpaceNone() { ASSERT_TRUE(document->SetColorSpaceKind(kDocSpaceNone, kDocBitmapSpaceKey)); }

    // The picture drawn 1:1 through the device into a fresh target.
    template <class Device, class... Args> QImage drawn(Args... args)
    {
        MemoryTarget target(kSide, kSide);
        DocSourceSpace space(*document);
        const CRect rect(0, 0, kSide, kSide);
        {
            // The inner scope destroys the device before the pixels are read, so the result
            // includes whatever the device does on its way out. The arguments after the context go
            // to the device's constructor, such as the printer's alignment.
            Device device(target.hdc(), args...);
            EXPECT_EQ(device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
        }
        return target.pixels();
    }

    QImage tificc(const QStringList &arguments) { return Tificc(source, arguments, dir.path()); }

    // Tests change the profile name here after the fixture is built, and read how often it was
    // requested.
    FakePrintSettings print;
    QString printerProfile;
    QImage source;
    ComPtr<IBitmap> picture;
};

TEST_F(RenderDevices, EachDeviceConvertsThePictureAsTificcDoes)
{
    jobSpaceAdobe();
    // The three references differ only in their route: straight to sRGB, to sRGB by way of the
    // printer's profile as a soft proof, and into the printer's profile. Option -t 0 asks for the
    // perceptual intent and -m 1 makes the proofing step relative colorimetric.
    const QImage toScreen = tificc({"-i", kAdobe, "-o", "*sRGB", "-t", "0"});
    const QImage proofed = tificc({"-i", kAdobe, "-o", "*sRGB", "-t", "0", "-p", printerProfile, "-m", "1"});
    const QImage toPrinter = tificc({"-i", kAdobe, "-o", printerProfile, "-t", "0"});
    EXPECT_LE(MaxDifference(drawn<DisplayDevice>(), toScreen), 1) << "screen";
    EXPECT_LE(MaxDifference(drawn<ThePrinterDevice>(1), toPrinter), 1) << "printer";
    EXPECT_LE(MaxDifference(drawn<sRgbDevice>(), toScreen), 1) << "sRGB bitmap";
    settings().SoftProofing = true;
    EXPECT_LE(MaxDifference(drawn<DisplayDevice>(), proofed), 2) << "screen, proofed";
    // The proof really shows something: the printer's gamut is narrower than Adobe RGB's.
    EXPECT_GT(MaxDifference(proofed, toScreen), 4);
}

TEST_F(RenderDevices, APictureWithoutASourceSpaceIsThePrintersOnTheScreenAndSentUnchangedElsewhere)
{
    jobSpaceNone();
    // Without a source space the screen takes the picture's numbers as the printer's own colours,
    // so the printer's profile is the input here and not the output.
    const QImage printerOnScreen = tificc({"-i", printerProfile, "-o", "*sRGB", "-t", "0"});
    EXPECT_LE(MaxDifference(drawn<DisplayDevice>(), printerOnScreen), 1) << "screen";
    settings().SoftProofing = true;
    // The reference is the same one as without proofing: the picture already counts as printer
    // colours, so asking for a proof changes nothing.
    EXPECT_LE(MaxDifference(drawn<DisplayDevice>(), printerOnScreen), 1) << "screen, proofing asked";
    EXPECT_EQ(MaxDifference(drawn<ThePrinterDevice>(1), source), 0) << "printer";
    EXPECT_EQ(MaxDifference(drawn<sRgbDevice>(), source), 0) << "sRGB bitmap";
}

TEST_F(RenderDevices, WithManagementOffEveryDeviceSendsThePictureUnchanged)
{
    jobSpaceAdobe();
    settings().Enabled = false;
    // Proofing is left on to show that Enabled overrides it.
    settings().SoftProofing = true;
    EXPECT_EQ(MaxDifference(drawn<DisplayDevice>(), source), 0) << "screen";
    EXPECT_EQ(MaxDifference(drawn<ThePrinterDevice>(1), source), 0) << "printer";
    EXPECT_EQ(MaxDifference(drawn<sRgbDevice>(), source), 0) << "sRGB bitmap";
}

// A graphic is sRGB whatever the job's space: an EMF whose picture is red, green, blue and white
// quadrants reaches the printer as tificc makes those colours from sRGB into the printer's profile,
// and unchanged with management off.
TEST_F(RenderDevices, AGraphicIsDrawnFromSrgbWhateverTheJobsSpace)
{
    jobSpaceAdobe();
    QProcess fixtures;
    fixtures.start("/usr/bin/python3", {QString(TEST_SOURCE_DIR) + "/../imaging/graphic_fixtures.py", dir.path()});
    ASSERT_TRUE(fixtures.waitForFinished(60000));
    // The exit code is checked apart from the wait, since a script that fails still finishes; its
    // error output then explains the missing fixture.
    ASSERT_EQ(fixtures.exitCode(), 0) << fixtures.readAllStandardError().toStdString();
    ComPtr<IGraphic> graphic;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic::iid(), reinterpret_cast<void **>(graphic.put())),
        S_OK);
    ASSERT_EQ(graphic->LoadFile(reinterpret_cast<LPCWSTR>(dir.filePath("dib.emf").utf16())), S_OK);

    constexpr int kWidth = 200, kHeight = 100;
    // Each call makes a fresh target and device, so a settings change between two calls takes
    // effect and no pixels carry over.
    const auto drawnGraphic = [&] {
        MemoryTarget target(kWidth, kHeight);
        const RECT rect{0, 0, kWidth, kHeight};
        {
            ThePrinterDevice device(target.hdc(), 1);
            EXPECT_EQ(device.DrawGraphic(graphic.get(), &rect), S_OK);
        }
        return target.pixels();
    };
    // The quadrants' centres, each colour as one pixel of the reference.
    const QPoint centres[] = {{50, 25}, {150, 25}, {50, 75}, {150, 75}};
    // The order follows centres: red top left, green top right, blue bottom left, white bottom
    // right. The target is 200 x 100, so each quadrant is 100 x 50 and the first centre is 50, 25.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    QImage reference(4, 1, QImage::Format_RGB888);
    for (int i = 0; i < 4; ++i)
        reference.setPixel(i, 0, colours[i]);
    const QImage expected = Tificc(reference, {"-i", "*sRGB", "-o", printerProfile, "-t", "0"}, dir.path());

    const QImage managed = drawnGraphic();
    settings().Enabled = false;
    const QImage unmanaged = drawnGraphic();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Pixel i of the one-row reference belongs to centre i, so single pixels are compared and
        // the quadrants' edges play no part.
        EXPECT_LE(MaxDifference(managed.copy(QRect(centres[i], QSize(1, 1))), expected.copy(i, 0, 1, 1)), 1);
        EXPECT_EQ(unmanaged.pixel(centres[i]), colours[i]);
    }
}

TEST_F(RenderDevices, ThePrinterSendsAPictureInItsOwnSpaceUnchanged)
{
    // A printer profile described as sRGB is the built-in sRGB space, though its colours differ.
    const QString named = dir.filePath("named-srgb.icc");
    WritePrinterProfile(named, "sRGB IEC61966-2.1");
    print.profile = CString(named);
    MemoryTarget target(kSide, kSide);
    sRgbSourceSpace srgb;
    const CRect rect(0, 0, kSide, kSide);
    {
        ThePrinterDevice device(target.hdc(), 1);
        ASSERT_EQ(device.DrawImage(srgb, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    }
    // The difference must be exactly 0: a conversion into the file's own colours would alter the
    // noise, so this shows that the described name decides whether the spaces match.
    EXPECT_EQ(MaxDifference(target.pixels(), source), 0);
}

TEST_F(RenderDevices, TheContextsColourStateIsPutBackAfterTheDevice)
{
    jobSpaceAdobe();
    settings().SoftProofing = true;
    MemoryTarget target(kSide, kSide);
    HCOLORSPACE before = GetColorSpace(target.hdc());
    DWORD size = MAX_PATH;
    char16_t profile[MAX_PATH];
    ASSERT_TRUE(GetICMProfileW(target.hdc(), &size, profile));
    // The mode is set to on explicitly so that both later checks have a known value to find again,
    // above all after the draw that switches it off.
    ASSERT_EQ(SetICMMode(target.hdc(), ICM_ON), 1);
    DocSourceSpace space(*document);
    const CRect rect(0, 0, kSide, kSide);
    {
        DisplayDevice device(target.hdc());
        ASSERT_EQ(device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
        // The state is read while the device still lives, because the proof and the selected
        // colour space last until its destructor and not just for the draw.
        DeviceColourState during;
        GetDeviceColourState(target.hdc(), &during);
        EXPECT_TRUE(during.proof);
        EXPECT_NE(GetColorSpace(target.hdc()), before);
    }
    EXPECT_EQ(SetICMMode(target.hdc(), ICM_QUERY), ICM_ON);
    // Handles are compared, so the very same colour space object must be selected again, not an
    // equal one.
    EXPECT_EQ(GetColorSpace(target.hdc()), before);
    DeviceColourState after;
    GetDeviceColourState(target.hdc(), &after);
    EXPECT_FALSE(after.proof);
    char16_t restored[MAX_PATH];
    // The call uses size for input and output, so the buffer's length is set again before the
    // second query.
    size = MAX_PATH;
    ASSERT_TRUE(GetICMProfileW(target.hdc(), &size, restored));
    EXPECT_EQ(QString::fromUtf16(restored), QString::fromUtf16(profile));
    // With management off, the device switches it off for the draw and still puts the mode back.
    settings().Enabled = false;
    {
        sRgbDevice device(target.hdc());
        ASSERT_EQ(device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
        EXPECT_EQ(SetICMMode(target.hdc(), ICM_QUERY), ICM_OFF);
    }
    EXPECT_EQ(SetICMMode(target.hdc(), ICM_QUERY), ICM_ON);
}

// A source space of the test's: a set space, or none; counts the requests.
struct FixedSpace : IcmSourceSpace {
    std::shared_ptr<ColorSpace> space;
    int requests = 0;
    // The comma operator counts the request first and then returns the space, so a request
    // answered with null is counted too.
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown *) override { return ++requests, space; }
};

TEST_F(RenderDevices, TheProofIsEngagedForAPictureWithASpaceAndReleasedForOneWithout)
{
    settings().SoftProofing = true;
    FixedSpace adobe, none;
    adobe.space = ColorSpace::FromProfile(std::make_shared<ColorProfile>(CString(kAdobe)));
    MemoryTarget target(kSide, kSide);
    const CRect rect(0, 0, kSide, kSide);
    // One device serves both draws. The second therefore has to undo the proof that the first left
    // engaged, rather than start from an untouched context.
    DisplayDevice device(target.hdc());
    DeviceColourState state;
    ASSERT_EQ(device.DrawImage(adobe, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    GetDeviceColourState(target.hdc(), &state);
    EXPECT_TRUE(state.proof);
    ASSERT_EQ(device.DrawImage(none, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    GetDeviceColourState(target.hdc(), &state);
    EXPECT_FALSE(state.proof);
}

TEST_F(RenderDevices, ProfileNamesAndTheTransformAreMadeOnceForManyDraws)
{
    jobSpaceAdobe();
    settings().SoftProofing = true;
    MemoryTarget target(kSide, kSide);
    const CRect rect(0, 0, 4, 4);
    DocSourceSpace space(*document);
    DisplayDevice device(target.hdc());
    ASSERT_EQ(device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    // The first draw has filled the caches by now. The transform count is remembered instead of
    // zeroed because the cache is shared and may hold transforms from earlier draws, while the
    // profile counter belongs to this fixture and can be cleared.
    const size_t made = colour::TransformCache::shared().made();
    print.profileRequests = 0;
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    EXPECT_EQ(print.profileRequests, 0);
    EXPECT_EQ(colour::TransformCache::shared().made(), made);
}

TEST_F(RenderDevices, ContextsOfAnotherTechnologyAreRefused)
{
    uitest::App();
    QPrinter printer(QPrinter::HighResolution);
    // Output to PDF gives a printer context without needing a real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    CDC printerDc;
    ASSERT_TRUE(printerDc.CreatePrinterDC(&printer));
    DocSourceSpace space(*document);
    jobSpaceAdobe();
    const CRect rect(0, 0, kSide, kSide);
    DisplayDevice onPrinter(printerDc.GetSafeHdc());
    // A context of the wrong kind is reported through the return value, unlike a missing profile,
    // which raises.
    EXPECT_EQ(onPrinter.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), E_FAIL);
    // A memory context made for the screen is a display.
    MemoryTarget target(kSide, kSide);
    DisplayDevice onMemory(target.hdc());
    EXPECT_EQ(onMemory.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), S_OK);
    // A memory context made for the printer is a printer's: the screen refuses it, the printer
    // takes it, and pictures drawn into it still combine with its pixels.
    CDC compatible;
    ASSERT_TRUE(compatible.CreateCompatibleDC(&printerDc));
    CBitmap pixels;
    ASSERT_TRUE(pixels.CreateCompatibleBitmap(&compatible, kSide, kSide));
    compatible.SelectObject(&pixels);
    // The refused screen device is a temporary and is gone at the end of this statement, before
    // the printer device takes the same context.
    EXPECT_EQ(DisplayDevice(compatible.GetSafeHdc()).DrawImage(space, picture.get(), &rect, &rect, SRCCOPY), E_FAIL);
    ThePrinterDevice printerDevice(compatible.GetSafeHdc(), 1);
    EXPECT_EQ(printerDevice.DrawImage(space, picture.get(), &rect, &rect, SRCAND), S_OK);
}

TEST_F(RenderDevices, MissingProfilesRaiseFromTheDraw)
{
    jobSpaceNone();
    print.profile.Empty();
    MemoryTarget target(kSide, kSide);
    DocSourceSpace space(*document);
    const CRect rect(0, 0, kSide, kSide);
    // Turns a raised exception into its result code. DrawImage's own return value is dropped, so a
    // draw that fails without raising counts as S_OK and fails the comparisons below.
    const auto raised = [&](RenderDevice &device) {
        try {
            device.DrawImage(space, picture.get(), &rect, &rect, SRCCOPY);
        } catch (const CMyException &e) {
            return e.GetResult();
        }
        return S_OK;
    };
    {
        DisplayDevice screen(target.hdc());
        EXPECT_EQ(raised(screen), HRESULT(0x800707DB)) << "no print profile for the screen's proof space";
    }
    // A picture without a space goes to the printer unchanged, so the job gets a source space
    // again: only then must the printer convert into the print profile that is missing.
    jobSpaceAdobe();
    {
        ThePrinterDevice printer(target.hdc(), 1);
        EXPECT_EQ(raised(printer), HRESULT(0x800707DB)) << "no print profile for the printer";
    }
    {
        sRgbDevice bitmap(target.hdc());
        // No draw is needed here; asking the bitmap device for a proof profile name raises by
        // itself.
        EXPECT_THROW(bitmap.GetProofProfileName(), CMyException);
    }
}

TEST_F(RenderDevices, WithoutRegisteredPrintSettingsThePrintProfileIsEmpty)
{
    RegisterPrintSettings(nullptr);
    EXPECT_TRUE(GetPrintIcmProfile().IsEmpty());
    // Registering the fake again shows that the profile is looked up at each call and that the
    // earlier empty answer was not kept.
    RegisterPrintSettings(&print);
    EXPECT_EQ(GetPrintIcmProfile(), CString(printerProfile));
}

TEST_F(RenderDevices, ThePrinterHandsBackItsAlignment)
{
    MemoryTarget target(4, 4);
    EXPECT_EQ(ThePrinterDevice(target.hdc(), 7).GetAlignment(), 7);
}

} // namespace

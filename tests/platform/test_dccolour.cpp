// The colour state of a device context: off by default, solid colours and pixels converted from the
// source space to the device as transicc converts them, and a transform that cannot be made refused.
#include "platform/graphics/dc.h"
#include "platform/colour/colourtransforms.h"
#include "platform/graphics/dccolour.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>

namespace {

const QString kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

struct MemoryDc {
    CDC dc;
    MemoryDc() { dc.CreateCompatibleDC(nullptr); }
    HDC hdc() const { return dc.GetSafeHdc(); }
};

// Sets only the switch and the source. Device, proof and intent keep their defaults, and with no
// device profile the colours are converted to sRGB, which is what the transicc helper below also
// converts to.
DeviceColourState managedFrom(const QString &profile)
{
    DeviceColourState state;
    state.enabled = true;
    state.source = colour::Profile::fromFile(profile);
    EXPECT_TRUE(state.source);
    return state;
}

// transicc's conversion of one colour (built-in sRGB out, perceptual), rounded.
COLORREF transicc(const QString &profile, COLORREF colour)
{
    QProcess process;
    // The -n option asks for terse output, so the reply can be split into numbers without prompts
    // in between.
    process.start("transicc", {"-i", profile, "-o", "*sRGB", "-t", "0", "-n"});
    EXPECT_TRUE(process.waitForStarted());
    process.write(QByteArray::number(GetRValue(colour)) + ' ' + QByteArray::number(GetGValue(colour)) + ' ' +
                  QByteArray::number(GetBValue(colour)) + '\n');
    // Closing the input tells transicc that no more colours follow. Without it the process would
    // keep waiting and the wait below would run into its limit.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    // Runs of spaces are collapsed first, so that the split gives exactly three fields, one for
    // each channel.
    const QList<QByteArray> numbers = lines.last().simplified().split(' ');
    EXPECT_EQ(numbers.size(), 3);
    // Clamping comes before the cast to BYTE, since 256 would wrap to 0. A missing number reads as
    // 0, and the size check above has then already failed the test.
    const auto channel = [&](int i) { return BYTE(qBound(0, int(std::lround(numbers.value(i).toDouble())), 255)); };
    return RGB(channel(0), channel(1), channel(2));
}

} // namespace

TEST(DeviceColour, AContextStartsWithManagementOffAndPassesColoursUnchanged)
{
    MemoryDc dc;
    DeviceColourState state;
    // Set to true beforehand so that the false found below must have been written by the call.
    state.enabled = true;
    ASSERT_TRUE(GetDeviceColourState(dc.hdc(), &state));
    EXPECT_FALSE(state.enabled);
    EXPECT_FALSE(state.source || state.device || state.proof);
    EXPECT_EQ(state.intent, colour::kPerceptual);
    EXPECT_EQ(DeviceColour(dc.hdc(), RGB(200, 30, 90)), RGB(200, 30, 90));
    EXPECT_EQ(GetDeviceCaps(dc.hdc(), TECHNOLOGY), DT_RASDISPLAY);

    // A source but management off: still unchanged.
    DeviceColourState off = managedFrom(kAdobe);
    off.enabled = false;
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), off));
    EXPECT_EQ(DeviceColour(dc.hdc(), RGB(200, 30, 90)), RGB(200, 30, 90));

    // A null context has no state to read or set, and its capabilities answer 0.
    DeviceColourState none;
    EXPECT_FALSE(GetDeviceColourState(nullptr, &none));
    EXPECT_FALSE(SetDeviceColourState(nullptr, none));
    EXPECT_EQ(GetDeviceCaps(nullptr, TECHNOLOGY), 0);
}

TEST(DeviceColour, SolidColoursAndPixelsConvertAsTransiccConvertsThem)
{
    MemoryDc dc;
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), managedFrom(kAdobe)));
    const COLORREF colours[] = {RGB(200, 30, 90), RGB(0, 255, 0), RGB(12, 34, 56), RGB(255, 255, 255)};
    QImage pixels(4, 1, QImage::Format_RGB888);
    for (int i = 0; i < 4; ++i)
        pixels.setPixel(i, 0, qRgb(GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])));
    QString why;
    // The four colours go through the pixel path in one call here and through the solid colour
    // path one by one below. Both are held to the same reference, so a flat fill and a picture of
    // the same colour agree closely.
    ASSERT_TRUE(ConvertDevicePixels(dc.hdc(), pixels, &why)) << why.toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const COLORREF expected = transicc(kAdobe, colours[i]);
        const COLORREF solid = DeviceColour(dc.hdc(), colours[i]);
        const QRgb pixel = pixels.pixel(i, 0);
        // QRgb and COLORREF hold red and blue in opposite order, so the value is rebuilt channel
        // by channel before comparing.
        const COLORREF converted = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
        for (int shift : {0, 8, 16}) {
            // The shifts 0, 8 and 16 pick red, green and blue from a COLORREF. A difference of one
            // is allowed because each side rounds to whole numbers by itself.
            EXPECT_NEAR(int(solid >> shift & 0xFF), int(expected >> shift & 0xFF), 1);
            EXPECT_NEAR(int(converted >> shift & 0xFF), int(expected >> shift & 0xFF), 1);
        }
    }
}

TEST(DeviceColour, OneProfileOnBothSidesLeavesPixelsAsTheyAre)
{
    MemoryDc dc;
    DeviceColourState state = managedFrom(kAdobe);
    // The device profile is read from the file separately, so equality has to hold for equal
    // profiles and not just for one shared object.
    state.device = colour::Profile::fromFile(kAdobe);
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), state));
    QImage pixels(2, 1, QImage::Format_RGB888);
    pixels.setPixel(0, 0, qRgb(1, 2, 3));
    pixels.setPixel(1, 0, qRgb(250, 128, 7));
    const QImage before = pixels.copy();
    ASSERT_TRUE(ConvertDevicePixels(dc.hdc(), pixels));
    // No tolerance here: between equal profiles not even a rounding step may show.
    EXPECT_EQ(pixels, before);
}

TEST(DeviceColour, AStateWhoseTransformCannotBeMadeConvertsNothing)
{
    MemoryDc dc;
    DeviceColourState state = managedFrom(kAdobe);
    state.device = colour::Profile::fromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    ASSERT_TRUE(state.device);
    // The CMYK profile loads and the state is accepted. The mismatch with RGB pixels appears only
    // when a conversion is asked for.
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), state));
    QImage pixels(1, 1, QImage::Format_RGB888);
    pixels.setPixel(0, 0, qRgb(200, 30, 90));
    QString why;
    EXPECT_FALSE(ConvertDevicePixels(dc.hdc(), pixels, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(pixels.pixel(0, 0), qRgb(200, 30, 90));
    // DeviceColour returns a colour and has no way to report failure, so it hands back the one it
    // was given, matching the pixels left alone above.
    EXPECT_EQ(DeviceColour(dc.hdc(), RGB(200, 30, 90)), RGB(200, 30, 90));
}

TEST(DeviceColour, TheContextsOwnSolidColoursGoThroughItsColourManagement)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 6, 2));
    dc.SelectObject(&bitmap);
    // A pen of width 0 draws lines one pixel wide, so column 1 is covered by the pen alone.
    CPen pen(PS_SOLID, 0, RGB(12, 34, 56));
    CBrush brush(RGB(0, 255, 0));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    const auto drawAll = [&] {
        dc.FillSolidRect(0, 0, 1, 2, RGB(200, 30, 90)); // column 0
        dc.MoveTo(1, 0);                                // column 1: the pen
        dc.LineTo(1, 2);
        dc.FillRect(CRect(2, 0, 3, 2), &brush); // column 2: the brush
        dc.Rectangle(3, 0, 6, 2);               // the pen's outline only, 2 pixels high
    };
    const auto at = [&](int x) {
        const QRgb p = bitmap.GetImage().pixel(x, 0);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };

    // The first pass runs with management off and must give the colours as written. The second
    // paints the same columns again, so each comparison after it reads the converted colours.
    drawAll();
    EXPECT_EQ(at(0), RGB(200, 30, 90));
    EXPECT_EQ(at(1), RGB(12, 34, 56));
    EXPECT_EQ(at(2), RGB(0, 255, 0));

    ASSERT_TRUE(SetDeviceColourState(dc.GetSafeHdc(), managedFrom(kAdobe)));
    drawAll();
    EXPECT_EQ(at(0), DeviceColour(dc.GetSafeHdc(), RGB(200, 30, 90)));
    EXPECT_EQ(at(1), DeviceColour(dc.GetSafeHdc(), RGB(12, 34, 56)));
    EXPECT_EQ(at(2), DeviceColour(dc.GetSafeHdc(), RGB(0, 255, 0)));
    // Column 4 in row 0 belongs to the rectangle's top edge, away from its corners, so it shows
    // the pen's colour.
    EXPECT_EQ(at(4), DeviceColour(dc.GetSafeHdc(), RGB(12, 34, 56)));
    // Without this the comparisons above would also pass if DeviceColour returned its input
    // unchanged.
    EXPECT_NE(at(0), RGB(200, 30, 90));
}

TEST(DeviceColour, ALargePictureConvertedInBandsEqualsOneWholeConversion)
{
    MemoryDc dc;
    const DeviceColourState state = managedFrom(kAdobe);
    ASSERT_TRUE(SetDeviceColourState(dc.hdc(), state));
    // Enough pixels for several bands, and a height no band count divides evenly.
    QImage pixels(1100, 701, QImage::Format_RGB888);
    // The channels follow x, y and a mix of both, so a band written to the wrong rows changes the
    // picture. Pixel (300, 400), for example, is (44, 144, 228).
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    const QImage shared = pixels; // a copy sharing the pixels stays as it was
    // copy() makes separate pixels at once, so this reference cannot change along with the picture
    // under test.
    const QImage original = pixels.copy();

    colour::TransformRequest request;
    request.source = state.source;
    // The state names no device profile, so the matching request has sRGB as its destination.
    request.destination = colour::Profile::srgb();
    const auto transform = colour::TransformCache::shared().get(request);
    ASSERT_TRUE(transform);
    QImage expected(pixels.size(), QImage::Format_RGB888);
    // One call over the full height gives the reference, with no band borders that could leave a
    // seam.
    transform->apply(original.constBits(), original.bytesPerLine(), expected.bits(), expected.bytesPerLine(),
                     original.width(), original.height());

    ASSERT_TRUE(ConvertDevicePixels(dc.hdc(), pixels));
    EXPECT_EQ(pixels, expected);
    // The conversion has to detach the picture before it writes; writing into shared memory would
    // change this copy as well.
    EXPECT_EQ(shared, original);
}

// The paint of the picture view against independent converters: colour patches written by PIL,
// converted from the image profile to the monitor's sRGB by tificc (lcms2's own tool) and by PIL's
// ImageCms, plain and soft-proofed through Ghostscript's CMYK printer profile, for each of the four
// intents; and the failures that leave only the grey background.
#include "viewer/proofpaint.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comerror.h"
#include "platform/graphics/icm.h"
#include "platform/settings/profile.h"
#include "tests/foundation/python.h"
#include "tests/platform/settingsfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// These are files of the system, so the tests need the profiles installed at these paths.
const QString kImageProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const QString kMonitorProfile = "/usr/share/color/icc/sRGB.icc";
const QString kPrinterProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// Largest difference allowed in one channel, in steps of 0 to 255. It leaves room for the
// converters rounding differently.
constexpr int kTolerance = 2;

// Writes a TIFF of colour patches and answers, per intent 0..3, the pixels tificc and PIL make of
// it plainly ("plain") and proofed ("proofed"), each as hex RGB rows.
const char *const kPeers = R"(
import json, subprocess, sys
from PIL import Image, ImageCms
a = json.load(sys.stdin)
colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 255, 255), (255, 0, 255), (255, 255, 0), (255, 255, 255),
           (0, 0, 0), (128, 128, 128), (200, 60, 30), (30, 160, 90), (70, 40, 180), (250, 200, 150), (20, 80, 160),
           (180, 230, 40), (90, 30, 60)]
img = Image.new('RGB', (32, 16))
for y in range(16):
    for x in range(32):
        img.putpixel((x, y), colours[(y // 8) * 8 + x // 4] if x % 4 != 3 else (x * 8, y * 16, 255 - x * 8))
img.save(a['tif'])
out = {}
for n in range(4):
    for kind in ('plain', 'proofed'):
        path = '%s-%d-%s.tif' % (a['tif'], n, kind)
        cmd = ['tificc', '-i', a['image'], '-o', a['monitor'], '-t', str(n)]
        if kind == 'proofed':
            cmd += ['-p', a['printer'], '-m', '1']
        subprocess.run(cmd + [a['tif'], path], check=True, stdout=subprocess.DEVNULL)
        out['tificc-%d-%s' % (n, kind)] = Image.open(path).convert('RGB').tobytes().hex()
        src, dst = ImageCms.getOpenProfile(a['image']), ImageCms.getOpenProfile(a['monitor'])
        if kind == 'plain':
            t = ImageCms.buildTransform(src, dst, 'RGB', 'RGB', renderingIntent=n)
        else:
            t = ImageCms.buildProofTransform(src, dst, ImageCms.getOpenProfile(a['printer']), 'RGB', 'RGB',
                                             renderingIntent=n, proofRenderingIntent=1)
        out['pil-%d-%s' % (n, kind)] = ImageCms.applyTransform(img, t).tobytes().hex()
print(json.dumps(out))
)";

// SetUp lets the Python script write the patches and convert them, then loads the same file into
// the bitmap component. Each test changes m_settings, calls paint() and compares the pixels with
// the peers' results or with the background.
class ProofPaint : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        RegisterImagingClasses();
        ASSERT_TRUE(m_files.isValid());
        m_colourDirectory = m_files.filePath("colour");
        ASSERT_TRUE(QDir().mkpath(m_colourDirectory));
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colourDirectory));
        // The monitor profile is named explicitly, so the target of the conversion is the same one
        // the peers are given.
        WriteProfileString(u"Color Management", u"MonitorProfile", CString(kMonitorProfile));
        m_tif = m_files.filePath("patches.tif");
        QJsonObject args{
            {"tif", m_tif}, {"image", kImageProfile}, {"monitor", kMonitorProfile}, {"printer", kPrinterProfile}};
        m_expected = RunPythonJson(kPeers, QJsonDocument(args)).object();
        // An empty object means the script gave no results, and there would be nothing to compare
        // with.
        ASSERT_FALSE(m_expected.isEmpty());
        m_picture = CreateBitmapObject();
        ASSERT_TRUE(m_picture);
        ASSERT_EQ(m_picture->LoadFile(CString(m_tif), 24), S_OK);
        // Stretched into a client of the picture's own size, each picture pixel lands on one
        // client pixel. No scaling mixes neighbouring patches, so differences come from colour
        // conversion alone.
        m_settings.displayMode = kDisplayStretch;
        m_settings.icmEnabled = true;
        m_settings.icmImageProfile = CString(kImageProfile);
        m_settings.icmPrinterProfile = CString(kPrinterProfile);
    }

    // The client, the picture's own size, as PaintProofed leaves it; `drawn` its answer.
    QImage paint(bool *drawn = nullptr)
    {
        // Paints into a bitmap in memory, so the result depends on no window or screen contents.
        CDC dc;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap bitmap;
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight));
        CBitmap *old = dc.SelectObject(&bitmap);
        const bool answer = PaintProofed(dc, CRect(0, 0, kWidth, kHeight), m_picture.get(), m_settings);
        if (drawn)
            *drawn = answer;
        // ICM_QUERY returns the current mode without changing it, so the check itself leaves the
        // context as it was.
        EXPECT_EQ(SetICMMode(dc.m_hDC, ICM_QUERY), ICM_OFF) << "the paint leaves management off";
        // The bitmap is taken out of the context before its pixels are read and before both
        // objects are destroyed.
        dc.SelectObject(old);
        // This format stores red, green and blue as one byte each, the same order as the peers'
        // rows.
        return bitmap.GetImage().convertToFormat(QImage::Format_RGB888);
    }

    // The largest difference of one channel between `pixels` and the peer's hex rows.
    static int largestDifference(const QImage &pixels, const QString &hex)
    {
        const QByteArray peer = QByteArray::fromHex(hex.toLatin1());
        // 32 * 16 pixels of 3 bytes make 1536. A key missing from the results gives an empty
        // string and fails here.
        EXPECT_EQ(peer.size(), kWidth * kHeight * 3);
        int largest = 0;
        for (int y = 0; y < kHeight; ++y) {
            // QImage may pad its rows, so each one is fetched separately, while the peer's bytes
            // are packed. The green of pixel (1, 2), for example, is byte 4 of row 2 here and byte
            // 2 * 96 + 4 = 196 there.
            const uchar *row = pixels.constScanLine(y);
            for (int i = 0; i < kWidth * 3; ++i)
                largest = std::max(largest, std::abs(int(row[i]) - int(uchar(peer[y * kWidth * 3 + i]))));
        }
        return largest;
    }

    static bool allGrey(const QImage &pixels)
    {
        // One pixel of another colour is enough to fail, so even a partly drawn picture is
        // noticed.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixelColor(x, y) != QColor(192, 192, 192))
                    return false;
        return true;
    }

    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;
    QTemporaryDir m_files;
    QString m_colourDirectory;
    QString m_tif;
    QJsonObject m_expected;
    ComPtr<IBitmap> m_picture;
    ViewerSettings m_settings;
};

TEST_F(ProofPaint, PixelsEqualTificcAndPilForEveryIntent)
{
    // The intent number is also part of the result keys: intent 2 with proofing is compared with
    // "tificc-2-proofed" and "pil-2-proofed".
    for (int intent = 0; intent < kIntentCount; ++intent) {
        for (const bool proofing : {false, true}) {
            const QString kind = proofing ? "proofed" : "plain";
            SCOPED_TRACE(QStringLiteral("intent %1 %2").arg(intent).arg(kind).toStdString());
            m_settings.icmIntent = intent;
            m_settings.icmProofing = proofing;
            bool drawn = false;
            const QImage pixels = paint(&drawn);
            // Stops here if nothing was drawn, since comparing the bare background would only
            // report meaningless differences.
            ASSERT_TRUE(drawn);
            EXPECT_LE(
                largestDifference(pixels, m_expected[QStringLiteral("tificc-%1-%2").arg(intent).arg(kind)].toString()),
                kTolerance);
            EXPECT_LE(
                largestDifference(pixels, m_expected[QStringLiteral("pil-%1-%2").arg(intent).arg(kind)].toString()),
                kTolerance);
        }
    }
}

TEST_F(ProofPaint, ARelativeProfileNameIsFoundInTheColourDirectory)
{
    // The copy has the same content as the profile the peers used, so their results still apply
    // although the name is now relative.
    ASSERT_TRUE(QFile::copy(kImageProfile, m_colourDirectory + "/image.icc"));
    m_settings.icmImageProfile = CString("image.icc");
    bool drawn = false;
    const QImage pixels = paint(&drawn);
    ASSERT_TRUE(drawn);
    // Intent and proofing are left at their defaults here, which the comparison with the plain
    // result for intent 0 relies on.
    EXPECT_LE(largestDifference(pixels, m_expected["tificc-0-plain"].toString()), kTolerance);
}

// A profile that can't be used is reported by the return value and not by an exception, and the
// background is still painted.
TEST_F(ProofPaint, AnUnusableProfileLeavesOnlyGrey)
{
    const QString text = m_files.filePath("notes.icc");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and has the right extension, so only its content can make it unusable.
    file.write("not a profile\n");
    file.close();
    struct Case {
        const char *what;
        QString image, printer;
        // The printer profile matters only when proofing, so the cases with a bad one turn it on,
        // and those with a bad image profile leave it off.
        bool proofing;
    } cases[] = {
        {"deleted image profile", m_files.filePath("deleted.icc"), kPrinterProfile, false},
        {"image profile name that is invalid", "\\x.icc", kPrinterProfile, false},
        {"text file as the printer profile", kImageProfile, text, true},
        {"missing printer profile", kImageProfile, m_files.filePath("gone.icc"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_settings.icmImageProfile = CString(c.image);
        m_settings.icmPrinterProfile = CString(c.printer);
        m_settings.icmProofing = c.proofing;
        // Starts as true, so the false expected below must come from the paint.
        bool drawn = true;
        EXPECT_TRUE(allGrey(paint(&drawn)));
        EXPECT_FALSE(drawn);
    }
}

TEST_F(ProofPaint, WithoutManagementThePictureIsDrawnAsStored)
{
    m_settings.icmEnabled = false;
    const QImage pixels = paint();
    // Qt reads the same file independently of the bitmap component. No colours are converted, so
    // the pixels must be equal without any tolerance.
    QImage stored(m_tif);
    EXPECT_EQ(pixels, stored.convertToFormat(QImage::Format_RGB888));
    // Having no picture at all is not an error: the paint leaves the grey background and answers
    // false.
    m_picture = nullptr;
    bool drawn = true;
    EXPECT_TRUE(allGrey(paint(&drawn)));
    EXPECT_FALSE(drawn);
}

// Doesn't use paint(), because the exception would leave that helper before it checks the mode and
// restores the bitmap.
TEST_F(ProofPaint, AFailingDrawRaisesAfterPuttingTheColourStateBack)
{
    m_picture = CreateBitmapObject(); // nothing loaded: the draw fails
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight));
    CBitmap *old = dc.SelectObject(&bitmap);
    // Taken before the paint, so the comparison afterwards shows that the context has its own
    // colour space selected again even though the draw threw.
    const HCOLORSPACE before = GetColorSpace(dc.m_hDC);
    EXPECT_THROW(PaintProofed(dc, CRect(0, 0, kWidth, kHeight), m_picture.get(), m_settings), _com_error);
    EXPECT_EQ(GetColorSpace(dc.m_hDC), before);
    EXPECT_EQ(SetICMMode(dc.m_hDC, ICM_QUERY), ICM_OFF);
    dc.SelectObject(old);
}

} // namespace

// The viewer's paint of a studio photograph (a JPEG of 4000 x 3000, also 2000 x 1500) fitted into a
// 1920 x 1080 window, colour-managed from Adobe RGB to sRGB and soft-proofed through Ghostscript's
// CMYK profile, against the same work done with lcms2 directly in the same run: the picture resampled
// to its display size, cmsCreateProofingTransform over the same three profiles and intent, and one
// cmsDoTransform of the display-sized pixels. Each paint is a first one: the image profile is a new
// copy every iteration that differs in a reserved header byte, so no transform of an earlier paint
// is reused. Goal: at most 1.3 x (counter paint_vs_lcms2). Then a repaint with nothing changed,
// drawn from the kept result, against a blit of the window-sized image. Goal: at most 1.5 x
// (counter repaint_vs_blit).
#include "bench/benchsupport.h"
#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/settings/profile.h"
#include "viewer/proofimageview.h"
#include "viewer/proofpaint.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

namespace {

const char *const kImageProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char *const kMonitorProfile = "/usr/share/color/icc/sRGB.icc";
const char *const kPrinterProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr int kReservedEnd = 128; // the header's reserved bytes end with it

// A photograph-like JPEG (smooth gradients with detail) of the size, and the settings of a
// configuration folder of its own; both go when it ends.
class Fixture {
public:
    Fixture(int width, int height)
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        SetRegistryKey(u"Bench");
        WriteProfileString(u"Color Management", u"ColorDirectory", CString(m_colour.path()));
        WriteProfileString(u"Color Management", u"MonitorProfile", CString(kMonitorProfile));
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uchar(x * 255 / width);
                row[3 * x + 1] = uchar(y * 255 / height);
                row[3 * x + 2] = uchar((x ^ y) & 0xFF);
            }
        }
        picturePath = m_colour.filePath("photo.jpg");
        image.save(picturePath, "JPEG", 90);
    }
    // A new copy of the image profile in the colour directory, by its relative name. Transforms are
    // kept by the digests of their profiles' bytes: each copy numbers itself in the header's reserved
    // bytes, which colour management ignores, so that no copy finds an earlier copy's transform.
    CString freshImageProfile()
    {
        const int copy = m_copies++;
        const QString name = QStringLiteral("image%1.icc").arg(copy);
        QFile in(kImageProfile);
        in.open(QIODevice::ReadOnly);
        QByteArray bytes = in.readAll();
        bytes[kReservedEnd - 2] = char(copy >> 8);
        bytes[kReservedEnd - 1] = char(copy);
        QFile out(m_colour.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return CString(name);
    }
    QString picturePath;

private:
    QTemporaryDir m_config, m_colour;
    int m_copies = 0;
};

ViewerSettings proofedSettings()
{
    ViewerSettings settings;
    settings.icmEnabled = true;
    settings.icmProofing = true;
    settings.icmPrinterProfile = CString(kPrinterProfile);
    return settings;
}

// The peer: resample, proofing transform, one conversion.
size_t lcmsPaint(const QImage &picture, const QSize &display)
{
    QImage scaled =
        picture.scaled(display, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    cmsHPROFILE in = cmsOpenProfileFromFile(kImageProfile, "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(kMonitorProfile, "r");
    cmsHPROFILE proof = cmsOpenProfileFromFile(kPrinterProfile, "r");
    cmsHTRANSFORM transform = cmsCreateProofingTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, proof, INTENT_PERCEPTUAL,
                                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_SOFTPROOFING);
    for (int y = 0; y < scaled.height(); ++y)
        cmsDoTransform(transform, scaled.scanLine(y), scaled.scanLine(y), cmsUInt32Number(scaled.width()));
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    cmsCloseProfile(proof);
    return size_t(scaled.sizeInBytes());
}

void FirstProofedPaint(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    Fixture fixture(int(state.range(0)), int(state.range(0)) * 3 / 4);
    ComPtr<IBitmap> picture = CreateBitmapObject();
    if (picture->LoadFile(CString(fixture.picturePath), 24) != S_OK) {
        state.SkipWithError("the picture did not load");
        return;
    }
    const QImage decoded(fixture.picturePath);
    const QSize display = decoded.size().scaled(kWindowWidth, kWindowHeight, Qt::KeepAspectRatio);
    ViewerSettings settings = proofedSettings();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWindowWidth, kWindowHeight);
    CBitmap *old = dc.SelectObject(&bitmap);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        settings.icmImageProfile = fixture.freshImageProfile();
        auto start = bench::Clock::now();
        if (!PaintProofed(dc, CRect(0, 0, kWindowWidth, kWindowHeight), picture.get(), settings)) {
            state.SkipWithError("the picture was not drawn");
            break;
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = bench::Clock::now();
        benchmark::DoNotOptimize(lcmsPaint(decoded, display));
        peer += bench::Seconds(start);
    }
    dc.SelectObject(old);
    state.counters["paint_vs_lcms2"] = ours / peer;
}
BENCHMARK(FirstProofedPaint)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

void RepaintWithNothingChanged(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    Fixture fixture(4000, 3000);
    GetViewerSettings() = proofedSettings();
    GetViewerSettings().icmImageProfile = fixture.freshImageProfile();
    GetViewerSettings().lastFile = CString(fixture.picturePath);
    CProofImageView view;
    view.Create(nullptr, CRect(0, 0, kWindowWidth, kWindowHeight), 0);
    view.resize(kWindowWidth, kWindowHeight);
    QImage target(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    view.render(&target); // the first paint, which keeps its result
    const QImage window = target.copy();
    double ours = 0, blit = 0;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        view.render(&target);
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = bench::Clock::now();
        {
            QPainter painter(&target);
            painter.drawImage(0, 0, window);
        }
        blit += bench::Seconds(start);
    }
    state.counters["repaint_vs_blit"] = ours / blit;
    GetViewerSettings() = ViewerSettings();
}
BENCHMARK(RepaintWithNothingChanged)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

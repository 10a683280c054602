/*
 * Supplies the device tests with pictures, drawing targets, printer profiles and a reference
 * colour conversion. A test can make a noise image, load it as an IBitmap, write a profile and
 * compare its own result with Tificc's by MaxDifference. Tificc runs the external tool on TIFF
 * files that Python writes and reads back. Failures are reported to the running test, and a failed
 * conversion returns a null image, which MaxDifference turns into a value too large for a match.
 */
#include "tests/render/devicetesting.h"

#include "imaging/include/hvz/identifiers.h"
#include "platform/com/comclasses.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>

namespace devicetest {

namespace {

constexpr int kToolTimeoutMs = 60000;

QByteArray runPython(const QString &script, const QByteArray &input)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // The data goes in through standard input and the channel is then closed, since a script that
    // reads to the end would otherwise wait for more.
    python.write(input);
    python.closeWriteChannel();
    python.waitForFinished(kToolTimeoutMs);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "python: " << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

} // namespace

QImage NoiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // Seeded from the size alone, so the same size gives the same picture on every run: 10 x 10
    // starts from 79200.
    uint32_t seed = uint32_t(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            // Red rises to the right and green downwards: x = 50 of 100 gives 127. Blue takes the
            // top byte of the generator, whose low bits repeat after short periods.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, int(seed >> 24)));
        }
    return image;
}

ComPtr<IBitmap> LoadPicture(const QImage &pixels, const QString &path)
{
    EXPECT_TRUE(pixels.save(path, "PNG"));
    ComPtr<IBitmap> picture;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    EXPECT_EQ(picture->LoadFile(path.toStdU16String().c_str(), 24), S_OK);
    return picture;
}

MemoryTarget::MemoryTarget(int width, int height)
{
    dc.CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    bitmap.CreateDIBSection(header);
    // The bitmap has to be selected before anything is drawn, or the drawing would not land in it.
    dc.SelectObject(&bitmap);
}

void WritePrinterProfile(const QString &path, const char *description)
{
    cmsCIExyY white = {0.3127, 0.3290, 1};
    // These primaries lie inside sRGB's triangle and the curve is a plain 1.8, so a conversion
    // from sRGB changes the numbers clearly.
    cmsCIExyYTRIPLE primaries = {{0.60, 0.34, 1}, {0.32, 0.55, 1}, {0.16, 0.09, 1}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three channels share one curve, so it is freed once. The profile keeps its own copy, as
    // it does of the description below.
    cmsFreeToneCurve(gamma);
    ASSERT_NE(profile, nullptr);
    // cmsCreateRGBProfile makes a display profile; a printer's must be of the output class.
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    EXPECT_TRUE(cmsSaveProfileToFile(profile, QFile::encodeName(path).constData()));
    cmsCloseProfile(profile);
}

QImage Tificc(const QImage &pixels, const QStringList &arguments, const QString &folder)
{
    const QString in = folder + QStringLiteral("/tificc-in.tif");
    const QString out = folder + QStringLiteral("/tificc-out.tif");
    // Removes the result of an earlier call in the same folder, so that it cannot be taken for
    // this one's if tificc writes nothing.
    QFile::remove(out);
    const QImage rgb = pixels.convertToFormat(QImage::Format_RGB888);
    QByteArray raw;
    // QImage pads its lines to 4 bytes, Python expects none: a width of 5 takes 15 bytes from a
    // 16-byte line. The copy back at the end restores the padding the same way.
    for (int y = 0; y < rgb.height(); ++y)
        raw.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    runPython(QStringLiteral("import sys\nfrom PIL import Image\n"
                             "Image.frombytes('RGB', (%1, %2), sys.stdin.buffer.read()).save('%3', compression='raw')")
                  .arg(rgb.width())
                  .arg(rgb.height())
                  .arg(in),
              raw);
    QProcess tificc;
    tificc.start(QStringLiteral("tificc"), arguments + QStringList{in, out});
    tificc.waitForFinished(kToolTimeoutMs);
    if (tificc.exitStatus() != QProcess::NormalExit || tificc.exitCode() != 0) {
        ADD_FAILURE() << "tificc: " << tificc.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray converted =
        runPython(QStringLiteral("import sys\nfrom PIL import Image\n"
                                 "sys.stdout.buffer.write(Image.open('%1').convert('RGB').tobytes())")
                      .arg(out),
                  {});
    // The copy below reads exactly this many bytes, 300 for 10 x 10, so a shorter output has to
    // stop here.
    if (converted.size() != rgb.width() * rgb.height() * 3) {
        ADD_FAILURE() << "tificc's output has " << converted.size() << " bytes";
        return {};
    }
    QImage result(rgb.width(), rgb.height(), QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(result.scanLine(y), converted.constData() + y * rgb.width() * 3, size_t(rgb.width()) * 3);
    return result;
}

int MaxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row), *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

} // namespace devicetest

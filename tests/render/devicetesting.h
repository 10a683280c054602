#pragma once
// What the device and bitmap tests share: noise pictures as image objects and as pixels, a memory
// context over a 24-bit bitmap, print settings that count how often the profile is asked for, a
// printer-class RGB profile made with lcms2, and the conversions of tificc read back with PIL.
#include "imaging/include/hvz/bitmap.h"
#include "platform/graphics/dc.h"
#include "platform/com/unknown.h"
#include "render/colour/printsettingsaccess.h"

#include <QImage>
#include <QString>

namespace devicetest {

// The Adobe RGB (1998) compatible profile the system's colour profiles include.
inline const QString kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Deterministic RGB888 noise with gradients, so that every channel takes many values.
QImage NoiseImage(int width, int height);
// The pixels as an image object, through a PNG file at `path`.
ComPtr<IBitmap> LoadPicture(const QImage &pixels, const QString &path);

// A memory context compatible with the screen holding a black 24-bit bitmap.
struct MemoryTarget {
    CDC dc;
    CBitmap bitmap;
    MemoryTarget(int width, int height);
    HDC hdc() const { return dc.GetSafeHdc(); }
    QImage pixels() const { return bitmap.GetImage().convertToFormat(QImage::Format_RGB888); }
};

// Print settings whose profile the test sets; counts the profile requests.
struct FakePrintSettings : PrintSettingsAccess {
    CString profile;
    int profileRequests = 0;
    FakePrintSettings() { RegisterPrintSettings(this); }
    ~FakePrintSettings() override { RegisterPrintSettings(nullptr); }
    CString GetIcmProfile() override { return ++profileRequests, profile; }
    void SetIcmProfile(const CString &p) override { profile = p; }
    int GetOutputType() override { return kOutputPrinter; }
    CString GetPrinterName() override { return CString(u"Test printer"); }
    QByteArray GetPrinterSettings() override { return {}; }
    CString GetUploadName(int) override { return {}; }
};

// Writes an output-class RGB matrix-shaper profile with a narrow gamut and gamma 1.8, described as
// given, so that conversions into it change every colour visibly.
void WritePrinterProfile(const QString &path, const char *description = "Test printer RGB");

// tificc on the pixels as a TIFF (written and read back with PIL); `arguments` come before the
// two file names.
QImage Tificc(const QImage &pixels, const QStringList &arguments, const QString &folder);

// The largest difference of one channel between two images of one size; 256 for different sizes.
int MaxDifference(const QImage &a, const QImage &b);

} // namespace devicetest

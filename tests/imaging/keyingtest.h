#pragma once
// Shared set-up of the chroma-key tests: profiles, keying a picture through its interfaces, and the
// fixtures of keying_fixtures.py (known alpha over a green and a blue screen, with spill).
#include "picturetest.h"

#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/src/chromakey/keyprofile.h"

#include <QImage>

// The radii of a profile with the same radius in every direction.
inline imaging::KeyShells uniformShells(double inner, double middle, double outer)
{
    imaging::KeyShells shells;
    shells.inner.fill(inner);
    shells.middle.fill(middle);
    shells.outer.fill(outer);
    return shells;
}

inline QString radiiText(int tenths)
{
    QStringList values;
    for (int i = 0; i < imaging::kShellDirections; ++i)
        values << QString::number(tenths);
    return values.join(',');
}

inline Bstr bstr(const QString &text)
{
    return Bstr(reinterpret_cast<const OLECHAR *>(text.utf16()));
}

class ChromaKeyTest : public PictureTest {
public:
    static ComPtr<IBitmapChromaKey> keyerOf(IBitmap *bitmap)
    {
        ComPtr<IBitmapChromaKey> keyer;
        EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(keyer), S_OK);
        return keyer;
    }
    static ComPtr<IBitmapChromaKeySamples> samplesOf(IBitmap *bitmap)
    {
        ComPtr<IBitmapChromaKeySamples> samples;
        EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(samples), S_OK);
        return samples;
    }
    static HRESULT applyProfile(IBitmap *bitmap, const imaging::KeyProfile &profile)
    {
        return keyerOf(bitmap)->ApplyProfile(bstr(QString::fromLatin1(imaging::writeKeyProfile(profile))).get());
    }
    static HRESULT applySamples(IBitmap *bitmap, const QString &opaque, const QString &garbage, double turns)
    {
        return samplesOf(bitmap)->ApplySamples(bstr(opaque).get(), bstr(garbage).get(), turns);
    }
    // A picture of one colour, through a PNG file.
    ComPtr<IBitmap> filled(int width, int height, COLORREF colour) const
    {
        QImage pixels(width, height, QImage::Format_RGB888);
        pixels.fill(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        EXPECT_TRUE(pixels.save(path("filled.png")));
        return loaded("filled.png");
    }
};

// A green-screen profile around the key colour.
inline imaging::KeyProfile greenProfile(imaging::KeyAlgorithm algorithm = imaging::KeyAlgorithm::Standard)
{
    imaging::KeyProfile profile;
    profile.algorithm = algorithm;
    profile.key = RGB(40, 170, 60);
    profile.shells = uniformShells(12, 105, 160);
    return profile;
}

// The fixtures of keying_fixtures.py: known alpha over a green and a blue screen, with spill.
class ChromaKeyFixtures : public ChromaKeyTest {
public:
    void SetUp() override
    {
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {QString(TEST_SOURCE_DIR) + "/keying_fixtures.py", path("")});
    }
    QImage trueAlpha(const QString &name) const { return QImage(path(name + "-alpha.png")); }
};

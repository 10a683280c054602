#pragma once
// Shared set-up of the picture tests: a temporary folder, new pictures, and PIL (/usr/bin/python3) as
// the independent maker and reader of picture files.
#include "imagingtest.h"

#include "imaging/include/hvz/bitmap.h"
#include "platform/comclasses.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class PictureTest : public ImagingTest {
protected:
    static ComPtr<IBitmap> newBitmap()
    {
        ComPtr<IBitmap> bitmap;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put())),
                  S_OK);
        return bitmap;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Runs a python script with the arguments; a failing script fails the test. Returns its output.
    static QByteArray python(const char *script, const QStringList &args = {})
    {
        QProcess process;
        process.start("/usr/bin/python3", QStringList{"-c", script} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput().trimmed();
    }

    // The test pictures of PIL, all 37 x 23 with the same colour pixels: "colour.png" (300 dpi, with a
    // text chunk), "colour.bmp" (300 dpi), "grey.png" (mode L).
    void makePictures()
    {
        python(R"(
import sys
from PIL import Image, PngImagePlugin
folder = sys.argv[1]
im = Image.new('RGB', (37, 23))
im.putdata([((x * 7 + y * 13) % 256, (x * 31) % 256, (y * 17 + x) % 256) for y in range(23) for x in range(37)])
info = PngImagePlugin.PngInfo()
info.add_text('Comment', 'made for a test')
im.save(folder + '/colour.png', dpi=(300, 300), pnginfo=info)
im.save(folder + '/colour.bmp', dpi=(300, 300))
im.convert('L').save(folder + '/grey.png')
)",
               {m_dir.path()});
    }

private:
    QTemporaryDir m_dir;
};

// A wide path for the interface.
inline std::u16string wide(const QString &s) { return s.toStdU16String(); }

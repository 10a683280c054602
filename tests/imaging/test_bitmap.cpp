/*
 * Drives the picture object through its COM interfaces: creation and reference counts, loading
 * files, writing TIFFs, and the error details a failed call leaves behind. Tests that need source
 * pictures call makePictures first, then find them through path() and put their own files in the
 * same folder. Saved TIFFs are judged by PIL and tiffinfo rather than loaded back, so a mistake
 * shared by reader and writer cannot hide. Failures are checked for their result code and also for
 * what they leave untouched: the picture held before and the folder on disk.
 */
#include "picturetest.h"

#include "foundation/files/bytestreams.h"
#include "platform/com/comerror.h"

#include <QFile>

#include <functional>

namespace {

using Bitmap = PictureTest;

TEST_F(Bitmap, CreatedAsTheCallersDo)
{
    // Asked for IUnknown, run, then asked for IBitmap.
    ComPtr<IUnknown> unknown;
    // CoCreateInstance hands over one reference through put(), which the smart pointer then owns.
    ASSERT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
        S_OK);
    ASSERT_EQ(OleRun(unknown.get()), S_OK);
    ComPtr<IBitmap> bitmap;
    ASSERT_EQ(unknown.query(bitmap), S_OK);
    // With this reference gone, bitmap is the only holder, so AddRef answers 2 and Release 1. Were
    // unknown still held, both counts would be one higher.
    unknown.reset();
    EXPECT_EQ(bitmap->AddRef(), 2u);
    EXPECT_EQ(bitmap->Release(), 1u);

    // COM asks a refused query to null the out pointer as well as return E_NOINTERFACE, so both
    // are checked.
    ComPtr<IStream> notAStream;
    EXPECT_EQ(bitmap.query(notAStream), E_NOINTERFACE);
    EXPECT_FALSE(notAStream);

    // A new picture is empty; the two calls made before loading succeed and change nothing.
    EXPECT_EQ(widthOf(bitmap.get()), 0);
    EXPECT_EQ(heightOf(bitmap.get()), 0);
    EXPECT_EQ(bitmap->Initialize(0), S_OK);
    EXPECT_EQ(bitmap->PrepareLoad(0, 0), S_OK);
    // A null out pointer is answered with an error instead of being written through.
    EXPECT_EQ(bitmap->GetWidth(nullptr), E_POINTER);
}

TEST_F(Bitmap, LoadFileTable)
{
    makePictures();
    QFile::copy(path("colour.png"), path("png-named.jpg"));
    QFile text(path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    // The first half of the file still starts with the PNG signature, so the load has to fail
    // while decoding, not while recognising the format.
    QFile::copy(path("colour.png"), path("truncated.png"));
    QFile truncated(path("truncated.png"));
    ASSERT_TRUE(truncated.resize(truncated.size() / 2));
    // Opening for writing creates the file with no bytes in it, and the temporary QFile closes it
    // at the end of the statement.
    QFile(path("empty.png")).open(QIODevice::WriteOnly);

    // An unreadable or missing file gives S_FALSE, which is a success code, while flags other than
    // 0, 8 and 24 are a caller's error: 16 is refused although colour.png itself loads.
    struct Case {
        const char *file;
        LONG flags;
        HRESULT hr;
    } cases[] = {
        {"colour.png", 24, S_OK},
        {"colour.png", 8, S_OK},
        {"colour.png", 0, S_OK},
        {"colour.bmp", 24, S_OK},
        {"grey.png", 0, S_OK},
        {"png-named.jpg", 24, S_OK}, // the content decides, not the name
        {"missing.png", 24, S_FALSE},
        {"text.png", 24, S_FALSE},
        {"truncated.png", 24, S_FALSE},
        {"empty.png", 24, S_FALSE},
        {"colour.png", 16, E_INVALIDARG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a new picture that already holds grey.png. Every source here is 37
        // x 23, so the same size checks serve the loads that succeed and those that must leave
        // grey.png in place.
        ComPtr<IBitmap> bitmap = newBitmap();
        // A failed load leaves the picture as it was.
        ASSERT_EQ(bitmap->LoadFile(wide(path("grey.png")).c_str(), 24), S_OK);
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.file)).c_str(), c.flags), c.hr) << c.file;
        EXPECT_EQ(widthOf(bitmap.get()), 37) << c.file;
        EXPECT_EQ(heightOf(bitmap.get()), 23) << c.file;
    }
}

// PIL reads the TIFF and compares its pixels with the source pixels, turned grey for 8 bits.
const char kCheckTiff[] = R"(
import sys
from PIL import Image
tiff, source, bits = Image.open(sys.argv[1]), Image.open(sys.argv[2]).convert('RGB'), int(sys.argv[3])
assert tiff.size == source.size, tiff.size
assert tiff.info.get('compression') == 'tiff_lzw', tiff.info
assert tuple(round(d) for d in tiff.info['dpi']) == tuple(int(d) for d in sys.argv[4:6]), tiff.info['dpi']
if bits == 24:
    assert tiff.mode == 'RGB', tiff.mode
    assert list(tiff.getdata()) == list(source.getdata())
else:
    assert tiff.mode == 'L', tiff.mode
    assert list(tiff.getdata()) == [(77 * r + 150 * g + 29 * b + 128) >> 8 for r, g, b in source.getdata()]
print('ok')
)";

TEST_F(Bitmap, SavedTiffReadsBackInPil)
{
    makePictures();
    // loadFlags sets the depth the picture is loaded at and bits the depth it is saved at, so the
    // cases cross colour and grey on both sides. The dpi text is passed to the script twice, for
    // the horizontal and the vertical resolution.
    struct Case {
        const char *source;
        LONG loadFlags;
        LONG bits;
        const char *dpi;
    } cases[] = {
        {"colour.png", 24, 24, "300"}, {"colour.png", 24, 8, "300"},
        {"colour.png", 8, 24, "300"}, // grey picture written as colour: equal channels
        {"grey.png", 0, 24, "96"},    // no resolution in the file: 96 dpi
        {"grey.png", 0, 8, "96"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.loadFlags) + " " + std::to_string(c.bits));
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.source)).c_str(), c.loadFlags), S_OK);
        const QString tiff = path("saved.tif");
        ASSERT_EQ(bitmap->SaveFile(wide(tiff).c_str(), BITMAP_FILE_TIFF, c.bits, 0), S_OK);
        // The reference is the source as loaded: a grey load is compared with the grey of the source.
        QString reference = path(c.source);
        // A grey load has lost its colours, so the source itself would no longer match. The
        // weights 77, 150 and 29 add up to 256, so after adding 128 and shifting by 8 white stays
        // 255 and pure red becomes 77. The value is written to all three channels because the
        // 24-bit check compares RGB triples.
        if (c.loadFlags == 8) {
            reference = path("reference.png");
            python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                   "im.putdata([((77 * r + 150 * g + 29 * b + 128) >> 8,) * 3 for r, g, b in im.getdata()])\n"
                   "im.save(sys.argv[2])",
                   {path(c.source), reference});
        }
        // For 8 bits the script applies the grey formula to the reference itself. On a pixel that
        // is already grey it changes nothing: (256 * v + 128) >> 8 is v.
        EXPECT_EQ(python(kCheckTiff, {tiff, reference, QString::number(c.bits), c.dpi, c.dpi}), "ok");
    }
}

TEST_F(Bitmap, TiffIsLzwWithResolutionForTiffinfo)
{
    makePictures();
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    ASSERT_EQ(bitmap->SaveFile(wide(path("a.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0), S_OK);
    QProcess tiffinfo;
    tiffinfo.start("tiffinfo", {path("a.tif")});
    // False when tiffinfo could not be started or ran past 30 seconds, so a machine without the
    // tool fails here and not at the text checks.
    ASSERT_TRUE(tiffinfo.waitForFinished(30000));
    const QString info = tiffinfo.readAllStandardOutput();
    EXPECT_TRUE(info.contains("Image Width: 37 Image Length: 23")) << info.toStdString();
    EXPECT_TRUE(info.contains("Compression Scheme: LZW")) << info.toStdString();
    EXPECT_TRUE(info.contains("Resolution: 300, 300 pixels/inch")) << info.toStdString();
    EXPECT_TRUE(info.contains("Samples/Pixel: 3")) << info.toStdString();

    // Equal pictures give equal files.
    ASSERT_EQ(bitmap->SaveFile(wide(path("b.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0), S_OK);
    // Comparing whole files also catches differences no reader would report, such as a time
    // written into a tag.
    QFile a(path("a.tif")), b(path("b.tif"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(Bitmap, SaveFileFailures)
{
    makePictures();
    ComPtr<IBitmap> empty = newBitmap();
    // The arguments are valid here, so the error comes from the picture having no pixels.
    EXPECT_EQ(empty->SaveFile(wide(path("empty.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0), E_UNEXPECTED);

    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(path("colour.png")).c_str(), 24), S_OK);
    // The first two cases have a bad argument and a writable path; the third has good arguments
    // and a folder that does not exist.
    struct Case {
        QString path;
        LONG type;
        LONG bits;
        HRESULT hr;
    } cases[] = {
        {path("x.tif"), 99, 24, E_INVALIDARG},
        {path("x.tif"), BITMAP_FILE_TIFF, 16, E_INVALIDARG},
        {path("no-such-folder/x.tif"), BITMAP_FILE_TIFF, 24, HR_ERROR_PATH_NOT_FOUND},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bitmap->SaveFile(wide(c.path).c_str(), c.type, c.bits, 0), c.hr) << c.path.toStdString();
    // A refused save must not leave a file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(path("x.tif")));
    EXPECT_FALSE(QFile::exists(path("empty.tif")));
}

TEST_F(Bitmap, FailuresAreRaisedWithTheInterface)
{
    ComPtr<IBitmap> bitmap = newBitmap();
    // The length is given because the sixth byte is zero: a constructor reading a C string would
    // stop after five bytes.
    QByteArray damaged("HVZP\x01\x00HEAD", 10);
    auto stream = MakeCom<CBytes_IStream>(&damaged);
    // The calls are wrapped in functions so that each runs inside the try block below. The picture
    // stays empty throughout, so the first case also shows that the file type is checked before
    // the emptiness: type 99 gives E_INVALIDARG, not E_UNEXPECTED.
    struct Case {
        const char *what;
        std::function<HRESULT()> call;
        HRESULT hr;
        const char *description;
    } cases[] = {
        {"file type", [&] { return bitmap->SaveFile(wide(path("x.tif")).c_str(), 99, 24, 0); }, E_INVALIDARG,
         "IBitmap: The picture cannot be written as a file of type 99."},
        {"empty picture", [&] { return bitmap->SaveFile(wide(path("x.tif")).c_str(), BITMAP_FILE_TIFF, 24, 0); },
         E_UNEXPECTED, "IBitmap: The picture is empty."},
        {"damaged stream", [&] { return bitmap->Load(stream.get(), 0); }, HR_ERROR_INVALID_DATA,
         "IBitmap: The stored picture is damaged."},
        {"null pointer", [&] { return bitmap->GetHeight(nullptr); }, E_POINTER, "IBitmap: A required pointer is null."},
    };
    for (const Case &c : cases) {
        try {
            // ComCheck throws for a failing result, so the next line is reached only when the call
            // succeeded.
            ComCheck(c.call());
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const _com_error &e) {
            EXPECT_EQ(e.Error(), c.hr) << c.what;
            // The interface, source and description come from the error information set by the
            // failing call; the result code alone could not supply them.
            EXPECT_EQ(e.GUID(), IBitmap::iid()) << c.what;
            EXPECT_EQ(e.Source(), CString("hvzImage.Bitmap")) << c.what;
            EXPECT_EQ(e.Description(), CString(c.description)) << c.what;
        }
    }
    // A file that is not loaded is a plain answer, not a failure.
    EXPECT_NO_THROW(ComCheck(bitmap->LoadFile(wide(path("missing.png")).c_str(), 24)));
}

} // namespace

// Designs drawn into new sRGB bitmaps (sizes fitted to the real page size, white where nothing is
// drawn, checked with PIL; an Adobe RGB picture against tificc) and the crop of a placement.
#include "render/devices/renderbitmap.h"

#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "model/render/colormanagementsettings.h"
#include "platform/com/comclasses.h"
#include "platform/com/variant.h"
#include "render/colour/icm.h"
#include "tests/filestore/gqvtest.h"
#include "tests/render/devicetesting.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace devicetest;

// Unit codes for the first field of sizes and frames. The frames below also use 2, which measures
// in fractions of the page: a centre of 0.25 and a width of 0.5 cover its left half.
constexpr int kInches = 3;
constexpr int kMillimetres = 4;

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put())), S_OK);
    return object;
}

// A design of the size; with a picture, one holder showing it over the frame.
ComPtr<IImage> designOf(const PageSize &size, IImage *item = nullptr,
                        const hvzImage::THvzFrame &frame = {2, 0.5, 0.5, 1, 1, 0})
{
    // Created as a bare IUnknown so that OleRun can bring the object into its running state before
    // its other interfaces are asked for.
    ComPtr<IUnknown> unknown = make<IUnknown>(CLSID_ImageDocument);
    EXPECT_EQ(OleRun(unknown.get()), S_OK);
    ComPtr<IImageItems> items;
    EXPECT_EQ(unknown.query(items), S_OK);
    ComPtr<IImage> design;
    EXPECT_EQ(unknown.query(design), S_OK);
    EXPECT_EQ(design->SetSize(&size), S_OK);
    if (item)
        EXPECT_EQ(items->Add(Variant(), nullptr, &frame, nullptr, item), S_OK);
    // Both interfaces belong to one COM object, so the item added through items is part of the
    // returned design, whose reference keeps the object alive.
    return design;
}

ComPtr<IImage> holderOf(const ComPtr<IBitmap> &picture, int colourKey = 0)
{
    const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
    EXPECT_EQ(holder->SetPicture(picture.get()), S_OK);
    ComPtr<IImage> item;
    EXPECT_EQ(holder.query(item), S_OK);
    // A key of 0 leaves the property unset. Any other value is stored on the holder as a 32-bit
    // integer and has to match a key under which the document holds a profile, as in the Adobe RGB
    // test.
    if (colourKey) {
        const Variant key{int32_t(colourKey)};
        EXPECT_EQ(item->SetProperty(u"_Ostrel_IcmTransform", &key), S_OK);
    }
    return item;
}

// The bitmap must not be null. The results of the two calls are not looked at, but a failure that
// writes nothing shows as a size of 0.
QSize sizeOf(const ComPtr<IBitmap> &bitmap)
{
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    return QSize(w, h);
}

class RenderBitmap : public gqvtest::StoreTest {
protected:
    RenderBitmap()
    {
        RegisterImagingClasses();
        // Global state: the destructor puts back the defaults, so tests that run later do not
        // inherit colour management from this fixture.
        GetColorManagementSettings().Enabled = true;
    }
    ~RenderBitmap() override { GetColorManagementSettings() = ColorManagementSettings(); }

    // The bitmap's pixels as PIL reads the PNG the bitmap writes.
    QImage pixelsOf(const ComPtr<IBitmap> &bitmap)
    {
        const QString file = dir.filePath("rendered.png");
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        QProcess python;
        python.start("/usr/bin/python3", {"-c",
                                          "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1])\n"
                                          "print(image.size[0], image.size[1])\n"
                                          "sys.stdout.buffer.write(image.convert('RGB').tobytes())",
                                          file});
        EXPECT_TRUE(python.waitForFinished(30000));
        QByteArray out = python.readAllStandardOutput();
        const int line = out.indexOf('\n');
        const QList<QByteArray> size = out.left(line).split(' ');
        const int w = size.value(0).toInt(), h = size.value(1).toInt();
        out.remove(0, line + 1);
        QImage image(w, h, QImage::Format_RGB888);
        // A byte count that does not match the size gives a null image, which also keeps the
        // copying below within the buffer.
        if (out.size() != w * h * 3)
            return {};
        // Copied row by row because QImage pads its rows to a multiple of four bytes while the
        // source rows are packed at w * 3.
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), out.constData() + y * w * 3, size_t(w) * 3);
        return image;
    }
};

TEST_F(RenderBitmap, TheBitmapHasThePagesProportionsAndIsWhiteWhereNothingIsDrawn)
{
    const QImage red = [] {
        QImage image(10, 10, QImage::Format_RGB888);
        image.fill(qRgb(200, 0, 0));
        return image;
    }();
    // A 200 x 100 mm page with a picture over its left half.
    const ComPtr<IImage> page =
        designOf({kMillimetres, 200, 100, 0}, holderOf(LoadPicture(red, dir.filePath("red.png"))).get(),
                 {2, 0.25, 0.5, 0.5, 1, 0});
    // 200 by 100 mm is two to one, so the 1000 by 1000 box yields 1000 by 500. The picture fills
    // columns 0 to 499, which leaves both white samples below outside it.
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(nullptr, page.get(), 1000, 1000);
    ASSERT_TRUE(bitmap);
    const QImage pixels = pixelsOf(bitmap);
    ASSERT_EQ(pixels.size(), QSize(1000, 500));
    EXPECT_EQ(pixels.pixel(900, 250), qRgb(255, 255, 255));
    EXPECT_EQ(pixels.pixel(999, 499), qRgb(255, 255, 255));
    // sRGB pictures pass through the built-in sRGB space to the standard sRGB profile: within one.
    EXPECT_LE(MaxDifference(pixels.copy(250, 250, 1, 1), red.copy(0, 0, 1, 1)), 1);

    struct Case {
        const char *what;
        PageSize size;
        QSize expected;
    } cases[] = {
        {"letter in inches", {kInches, 8.5, 11, 0}, QSize(773, 1000)},
        {"under an inch", {kInches, 0.5, 0.25, 0}, QSize(1000, 500)},
        {"no width", {kInches, 0, 11, 0}, QSize(1000, 1000)},
    };
    // Letter paper is bound by its height: 1000 * 8.5 / 11 = 772.7, rounded to 773. A page without
    // width has no proportions to keep and takes the whole box.
    for (const Case &c : cases)
        EXPECT_EQ(sizeOf(RenderPageToDevice(nullptr, designOf(c.size).get(), 1000, 1000)), c.expected) << c.what;

    // Without a design there is likewise no shape to fit, so the bitmap has exactly the size asked
    // for.
    const ComPtr<IBitmap> blank = RenderPageToDevice(nullptr, nullptr, 300, 200);
    ASSERT_TRUE(blank);
    const QImage white = pixelsOf(blank);
    ASSERT_EQ(white.size(), QSize(300, 200));
    QImage expected(300, 200, QImage::Format_RGB888);
    expected.fill(Qt::white);
    EXPECT_EQ(MaxDifference(white, expected), 0);
}

TEST_F(RenderBitmap, AnAdobeRgbPictureComesOutAsTificcMakesItSrgb)
{
    ASSERT_TRUE(store().CreateJob(path("bitmap.gqv"), 0, {}, false));
    // The profile is stored under the same key that the holder carries below; this link is what
    // makes the renderer treat the picture as Adobe RGB.
    ASSERT_TRUE(document->SetColorProfile(CString(kAdobe), kDocBitmapSpaceKey));
    const QImage noise = NoiseImage(64, 32);
    // A page of 64 by 32 in a 64 by 64 box comes out at 64 by 32, one bitmap pixel for each
    // picture pixel, so no resampling blurs the comparison with tificc.
    const ComPtr<IImage> page =
        designOf({0, 64, 32, 0}, holderOf(LoadPicture(noise, dir.filePath("noise.png")), kDocBitmapSpaceKey).get());
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), page.get(), 64, 64);
    ASSERT_TRUE(bitmap);
    const QImage expected = Tificc(noise, {"-i", kAdobe, "-o", "*sRGB", "-t", "0"}, dir.path());
    EXPECT_LE(MaxDifference(pixelsOf(bitmap), expected), 1);
}

TEST(CropByPlacement, Table)
{
    RegisterImagingClasses();
    QTemporaryDir dir;
    const ComPtr<IBitmap> landscape = LoadPicture(NoiseImage(1000, 800), dir.filePath("l.png"));
    const ComPtr<IBitmap> portrait = LoadPicture(NoiseImage(800, 1000), dir.filePath("p.png"));
    struct Case {
        const char *what;
        // A reference, so the table has to name pictures that outlive it, as the two locals above
        // do; a temporary would not.
        const ComPtr<IBitmap> &picture;
        PicturePlacement placement;
        QSize size; // of the crop; empty: no crop
    } cases[] = {
        {"zoom 2", landscape, {0, 0, 2.0, false, 0, 0}, QSize(500, 400)},
        {"offset 0.1, reaching beyond the picture", landscape, {0.1, 0, 1.0, false, 0, 0}, QSize(1000, 800)},
        {"trim 10 : 8 on a landscape", landscape, {0, 0, 1.0, true, 8, 10}, QSize(1000, 800)},
        {"trim 10 : 8 on a portrait", portrait, {0, 0, 1.0, true, 10, 8}, QSize(800, 1000)},
        {"trim 2 : 1 on a landscape", landscape, {0, 0, 1.0, true, 1, 2}, QSize(1000, 500)},
        {"zoom 0 shrinks to nothing", landscape, {0, 0, 0.0, false, 0, 0}, QSize()},
    };
    for (const Case &c : cases) {
        const ComPtr<IBitmap> cropped = CropBitmapByPlacement(c.picture.get(), c.placement, 0);
        if (c.size.isEmpty()) {
            EXPECT_FALSE(cropped) << c.what;
            continue;
        }
        ASSERT_TRUE(cropped) << c.what;
        // A crop is a new object even where it has the picture's full size, as with the 10 : 8
        // trims; the neutral placement further down is the exception.
        EXPECT_NE(cropped.get(), c.picture.get()) << c.what;
        EXPECT_EQ(sizeOf(cropped), c.size) << c.what;
    }
    // The crop's rectangle: zoom 2 shows the middle; an offset moves the crop off the picture, whose
    // part beyond it is filled.
    const QImage source = NoiseImage(1000, 800);
    const auto pixel = [&](const ComPtr<IBitmap> &bitmap, int x, int y) {
        MemoryTarget target(1, 1);
        const CRect from(x, y, x + 1, y + 1), to(0, 0, 1, 1);
        EXPECT_EQ(bitmap->DrawTo(target.hdc(), &to, &from, SRCCOPY), S_OK);
        return target.pixels().pixel(0, 0);
    };
    const ComPtr<IBitmap> middle = CropBitmapByPlacement(landscape.get(), {0, 0, 2.0, false, 0, 0}, 0);
    // Zoom 2 keeps 500 by 400 of 1000 by 800, starting at (1000 - 500) / 2 = 250 and (800 - 400) /
    // 2 = 200, so the last pixel is 749, 599.
    EXPECT_EQ(pixel(middle, 0, 0), source.pixel(250, 200));
    EXPECT_EQ(pixel(middle, 499, 399), source.pixel(749, 599));
    const ComPtr<IBitmap> moved = CropBitmapByPlacement(landscape.get(), {0.1, 0, 1.0, false, 0, 0}, 0);
    // An offset of 0.1 is a tenth of the width, 100 pixels, and the crop starts that far left of
    // the picture. Column 100 therefore shows source column 0, and 999 shows 899.
    EXPECT_EQ(pixel(moved, 100, 0), source.pixel(0, 0));
    EXPECT_EQ(pixel(moved, 999, 5), source.pixel(899, 5));

    // The neutral placement is the picture itself; an empty picture has no crop.
    EXPECT_EQ(CropBitmapByPlacement(landscape.get(), PicturePlacement(), 0).get(), landscape.get());
    EXPECT_FALSE(CropBitmapByPlacement(make<IBitmap>(CLSID_Bitmap).get(), {0, 0, 2.0, false, 0, 0}, 0));
}

TEST(FitItemInto, TheSizesProportionsCentredATurnedOneByItsBoundingFrame)
{
    struct Case {
        PageSize size;
        RECT expected;
    } cases[] = {
        {{3, 4, 2, 0}, {0, 25, 300, 175}},     // wide: the full width
        {{3, 2, 4, 0}, {100, 0, 200, 200}},    // tall: the full height
        {{3, 4, 2, 0.25}, {100, 0, 200, 200}}, // a quarter turn stands it up
        {{3, 4, 2, 0.5}, {0, 25, 300, 175}},   // a half turn keeps its shape
    };
    // A 4 by 2 item in 300 by 200 gets 300 by 150, with (200 - 150) / 2 = 25 above and below.
    // Turned a quarter its bounding frame is 2 by 4, so it gets 100 by 200 with 100 at either
    // side.
    for (const Case &c : cases) {
        const RECT fitted = FitItemInto(c.size, RECT{0, 0, 300, 200});
        EXPECT_EQ(fitted.left, c.expected.left) << c.size.rotation;
        EXPECT_EQ(fitted.top, c.expected.top) << c.size.rotation;
        EXPECT_EQ(fitted.right, c.expected.right) << c.size.rotation;
        EXPECT_EQ(fitted.bottom, c.expected.bottom) << c.size.rotation;
    }
    const RECT offset = FitItemInto({3, 4, 2, 0}, RECT{50, 10, 350, 210});
    EXPECT_EQ(offset.left, 50);
    EXPECT_EQ(offset.top, 35);
}

} // namespace

namespace {

// Stands in for the bitmap's class factory. COM requires the out pointer to be null on failure,
// and the code returned is the one for a class that is not registered.
HRESULT unregisteredBitmapClass(REFIID, void **ppv)
{
    *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

} // namespace

// The contract's one null: a bitmap object that cannot be made, whether the class is missing or its
// object lacks IBitmap, gives null rather than an exception.
TEST_F(RenderBitmap, NullWhenNoBitmapObjectCanBeMade)
{
    struct Case {
        const char *what;
        void (*breakClass)();
    } cases[] = {
        {"class not registered", [] { RegisterComClass(CLSID_Bitmap, &unregisteredBitmapClass); }},
        {"object without IBitmap", [] { imaging::testing::HideInterface(CLSID_Bitmap, IBitmap::iid()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.breakClass();
        ComPtr<IBitmap> bitmap;
        // The pointer is declared outside the macro so that its value can be checked after the
        // call as well as the absence of an exception.
        EXPECT_NO_THROW(bitmap = RenderItemToBitmap(nullptr, nullptr, 10, 10));
        EXPECT_FALSE(bitmap);
        // Undoes both kinds of damage whichever was done, before the next case; otherwise the
        // missing class of the first would hide what the second is meant to try.
        imaging::testing::ShowAllInterfaces();
        RegisterImagingClasses();
    }
    // The same call succeeds once the class is whole again, so the nulls above came from the
    // broken class and not from the null arguments.
    EXPECT_TRUE(RenderItemToBitmap(nullptr, nullptr, 10, 10));
}

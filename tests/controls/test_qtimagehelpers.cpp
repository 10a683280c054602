/*
 * Checks the picture helpers against independent references: named PNG pictures and loaded bitmaps
 * against pixels that PIL prints, image keys against openssl and coreutils, and delegate cells
 * against computed rectangles or the stock Qt delegate. Bitmaps reach a QImage through a processor
 * object that takes them line by line, and the tests cover that path both as a whole and by
 * calling the processor directly. Failures come out in two ways that callers must tell apart, as a
 * null image or as a raised _com_error. The tests need python3 with PIL, sh, openssl and basenc on
 * the machine.
 */
#include "controls/images/qtimagehelpers.h"

#include "controls/images/bmptoimage.h"
#include "controls/widgets/qimageitemdelegate.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "tests/model/images/countedpicture.h"
#include "tests/controls/ownerdrawshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- Named pictures ----

TEST(LoadPngResourcePixmap, FindsEveryNamedPictureWithoutCase)
{
    // Qt needs an application object before a QPixmap can be made.
    uitest::App();
    struct Case {
        const char16_t *name;
        QSize size;
    };
    // Thirteen distinct pictures, followed by two of the same names in mixed case that must find
    // the same sizes.
    const Case cases[] = {
        {u"ARROWDOWN", {9, 9}},
        {u"ARROWUP", {9, 9}},
        {u"CROSS", {16, 16}},
        {u"CROSSSMALL", {9, 9}},
        {u"GROUPFACECONFIRMED", {16, 16}},
        {u"GROUPFACEIGNORED", {16, 16}},
        {u"GROUPFACEMISRECOGNIZED", {16, 16}},
        {u"GROUPFACERECOGNIZED", {16, 16}},
        {u"IDENTIFYCOMPLETED", {16, 16}},
        {u"IDENTIFYDEFERRED", {16, 16}},
        {u"IDENTIFYIDENTIFIED", {16, 16}},
        {u"IDENTIFYSUGGESTED", {16, 16}},
        {u"IDENTIFYVOIDED", {16, 16}},
        {u"ArrowUp", {9, 9}},
        {u"identifyVoided", {16, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const QPixmap pixmap = LoadPngResourcePixmap(CString(c.name));
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), c.size);
    }
}

TEST(LoadPngResourcePixmap, PicturesEqualPilsReadingOfTheirFiles)
{
    uitest::App();
    const QString folder = QStringLiteral(TEST_SOURCE_DIR "/../../platform/ui/resources/png");
    const QStringList names = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    // Fixes the number of PNG files, so a picture added to the folder needs this count changed.
    // The loop below then loads each file by its base name in capitals.
    ASSERT_EQ(names.size(), 13);
    QProcess python;
    // Prints one line per file with each pixel as eight hex digits in the order alpha, red, green,
    // blue. That is the layout of QRgb, so the text can be parsed straight into one. The paths are
    // passed in the order of `names`, which ties line i to names[i].
    python.start(
        "/usr/bin/python3", QStringList{"-c", "import sys\nfrom PIL import Image\n"
                                              "for path in sys.argv[1:]:\n"
                                              "    im = Image.open(path).convert('RGBA')\n"
                                              "    print(' '.join('%02x%02x%02x%02x' % (a, r, g, b) for r, g, b, a in "
                                              "im.getdata()))"} +
                                [&] {
                                    QStringList paths;
                                    for (const QString &name : names)
                                        paths << folder + "/" + name;
                                    return paths;
                                }());
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // Compared premultiplied, as a pixmap keeps them, within one step of rounding.
        const QImage image = LoadPngResourcePixmap(CString(QFileInfo(names[i]).completeBaseName().toUpper()))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QStringList pixels = lines[i].split(' ');
        // Stops on a wrong size before the loops use the image's width and height to index the
        // list.
        ASSERT_EQ(pixels.size(), image.width() * image.height());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // PIL gives plain colours while the image holds premultiplied ones, so the
                // expected value is converted first: 80ff0000, half transparent red, becomes
                // 80800000.
                const QRgb expected = qPremultiply(pixels[y * image.width() + x].toUInt(nullptr, 16));
                const QRgb shown = line[x];
                // Takes the four 8-bit channels one by one. They are cast to int so that the
                // difference can go below zero before abs.
                for (int shift : {0, 8, 16, 24})
                    ASSERT_LE(std::abs(int((shown >> shift) & 0xFF) - int((expected >> shift) & 0xFF)), 1)
                        << x << ", " << y << ": " << std::hex << shown << " against " << expected;
            }
        }
    }
}

TEST(LoadPngResourcePixmap, AnUnknownNameGivesANullPixmap)
{
    uitest::App();
    // Only a whole name matches: neither the start of a name, nor a name with its file ending, nor
    // bare digits may find a picture.
    for (const char16_t *name : {u"NOSUCHPICTURE", u"", u"ARROW", u"ARROWUP.png", u"120"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_TRUE(LoadPngResourcePixmap(CString(name)).isNull());
    }
}

// ---- The image delegate ----

constexpr QRgb kWhite = 0xFFFFFFFF;
// The colour of the outline that the delegate draws around an image.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

// The cell of `data` painted by `delegate` onto white, in a 60 x 60 cell at (0, 0).
QImage paintCell(const QStyledItemDelegate &delegate, const QVariant &data, const QSize &cell = {60, 60})
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), data, Qt::DisplayRole);
    QImage canvas(cell, QImage::Format_ARGB32);
    canvas.fill(kWhite);
    QPainter painter(&canvas);
    // Only the rectangle is set, with no selected or focus state, so the cell shows nothing but
    // its data on the white canvas.
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), cell);
    delegate.paint(&painter, option, model.index(0, 0));
    // Ends the painting before the canvas is handed out, as an image should not be used while a
    // painter is still active on it.
    painter.end();
    return canvas;
}

QImage filled(int width, int height, QRgb colour)
{
    // A new QImage has undefined contents, so it must be filled before use.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(QImageItemDelegate, DrawsTheImageScaledAndOutlinedInsideItsTarget)
{
    uitest::App();
    QImageItemDelegate delegate;
    const QImage image = filled(100, 50, kRed);
    // A margin of 5 on each side leaves 50 x 50 of the cell. The 50 x 25 picture is centred in it,
    // with the odd rest rounded down: the top is 5 + (50 - 25) / 2 = 17.
    const QRect target(5, 17, 50, 25); // 100 x 50 scaled by 0.5 into the 50 x 50 free area
    struct Case {
        const char *what;
        QVariant data;
    };
    // From a list only the first image is drawn. The second one is green, a colour that no pixel
    // is allowed to have.
    const Case cases[] = {
        {"an image", QVariant::fromValue(image)},
        {"a list of images", QVariant::fromValue(QList<QImage>{image, filled(10, 10, 0xFF00FF00)})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage cell = paintCell(delegate, c.data);
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QPoint p(x, y);
                // QRect counts its last column and row as inside, so right() is 54 and bottom() is
                // 41. The outline therefore covers the outermost pixels of the picture and adds
                // nothing to its size.
                const bool edge =
                    x == target.left() || x == target.right() || y == target.top() || y == target.bottom();
                const QRgb expected = !target.contains(p) ? kWhite : edge ? kBlack : kRed;
                ASSERT_EQ(cell.pixel(p), expected) << x << ", " << y;
            }
        }
    }
}

TEST(QImageItemDelegate, CellsWithoutAnImagePaintAsTheBaseDelegate)
{
    uitest::App();
    QImageItemDelegate delegate;
    QStyledItemDelegate base;
    struct Case {
        const char *what;
        QVariant data;
    };
    // An empty list and a null image carry an image type but nothing to draw. They must fall back
    // to the base painting just as text, numbers and missing data do.
    const Case cases[] = {
        {"text", QVariant(QStringLiteral("Smith"))},
        {"a number", QVariant(42)},
        {"an empty list", QVariant::fromValue(QList<QImage>())},
        {"a null image", QVariant::fromValue(QImage())},
        {"nothing", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paintCell(delegate, c.data), paintCell(base, c.data));
    }
}

// A table of image cells as a window shows it: wide, tall and tiny pictures, a list's first picture,
// a named picture, a text cell and a selected cell. Under Xvfb only (ctest TextImageUnderXvfb).
class QtImageXvfb : public OwnerDrawXvfb {};

// Captures a real window and then checks only the first cell by computation. The other cells are
// there for the person who looks at the picture.
TEST_F(QtImageXvfb, Screenshot_ImageCells)
{
    QImage gradient(120, 40, QImage::Format_RGB32);
    // The factors keep each channel within 0 to 255: the largest values are 2 * 119 = 238 for red,
    // 100 + 3 * 39 = 217 for green and 200 for blue.
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(2 * x, 100 + 3 * y, 200 - x));
    QStandardItemModel model(2, 3);
    model.setData(model.index(0, 0), QVariant::fromValue(gradient));
    model.setData(model.index(0, 1), QVariant::fromValue(gradient.transformed(QTransform().rotate(90))));
    model.setData(model.index(0, 2), QVariant::fromValue(QList<QImage>{filled(8, 8, kRed), gradient}));
    model.setData(model.index(1, 0),
                  QVariant::fromValue(LoadPngResourcePixmap(CString(u"GROUPFACECONFIRMED")).toImage()));
    model.setData(model.index(1, 1), QStringLiteral("no picture"));
    model.setData(model.index(1, 2), QVariant::fromValue(gradient));
    QTableView view;
    // The model and the delegate are locals. The delegate is declared after the view that is its
    // parent, so it is destroyed first and the view does not delete it a second time.
    QImageItemDelegate delegate(&view);
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.horizontalHeader()->setDefaultSectionSize(100);
    view.verticalHeader()->setDefaultSectionSize(80);
    view.selectionModel()->select(model.index(1, 2), QItemSelectionModel::Select);
    view.resize(360, 220);
    view.show();
    ASSERT_TRUE(uitest::WaitExposed(&view));
    const QImage shot = grab(view, "image-cells.png");
    // The wide picture's outline, where the cell's size puts it.
    const QRect cell = view.visualRect(model.index(0, 0));
    const int freeWidth = cell.width() - 10, freeHeight = cell.height() - 10;
    // The smaller factor wins so that the whole picture fits. Here the width decides, with at most
    // 90 / 120 = 0.75 against a height factor that can reach 70 / 40 = 1.75.
    const double scale = std::min(freeWidth / 120.0, freeHeight / 40.0);
    const QSize drawn(int(120 * scale), int(40 * scale));
    // visualRect counts from the viewport, but the shot shows the whole view with its headers, so
    // the corner has to be mapped over before the margin and the centring are added.
    const QPoint topLeft = view.viewport()->mapTo(&view, cell.topLeft()) +
                           QPoint(5 + (freeWidth - drawn.width()) / 2, 5 + (freeHeight - drawn.height()) / 2);
    // Two opposite corners must be black and the pixels diagonally outside them must not be, which
    // pins both the place and the size of the outline.
    EXPECT_EQ(shot.pixel(topLeft), kBlack);
    EXPECT_EQ(shot.pixel(topLeft + QPoint(drawn.width() - 1, drawn.height() - 1)), kBlack);
    EXPECT_NE(shot.pixel(topLeft - QPoint(1, 1)), kBlack);
    EXPECT_NE(shot.pixel(topLeft + QPoint(drawn.width(), drawn.height())), kBlack);
}

// ---- Image keys ----

// The key openssl and coreutils make of `bytes`: MD5, URL-safe Base64, no "=".
QString referenceKey(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pixels");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes, which must be in the file before the shell reads it.
    file.close();
    QProcess shell;
    // The path is passed as the argument $1 and is not pasted into the command, so its characters
    // need no escaping. The "sh" before it fills $0. An MD5 of 16 bytes makes 24 Base64
    // characters, of which the last two are "=", so 22 remain once tr has removed them.
    shell.start("sh", {"-c", "openssl dgst -md5 -binary < \"$1\" | basenc --base64url | tr -d '=\\n'", "sh", path});
    EXPECT_TRUE(shell.waitForFinished(20000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return QString::fromLatin1(shell.readAllStandardOutput());
}

// An image over a buffer of its own whose line padding holds `padding`.
QImage overPaddedLines(std::vector<uchar> &buffer, int width, int height, QImage::Format format, int bytesPerPixel,
                       uchar padding)
{
    const int used = width * bytesPerPixel;
    // Rounds a line up to a multiple of four bytes: 5 pixels of 3 bytes use 15, so the stride is
    // 16 and one byte is padding.
    const int stride = (used + 3) / 4 * 4;
    // Fills everything with the padding value first. The loops then overwrite only the bytes in
    // use, so the padding is all that differs between two buffers of the same size.
    buffer.assign(size_t(stride) * height, padding);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < used; ++i)
            buffer[size_t(y) * stride + i] = uchar(7 * y + 13 * i);
    // The image refers to the buffer and does not copy it, so the caller's vector must outlive the
    // image and must not be resized meanwhile.
    return QImage(buffer.data(), width, height, stride, format);
}

TEST(MakeImageKey, EqualsMd5OfThePixelBytesInUrlSafeBase64)
{
    uitest::App();
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(30 * x, 40 * y, x * y));
    // Lines of 7 pixels with 4 bytes each take 28 bytes and need no padding, so the whole memory
    // of the image is exactly its pixel bytes.
    const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    const QString key = MakeImageKey(image);
    EXPECT_EQ(key.size(), 22);
    EXPECT_EQ(key, referenceKey(bytes));
}

TEST(MakeImageKey, PaddedLinesCountOnlyTheirPixelBytes)
{
    uitest::App();
    std::vector<uchar> first, second;
    const QImage a = overPaddedLines(first, 5, 3, QImage::Format_RGB888, 3, 0x00);
    const QImage b = overPaddedLines(second, 5, 3, QImage::Format_RGB888, 3, 0xA5);
    // Makes sure the lines really have a padding byte. Without one, the equal keys below would
    // prove nothing.
    ASSERT_EQ(a.bytesPerLine(), 16);
    EXPECT_EQ(MakeImageKey(a), MakeImageKey(b));
    QByteArray pixels;
    // Collects the 15 used bytes of each line, 45 in all, which is exactly what the key has to
    // cover.
    for (int y = 0; y < a.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(a.constScanLine(y)), 15);
    EXPECT_EQ(MakeImageKey(a), referenceKey(pixels));
}

TEST(MakeImageKey, OneChangedPixelChangesTheKey)
{
    uitest::App();
    const QImage image = filled(9, 4, 0xFF336699);
    QImage copy = image.copy();
    EXPECT_EQ(MakeImageKey(image), MakeImageKey(copy));
    // Changes the lowest bit of blue in the very last pixel, the smallest difference possible and
    // the one that a loop stopping too early would miss.
    copy.setPixel(8, 3, 0xFF336698);
    EXPECT_NE(MakeImageKey(image), MakeImageKey(copy));
}

// ---- Pictures to images ----

class BitmapToQImageTest : public ::testing::Test {
protected:
    // The class must be registered before CoCreateInstance can find it. Once for the whole suite
    // is enough.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    static ComPtr<IBitmap> newBitmap()
    {
        ComPtr<IBitmap> bitmap;
        // EXPECT is used because a gtest ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put())),
                  S_OK);
        return bitmap;
    }
    uitest::AppReady app;
    QTemporaryDir dir;
};

TEST_F(BitmapToQImageTest, AnOddWidthPictureEqualsPilsReading)
{
    // PIL writes the file and lists its pixels as it reads them back.
    const QString file = dir.filePath("odd.png");
    QProcess python;
    // Seven pixels of three bytes make 21, which is no multiple of four, so a mistake about line
    // padding would shift the colours from the second line on. PNG is lossless, so the pixels read
    // back can be compared exactly.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\nfrom PIL import Image\n"
                  "im = Image.new('RGB', (7, 5))\n"
                  "im.putdata([((x * 37) % 256, (y * 59) % 256, (x * y * 11) % 256) for y in range(5) for x in "
                  "range(7)])\n"
                  "im.save(sys.argv[1])\n"
                  "print(' '.join('%02x%02x%02x' % p for p in Image.open(sys.argv[1]).convert('RGB').getdata()))",
                  file});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(expected.size(), 35);

    ComPtr<IBitmap> picture = newBitmap();
    ASSERT_EQ(picture->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
    const QImage image = BitmapToQImage(picture);
    ASSERT_EQ(image.size(), QSize(7, 5));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(image.pixel(x, y), 0xFF000000u | expected[y * 7 + x].toUInt(nullptr, 16)) << x << ", " << y;
}

TEST_F(BitmapToQImageTest, APictureTooWideForItsLinesGivesANullImage)
{
    ComPtr<IBitmap> picture = newBitmap();
    // With three bytes a pixel, 21845 pixels take 65535 bytes, the most an unsigned 16-bit number
    // holds, and 21846 take 65538. One pixel therefore separates the null image from the full one
    // below.
    ASSERT_EQ(picture->Create(21846, 1, 24, 0), S_OK);
    QImage image;
    EXPECT_NO_THROW(image = BitmapToQImage(picture));
    EXPECT_TRUE(image.isNull());

    ASSERT_EQ(picture->Create(21845, 1, 24, 0), S_OK);
    EXPECT_EQ(BitmapToQImage(picture).size(), QSize(21845, 1));
}

// A picture whose processing fails, and whose width query fails as told.
class FailingPicture : public CountedPicture {
public:
    FailingPicture() : CountedPicture(3, 2) {}
    HRESULT widthResult = S_OK;
    // Fills in the width even when it reports a failure, so a caller has to look at the result and
    // not at the number.
    HRESULT GetWidth(LONG *width) override
    {
        CountedPicture::GetWidth(width);
        return widthResult;
    }
    HRESULT Process(IBitmapProcess *, LONG) override { return E_FAIL; }
};

TEST_F(BitmapToQImageTest, FailuresOfThePicture)
{
    // The width query succeeds here and only Process fails, which gives a null image and no
    // exception. The count of living pictures then shows that the reference was released.
    EXPECT_TRUE(BitmapToQImage(MakeCom<FailingPicture>()).isNull());
    EXPECT_EQ(CountedPicture::alive, 0);

    ComPtr<FailingPicture> failing = MakeCom<FailingPicture>();
    // The result has to be set through the concrete type, before the pointer is converted to the
    // interface that the function takes.
    failing->widthResult = E_ACCESSDENIED;
    ComPtr<IBitmap> picture = failing;
    // Gives up the second reference, so that the moved one is the last. The picture must then be
    // gone after the exception, or the count below is not 0.
    failing.reset();
    try {
        BitmapToQImage(std::move(picture));
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &e) {
        // The error keeps the code of the failed call and names the interface it came from.
        EXPECT_EQ(e.Error(), E_ACCESSDENIED);
        EXPECT_EQ(e.InterfaceName(), CString(u"IBitmap"));
    }
    EXPECT_EQ(CountedPicture::alive, 0);
    try {
        // A null picture raises E_POINTER. It is not answered with a null image.
        BitmapToQImage(nullptr);
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

TEST(CBmpToImage, AnswersTheRasterProtocolAndCountsOneIdentity)
{
    ComPtr<IBitmapProcess> processor = ComPtr<IBitmapProcess>::attach(new CBmpToImage(2, 1));
    ComPtr<IBitmapProcessRaster> raster;
    ASSERT_EQ(processor.query(raster), S_OK);
    // COM demands that each interface of an object gives the same IUnknown pointer, since that is
    // how two interfaces are recognised as one object. The raw pointers are therefore compared.
    ComPtr<IUnknown> fromRaster, fromObject;
    ASSERT_EQ(raster.query(fromRaster), S_OK);
    ASSERT_EQ(processor.query(fromObject), S_OK);
    EXPECT_EQ(fromRaster.get(), fromObject.get());
    ComPtr<IBitmap> other;
    EXPECT_EQ(processor.query(other), E_NOINTERFACE);

    struct Property {
        SHORT id;
        VARTYPE type;
        SHORT value;
    };
    // Ids 0 and 1 answer with 16-bit integers. Id 2 also succeeds but gives an empty value, so
    // S_OK alone does not mean that there is a number to read.
    for (const Property p : {Property{0, VT_I2, 0}, Property{1, VT_I2, 4}, Property{2, VT_EMPTY, 0}}) {
        VARIANT value;
        ASSERT_EQ(processor->GetProperty(p.id, &value), S_OK);
        EXPECT_EQ(value.vt, p.type) << p.id;
        if (p.type == VT_I2) {
            EXPECT_EQ(value.iVal, p.value) << p.id;
        }
    }
    // Both start at -1 so that the zeros found later must have been written by the calls.
    LONG flags = -1, options = -1;
    RasterChannels channels;
    EXPECT_EQ(raster->GetRasterFlags(&flags), S_OK);
    EXPECT_EQ(raster->GetChannels(&channels), S_OK);
    EXPECT_EQ(raster->GetRasterOptions(&options), S_OK);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(options, 0);
    EXPECT_EQ(std::make_tuple(channels.blue, channels.green, channels.red), std::make_tuple(2, 1, 0));

    // One line of two pixels and a spare byte (blue, green, red each), then rows it does not have.
    BYTE line[] = {7, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x99};
    EXPECT_EQ(raster->ProcessRaster(0, line), S_OK);
    // The cast holds because the pointer was made from a CBmpToImage above. The reference stays
    // valid only as long as `processor` keeps the object alive.
    const QImage &image = static_cast<CBmpToImage *>(processor.get())->GetImage();
    EXPECT_EQ(image.pixel(0, 0), 0xFF302010u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF605040u);
    // The object was made for one row, so 0 is the only valid index. The one past the end and a
    // negative one are both refused.
    EXPECT_EQ(raster->ProcessRaster(1, line), E_INVALIDARG);
    EXPECT_EQ(raster->ProcessRaster(-1, line), E_INVALIDARG);
}

} // namespace

/*
 * Checks that ui::Resources finds its pictures, cursors and typed data, and that a lookup for an
 * unknown number or name ends in a defined fallback. Sizes, hot spots and null results are
 * compared directly, while two tests write resource bytes to a temporary folder and let a Python
 * process with PIL read them, so that the expected pixels do not come from Qt's own decoder. Each
 * test calls uitest::App() first, because QPixmap and QCursor need a GUI application.
 */
#include "platform/ui/resources.h"

#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Resources, EveryPictureLoadsByItsKind)
{
    uitest::App();
    const QStringList all = ui::Resources::All();
    // With an empty list the loop below would pass without having loaded a single picture.
    ASSERT_FALSE(all.isEmpty());
    for (const QString &path : all) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(QPixmap(path).isNull());
    }
    EXPECT_FALSE(ui::Resources::Bitmap(134).isNull());
    EXPECT_EQ(ui::Resources::Bitmap(134).size(), QSize(11, 11));
    EXPECT_FALSE(ui::Resources::Icon(128).isNull());
    EXPECT_FALSE(ui::Resources::Png("ArrowUp").isNull());
    EXPECT_FALSE(ui::Resources::Toolbar(1).isNull());
    // An unknown number gives a null bitmap or icon, but a cursor falls back to the arrow.
    EXPECT_TRUE(ui::Resources::Bitmap(4242).isNull());
    EXPECT_TRUE(ui::Resources::Icon(4242).isNull());
    EXPECT_EQ(ui::Resources::Cursor(4242).shape(), Qt::ArrowCursor);
}

TEST(Resources, CursorsCarryTheirHotSpots)
{
    uitest::App();
    const QCursor pointer = ui::Resources::Cursor(30979);
    EXPECT_EQ(pointer.shape(), Qt::BitmapCursor);
    EXPECT_EQ(pointer.hotSpot(), QPoint(1, 1));
    EXPECT_EQ(ui::Resources::Cursor(203).hotSpot(), QPoint(16, 16));
}

// The key colours, read by PIL from the pictures as stored.
TEST(Resources, KeyColoursAsAnIndependentReaderSeesThem)
{
    uitest::App();
    QTemporaryDir dir;
    // The copy's name drops ":/" and turns the slash into an underscore, so ":/bmp/103.png"
    // becomes "bmp_103.png", the name handed to Python below.
    for (const char *name : {":/bmp/103.png", ":/tb/1.png"})
        ASSERT_TRUE(QFile::copy(name, dir.filePath(QString(name).mid(2).replace('/', '_'))));
    const char *script = "import sys\n"
                         "from PIL import Image\n"
                         "b = Image.open(sys.argv[1]).convert('RGB')\n"
                         "t = Image.open(sys.argv[2])\n"
                         "print(b.getpixel((0, 0)), t.mode, t.getpixel((0, 0)))\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, dir.filePath("bmp_103.png"), dir.filePath("tb_1.png")});
    ASSERT_TRUE(python.waitForFinished(30000));
    // The first picture is converted to RGB so that getpixel gives a colour even for a palette
    // picture. The second is left as stored, so its mode is checked too.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "(255, 0, 254) RGB (192, 192, 192)");
}

// Typed resources are found whatever the case of type and name; PIL reads the download symbol as
// the 128 x 128 RGBA picture it is.
TEST(Resources, TypedResourcesByNameWithoutRegardToCase)
{
    uitest::App();
    const QByteArray symbol = ui::Resources::Data("IMAGE", "DOWNLOAD");
    ASSERT_FALSE(symbol.isEmpty());
    EXPECT_EQ(ui::Resources::Data("image", "Download"), symbol);
    // Type and name must both match: neither a known type with another name nor a known name under
    // another type finds anything.
    EXPECT_TRUE(ui::Resources::Data("IMAGE", "UPLOAD").isEmpty());
    EXPECT_TRUE(ui::Resources::Data("ICON", "DOWNLOAD").isEmpty());
    QTemporaryDir dir;
    QFile file(dir.filePath("symbol.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(symbol);
    // Closing writes out the buffered bytes before the other process opens the file.
    file.close();
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                      "print(im.format, im.size, im.mode, im.getpixel((0, 0))[3])\n",
                                      file.fileName()});
    ASSERT_TRUE(python.waitForFinished(30000));
    // The last figure is the alpha of the top left pixel, 0 for fully transparent.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "PNG (128, 128) RGBA 0");
}

} // namespace

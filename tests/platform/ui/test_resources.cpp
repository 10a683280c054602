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
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "(255, 0, 254) RGB (192, 192, 192)");
}

} // namespace

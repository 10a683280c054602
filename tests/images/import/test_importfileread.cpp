// Reading one picture file for the import: the largest picture of a TIFF file that holds several,
// the barcode from Exif texts as exiftool writes them, a barcode the picture shows winning over its
// Exif text, progress only for files of 32 KiB and more, and files that cannot be read.
#include "images/import/importfileread.h"

#include "importfixtures.h"
#include "imaging/include/hvz/imaging.h"

#include <QTemporaryDir>

#include <vector>

namespace {

using namespace importtest;

class ImportFileReadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    // Each test gets its own fixture and so its own folder, which is why two tests can both write
    // large.bmp.
    QString file(const char *name) const { return dir.filePath(name); }
    static CSize sizeOf(IBitmap *picture)
    {
        LONG w = 0, h = 0;
        picture->GetWidth(&w);
        picture->GetHeight(&h);
        return CSize(w, h);
    }
    QTemporaryDir dir;
};

// The second and third pages tie at 1,920,000 pixels, and their swapped sides show which was
// taken. The small page comes first, so a reader that simply took page one would fail.
TEST_F(ImportFileReadTest, ReadsTheFirstOfTheLargestPictures)
{
    plain(file("a.tif"), 640, 480);
    plain(file("b.tif"), 1600, 1200);
    plain(file("c.tif"), 1200, 1600);
    tool("tiffcp", {file("a.tif"), file("b.tif"), file("c.tif"), file("three.tif")});
    const ImportFileRead read = LoadImageFile(CString(file("three.tif")), {}, nullptr);
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(sizeOf(read.picture.get()), CSize(1600, 1200));
}

TEST_F(ImportFileReadTest, BarcodeFromExifTexts)
{
    // When both texts are present, the Auxiliary item wins over the UserComment. A description
    // without that item leaves the UserComment in force: "A123" with "Model=X" gives "A123". With
    // useExif off the barcode stays empty even though the text is in the file.
    const struct {
        const char *userComment; // null: none written
        const char *description; // null: none written
        bool useExif;
        const char *barcode;
    } cases[] = {
        {"  A123, B456; C789", nullptr, true, "A123"},
        {nullptr, "Model=X; Auxiliary=F0042(Class 4),extra;", true, "F0042"},
        {"A123", "Model=X; Auxiliary=F0042(Class 4),extra;", true, "F0042"},
        {"A123", "Model=X", true, "A123"},
        {nullptr, "auxiliary=(x)", true, ""},
        {"A123", nullptr, false, ""},
    };
    plain(file("base.jpg"), 64, 48);
    int n = 0;
    // Each row tags a fresh copy of the untagged base, so no text carries over from the row
    // before. The counter matters because QFile::copy does not overwrite an existing file.
    for (const auto &c : cases) {
        const QString path = file("exif") + QString::number(n++) + ".jpg";
        QFile::copy(file("base.jpg"), path);
        QStringList args{"-q", "-overwrite_original"};
        if (c.userComment)
            args << QString("-UserComment=%1").arg(c.userComment);
        if (c.description)
            args << QString("-ImageDescription=%1").arg(c.description);
        tool("exiftool", args << path);
        ImportReadOptions options;
        options.useExif = c.useExif;
        const ImportFileRead read = LoadImageFile(CString(path), options, nullptr);
        EXPECT_TRUE(read.picture);
        EXPECT_EQ(read.barcode.toUtf8(), c.barcode) << path.toStdString();
    }
}

// The white margin keeps the bars apart from the photo around them once the code is laid over its
// centre.
TEST_F(ImportFileReadTest, PictureBarcodeWinsOverExif)
{
    tool("zint",
         {"--barcode=20", "--scale=2", "--whitesp=10", "--vwhitesp=10", "--data=/%FClass 4A", "-o", file("code.png")});
    picture(file("photo.png"), 1200, 800);
    tool("convert", {file("photo.png"), file("code.png"), "-gravity", "center", "-composite", file("shot.jpg")});
    // The tag goes into the finished JPEG, so one file carries both barcodes and only useBarcode
    // decides between them. The picture's barcode is returned with its "/%F" prefix still on.
    tool("exiftool", {"-q", "-overwrite_original", "-UserComment=EXIF1", file("shot.jpg")});
    ImportReadOptions options;
    options.useBarcode = true;
    EXPECT_EQ(LoadImageFile(CString(file("shot.jpg")), options, nullptr).barcode.toUtf8(), "/%FClass 4A");
    options.useBarcode = false;
    EXPECT_EQ(LoadImageFile(CString(file("shot.jpg")), options, nullptr).barcode.toUtf8(), "EXIF1");
}

TEST_F(ImportFileReadTest, ProgressOnlyFromThirtyTwoKiB)
{
    plain(file("small.png"), 40, 30);
    // Guards the premise of the test: if the small file reached the step size, the empty list
    // expected below would prove nothing.
    ASSERT_LT(QFileInfo(file("small.png")).size(), kImportProgressStepBytes);
    picture(file("large.bmp"), 400, 300);
    std::vector<int> steps;
    // Returning true lets the read go on; the next test returns false to end it.
    const ImportReadProgress record = [&](int percent) {
        steps.push_back(percent);
        return true;
    };
    EXPECT_TRUE(LoadImageFile(CString(file("small.png")), {}, record).picture);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(LoadImageFile(CString(file("large.bmp")), {}, record).picture);
    ASSERT_FALSE(steps.empty());
    // Equal neighbours pass this check, so a percentage may repeat but not fall, and the last one
    // must be 100.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), 100);
}

// A refused read, a file that is no picture and a missing file all end alike, with a null picture
// in the result.
TEST_F(ImportFileReadTest, StoppedOrUnreadableGivesNoPicture)
{
    picture(file("large.bmp"), 400, 300);
    int calls = 0;
    const ImportReadProgress stop = [&](int) {
        ++calls;
        return false;
    };
    EXPECT_FALSE(LoadImageFile(CString(file("large.bmp")), {}, stop).picture);
    // The first false is final: a reader that went on to a further step would have called again.
    EXPECT_EQ(calls, 1);

    QFile text(file("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing writes out the buffered text, so the read below meets the words and not an empty
    // file.
    text.close();
    EXPECT_FALSE(LoadImageFile(CString(file("notes.txt")), {}, nullptr).picture);
    EXPECT_FALSE(LoadImageFile(CString(file("missing.jpg")), {}, nullptr).picture);
}

} // namespace

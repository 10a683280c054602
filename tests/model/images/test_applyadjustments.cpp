// ApplyImageAdjustments: the order of turns and mirrors asked of a picture without IBitmapTransform,
// and the result on a real picture against Qt's own transforms.
#include "model/images/applyadjustments.h"

#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "tests/model/images/countedpicture.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A picture without IBitmapTransform that logs its turns and its raster runs (mirrors).
class LoggingPicture : public CountedPicture {
public:
    HRESULT Rotate(double t) override
    {
        // The turn is a fraction of a full circle, cut to four characters: 0.25 prints as
        // "0.250000" and is logged as "0.25". It is logged before the result is chosen, so a
        // failed turn appears too.
        calls.push_back("Rotate(" + std::to_string(t).substr(0, 4) + ")");
        return failRotate ? E_FAIL : S_OK;
    }
    // The processor is not run, only noted. A mode other than 1 is logged as "Process?", which
    // matches no expected list.
    HRESULT Process(IBitmapProcess *, LONG mode) override
    {
        calls.push_back(mode == 1 ? "Mirror" : "Process?");
        return S_OK;
    }
    std::vector<std::string> calls;
    bool failRotate = false;
};

TEST(ApplyImageAdjustments, WithoutTransformTheMirrorsAreDoneByTurnsAndARasterFlip)
{
    struct Case {
        const char *what;
        LONG orientation;
        bool vertical, horizontal, sharpen;
        std::vector<std::string> calls;
    };
    // The orientation counts quarter turns: 1 is 0.25, 3 is 0.75, and 4 is a full circle that
    // needs no call. The raster flip can mirror left-right only. A top-bottom mirror after a
    // quarter turn equals a left-right mirror before it, hence the mirror first. After a half turn
    // it is built from a quarter turn, a mirror and three quarters, whose turns add up to a full
    // circle.
    const Case cases[] = {
        {"nothing", 0, false, false, false, {}},
        {"sharpen needs the transform: nothing done", 0, false, false, true, {}},
        {"left-right", 0, false, true, false, {"Mirror"}},
        {"top-bottom with a quarter turn: mirror first", 1, true, false, false, {"Mirror", "Rotate(0.25)"}},
        {"top-bottom with three quarters, left-right", 3, true, true, false, {"Mirror", "Rotate(0.75)", "Mirror"}},
        {"top-bottom with a half turn: after the turn",
         2,
         true,
         false,
         false,
         {"Rotate(0.50)", "Rotate(0.25)", "Mirror", "Rotate(0.75)"}},
        {"four turns turn nothing", 4, false, true, false, {"Mirror"}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // A fresh picture for each row, so that its log starts empty.
        const ComPtr<LoggingPicture> picture(new LoggingPicture);
        ImageAdjustments adjustments;
        adjustments.Orientation = row.orientation;
        adjustments.FlipVertical = row.vertical;
        adjustments.FlipHorizontal = row.horizontal;
        adjustments.Sharpen.On = row.sharpen;
        // True also where nothing was done, as for sharpening alone; false is kept for a step that
        // failed.
        EXPECT_TRUE(ApplyImageAdjustments(picture.get(), adjustments));
        EXPECT_EQ(picture->calls, row.calls);
    }
}

TEST(ApplyImageAdjustments, AFailedTurnStopsWithFalse)
{
    const ComPtr<LoggingPicture> picture(new LoggingPicture);
    picture->failRotate = true;
    ImageAdjustments adjustments;
    adjustments.Orientation = 1;
    // Asked for so that its absence from the log proves that nothing runs after the failed turn.
    adjustments.FlipHorizontal = 1;
    EXPECT_FALSE(ApplyImageAdjustments(picture.get(), adjustments));
    EXPECT_EQ(picture->calls, std::vector<std::string>{"Rotate(0.25)"});
}

class RealPictures : public ::testing::Test {
protected:
    // Must come before load(), whose CoCreateInstance needs the bitmap class registered.
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A 3 x 2 picture of six different colours.
    static QImage source()
    {
        // The sides differ, so a quarter turn changes the size, and no colour repeats, so each
        // misplaced pixel shows.
        QImage image(3, 2, QImage::Format_RGB888);
        const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                                qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
        for (int i = 0; i < 6; ++i)
            image.setPixel(i % 3, i / 3, colours[i]);
        return image;
    }
    // The picture passes through a PNG file, which is lossless, so the tests can compare pixels
    // exactly.
    ComPtr<IBitmap> load(const QImage &image)
    {
        const QString file = dir.filePath("in.png");
        image.save(file);
        ComPtr<IBitmap> picture;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(picture.put())),
                  S_OK);
        // utf16() points into the string, so file has to stay alive during the call.
        EXPECT_EQ(picture->LoadFile(reinterpret_cast<LPCWSTR>(file.utf16()), 24), S_OK);
        return picture;
    }
    QImage saved(IBitmap *picture)
    {
        const QString file = dir.filePath("out.png");
        EXPECT_EQ(picture->SaveFile(reinterpret_cast<LPCWSTR>(file.utf16()), BITMAP_FILE_PNG, 24, 0), S_OK);
        // Brought back to the format of source(), because images of different formats do not
        // compare equal.
        return QImage(file).convertToFormat(QImage::Format_RGB888);
    }
    // One directory for each test, removed together with the fixture.
    QTemporaryDir dir;
};

TEST_F(RealPictures, MirrorsThenTheTurnAsQtDoesThem)
{
    ImageAdjustments adjustments;
    adjustments.Orientation = 1; // a quarter turn counter-clockwise
    adjustments.FlipVertical = 1;
    const ComPtr<IBitmap> picture = load(source());
    EXPECT_TRUE(ApplyImageAdjustments(picture.get(), adjustments));
    // mirrored(false, true) flips top to bottom. Qt turns clockwise for positive angles, so -90 is
    // the counter-clockwise quarter turn, and 3 x 2 becomes 2 x 3.
    const QImage expected = source().mirrored(false, true).transformed(QTransform().rotate(-90));
    EXPECT_EQ(saved(picture.get()), expected);
}

TEST_F(RealPictures, MirrorBitmapReversesEveryLine)
{
    const ComPtr<IBitmap> picture = load(source());
    EXPECT_TRUE(MirrorBitmap(picture.get()));
    // Lines keep their places and only their pixels are reversed: red, green, blue becomes blue,
    // green, red.
    EXPECT_EQ(saved(picture.get()), source().mirrored(true, false));
}

} // namespace

// The mask dialog: made, loaded, inverted, turned and flipped masks checked by their pixels (the
// saved picture read by python), the copy that keeps the caller's mask, and a file that cannot be
// read keeping the mask the user had.
#include "controls/options/options.h"
#include "images/imagemaskdlg.h"
#include "model/images/imagecache.h"
#include "tests/document/dialogs/dialogstest.h"
#include "tests/foundation/python.h"
#include "tests/images/view/imagesviewtest.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// Works the mask dialog through its own buttons and reads each result back as rows of grey levels.
// open() makes a dialog over a given mask or over none, press() clicks a button by its id, and
// pixels() saves a picture and lets python print its greys, so the checks do not rest on the
// program's own reading of the file. The dialogs are modeless, so a test presses and checks in
// turn and destroys the window itself at the end. The screenshot class at the end reuses all of
// this and runs only where an X server is announced.
class MaskDlgTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterImagingClasses();
    }

    // The dialog, made and shown modeless so a test can work it.
    std::unique_ptr<CImageMaskDlg> open(IBitmap *mask)
    {
        // The caller owns the dialog. A failed Create is only recorded, so a dialog object comes
        // back in that case too.
        auto dialog = std::make_unique<CImageMaskDlg>(mask);
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    static void press(CImageMaskDlg &dialog, UINT id)
    {
        // The cast is unchecked, so the id must belong to a button of this dialog. Qt ignores
        // click() on a disabled button, so a press counts only while the button is enabled.
        static_cast<QAbstractButton *>(dialog.GetDlgItem(id))->click();
    }

    // The picture's pixels as python's PIL reads the saved file: rows of grey levels.
    std::vector<std::vector<int>> pixels(IBitmap *picture)
    {
        // Every call writes the same file. That works because python has finished reading it
        // before the function returns.
        const CString file = path("probe.png");
        EXPECT_EQ(picture->SaveFile(file.GetString(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // Converting to 'L' leaves one number for each pixel, and a pixel with equal red, green
        // and blue keeps its level. Rows are joined by semicolons and values by commas, so {{160,
        // 10}, {210, 60}} is printed as 160,10;210,60.
        const QByteArray out = RunPython(QString("import numpy\nfrom PIL import Image\n"
                                                 "a = numpy.asarray(Image.open('%1').convert('L'))\n"
                                                 "print(';'.join(','.join(str(v) for v in r) for r in a))\n")
                                             .arg(file.qstring()));
        std::vector<std::vector<int>> rows;
        for (const QByteArray &line : out.trimmed().split(';')) {
            rows.emplace_back();
            for (const QByteArray &value : line.split(','))
                rows.back().push_back(value.toInt());
        }
        return rows;
    }
};

TEST_F(MaskDlgTest, MakeGivesTheGreyOfThePercentage)
{
    // The grey is the share left over from the percentage: 50 leaves 127.5, expected as 128, 0
    // leaves 255 and 100 leaves 0. An empty field counts as 0 percent. The made mask is a single
    // pixel.
    const struct {
        const char *percent;
        int grey;
    } cases[] = {{"50", 128}, {"0", 255}, {"100", 0}, {"", 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        auto dialog = open(nullptr);
        // With no mask there is nothing to invert, while Make needs none to start from.
        EXPECT_FALSE(dialog->GetDlgItem(CImageMaskDlg::IDC_INVERT)->isEnabled());
        EXPECT_TRUE(dialog->GetDlgItem(CImageMaskDlg::IDC_MAKE)->isEnabled());
        static_cast<QLineEdit *>(dialog->GetDlgItem(CImageMaskDlg::IDC_PERCENT))->setText(c.percent);
        press(*dialog, CImageMaskDlg::IDC_MAKE);
        // This one stops the test, since pixels() uses the pointer without looking at it.
        ASSERT_TRUE(dialog->GetMask());
        EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{c.grey}}));
        EXPECT_TRUE(dialog->GetDlgItem(CImageMaskDlg::IDC_INVERT)->isEnabled());
        press(*dialog, CImageMaskDlg::IDC_INVERT);
        // For 50 percent this is 255 - 128 = 127.
        EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{255 - c.grey}}));
        press(*dialog, CImageMaskDlg::IDC_NONE);
        EXPECT_FALSE(dialog->GetMask());
        EXPECT_FALSE(dialog->GetDlgItem(CImageMaskDlg::IDC_ROTATE_CW)->isEnabled());
        dialog->DestroyWindow();
    }
}

TEST_F(MaskDlgTest, AnOutOfRangePercentageMakesNothing)
{
    auto dialog = open(nullptr);
    // One past the 100 that is still accepted. The refusal shows as one message box and no mask.
    static_cast<QLineEdit *>(dialog->GetDlgItem(CImageMaskDlg::IDC_PERCENT))->setText("101");
    press(*dialog, CImageMaskDlg::IDC_MAKE);
    EXPECT_FALSE(dialog->GetMask());
    EXPECT_EQ(prompter.boxes.size(), 1u);
    dialog->DestroyWindow();
}

TEST_F(MaskDlgTest, TurnsAndFlipsKeepTheirPixels)
{
    // A 3 x 2 picture of six different greys.
    QImage grey(3, 2, QImage::Format_RGB888);
    // No two values are equal, so a pixel that lands in the wrong place always shows.
    const int values[2][3] = {{10, 60, 110}, {160, 210, 250}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            grey.setPixel(x, y, qRgb(values[y][x], values[y][x], values[y][x]));
    const IBitmapPtr mask = imagesviewtest::Picture(grey);
    // Done before the starting pixels are taken, so that later comparisons are between grey
    // pictures.
    ASSERT_EQ(mask->MakeGrey(), S_OK);
    const auto start = pixels(mask.get());
    auto dialog = open(mask.get());

    press(*dialog, CImageMaskDlg::IDC_ROTATE_CW);
    // Clockwise: the left column, read from the bottom, becomes the top row.
    EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{160, 10}, {210, 60}, {250, 110}}));
    // The second clockwise turn makes 180 degrees, and the two turns back must then restore both
    // the size and the pixels.
    press(*dialog, CImageMaskDlg::IDC_ROTATE_CW);
    press(*dialog, CImageMaskDlg::IDC_ROTATE_CCW);
    press(*dialog, CImageMaskDlg::IDC_ROTATE_CCW);
    EXPECT_EQ(pixels(dialog->GetMask()), start);
    press(*dialog, CImageMaskDlg::IDC_FLIP_X);
    EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{110, 60, 10}, {250, 210, 160}}));
    // Undoes the first flip, so that the vertical one is checked from the starting picture.
    press(*dialog, CImageMaskDlg::IDC_FLIP_X);
    press(*dialog, CImageMaskDlg::IDC_FLIP_Y);
    EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{160, 210, 250}, {10, 60, 110}}));

    // The dialog worked on a copy: the caller's mask is as it was (Cancel takes nothing back).
    press(*dialog, CImageMaskDlg::IDC_INVERT);
    EXPECT_EQ(pixels(mask.get()), start);
    dialog->DestroyWindow();
}

TEST_F(MaskDlgTest, LoadTakesAGreyPictureAndAnUnreadableFileKeepsTheMask)
{
    QImage colour(2, 1, QImage::Format_RGB888);
    // Pure red and pure blue each leave one term of the luma sum: (77 * 255 + 128) >> 8 is 77 and
    // (29 * 255 + 128) >> 8 is 29.
    colour.setPixel(0, 0, qRgb(255, 0, 0));
    colour.setPixel(1, 0, qRgb(0, 0, 255));
    ASSERT_TRUE(colour.save(path("mask.png").qstring()));
    QFile bad(path("bad.png").qstring());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    auto dialog = open(nullptr);
    // The answer for the file dialog has to be ready before the press that opens it.
    pickInDialog(path("mask.png"));
    press(*dialog, CImageMaskDlg::IDC_LOAD);
    ASSERT_TRUE(dialog->GetMask());
    // Luma (77R + 150G + 29B + 128) >> 8.
    EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{77, 29}}));
    // Loading also remembers the folder of the picked file.
    EXPECT_EQ(ImageMasksFolder.qstring(), dir.path());

    // The file exists and has a picture's extension, so it is its content that fails. The earlier
    // mask stays and no message box appears.
    pickInDialog(path("bad.png"));
    press(*dialog, CImageMaskDlg::IDC_LOAD);
    ASSERT_TRUE(dialog->GetMask());
    EXPECT_EQ(pixels(dialog->GetMask()), (std::vector<std::vector<int>>{{77, 29}}));
    EXPECT_TRUE(prompter.boxes.empty());
    dialog->DestroyWindow();
}

} // namespace

namespace {

class MaskDialogScreenshots : public MaskDlgTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns at once, so the base SetUp is not reached and the test body does not
        // run.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesCorrectionUnderXvfb";
        MaskDlgTest::SetUp();
    }
};

TEST_F(MaskDialogScreenshots, AMaskFromAGradient)
{
    QImage ramp(120, 80, QImage::Format_RGB888);
    // The brightest column is 119 * 2 = 238, which stays inside a byte.
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * 2, x * 2, x * 2));
    const IBitmapPtr mask = imagesviewtest::Picture(ramp);
    auto dialog = open(mask.get());
    dialog->show();
    dialogtest::Screenshot(*dialog, "mask-dialog-642.png", {"Set Mask", "Rotate CCW"});
    dialog->DestroyWindow();
}

} // namespace

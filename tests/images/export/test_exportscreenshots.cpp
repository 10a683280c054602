// The export dialog mid-run with its preview, and the setup dialog, under Xvfb for a person to look
// at.
#include "images/export/imagesexportsetupdlg.h"

#include "exporttest.h"

namespace {

using namespace exporttest;

class ExportScreenshots : public ExportTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function, so without the variable neither the base set-up
        // nor the test body runs.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesExportUnderXvfb";
        ExportTest::SetUp();
    }
};

TEST_F(ExportScreenshots, ExportMidRunAndSetup)
{
    // The blue value steps from 60 to 240 over the four pictures, so each can be told from the
    // others in the preview.
    for (int i = 1; i <= 4; ++i) {
        QImage pixels(300, 200, QImage::Format_RGB888);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                pixels.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 60 * i));
        fileImage(QString("shot%1.png").arg(i), pixels);
    }
    ImagesExportSettings &s = ImagesExportSettings::Get();
    s.SetFilenamePre(ImagesExportSettings::ImageType, u"img_");
    s.FilenameWidth = 4;
    open();
    dlg->show();
    bool shot = false;
    // The callback counts from zero, so position 1 is the second picture, shown as "Image 2 of 4"
    // and written as img_0002.jpg. The flag proves that the callback got there: without it, a run
    // that never reached position 1 would pass with no screenshot.
    dlg->SetAfterWrite([&](int position) {
        if (position != 1)
            return;
        shot = true;
        dialogtest::Screenshot(*dlg, "export-running.png",
                               {"Export images", "img_0002.jpg", "Image 2 of 4", "Current file"});
    });
    start(out());
    EXPECT_TRUE(shot);

    CImagesExportSetupDlg setup(document.get(), nullptr);
    run<CImagesExportSetupDlg>(setup, [](CImagesExportSetupDlg &d) {
        dialogtest::Screenshot(d, "export-setup.png", {"Images Export Setup", "img_0003.jpg", "Filename"});
        d.EndDialog(IDCANCEL);
    });
}

} // namespace

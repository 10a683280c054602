// Pictures of the images view for a person to look at (ctest ImagesViewUnderXvfb writes them to
// build/screenshots/images-view): a 4 x 3 page with no tool, with the crop tool (head oval, guides
// and outward markers), with the height tool's mark lines, with file-name labels, and with the
// cell-size picker open over it. Also the keys typed by xdotool on a US layout, so that punctuation
// takes the real key path.
#include "tests/images/view/imagesviewtest.h"

#include "controls/appchannel.h"
#include "controls/grid/cellsizectl.h"
#include "controls/options/options.h"
#include "foundation/events/events.h"
#include "model/images/aspectratios.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

using namespace imagesviewtest;

// A photograph-like picture: a sky-to-ground gradient with a head-and-shoulders figure.
QImage portrait(int w, int h, int hue)
{
    // The image starts with undefined pixels, and the gradient fill covers its whole rectangle, so
    // none of them show. hue has to stay within 0 to 359, the range QColor::fromHsv takes.
    QImage pixels(w, h, QImage::Format_RGB888);
    QPainter p(&pixels);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 235));
    sky.setColorAt(1, QColor::fromHsv(hue, 160, 120));
    p.fillRect(pixels.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 60, 90));
    // Shoulders first: the ellipse runs from 0.62 h to 1.22 h, so the lower edge of the picture
    // cuts it off. The head, from 0.18 h to 0.64 h, is painted after it and covers the slight
    // overlap.
    p.drawEllipse(QRectF(w * 0.15, h * 0.62, w * 0.7, h * 0.6));
    p.setBrush(QColor(235, 200, 170));
    p.drawEllipse(QRectF(w * 0.33, h * 0.18, w * 0.34, h * 0.46));
    return pixels;
}

// Fixture of a document with 14 pictures in varied states, shown in a 4 x 3 grid. The tests rely
// on the state SetUp gives to particular ids, so changing one there can change what a test
// expects.
class ImagesViewScreenshots : public ImagesViewTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is then not run.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesViewUnderXvfb";
        ImagesViewTest::SetUp();
        // Kept because tests change the application's shared options record; TearDown puts this
        // copy back.
        m_options = GetOptions().record;
        for (int i = 0; i < 14; ++i) {
            // True for i = 3, 8 and 13, so wide pictures are mixed in with tall ones.
            const bool landscape = i % 5 == 3;
            // Names run from IMG_1001.JPG to IMG_1014.JPG and hues from 0 to 13 * 25 = 325.
            // Fourteen pictures are two more than the grid's 12 cells.
            ids.push_back(groupImage(QString("IMG_%1.JPG").arg(1001 + i).toUtf8().constData(),
                                     landscape ? portrait(300, 200, i * 25) : portrait(200, 300, i * 25)));
        }
        CAspectRatios guides;
        CAspectRatioGuide eight;
        eight.Description = CString("8x10");
        eight.X = 4;
        eight.Y = 5;
        eight.Color = 0x00C0FF;
        CAspectRatioGuide five;
        five.Description = CString("5x7");
        five.X = 5;
        five.Y = 7;
        five.Color = 0xFFFF00;
        guides.Guides = {eight, five};
        guides.HeadGuide.IsOn = true;
        document->SetAspectRatios(-1, guides);
        CImageCropScale smaller;
        smaller.scale = 0.8;
        document->SetImageCropScale(ids[1], smaller);
        // KeysTypedOnAUsLayout turns this picture on from 80 to 75.
        document->SetImageRotation(ids[2], 80);
        document->SetImageOff(ids[4], true);
        const CString folder = store().AddFolder(CString(), CString("Room 1"), CDetailsValues());
        store().SetFolderImage(folder, ids[5]);
        CImageMarks marks;
        marks.head = 0.86;
        marks.feet = 0.05;
        for (const CString &id : ids)
            document->SetImageMarks(id, marks);
        makeView(-1, QSize(900, 720));
        view->GetCellLayout().Arrange = true;
        view->GetCellLayout().NoAcross = 4;
        view->GetCellLayout().NoDown = 3;
        view->UpdateCellGrid();
        view->setWindowTitle("Images");
        view->show();
        ASSERT_TRUE(uitest::WaitExposed(view.get()));
    }
    void TearDown() override
    {
        GetOptions().record = m_options;
        ImagesViewTest::TearDown();
    }

    // Draws every cell with its picture, then writes the window's picture.
    QImage shoot(const char *name)
    {
        drawAll();
        const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        const QImage shot = uitest::ExpectWindowShot(*view, folder + "/" + name);
        EXPECT_FALSE(view->GetList().HasPendingCells()) << "every picture drawn";
        return shot;
    }

    // Broadcasts idle time until no cell is waiting for its picture, at most 50 times. The limit
    // turns a cell that never finishes into a failed check in shoot instead of an endless loop.
    // The last processEvents delivers events that are still queued.
    void drawAll()
    {
        view->GetList().RedrawCtlNow();
        for (int i = 0; i < 50 && view->GetList().HasPendingCells(); ++i)
            AppChannel().Broadcast(IdleTimeEvent());
        QCoreApplication::processEvents();
    }

    std::vector<CString> ids;

private:
    COptions::Record m_options;
};

// Each later shot is compared with the plain one, so everything but the tool or option under test
// has to stay the same between them, including the selection.
TEST_F(ImagesViewScreenshots, FourByThreePages)
{
    view->SelectImages({ids[0], ids[6]});
    EXPECT_EQ(view->GetList().GetColumns(), 4);
    EXPECT_EQ(view->GetList().GetRows(), 3);
    const QImage plain = shoot("no-tool.png");
    view->SetTool(CImagesView::ToolCrop);
    EXPECT_NE(shoot("crop-tool.png"), plain) << "the overlays show";
    view->SetTool(CImagesView::ToolHeight);
    EXPECT_NE(shoot("height-tool.png"), plain) << "the mark lines show";
    // Without this the height tool's lines would still be there, and the labels check could pass
    // without labels.
    view->SetTool(CImagesView::ToolNone);
    GetOptions().record.ViewImageTags = true;
    EXPECT_NE(shoot("file-labels.png"), plain) << "the labels show";
}

TEST_F(ImagesViewScreenshots, TheCellSizePickerOpenOverTheView)
{
    const QString file = qEnvironmentVariable("TESSALIN_SCREENSHOTS") + "/cell-size-picker.png";
    drawAll();
    QRect pickerArea;
    // Set before the command runs, since the code after ExecuteCommand reads the file and
    // pickerArea without waiting: this lambda has to run, and close the picker, while that call is
    // still in progress.
    QTimer::singleShot(300, [&] {
        CCellSizeCtl *picker = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = dynamic_cast<CCellSizeCtl *>(w); p && p->isVisible())
                picker = p;
        ASSERT_TRUE(picker) << "the picker is open";
        // Runs the event loop a little longer so the picker can be painted before the screen is
        // captured.
        QTest::qWait(200);
        pickerArea = picker->frameGeometry();
        // The picker may reach outside the view, so the capture takes in both. With the view at
        // (100, 50) sized 900 x 720 and a picker at (120, 700) sized 200 x 150, the crop is
        // 900x800+100+50, and the picker lies at (20, 650) within the shot.
        const QRect shown = view->frameGeometry().united(pickerArea);
        // Captures the root window, because the view and the picker are separate top-level
        // windows. execute blocks until import ends, so the picker is still open during the
        // capture.
        EXPECT_EQ(
            QProcess::execute(
                "import", {"-window", "root", "-crop",
                           QString("%1x%2+%3+%4").arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y()),
                           "+repage", file}),
            0);
        pickerArea.translate(-shown.topLeft());
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_TRUE(ui::ExecuteCommand(*view, 33014));
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    uitest::ExpectAreaShows(shot, pickerArea);
    EXPECT_EQ(view->GetList().GetColumns(), 4) << "Escape keeps the grid";
}

TEST_F(ImagesViewScreenshots, KeysTypedOnAUsLayout)
{
    ASSERT_EQ(QProcess::execute("setxkbmap", {"us"}), 0);
    // Records the colour steps the document announces, as pairs of correction and amount in order
    // of arrival.
    struct Steps : EventSink {
        int OnEvent(EventSource *, Event &event) override
        {
            if (auto *step = dynamic_cast<ImageDoColorCorrectEvent *>(&event))
                seen.emplace_back(step->correction, step->amount);
            return 0;
        }
        std::vector<std::pair<int, int>> seen;
    } steps;
    document->Attach(&steps);
    GetOptions().record.ImagesCorrectUseDevice = true;
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->GetList().setFocus();
    // The keys below act on the selection and tool left by the ones before, so their order
    // matters.
    view->SelectImage(ids[1]);
    // Types through the X server and waits until the keys' effect shows: a loaded machine may deliver
    // them late.
    const auto type = [&](const char *keys, const std::function<bool()> &done) {
        // Keys go to the focus window: make sure it is still ours.
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        if (!view->GetList().hasFocus())
            view->GetList().setFocus();
        QProcess xdotool;
        // The command line is split at spaces, so each key becomes its own argument and xdotool
        // types them in turn, 30 ms apart.
        xdotool.start("xdotool", QString("key --delay 30 %1").arg(keys).split(' '));
        // qWaitFor keeps the event loop going, so the view can handle keys while xdotool is still
        // typing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(xdotool.exitCode(), 0) << keys;
        EXPECT_TRUE(QTest::qWaitFor(done, 10000)) << keys;
    };
    // The wait ends at four or more steps, and the exact comparison then catches a surplus one.
    // Period gives {4, 1} and comma {4, -1}; with shift the correction is 5 instead of 4.
    type("period shift+period comma shift+comma", [&] { return steps.seen.size() >= 4; });
    EXPECT_EQ(steps.seen, (std::vector<std::pair<int, int>>{{4, 1}, {5, 1}, {4, -1}, {5, -1}}));
    type("semicolon", [&] { return document->IsImageOff(ids[1]); });
    type("grave", [&] { return !document->IsImageOff(ids[1]); });
    type("shift+grave", [&] { return document->IsImageTagged(ids[1]); });
    // Two steps forward from ids[1] give ids[3]; slash then goes one back to ids[2], the picture
    // the crop and rotation keys work on.
    type("backslash backslash", [&] { return view->GetSelectedIds() == IdList{ids[3]}; });
    type("slash", [&] { return view->GetSelectedIds() == IdList{ids[2]}; });
    type("bracketright", [&] { return view->GetTool() == CImagesView::ToolCrop; });
    // Down is typed last, so once y has changed x can be checked too.
    type("ctrl+Right ctrl+Down", [&] { return document->GetImageCropScale(ids[2]).y != 0; });
    EXPECT_NEAR(document->GetImageCropScale(ids[2]).x, 0.01, 1e-9);
    EXPECT_NEAR(document->GetImageCropScale(ids[2]).y, 0.01, 1e-9);
    type("ctrl+shift+Right", [&] { return document->GetImageRotation(ids[2]) != 80; });
    EXPECT_EQ(document->GetImageRotation(ids[2]), 80 - 5);
    type("bracketright", [&] { return view->GetTool() == CImagesView::ToolNone; });
    // steps is local to this test while the document belongs to the fixture, so the sink is
    // detached before it goes out of scope.
    document->Detach(&steps);
}

} // namespace

// Pictures of the chroma-key tool for a person to look at (ctest ImagesKeyerUnderXvfb writes them to
// build/screenshots/images-keyer): the bar with each of its pages, a 3 x 2 page of green-screen
// pictures in each view mode, and a marquee being drawn.
#include "tests/images/chromakey/keyertest.h"

#include "foundation/events/events.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

namespace {

using namespace keyertest;

// A portrait over a green screen, with a little spill on the subject's edge.
QImage portrait(int w, int h, int hue)
{
    // Every pixel starts as screen colour, and the two ellipses are then painted over it.
    QImage pixels = Solid(w, h, kScreen);
    QPainter p(&pixels);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 160, 90), 3));
    p.setBrush(QColor::fromHsv(hue, 120, 110));
    // The body starts at 0.62 of the height and is 0.6 high, so it runs past the bottom edge: at
    // 260 rows it spans about 161 to 317 and is cut off at 260. The head is painted afterwards so
    // that it covers the top of the body where they overlap.
    p.drawEllipse(QRectF(w * 0.15, h * 0.62, w * 0.7, h * 0.6));
    p.setBrush(QColor(235, 200, 170));
    p.drawEllipse(QRectF(w * 0.33, h * 0.18, w * 0.34, h * 0.46));
    return pixels;
}

class KeyerScreenshots : public KeyerTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so neither the base SetUp nor the test body runs, though
        // TearDown still does.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesKeyerUnderXvfb";
        KeyerTest::SetUp();
        const IBitmapPtr sky = Picture(Solid(40, 30, qRgb(90, 140, 230)));
        const CString background = document->AddBackground(sky.get(), CString("SKY"));
        for (int i = 0; i < 6; ++i) {
            // Names run from KEY_101.JPG to KEY_106.JPG, and hues from 0 to 250 in steps of 50, so
            // the six cells can be told apart in the pictures.
            ids.append(groupImage(QString("KEY_%1.JPG").arg(101 + i).toUtf8().constData(), portrait(200, 260, i * 50)));
            const IBitmapPtr picture = Picture(portrait(200, 260, i * 50));
            ComPtr<IBitmapSampler> sampler;
            picture.query(sampler);
            const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
            k->AutoCompute(sampler.get(), 0, 0);
            document->SetImageChromaKey(ids.back(), profileKey(keyer::TakeProfile(k.get())));
            document->SetImageBackground(ids.back(), background);
            document->SetImageBackgroundOn(ids.back(), true);
        }
        document->CloseUndoStep();
        makeView(-1, QSize(1000, 720));
        // Three across and two down give six cells, one for each picture added above.
        view->GetCellLayout().Arrange = true;
        view->GetCellLayout().NoAcross = 3;
        view->GetCellLayout().NoDown = 2;
        view->SetTool(CImagesView::ToolChromaKey);
        view->UpdateCellGrid();
        view->setWindowTitle("Images - chroma key");
        view->show();
        // A window that is never exposed fails here as a fatal error, and the test body is then
        // not run.
        ASSERT_TRUE(uitest::WaitExposed(view.get()));
        view->SelectImage(ids[0]);
    }

    QImage shoot(const char *name)
    {
        // Cells may still be pending after the redraw, and idle events are sent until none is
        // left. The limit of 50 keeps a cell that never finishes from hanging the test; the shot
        // is then taken with it unfinished.
        view->GetList().RedrawCtlNow();
        for (int i = 0; i < 50 && view->GetList().HasPendingCells(); ++i)
            AppChannel().Broadcast(IdleTimeEvent());
        QCoreApplication::processEvents();
        const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        return uitest::ExpectWindowShot(*view, folder + "/" + name);
    }
};

TEST_F(KeyerScreenshots, TheBarWithEachPage)
{
    view->SetKeyerViewMode(keyer::ViewKeyed);
    view->SetKeyerOperation(keyer::OpAutoCompute);
    EXPECT_TRUE(bar().GetAutoCompute().isVisible());
    shoot("bar-auto-compute.png");
    view->SetKeyerOperation(keyer::OpFineTune);
    // Gives the swatch a colour before the shot; the check below expects it to be valid.
    bar().GetFineTune().SetSample(LONG(RGB(70, 160, 80)));
    EXPECT_TRUE(bar().GetFineTune().isVisible());
    EXPECT_FALSE(bar().GetAutoCompute().isVisible());
    EXPECT_TRUE(bar().GetFineTune().GetSwatch().Valid);
    const QImage fineTune = shoot("bar-fine-tune.png");
    // The bar paints its own background: the view under it paints nothing, and neither the screen's
    // earlier pixels nor the page shown before may stay there.
    const QRect separator = bar().GetDlgItem(CImageKeyerDlg::IDC_SEPARATOR)->geometry();
    // The point lies two pixels left of the separator at its middle height, where only the bar's
    // background shows. It is mapped from the bar to the view, then scaled to the shot's device
    // pixels: at a ratio of 2, (100, 20) is read at (200, 40).
    const QPoint gap = bar().mapTo(view.get(), QPoint(separator.left() - 2, separator.center().y()));
    EXPECT_EQ(fineTune.pixelColor(gap * view->devicePixelRatioF()).rgb(),
              bar().palette().color(QPalette::Window).rgb());
    view->SetKeyerOperation(keyer::OpPickSpill);
    bar().GetSpillPage().SetColour(RGB(200, 120, 60));
    EXPECT_TRUE(bar().GetSpillPage().isVisible());
    shoot("bar-spill-colour.png");
}

TEST_F(KeyerScreenshots, APageInEachViewMode)
{
    const char *names[] = {"mode-0-unkeyed.png", "mode-1-matte.png", "mode-2-keyed.png", "mode-3-background.png"};
    // Starts as a null image, so the first comparison passes for any real shot. Each later mode is
    // compared only with the one just before it.
    QImage previous;
    for (int mode = 0; mode < keyer::kViewModes; ++mode) {
        view->SetKeyerViewMode(mode);
        const QImage shot = shoot(names[mode]);
        EXPECT_NE(shot, previous) << mode;
        previous = shot;
    }
}

TEST_F(KeyerScreenshots, AMarqueeBeingDrawn)
{
    view->SetKeyerViewMode(keyer::ViewKeyed);
    view->SetKeyerOperation(keyer::OpGarbageArea);
    QWidget *grid = view->GetList().viewport();
    // The drag is set out as fractions of the picture inside the first cell, not of the cell. For
    // a 160 x 200 picture at the origin it runs from (20, 20) to (100, 100).
    const QRect p = view->PreviewRect(ids[0], view->GetList().GetCellRect(0));
    const QPoint from(p.left() + p.width() / 8, p.top() + p.height() / 10);
    const QPoint to(p.left() + p.width() * 5 / 8, p.top() + p.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, grid->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    // A move names no button of its own and reports the left one as held. sendEvent delivers at
    // once, so the marquee can be checked straight after it.
    QMouseEvent move(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    EXPECT_TRUE(view->IsMarqueeActive());
    QCoreApplication::processEvents();
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    uitest::ExpectWindowShot(*view, folder + "/marquee.png");
    // No release is ever sent: the shot is taken in mid-drag, and Escape is what ends the marquee.
    QTest::keyClick(&view->GetList(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsMarqueeActive());
}

} // namespace

/*
 * Tests a hue strip control through a dialog that records the hue on each change notification. The
 * fixture creates and paints the swatch, then the tests either send it mouse events or grab its
 * picture. The strip's pixels are compared, by an external Python script, with reference colours
 * for both the enabled and the disabled look. The last test takes pictures of a dialog on a
 * display and checks that the two looks differ.
 */
#include "controls/widgets/sepiahueswatchctl.h"

#include "platform/ui/dialogs/dialogunits.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr UINT kId = 1333;

// A dialog that counts the swatch's change notifications.
class Dialog : public ui::Wnd {
public:
    Dialog()
    {
        // Reads the hue back from the control instead of from the notification, so the swatch must
        // have stored its new hue before it notifies.
        OnEnChange(kId, [this] { hues.push_back(swatch->GetHue()); });
    }
    // Not owned. It must be set before the first notification, because the handler dereferences it
    // without a check.
    CSepiaHueSwatchCtl *swatch = nullptr;
    std::vector<int> hues;
};

class HueSwatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.swatch = &swatch;
        swatch.Create(0, CRect(10, 10, 130, 36), &dialog, kId);
        dialog.resize(200, 60);
        dialog.show();
        // Lets the first paint happen here, which is what fills the enabled strip that a later
        // test expects to find cached.
        QCoreApplication::processEvents();
    }
    void mouse(QEvent::Type type, int x, Qt::MouseButtons buttons)
    {
        const QPointF at(x, 8);
        // Qt names the button that caused an event separately from those held down: a move has no
        // causing button, and a release no longer lists its own among the held ones.
        QMouseEvent event(type, at, at, QPointF(swatch.mapToGlobal(at.toPoint())),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&swatch, &event);
    }

    uitest::AppReady app;
    // Members are destroyed in reverse order, so the swatch goes before the dialog it was created
    // in and the application object goes last.
    Dialog dialog;
    CSepiaHueSwatchCtl swatch;
};

TEST_F(HueSwatchTest, BothLooksEqualColorsysWithinOne)
{
    QTemporaryDir dir;
    const int w = 116, h = 22; // the client inset twice by one pixel
    swatch.SetHue(180);
    const int m = int((ui::GetDialogBaseUnits() & 0xFFFF) * 6 * 0.25);
    // The strip spans 400 units, the 360 hues plus 20 at each end, so hue 180 lies at 116 * 200 /
    // 400 = 58. With a base unit of 8 the marker is 12 wide and starts at 52.
    const int markerLeft = w * (180 + 20) / 400 - m / 2;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        swatch.EnableWindow(enabled);
        const QImage picture = swatch.grab().toImage().convertToFormat(QImage::Format_RGB888);
        EXPECT_TRUE(swatch.IsStripCached(enabled));
        // The marker covers some columns: check the strip left and right of it.
        for (auto part : {std::make_pair(0, markerLeft), std::make_pair(markerLeft + m, w)}) {
            const QString file = dir.filePath(QString("strip-%1-%2.ppm").arg(enabled).arg(part.first));
            // The part in its place within a strip-sized picture, so columns keep their x.
            QImage padded(w, h, QImage::Format_RGB888);
            padded.fill(Qt::black);
            // The copy starts at 2 to skip the inset, while the drawing keeps the column's place
            // in the strip. The temporary painter ends with this statement, before the picture is
            // saved.
            QPainter(&padded).drawImage(part.first, 0, picture.copy(2 + part.first, 2, part.second - part.first, h));
            ASSERT_TRUE(padded.save(file, "PPM"));
            QProcess python;
            python.start("/usr/bin/python3",
                         {QString(TEST_SOURCE_DIR) + "/hue_reference.py", file, QString::number(part.first), "0",
                          QString::number(part.second - part.first), QString::number(h),
                          QString::number(enabled ? 1 : 0), QString::number(w)});
            ASSERT_TRUE(python.waitForFinished(30000));
            EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString();
        }
    }
}

TEST_F(HueSwatchTest, EachLookIsGeneratedOnceOnItsFirstPaint)
{
    EXPECT_TRUE(swatch.IsStripCached(true));
    EXPECT_FALSE(swatch.IsStripCached(false));
    swatch.EnableWindow(false);
    // The repaint after disabling is deferred, so the grey strip exists only once events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(swatch.IsStripCached(false)) << "disabling switches to the grey look at the next paint";
}

TEST_F(HueSwatchTest, DraggingSetsTheHueAndNotifiesOnlyOnChange)
{
    struct Step {
        const char *what;
        QEvent::Type type;
        int x;
        int hue;
        std::vector<int> notified;
    };
    // The steps build on each other: each starts from the hue and the button state left by the one
    // before, and the notified list is the whole history so far.
    const Step steps[] = {
        {"a move without the button does nothing", QEvent::MouseMove, 60, 0, {}},
        {"a press at the far right gives 359", QEvent::MouseButtonPress, 119, 359, {359}},
        {"beyond the right edge stays 359, nothing sent", QEvent::MouseMove, 400, 359, {359}},
        {"the middle", QEvent::MouseMove, 58, 180, {359, 180}},
        {"the same hue again sends nothing", QEvent::MouseMove, 58, 180, {359, 180}},
        {"left of the control clamps to 0", QEvent::MouseMove, -30, 0, {359, 180, 0}},
        {"the release handles its point", QEvent::MouseButtonRelease, 30, 83, {359, 180, 0, 83}},
        {"after the release moves do nothing", QEvent::MouseMove, 90, 83, {359, 180, 0, 83}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        mouse(s.type, s.x, s.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton));
        EXPECT_EQ(swatch.GetHue(), s.hue);
        EXPECT_EQ(dialog.hues, s.notified);
    }
}

TEST(HueSwatch, HueAtTheEdges)
{
    struct Case {
        int x, width, hue;
    };
    // The expected hues agree with x * 400 / (width - 4) - 20, cut to 0..359. For width 120, x 7
    // gives 24 - 20 = 4, x 6 gives 20 - 20 = 0, and x 119 gives 390, cut to 359.
    for (const Case &c : {Case{0, 120, 0}, Case{119, 120, 359}, Case{58, 120, 180}, Case{-5, 120, 0}, Case{5, 120, 0},
                          Case{6, 120, 0}, Case{7, 120, 4}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(CSepiaHueSwatchCtl::HueAt(c.x, c.width), c.hue);
    }
}

} // namespace

#include "tests/controls/ownerdrawshots.h"

namespace {

TEST_F(OwnerDrawXvfb, HueSwatchEnabledAndDisabled)
{
    ui::Wnd dialog;
    dialog.resize(260, 80);
    CSepiaHueSwatchCtl swatch;
    swatch.Create(0, CRect(20, 20, 240, 50), &dialog, 1);
    swatch.SetHue(30);
    dialog.show();
    EXPECT_TRUE(uitest::WaitExposed(&dialog));
    const QImage enabled = grab(dialog, "hueswatch-enabled.png");
    uitest::ExpectAreaShows(enabled, swatch.geometry());
    swatch.EnableWindow(false);
    // Without this the second picture could still show the enabled look.
    QCoreApplication::processEvents();
    const QImage disabled = grab(dialog, "hueswatch-disabled.png");
    EXPECT_TRUE(enabled.copy(swatch.geometry()) != disabled.copy(swatch.geometry())) << "disabled looks enabled";
}

} // namespace

/*
 * Loads toolbar strips into CAlphaToolBar and checks the normal, hot and disabled pictures it
 * derives, first on single pixels, then on whole strips against ImageMagick, and last on the icons
 * that the buttons show. Each loading test first registers a table of command ids and a strip
 * under a number, then asks the bar to load that number; a load reads whatever is registered at
 * that moment. The registrations are shared by the whole process, so the fixture overwrites its
 * entry after each test. The final test draws its own strip and writes enlarged sheets for a
 * person to look at.
 */
#include "controls/widgets/alphatoolbar.h"

#include "platform/graphics/dc.h"
#include "tests/controls/controlshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QAction>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// MissingTableOrStripLoadsNothing takes kTable + 1 as a number without a table, while
// ToolbarStrips registers it, so that test must not follow ToolbarStrips in one process.
constexpr UINT kTable = 9001;

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}
// Pixmaps keep premultiplied colours: pictures are compared in that form.
QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Runs ImageMagick's convert with `arguments`; true when it succeeded.
bool convert(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("convert"), arguments);
    // waitForFinished also returns false when the program could not be started, so a machine
    // without ImageMagick fails here with a message instead of comparing absent files.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "convert " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Every pixel of `actual` within one of `expected` in each channel, skipping pixels that are fully
// transparent in `expected`; answers how many were compared.
int compareWithinOne(const QImage &actual, const QImage &expected)
{
    // A size mismatch is reported but does not stop the function, so the loops are bounded by the
    // smaller of both sizes to keep pixel() in range.
    EXPECT_EQ(actual.size(), expected.size());
    int compared = 0;
    for (int y = 0; y < qMin(actual.height(), expected.height()); ++y)
        for (int x = 0; x < qMin(actual.width(), expected.width()); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            // The actual pixel is not looked at here, so a caller that cares whether it is
            // transparent too has to check that itself.
            if (qAlpha(e) == 0)
                continue;
            ++compared;
            // Colours may differ by one because the two sides round differently; alpha is only
            // carried over, so it must match exactly.
            if (qAbs(qRed(a) - qRed(e)) > 1 || qAbs(qGreen(a) - qGreen(e)) > 1 || qAbs(qBlue(a) - qBlue(e)) > 1 ||
                qAlpha(a) != qAlpha(e)) {
                // Stops at the first bad pixel, so a wrong strip gives one message and not
                // hundreds; the count returned is then short as well.
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a << " expected " << e;
                return compared;
            }
        }
    return compared;
}

class AlphaToolBarTest : public ::testing::Test {
protected:
    // Replaces the test's entry with one that has no buttons and no strip, as a registered path
    // may lie in a temporary directory that is gone once the test ends.
    void TearDown() override { toolbar::RegisterToolbarResource({kTable, 16, 16, {}, QString()}); }

    // Must stay above bar: members are built in this order and destroyed in reverse, and a widget
    // needs the application around it for its whole life.
    uitest::AppReady app;
    CAlphaToolBar bar;
};

// The values the derivation rule gives for grey pixels, computed by hand.
TEST(AlphaToolBarPixels, DerivedValuesOfGreys)
{
    struct Case {
        const char *what;
        QRgb pixel;
        int hot;
        int disabled;
    };
    // The results are cut, not rounded. For 64, hot is 255 * (64/255)^1.4 = 36.8, giving 36, and
    // disabled is 255 * sqrt(64/255) = 127.7, giving 127. Black and white are fixed points of both
    // curves.
    const Case cases[] = {
        {"white", qRgba(255, 255, 255, 255), 255, 255},
        {"dark grey", qRgba(64, 64, 64, 255), 36, 127},
        {"black", qRgba(0, 0, 0, 255), 0, 0},
        {"half transparent grey keeps alpha", qRgba(64, 64, 64, 128), 36, 127},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRgb hot = toolbar::HotPixel(c.pixel), disabled = toolbar::DisabledPixel(c.pixel);
        EXPECT_EQ(qRed(hot), c.hot);
        EXPECT_EQ(qBlue(hot), c.hot);
        EXPECT_EQ(qRed(disabled), c.disabled);
        EXPECT_EQ(qGreen(disabled), c.disabled);
        EXPECT_EQ(qAlpha(hot), qAlpha(c.pixel));
        EXPECT_EQ(qAlpha(disabled), qAlpha(c.pixel));
    }
}

// Hot and disabled strips equal ImageMagick's gamma 1/1.4 and Rec. 601 luma with gamma 2, for a
// strip with alpha and for one without (whose light grey stays transparent in all three).
TEST_F(AlphaToolBarTest, HotAndDisabledEqualImageMagick)
{
    QTemporaryDir dir;
    const QString plasma = dir.filePath("plasma.png");
    // The fixed seed gives the same picture on each run with the same ImageMagick. 48 x 16 is
    // three 16 x 16 images, one for each non-zero id in the table registered below.
    ASSERT_TRUE(convert({"-seed", "7", "-size", "48x16", "plasma:fractal", "-depth", "8", plasma}));
    struct Case {
        const char *what;
        QStringList make; // arguments after the plasma picture
        // Also selects the PNG24 or PNG32 writer and names the files, so the two cases do not
        // overwrite each other.
        int depth;
    };
    const Case cases[] = {
        {"32-bit with alpha",
         {"(", "-size", "48x16", "gradient:white-gray30", ")", "-alpha", "off", "-compose", "CopyOpacity",
          "-composite"},
         32},
        {"24-bit with light grey", {"-fill", "rgb(192,192,192)", "-draw", "rectangle 0,0 47,3"}, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString strip = dir.filePath(QStringLiteral("strip%1.png").arg(c.depth));
        const QString hot = dir.filePath(QStringLiteral("hot%1.png").arg(c.depth));
        const QString disabled = dir.filePath(QStringLiteral("disabled%1.png").arg(c.depth));
        ASSERT_TRUE(
            convert(QStringList{plasma} + c.make + QStringList{c.depth == 32 ? "PNG32:" + strip : "PNG24:" + strip}));
        // Limiting the operation to the RGB channels leaves alpha as it was, which the exact alpha
        // comparison relies on.
        ASSERT_TRUE(convert({strip, "-channel", "RGB", "-gamma", QString::number(1 / 1.4, 'g', 10), "PNG32:" + hot}));
        ASSERT_TRUE(
            convert({strip, "-channel", "RGB", "-grayscale", "Rec601Luma", "-gamma", "2", "PNG32:" + disabled}));

        toolbar::RegisterToolbarResource({kTable, 16, 16, {100, 0, 101, 102}, strip});
        ASSERT_TRUE(bar.LoadTrueColorToolBar(kTable, true));
        EXPECT_EQ(bar.GetColourDepth(), c.depth);

        QImage expectedNormal = argb(QImage(strip)), expectedHot = argb(QImage(hot)),
               expectedDisabled = argb(QImage(disabled));
        // The rectangle drawn over rows 0 to 3 is the light grey that the bar makes transparent.
        // Clearing those rows in the expected pictures makes the comparison skip them, so 48 * 12
        // = 576 pixels count instead of 768. In the 32-bit case the opacity gradient ends at
        // gray30, above zero, so all 768 count.
        if (c.depth == 24)
            for (QImage *image : {&expectedNormal, &expectedHot, &expectedDisabled})
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 48; ++x)
                        image->setPixel(x, y, 0);
        EXPECT_EQ(compareWithinOne(bar.GetNormalImages(), expectedNormal), c.depth == 24 ? 48 * 12 : 48 * 16);
        // Wrong pixels already fail inside the helper; the count only proves that the comparison
        // was not empty.
        EXPECT_GT(compareWithinOne(bar.GetHotImages(), expectedHot), 0);
        EXPECT_GT(compareWithinOne(bar.GetDisabledImages(), expectedDisabled), 0);
        if (c.depth == 24) {
            EXPECT_EQ(qAlpha(bar.GetHotImages().pixel(5, 1)), 0) << "light grey stays transparent";
        }

        // What a button shows: the second image (after the separator) in each state.
        QAction *second = bar.actions().at(2);
        // A separator has an action but uses no image: action 2 is command 101, which shows image
        // 1, starting at x = 16.
        const QRect cell(16, 0, 16, 16);
        EXPECT_EQ(premultiplied(second->icon().pixmap(16, 16, QIcon::Active).toImage()),
                  premultiplied(bar.GetHotImages().copy(cell)));
        EXPECT_EQ(premultiplied(second->icon().pixmap(16, 16, QIcon::Disabled).toImage()),
                  premultiplied(bar.GetDisabledImages().copy(cell)));
    }
}

TEST_F(AlphaToolBarTest, ButtonsFromTheTable)
{
    // The window layer's strip 1: four 16 x 16 images on light grey.
    toolbar::RegisterToolbarResource({kTable, 16, 16, {57600, 57601, 0, 57603, 0, 32811}, ":/tb/1.png"});
    bar.show();
    ASSERT_TRUE(bar.LoadTrueColorToolBar(kTable));
    EXPECT_EQ(bar.objectName(), QString::number(kTable));
    EXPECT_EQ(bar.iconSize(), QSize(16, 16));
    const QList<QAction *> actions = bar.actions();
    // Stops the test on a wrong count, since the loop below indexes all six actions.
    ASSERT_EQ(actions.size(), 6);
    const UINT expected[] = {57600, 57601, 0, 57603, 0, 32811};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->isSeparator(), expected[i] == 0);
        if (expected[i] != 0) {
            EXPECT_EQ(actions[i]->data().toUInt(), expected[i]);
            EXPECT_EQ(bar.widgetForAction(actions[i])->size(), QSize(24, 23));
        }
    }
    // A second load replaces the buttons; without true colour only the normal pictures exist.
    ASSERT_TRUE(bar.LoadTrueColorToolBar(kTable, false));
    EXPECT_EQ(bar.actions().size(), 6);
    EXPECT_EQ(bar.GetColourDepth(), 4);
    // The light grey background becomes transparent even when the load is not in true colour.
    EXPECT_EQ(qAlpha(bar.GetNormalImages().pixel(0, 0)), 0);
    EXPECT_TRUE(bar.GetHotImages().isNull());
    EXPECT_TRUE(bar.GetDisabledImages().isNull());
}

TEST_F(AlphaToolBarTest, MissingTableOrStripLoadsNothing)
{
    struct Case {
        const char *what;
        toolbar::ToolbarResource table;
    };
    // Strip 1 is 64 pixels wide, room for four images of 16; the five buttons of the second case
    // would need 80.
    const Case cases[] = {
        {"no strip file", {kTable, 16, 16, {1, 2}, "/nonexistent/strip.png"}},
        {"strip narrower than its buttons", {kTable, 16, 16, {1, 2, 3, 4, 5}, ":/tb/1.png"}},
        {"no strip of that number", {kTable, 16, 16, {1}, QString()}},
    };
    toolbar::RegisterToolbarResource({kTable, 16, 16, {1, 2}, ":/tb/1.png"});
    // Starts from a filled bar, so the empty action list after the next load shows that a failed
    // load removes the old buttons.
    ASSERT_TRUE(bar.LoadTrueColorToolBar(kTable));
    EXPECT_FALSE(bar.LoadTrueColorToolBar(kTable + 1)) << "no table";
    EXPECT_TRUE(bar.actions().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        toolbar::RegisterToolbarResource(c.table);
        EXPECT_FALSE(bar.LoadTrueColorToolBar(kTable));
        EXPECT_TRUE(bar.actions().isEmpty());
        EXPECT_TRUE(bar.GetNormalImages().isNull());
    }
}

// The three strips of a 32-bit toolbar (drawn here with alpha) and of the 24-bit strip 1, enlarged,
// and the toolbars as they show, enabled and disabled.
TEST_F(ToolbarTabsXvfb, ToolbarStrips)
{
    QTemporaryDir dir;
    QImage drawn(64, 16, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 80, 200), QColor(230, 180, 20)};
        for (int i = 0; i < 4; ++i) {
            painter.setBrush(colours[i]);
            painter.setPen(QPen(Qt::black, 1));
            if (i % 2)
                painter.drawEllipse(QRectF(i * 16 + 1.5, 1.5, 13, 13));
            else
                painter.drawRoundedRect(QRectF(i * 16 + 1.5, 2.5, 13, 11), 3, 3);
        }
    }
    const QString strip = dir.filePath("alpha.png");
    ASSERT_TRUE(drawn.save(strip));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Declared after window on purpose: addWidget makes the bars children of window, and they must
    // be destroyed first, or window would delete objects that live on the stack.
    CAlphaToolBar alpha, grey, disabled;
    toolbar::RegisterToolbarResource({kTable, 16, 16, {1, 2, 0, 3, 4}, strip});
    toolbar::RegisterToolbarResource({kTable + 1, 16, 16, {1, 2, 0, 3, 4}, ":/tb/1.png"});
    ASSERT_TRUE(alpha.LoadTrueColorToolBar(kTable));
    ASSERT_TRUE(grey.LoadTrueColorToolBar(kTable + 1));
    ASSERT_TRUE(disabled.LoadTrueColorToolBar(kTable));
    disabled.setEnabled(false);
    for (CAlphaToolBar *bar : {&alpha, &grey, &disabled})
        layout->addWidget(bar);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    const QImage shot = grab(window, "toolbars-enabled-24bit-disabled.png");
    // The red button of the 32-bit strip shows in the enabled toolbar, greyed in the disabled one.
    EXPECT_TRUE(uitest::HasColour(shot, alpha.geometry(), QColor(200, 40, 40)));
    EXPECT_FALSE(uitest::HasColour(shot, disabled.geometry(), QColor(200, 40, 40)));
    uitest::ExpectAreaShows(shot, grey.geometry());

    // The third bar is left out because it was loaded from the same strip as alpha.
    for (CAlphaToolBar *bar : {&alpha, &grey}) {
        const int w = bar->GetNormalImages().width(), h = bar->GetNormalImages().height();
        QImage sheet(w, h * 3, QImage::Format_ARGB32);
        sheet.fill(ColorRefToQColor(GetSysColor(COLOR_BTNFACE)));
        QPainter painter(&sheet);
        painter.drawImage(0, 0, bar->GetNormalImages());
        painter.drawImage(0, h, bar->GetHotImages());
        painter.drawImage(0, 2 * h, bar->GetDisabledImages());
        // Ends painting before the sheet is copied, compared and scaled below.
        painter.end();
        const char *name =
            bar == &alpha ? "toolbar-32bit-normal-hot-disabled.png" : "toolbar-24bit-normal-hot-disabled.png";
        uitest::ExpectShows(sheet, QSize(w, h * 3));
        // The normal, hot and disabled strips differ.
        EXPECT_TRUE(sheet.copy(0, 0, w, h) != sheet.copy(0, 2 * h, w, h)) << "disabled looks normal";
        uitest::ExpectSaved(sheet.scaled(w * 4, h * 12), folder + "/" + name);
    }
}

} // namespace

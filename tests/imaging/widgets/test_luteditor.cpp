/*
 * Drives the lookup-table editor control with Qt mouse and key events and checks the table it
 * hands back. SetUp creates the editor through COM, has it make its widget and finds the parts by
 * object name. show() then gives it a table, click(), drag() and press() edit the curve picked in
 * the chooser, and edited() fetches the result. expectEdited() compares curves and calculated
 * table with the expected ones, while tests in which nothing may change compare the returned
 * pointer with the given one, since an unedited table comes back as the same object.
 */
#include "tests/foundation/widgetapplication.h"
#include "tests/imaging/luttest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include "imaging/include/hvz/luteditor.h"
#include "imaging/widgets/lutcurveview.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const Curve kIdentity = {{0, 0}, {255, 255}};
const Curve kSCurve = {{0, 0}, {64, 40}, {128, 128}, {192, 216}, {255, 255}};

// An editor control in a window of its own, with the parts a user works.
class LutEditorTest : public LutTest {
protected:
    static void SetUpTestSuite()
    {
        LutTest::SetUpTestSuite();
        RegisterImagingWidgetClasses();
    }

    void SetUp() override
    {
        // Qt widgets need a living application object, so this comes before the control makes its
        // window.
        ASSERT_TRUE(EnsureWidgetApplication());
        ASSERT_EQ(CoCreateInstance(CLSID_LutEditor, nullptr, CLSCTX_ALL, ILutEditor::iid(),
                                   reinterpret_cast<void **>(editor.put())),
                  S_OK);
        ComPtr<IQtControl> control;
        ASSERT_EQ(editor.query(control), S_OK);
        QWidget *made = nullptr;
        ASSERT_EQ(control->CreateWidget(nullptr, &made), S_OK);
        // CreateWidget got no parent, so the test owns the widget from here on.
        window.reset(made);
        // A grid wider than 256 pixels: every step has a pixel of its own.
        window->resize(420, 440);
        window->show();
        grid = window->findChild<imaging::LutCurveView *>("grid");
        curveChooser = window->findChild<QComboBox *>("curve");
        reset = window->findChild<QPushButton *>("reset");
        // findChild gives null when no child has that type and object name, so a renamed part
        // stops the test here instead of crashing in the first click.
        ASSERT_TRUE(grid && curveChooser && reset);
        ASSERT_GT(grid->width(), 270);
    }

    // Takes things down in the reverse order of SetUp: the window, then the editor that made it,
    // then what the base fixture holds.
    void TearDown() override
    {
        window.reset();
        editor.reset();
        LutTest::TearDown();
    }

    // Gives a null pointer when GetLut leaves it empty, so callers that go on to use the table
    // assert on it first.
    ComPtr<ILut> edited()
    {
        ComPtr<ILut> out;
        EXPECT_EQ(editor->GetLut(out.put()), S_OK);
        return out;
    }

    // Curves are given in the order of the chooser's indexes; red, green and blue are the second
    // to fourth. The table is returned so that a test can later check whether the editor gave back
    // this very object.
    ComPtr<ILut> show(const Curves &curves, LONG kind = LUT_KIND_INPUT)
    {
        ComPtr<ILut> lut = newLut();
        EXPECT_EQ(lut->SetKind(kind), S_OK);
        setCurves(lut, curves);
        EXPECT_EQ(editor->SetLut(lut.get()), S_OK);
        return lut;
    }

    void click(LutPoint at) { QTest::mouseClick(grid, Qt::LeftButton, {}, grid->pixelOf(at)); }
    // The start is a curve point but the target a widget pixel, so a drag can end outside the
    // grid, where no curve point exists. The stop halfway makes the view see a movement and not
    // just one jump.
    void drag(LutPoint from, QPoint to)
    {
        QTest::mousePress(grid, Qt::LeftButton, {}, grid->pixelOf(from));
        QTest::mouseMove(grid, (grid->pixelOf(from) + to) / 2);
        QTest::mouseMove(grid, to);
        QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    }
    void press(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(grid, key);
    }

    // The edited table's curves are `expected`, and its table is the numpy reference's of them.
    void expectEdited(const Curves &expected)
    {
        ComPtr<ILut> lut = edited();
        ASSERT_TRUE(lut);
        EXPECT_EQ(curvesOf(lut), expected);
        QJsonArray curves;
        for (const Curve &c : expected)
            curves.append(pointsJson(c));
        // The reference works from the expected curves, not from those read back, so a wrong curve
        // cannot bring along a matching wrong table.
        const QJsonDocument reference =
            LutTest::reference({"table", QString::fromUtf8(QJsonDocument(curves).toJson(QJsonDocument::Compact))});
        EXPECT_EQ(tableOf(lut), tableFromJson(reference.array()));
    }

    ComPtr<ILutEditor> editor;
    std::unique_ptr<QWidget> window;
    imaging::LutCurveView *grid = nullptr;
    QComboBox *curveChooser = nullptr;
    QPushButton *reset = nullptr;
};

// The first click goes to the first curve because a new editor starts with that one chosen; the
// second goes to blue, the last of the four.
TEST_F(LutEditorTest, AClickAddsAPointOnTheCurveBeingEdited)
{
    show({kIdentity, kIdentity, kIdentity, kIdentity});
    click({64, 100});
    curveChooser->setCurrentIndex(LUT_CURVE_BLUE);
    click({200, 30});
    expectEdited({Curve{{0, 0}, {64, 100}, {255, 255}}, kIdentity, kIdentity, Curve{{0, 0}, {200, 30}, {255, 255}}});
}

TEST_F(LutEditorTest, AClickAddsNothingOnAnEndPointsColumnOrBeyondThirtyTwoPoints)
{
    Curve full;
    // Gives x = 0, 8, 16 up to 240 and then 255. The click at column 100 falls between 96 and 104,
    // so only the number of points can be the reason to refuse it.
    for (int k = 0; k < LUT_MAX_POINTS; ++k)
        full.push_back({BYTE(k == LUT_MAX_POINTS - 1 ? 255 : k * 8), BYTE(k * 8)});
    const ComPtr<ILut> given = show({full, kIdentity, kIdentity, kIdentity});
    click({100, 30});
    curveChooser->setCurrentIndex(LUT_CURVE_RED);
    // Both clicks are far from the end points (0, 0) and (255, 255), yet share their columns, and
    // a column holds one point.
    click({0, 128});
    click({255, 128});
    EXPECT_EQ(edited(), given);
}

TEST_F(LutEditorTest, ADragMovesAPointNoFurtherThanItsNeighbours)
{
    show({kSCurve, kIdentity, kIdentity, kIdentity});
    drag({64, 40}, grid->pixelOf({90, 70}));
    Curve once = kSCurve;
    // Column 90 lies between the neighbours at 0 and 128, so the point lands exactly where it is
    // dropped.
    once[1] = {90, 70};
    expectEdited({once, kIdentity, kIdentity, kIdentity});

    // Past the right neighbour (128) it stops one step short of it; an end point moves only up and down.
    drag({90, 70}, grid->pixelOf({250, 20}));
    drag({255, 255}, grid->pixelOf({200, 230}));
    Curve twice = kSCurve;
    // Only the column is held back, from 250 to 127; the height follows the mouse down to 20.
    twice[1] = {127, 20};
    twice[4] = {255, 230};
    expectEdited({twice, kIdentity, kIdentity, kIdentity});
}

TEST_F(LutEditorTest, DraggingOutOrDelRemovesAPointButNeverAnEndPoint)
{
    show({kSCurve, kIdentity, kIdentity, kIdentity});
    drag({64, 40}, QPoint(grid->width() + 60, grid->height() / 2));
    // Dragged out, an end point stays at its column, pulled to the grid's edge.
    drag({0, 0}, QPoint(-60, grid->height() + 60));
    // A click on an existing point selects it instead of adding one, which is what Delete then
    // acts on.
    click({192, 216});
    press(Qt::Key_Delete);
    click({255, 255});
    press(Qt::Key_Delete);
    expectEdited({Curve{{0, 0}, {128, 128}, {255, 255}}, kIdentity, kIdentity, kIdentity});
}

TEST_F(LutEditorTest, ArrowsMoveTheSelectedPointWithinItsRoom)
{
    show({kIdentity, Curve{{0, 0}, {1, 250}, {128, 128}, {255, 255}}, kIdentity, kIdentity});
    curveChooser->setCurrentIndex(LUT_CURVE_RED);
    click({1, 250});
    press(Qt::Key_Left, 3); // held at x 1 by the end point at 0
    press(Qt::Key_Up, 9);   // held at 255
    click({128, 128});
    // One key press is one step: 128 + 4 = 132 across and 128 - 30 = 98 down.
    press(Qt::Key_Right, 4);
    press(Qt::Key_Down, 30);
    click({0, 0});
    // An end point can move up and down by key as well, here from 0 to 5.
    press(Qt::Key_Up, 5);
    expectEdited({kIdentity, Curve{{0, 5}, {1, 255}, {132, 98}, {255, 255}}, kIdentity, kIdentity});
}

TEST_F(LutEditorTest, ResetPutsTheCurveBeingEditedBackToTheIdentity)
{
    // Red is no identity either, so a reset that reached beyond the chosen green curve would show.
    const Curve red = {{0, 20}, {100, 50}, {255, 235}};
    show({kSCurve, red, kSCurve, kIdentity});
    curveChooser->setCurrentIndex(LUT_CURVE_GREEN);
    reset->click();
    expectEdited({kSCurve, red, kIdentity, kIdentity});
}

TEST_F(LutEditorTest, AnUnchangedTableIsGivenBackAsItself)
{
    const ComPtr<ILut> given = show({kSCurve, kIdentity, kIdentity, kIdentity});
    EXPECT_EQ(edited(), given);
    // Moves that end where they began change nothing; nor does a reset of an identity curve.
    click({64, 40});
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    curveChooser->setCurrentIndex(LUT_CURVE_RED);
    reset->click();
    EXPECT_EQ(edited(), given);
    ComPtr<ILut> none;
    // A null table is accepted, and asking for it back succeeds with null.
    ASSERT_EQ(editor->SetLut(nullptr), S_OK);
    ASSERT_EQ(editor->GetLut(none.put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(LutEditorTest, AChangedTableIsANewOneOfTheSameKindAndTheGivenOneIsUntouched)
{
    const ComPtr<ILut> given = show({kSCurve, kIdentity, kIdentity, kIdentity}, LUT_KIND_OUTPUT);
    // Table and stored bytes are noted before the edit, to show afterwards that the editor worked
    // on a copy.
    const Table before = tableOf(given);
    const QByteArray stored = saved(given);
    click({30, 200});
    const ComPtr<ILut> changed = edited();
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, given);
    EXPECT_EQ(edited(), changed) << "asked again without a change";
    LONG kind = 0;
    EXPECT_EQ(changed->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_OUTPUT);
    EXPECT_EQ(tableOf(given), before);
    EXPECT_EQ(saved(given), stored);
    EXPECT_EQ(curvesOf(given)[0], kSCurve);
}

TEST_F(LutEditorTest, AForeignTableOpensAsTheIdentityAndAnEditMakesATableOfOurOwn)
{
    // These 64 bytes do not begin with HVZL, as the program's own stored tables do. Until the
    // first edit the editor must hand back this object, bytes and all.
    const QByteArray foreign = QByteArray("WLUT") + QByteArray(60, '\x7f');
    const ComPtr<ILut> given = newLut();
    ASSERT_EQ(load(given, foreign), S_OK);
    ASSERT_EQ(editor->SetLut(given.get()), S_OK);
    EXPECT_EQ(edited(), given);
    click({128, 160});
    expectEdited({Curve{{0, 0}, {128, 160}, {255, 255}}, kIdentity, kIdentity, kIdentity});
    EXPECT_TRUE(saved(edited()).startsWith("HVZL"));
    EXPECT_EQ(saved(given), foreign);
}

TEST_F(LutEditorTest, ASecondWindowIsRefusedWhileTheFirstLives)
{
    ComPtr<IQtControl> control;
    ASSERT_EQ(editor.query(control), S_OK);
    QWidget *second = nullptr;
    EXPECT_EQ(control->CreateWidget(nullptr, &second), E_UNEXPECTED);
    EXPECT_EQ(second, nullptr);
    // Destroying the widget is enough to free the editor for a new one; the control need not be
    // told.
    window.reset();
    ASSERT_EQ(control->CreateWidget(nullptr, &second), S_OK);
    window.reset(second);
}

using LutEditorXvfb = LutEditorTest;

// The alias gives this test a suite name of its own, by which it can be run apart from the others.
// Without TESSALIN_XVFB in the environment it is skipped.
TEST_F(LutEditorXvfb, TheEditorAsShown)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R LutEditorUnderXvfb";
    show({kSCurve, Curve{{0, 20}, {120, 90}, {255, 235}}, kIdentity, kIdentity}, LUT_KIND_OUTPUT);
    curveChooser->setCurrentIndex(LUT_CURVE_RED);
    click({120, 90});
    // The window must be on the screen before it is photographed.
    ASSERT_TRUE(uitest::WaitExposed(window.get()));
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    const QImage shot = uitest::ExpectWindowShot(*window, folder + "/luteditor.png");
    uitest::ExpectShowsText(*window, "Output table");
    // The red curve is drawn in red inside the grid.
    EXPECT_TRUE(uitest::HasColour(shot, grid->geometry(), Qt::red));
}

} // namespace

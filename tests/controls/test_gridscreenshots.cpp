// Pictures of the grid for a person to look at: fixed rows and columns, every cell type, sort
// markers, the four grid-line modes, the disabled look and a title tip. Run under Xvfb by the
// GridScreenshotsUnderXvfb test (scripts/xvfb-controls); elsewhere skipped.
#include "controls/grid/gridctrl.h"
#include "controls/grid/gridtitletip.h"
#include "platform/text/olecurrency.h"
#include "tests/controls/gridtest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for tests that need a real X screen. SetUp settles the two environment variables first:
// a skip or a failed assertion there keeps the test body from running, so the body can rely on a
// set and created folder.
class XvfbGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::App();
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: scripts/xvfb-controls";
        // GTEST_SKIP returns from SetUp, so from here on the run is meant to take pictures, and a
        // missing folder name is a failure, not another reason to skip.
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        ASSERT_FALSE(folder.isEmpty());
        QDir().mkpath(folder);
    }
    // The whole screen (the Xvfb screen of the CTest entry), checked to show something.
    QImage screenshot(const char *name)
    {
        // Runs ImageMagick's import on the root window. Waiting with qWaitFor instead of blocking
        // on the process keeps this program's event loop turning, so its own windows can still
        // paint while the picture is taken.
        QProcess process;
        process.start("import", {"-window", "root", folder + "/" + name});
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.exitCode(), 0);
        return uitest::ExpectShotFile(folder + "/" + name, QSize(1280, 1024));
    }

    QString folder;
};

// A grid of every cell type, one per row, with a fixed header row and a fixed first column.
void fillTypes(CGridCtrl &grid)
{
    // Indexed by the type number in the loop below, so the order has to follow the GVT_ values,
    // and a type added up to GVT_BUTTON needs its name here and one more row in SetRowCount.
    static const char *names[] = {"plain text", "list",      "string",       "integer", "decimal",    "date",
                                  "currency",   "check box", "parent-drawn", "expand",  "push button"};
    grid.SetColumnCount(4);
    grid.SetFixedColumnCount(1);
    grid.SetRowCount(12);
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 0, CString("type"));
    grid.SetItemText(0, 1, CString("cell"));
    grid.SetItemText(0, 2, CString("selected"));
    grid.SetItemText(0, 3, CString("more"));
    // One shared list serves both sample columns. Its only key is 1, which is the value the list
    // row sets below, so that cell has a matching text.
    auto values = std::make_shared<GridValueList>();
    values->push_back({Variant(int32_t(1)), CString("first choice")});
    grid.SetColumnValues(1, values);
    grid.SetColumnValues(2, values);
    for (int type = 0; type <= GVT_BUTTON; ++type) {
        // Row 0 is the fixed header, so type 0 goes to row 1 and the eleventh type to row 11, the
        // last of the 12 rows.
        const int row = type + 1;
        grid.SetItemText(row, 0, CString(names[type]));
        for (int col = 1; col <= 2; ++col) {
            GRIDITEM typed;
            typed.row = row;
            typed.col = col;
            typed.mask = GVIF_TYPE;
            typed.nType = type;
            typed.nTypeParam = type == GVT_DECIMAL ? 2 : 0;
            grid.SetItem(typed);
            // The type is already set when the content arrives. Check boxes and expand cells get
            // both a text and a value. The default branch takes the types without a case of their
            // own and gives them the overlong text that the title tip at cell (1, 1) depends on.
            switch (type) {
            case GVT_LIST:
                grid.SetItemValue(row, col, Variant(int32_t(1)));
                break;
            case GVT_STRING:
                grid.SetItemText(row, col, CString("two\rlines"));
                break;
            case GVT_INTEGER:
                grid.SetItemValue(row, col, Variant(int32_t(1234)));
                break;
            case GVT_DECIMAL:
                grid.SetItemValue(row, col, Variant(-1.5));
                break;
            case GVT_DATE:
                grid.SetItemValue(row, col, Variant::fromDate(45000));
                break;
            case GVT_CURRENCY:
                grid.SetItemValue(row, col, Variant::fromCy(COleCurrency::FromInt64(123500).GetCy()));
                break;
            case GVT_CHECKBOX:
                grid.SetItemText(row, col, CString("ticked"));
                grid.SetItemValue(row, col, Variant(true));
                break;
            case GVT_EXPAND:
                grid.SetItemText(row, col, CString("closed"));
                grid.SetItemValue(row, col, Variant(false));
                break;
            case GVT_BUTTON:
                grid.SetItemText(row, col, CString("Press"));
                break;
            default:
                grid.SetItemText(row, col, CString("a text that is too long for its cell"));
                break;
            }
            // Column 2 repeats column 1 in the selected state, so the two looks of a type stand
            // side by side in its row.
            if (col == 2)
                grid.SetItemState(row, col, GVIS_SELECTED);
        }
    }
    // Row 8 is the check box row and row 10 the expand row. Column 3 shows both without a text and
    // in the opposite state to columns 1 and 2: unticked here, open there.
    grid.SetItemText(8, 3, nullptr);
    grid.SetItemType(8, 3, GVT_CHECKBOX);
    grid.SetItemValue(8, 3, Variant(false));
    grid.SetItemType(10, 3, GVT_EXPAND);
    grid.SetItemText(10, 3, nullptr);
    grid.SetItemValue(10, 3, Variant(true));
    grid.SetItemBkColour(2, 3, RGB(255, 240, 200));
    grid.SetItemFgColour(2, 3, RGB(180, 0, 0));
    grid.SetItemText(2, 3, CString("own colours"));
    grid.SetColumnWidth(0, 110);
    grid.SetColumnWidth(1, 150);
    grid.SetColumnWidth(2, 150);
    grid.SetColumnWidth(3, 110);
    // Two sort keys with opposite flags, so the header has a marker of either direction to draw.
    grid.SetSortOrder({{1, true}, {3, false}});
}

TEST_F(XvfbGrid, CellTypesLinesDisabledAndTitleTip)
{
    QWidget top;
    top.setWindowTitle("Grid");
    top.resize(1100, 760);
    gridtest::TestGrid types(&top), disabled(&top);
    types.Create(CRect(10, 10, 540, 330), &top, 1);
    disabled.Create(CRect(560, 10, 1090, 330), &top, 2);
    fillTypes(types);
    fillTypes(disabled);
    disabled.EnableWindow(false);
    // Row 4 holds the integer type (type 3), so the focus frame lands on a cell with a short
    // content.
    types.SetFocusForTest(4, 1);
    types.SetItemState(4, 1, GVIS_FOCUSED);

    // Declared after top, so these child grids are destroyed before their parent, which then has
    // none of them left to delete.
    std::vector<std::unique_ptr<gridtest::TestGrid>> lines;
    for (int mode = 0; mode <= 3; ++mode) {
        auto grid = std::make_unique<gridtest::TestGrid>(&top);
        // Each grid is 260 wide with a gap of 10: mode 0 spans 10 to 270 and mode 3 spans 820 to
        // 1080, inside the window's 1100. The ids 10 to 13 stay clear of 1 and 2 above.
        grid->Create(CRect(10 + mode * 270, 350, 270 + mode * 270, 560), &top, UINT(10 + mode));
        grid->m_nGridLines = mode;
        grid->SetColumnCount(4);
        grid->SetRowCount(8);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        grid->SetItemText(0, 0, CString(QString("lines %1").arg(mode)));
        for (int r = 1; r < 8; ++r)
            for (int c = 1; c < 4; ++c)
                grid->SetItemText(r, c, CString(QString("%1.%2").arg(r).arg(c)));
        grid->SetItemState(3, 2, GVIS_SELECTED);
        lines.push_back(std::move(grid));
    }
    top.show();
    top.activateWindow();
    // A widget only reports hasFocus inside the active window, so activation has to come before
    // setFocus and its wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    types.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return types.hasFocus(); }));
    types.RedrawNow(); // the focus frame; repainting on focus changes belongs to the interaction code

    const QImage typesShot = uitest::ExpectGrabbed(types, folder + "/grid-types.png");
    const QImage disabledShot = uitest::ExpectGrabbed(disabled, folder + "/grid-disabled.png");
    EXPECT_TRUE(typesShot.copy(disabledShot.rect()) != disabledShot) << "the disabled grid looks enabled";
    // Each grid-line mode draws its own lines: the four pictures differ.
    std::vector<QImage> lineShots;
    // Each new picture is compared with all earlier ones, which makes six pairs for the four
    // modes.
    for (int mode = 0; mode <= 3; ++mode) {
        lineShots.push_back(
            uitest::ExpectGrabbed(*lines[size_t(mode)], folder + QString("/grid-lines-%1.png").arg(mode)));
        for (int other = 0; other < mode; ++other)
            EXPECT_TRUE(lineShots[size_t(other)] != lineShots.back()) << "modes " << other << " and " << mode;
    }

    // Cell (1, 1) has the overlong plain text, so its tip has a reason to show. Exposure and the
    // pending events are dealt with before the picture, or the tip might not be painted yet.
    types.ShowTitleTip(1, 1);
    ASSERT_TRUE(types.GetTitleTip()->IsShown());
    ASSERT_TRUE(uitest::WaitExposed(types.GetTitleTip()));
    QApplication::processEvents();
    // The tip is a window of its own, so a grab of the grid would not contain it; the whole screen
    // is taken instead. That also lets frameGeometry, which is in screen coordinates, serve
    // directly as the area to check in the picture.
    const QImage withTip = screenshot("grid-window-with-title-tip.png");
    uitest::ExpectAreaShows(withTip, types.GetTitleTip()->frameGeometry());
    types.GetTitleTip()->Hide();
}

} // namespace

// The data columns dialog: the list it builds from the options, the block moves of the arrows and
// their enabling, OK storing the order and ticks, Cancel keeping the list, and its run over a page.
#include "controls/options/options.h"
#include "details/dialogs/detailsdatacolumnsdlg.h"
#include "tests/controls/optionstest.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Columns = std::vector<std::pair<int, bool>>;

// The column list is a process-wide option. The constructor saves it before installing the
// defaults and the destructor puts it back, so a test may change it without affecting the next.
class DataColumns : public ::testing::Test {
protected:
    DataColumns() : m_saved(GetOptions().DetailsColumns)
    {
        GetOptions().DetailsColumns = COptions::DefaultDetailsColumns();
    }
    ~DataColumns() override { GetOptions().DetailsColumns = m_saved; }

    // Reads the column kinds from top to bottom. The kind travels with its item, so comparing two
    // such lists shows where each row went.
    static std::vector<int> kinds(const QListWidget *list)
    {
        std::vector<int> result;
        for (int row = 0; row < list->count(); ++row)
            result.push_back(list->item(row)->type());
        return result;
    }
    static std::vector<int> selectedRows(const QListWidget *list)
    {
        std::vector<int> rows;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->isSelected())
                rows.push_back(row);
        return rows;
    }
    // Selects exactly the given rows. The current row is not set here; a test that needs one sets
    // it first.
    static void select(QListWidget *list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
    // Looks up a standard button by its role, so the tests do not depend on its text.
    static QPushButton *button(DetailsDataColumnsDlg &dlg, QDialogButtonBox::StandardButton which)
    {
        return dlg.findChild<QDialogButtonBox *>()->button(which);
    }

    // Declared before m_saved, so it is built first and destroyed last; the options are read and
    // restored while it exists.
    uitest::AppReady app;
    Columns m_saved;
};

// Each stored pair must give one row, in the stored order, with its tick.
TEST_F(DataColumns, ListFollowsTheOptionsWithTheCatalogueTexts)
{
    // The list is deliberately short and out of number order. Kind 99 has no catalogue entry: it
    // still gets a row, with empty text, so it is not lost from the list.
    GetOptions().DetailsColumns = {{3, false}, {7, true}, {10, true}, {99, true}};
    DetailsDataColumnsDlg dlg(nullptr);
    QListWidget *list = dlg.List();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    struct Row {
        QString text, tip;
        int kind;
        Qt::CheckState check;
        bool bold, italic;
    };
    const Row expected[] = {
        {"Key", "The key", 3, Qt::Unchecked, true, false},
        {"Middle name field*", "The middle name field (if defined)", 7, Qt::Checked, false, false},
        {"Common fields", "The remaining common (global) fields (if any)", 10, Qt::Checked, false, true},
        {"", "", 99, Qt::Checked, false, false},
    };
    for (int row = 0; row < 4; ++row) {
        const QListWidgetItem *item = list->item(row);
        SCOPED_TRACE(row);
        EXPECT_EQ(item->text(), expected[row].text);
        EXPECT_EQ(item->toolTip(), expected[row].tip);
        EXPECT_EQ(item->type(), expected[row].kind);
        EXPECT_EQ(item->checkState(), expected[row].check);
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(item->font().bold(), expected[row].bold);
        EXPECT_EQ(item->font().italic(), expected[row].italic);
    }
    // Auto-repeat lets a held arrow keep moving the block, and without a focus policy a click
    // leaves the keyboard focus in the list.
    for (QPushButton *arrow : {dlg.UpButton(), dlg.DownButton()}) {
        EXPECT_TRUE(arrow->text().isEmpty());
        EXPECT_FALSE(arrow->icon().isNull());
        EXPECT_TRUE(arrow->autoRepeat());
        EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(DataColumns, ArrowsFollowTheSelection)
{
    DetailsDataColumnsDlg dlg(nullptr);
    QListWidget *list = dlg.List();
    const int last = list->count() - 1;
    struct Case {
        std::vector<int> rows;
        bool up, down;
    };
    // Up needs a selection that does not include the first row, down one that does not include the
    // last. With both ends selected neither arrow works, even though the rows between them could
    // move.
    const Case cases[] = {
        {{}, false, false}, {{0}, false, true}, {{last}, true, false}, {{0, last}, false, false}, {{3, 5}, true, true}};
    for (const Case &c : cases) {
        list->clearSelection();
        for (int row : c.rows)
            list->item(row)->setSelected(true);
        EXPECT_EQ(dlg.UpButton()->isEnabled(), c.up) << c.rows.size();
        EXPECT_EQ(dlg.DownButton()->isEnabled(), c.down) << c.rows.size();
    }
}

// Scattered rows are gathered into one block by a move and keep their order among themselves.
TEST_F(DataColumns, ClicksMoveTheSelectionAsOneBlock)
{
    DetailsDataColumnsDlg dlg(nullptr);
    dlg.show();
    QListWidget *list = dlg.List();
    const std::vector<int> before = kinds(list);

    // The current row is set before the selection, so the test can check that it follows its item
    // when the rows are rebuilt.
    list->setCurrentRow(5);
    select(list, {2, 5});
    QTest::mouseClick(dlg.UpButton(), Qt::LeftButton);
    std::vector<int> after = kinds(list);
    // With rows a b c d e f and c and f selected, the block starts one row above its former top: a
    // c f b d e. So c comes to row 1, f to row 2, and b slides down to row 3.
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[2], before[5]);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[3], before[1]);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list->currentItem()->type(), before[5]);

    // Down: the block ends one row below its former bottom.
    select(list, {1, 4});
    const std::vector<int> middle = kinds(list);
    QTest::mouseClick(dlg.DownButton(), Qt::LeftButton);
    after = kinds(list);
    // Rows 1 and 4 are selected, so the block ends at row 5 and fills rows 4 and 5.
    EXPECT_EQ(after[4], middle[1]);
    EXPECT_EQ(after[5], middle[4]);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{4, 5}));

    // Held down, the arrow repeats until the block reaches the top.
    select(list, {4, 5});
    // Four moves bring the block from row 4 to the top. The remaining calls find nothing to do and
    // must leave the order as it is.
    for (int i = 0; i < 10; ++i)
        dlg.moveUp();
    EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 1}));
    EXPECT_FALSE(dlg.UpButton()->isEnabled());
    after = kinds(list);
    EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 2), (std::vector<int>{middle[1], middle[4]}));
    // A move must neither drop nor double a row.
    EXPECT_EQ(after.size(), before.size());
}

// The dialog works on its own rows; the option changes only when it is accepted.
TEST_F(DataColumns, OkStoresTheOrderAndTicksCancelKeepsTheList)
{
    const Columns defaults = COptions::DefaultDetailsColumns();
    {
        DetailsDataColumnsDlg dlg(nullptr);
        dlg.show();
        dlg.List()->item(2)->setCheckState(Qt::Unchecked); // "Key"
        // Both a tick and the order are changed before Cancel, so neither kind of edit may reach
        // the option.
        select(dlg.List(), {4});
        dlg.moveUp();
        QTest::mouseClick(button(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(GetOptions().DetailsColumns, defaults);
    }
    DetailsDataColumnsDlg dlg(nullptr);
    dlg.show();
    // The second dialog is filled from the option again, so "Key" is back in row 2 despite the
    // move in the cancelled one.
    ASSERT_EQ(dlg.List()->item(2)->text(), "Key");
    dlg.List()->item(2)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(button(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    Columns expected = defaults;
    // Only the tick differs; the unticked kind keeps its place in the list.
    expected[2] = {3, false};
    EXPECT_EQ(GetOptions().DetailsColumns, expected);
}

// Covers the modal run over a page: its state meanwhile, the position of the dialog and the way
// out.
TEST_F(DataColumns, RunDisablesThePageCentresOverItAndEscapeCancels)
{
    QWidget page;
    page.setGeometry(100, 100, 600, 400);
    page.show();
    DetailsDataColumnsDlg dlg(&page);
    bool pageDisabled = false;
    bool buttonsEnabled = false;
    bool escaped = false;
    QPoint offset;
    // Run blocks, so the checks are queued first and execute inside its event loop. They only
    // record results, which are compared after Run has returned.
    QTimer::singleShot(0, [&] {
        pageDisabled = !page.isEnabled();
        buttonsEnabled = button(dlg, QDialogButtonBox::Ok)->isEnabled() &&
                         button(dlg, QDialogButtonBox::Cancel)->isEnabled() && dlg.List()->isEnabled();
        offset = dlg.geometry().center() - page.geometry().center();
        // The key goes to the list and not to the dialog, so it also has to get from the list to
        // the dialog's cancel handling.
        QTest::keyClick(dlg.List(), Qt::Key_Escape);
        escaped = !dlg.isVisible();
        // If Escape did not close the dialog, it is closed here; otherwise Run would not return
        // and the test would hang.
        if (!escaped)
            dlg.reject();
    });
    EXPECT_FALSE(dlg.Run());
    EXPECT_TRUE(pageDisabled);
    EXPECT_TRUE(buttonsEnabled) << "the dialog over the disabled page stays usable";
    EXPECT_TRUE(escaped);
    EXPECT_LE(offset.manhattanLength(), 4); // rounding of odd sizes
    // The page must be usable again after a cancelled run too.
    EXPECT_TRUE(page.isEnabled());
    EXPECT_FALSE(dlg.isVisible());
}

// The accepted list as the settings pass saves it, read by python's json.
class DataColumnsSaved : public OptionsTest {
protected:
    uitest::AppReady app;
};

TEST_F(DataColumnsSaved, TheSettingsFileHoldsTheNewOrder)
{
    const Columns saved = GetOptions().DetailsColumns;
    GetOptions().DetailsColumns = {{1, true}, {2, true}, {3, true}, {4, false}};
    DetailsDataColumnsDlg dlg(nullptr);
    dlg.show();
    // Kind 3 is unticked and kind 4, the row below it, moves above it. The list becomes 1, 2, 4, 3
    // with the last two off.
    dlg.List()->item(2)->setCheckState(Qt::Unchecked);
    dlg.List()->item(3)->setSelected(true);
    dlg.moveUp();
    dlg.accept();
    GetOptions().Save();
    // The option is restored before the check, which reads the saved file and no longer needs the
    // value in memory.
    GetOptions().DetailsColumns = saved;
    // Each pair is written as kind and tick with a comma, and pairs are joined by semicolons,
    // hidden ones included.
    EXPECT_TRUE(runPython(withSettings(R"(
got = settings('Settings')['DetailsColumns']
assert got == '1,1;2,1;4,0;3,0', got
)")));
}

TEST(ScreenshotsDetails, DataColumns)
{
    uitest::AppReady app;
    // Without the variable the test is skipped, not failed, so an ordinary run stays free of
    // window captures.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    GetOptions().DetailsColumns = COptions::DefaultDetailsColumns();
    DetailsDataColumnsDlg dlg(nullptr);
    // A row that is neither first nor last enables both arrows, so the picture shows them in their
    // active state.
    dlg.List()->item(1)->setSelected(true);
    dlg.show();
    ASSERT_TRUE(uitest::WaitExposed(&dlg));
    // Being exposed does not mean being painted; pending events are handled before the picture is
    // taken.
    QCoreApplication::processEvents();
    const QImage shot = uitest::ExpectWindowShot(dlg, folder + "/data-columns.png");
    uitest::ExpectAreaShows(shot, dlg.UpButton()->geometry());
    // The note explains the asterisk in texts such as "Middle name field*".
    uitest::ExpectShowsText(dlg, "* special field, if defined");
}

} // namespace

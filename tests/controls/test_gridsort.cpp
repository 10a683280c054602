// Sorting rows: a caller's comparison and the multi-key sort by column types and flags. The random
// case checks the grid against a plain Shell sort that exchanges texts pair by pair.
#include "controls/grid/gridctrl.h"
#include "tests/controls/gridtest.h"

#include <QCollator>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using gridtest::GridWindow;
using gridtest::text;

namespace {

// Reads one column from top to bottom, leaving out the fixed rows and, through GetRowCount(false),
// the new-entry row, so the result holds just the rows a sort may move.
std::vector<std::string> column(const CGridCtrl &grid, int col)
{
    std::vector<std::string> out;
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(false); ++row)
        out.push_back(text(grid.GetItemText(row, col)));
    return out;
}

// Puts texts[i] into row first + i. A grid with one fixed row passes first = 1, so five texts land
// in rows 1 to 5.
void fill(CGridCtrl &grid, int col, const std::vector<const char *> &texts, int first = 0)
{
    for (size_t i = 0; i < texts.size(); ++i)
        grid.SetItemText(first + int(i), col, CString(texts[i]));
}

// Sets the type in the column's defaults, which is where sorting looks; the types of the cells are
// a separate matter.
void setType(CGridCtrl &grid, int col, int type)
{
    GRIDITEM defaults;
    defaults.mask = GVIF_TYPE;
    defaults.nType = type;
    grid.SetColumnDefaults(col, defaults);
}

// The arguments are row numbers, and the grid to look them up in travels through the LPARAM. The
// sign of the difference gives the order, so the keys have to be small enough for the subtraction
// not to overflow.
int byRowData(int a, int b, LPARAM data)
{
    auto *grid = reinterpret_cast<CGridCtrl *>(data);
    return grid->GetRowData(a).lVal - grid->GetRowData(b).lVal;
}

} // namespace

// With the flag the leading numbers decide and 9 comes before 10. Without it the texts are
// compared, and "10 a" comes first because '1' is less than '9'.
TEST(GridSort, NumericPrefixFlag)
{
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "with 0x4" : "without");
        GridWindow w(2, 1);
        fill(*w.grid, 0, {"10 a", "9 a"});
        if (flag)
            w.grid->SetColumnFlags(0, GVCF_NUMPREFIX);
        w.grid->SortByColumn(0, true);
        EXPECT_EQ(column(*w.grid, 0),
                  (flag ? std::vector<std::string>{"9 a", "10 a"} : std::vector<std::string>{"10 a", "9 a"}));
    }
}

// The integer case shows where odd texts go: the empty one comes first, and "x" falls between -3
// and 9, as a zero would. The decimals would come out differently as texts, with "10" ahead of
// "2.25". Where all cells count as equal, the input order has to survive.
TEST(GridSort, TypedColumnsCompareTheirValues)
{
    struct Case {
        const char *what;
        int type;
        std::vector<const char *> texts;
        std::vector<std::string> ascending;
    } cases[] = {
        {"integers, empty first", GVT_INTEGER, {"10", "9", "", "x", "-3"}, {"", "-3", "x", "9", "10"}},
        {"decimals", GVT_DECIMAL, {"2.5", "10", "2.25"}, {"2.25", "2.5", "10"}},
        {"texts without case", GVT_TEXT, {"b", "A", "a2"}, {"A", "a2", "b"}},
        {"check boxes are all equal", GVT_CHECKBOX, {"z", "a", "m"}, {"z", "a", "m"}},
        {"buttons are all equal", GVT_BUTTON, {"z", "a"}, {"z", "a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GridWindow w(int(c.texts.size()), 1);
        setType(*w.grid, 0, c.type);
        for (int row = 0; row < int(c.texts.size()); ++row)
            w.grid->SetItemType(row, 0, GVT_TEXT); // the column's type decides, not the cells'
        fill(*w.grid, 0, c.texts);
        w.grid->SortByColumn(0, true);
        EXPECT_EQ(column(*w.grid, 0), c.ascending);
    }
    // Dates: a date column sorts by the dates its texts read as.
    GridWindow dates(3, 1);
    setType(*dates.grid, 0, GVT_DATE);
    std::vector<DATE> values = {45000, 44000, 46000};
    for (int row = 0; row < 3; ++row) {
        dates.grid->SetItemType(row, 0, GVT_DATE);
        dates.grid->SetItemValue(row, 0, Variant::fromDate(values[size_t(row)]));
    }
    dates.grid->SortByColumn(0, false);
    EXPECT_EQ(dates.grid->GetItemValue(0, 0).date, 46000);
    EXPECT_EQ(dates.grid->GetItemValue(2, 0).date, 44000);
    // A list column sorts by the texts of its values.
    GridWindow list(2, 1);
    setType(*list.grid, 0, GVT_LIST);
    // The keys and the texts run in opposite orders: key 1 is "zebra" and key 2 is "ant". Value 2
    // in the first row therefore proves that the texts were compared.
    auto names = std::make_shared<GridValueList>();
    names->push_back({Variant(int32_t(1)), CString("zebra")});
    names->push_back({Variant(int32_t(2)), CString("ant")});
    list.grid->SetColumnValues(0, names);
    list.grid->SetItemValue(0, 0, Variant(int32_t(1)));
    list.grid->SetItemValue(1, 0, Variant(int32_t(2)));
    list.grid->SortByColumn(0);
    EXPECT_EQ(list.grid->GetItemValue(0, 0), Variant(int32_t(2)));
}

// Both rows tie on "k" in column 0. Column 1 then puts "a" before "b" and exchanges the rows. When
// it is skipped, column 2 decides, and "1" before "2" leaves them as they are.
TEST(GridSort, TieBreakSkipsFlaggedColumns)
{
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "column 1 skipped" : "all columns");
        GridWindow w(2, 3);
        fill(*w.grid, 0, {"k", "k"});
        fill(*w.grid, 1, {"b", "a"});
        fill(*w.grid, 2, {"1", "2"});
        if (skip)
            w.grid->SetColumnFlags(1, GVCF_NOTIEBREAK);
        w.grid->SortByColumn(0);
        EXPECT_EQ(column(*w.grid, 1), (skip ? std::vector<std::string>{"b", "a"} : std::vector<std::string>{"a", "b"}));
    }
}

TEST(GridSort, EqualRowsStayAndFixedAndNewRowsStayPut)
{
    GridWindow w(6, 2, 1);
    w.grid->ShowNewRow(true);
    fill(*w.grid, 1, {"same", "same", "same", "same", "same"}, 1);
    // Column 0 still has the differing texts the grid was made with, so it must be kept out of the
    // tie-break for the five rows to be really equal.
    w.grid->SetColumnFlags(0, GVCF_NOTIEBREAK);
    // This text would sort ahead of "same", so the row would move to the top if it took part in
    // the sort.
    w.grid->SetItemText(6, 1, CString("aaa new row"));
    const std::vector<std::string> before = column(*w.grid, 0);
    w.grid->SortByColumn(1);
    EXPECT_EQ(column(*w.grid, 0), before);
    EXPECT_EQ(w.grid->GetItemText(0, 1), CString("0,1")) << "fixed row";
    EXPECT_EQ(w.grid->GetItemText(6, 1), CString("aaa new row")) << "new-entry row";
    // The notes are not cleared after the setup, so this also requires that the calls before the
    // sort send nothing.
    const std::vector<int> expected = {GVN_SORTSTART, GVN_SORTEND};
    EXPECT_EQ(w.codes(), expected);
}

TEST(GridSort, CallersComparison)
{
    GridWindow w(5, 1);
    // Sorted descending these give 5, 4, 3, 1, 1. The key 4 moves from row 2 to row 1 and takes
    // its selection along; of the two rows with key 1, the one from row 1 ends up first, in row 3.
    const int keys[] = {3, 1, 4, 1, 5};
    for (int row = 0; row < 5; ++row)
        w.grid->SetRowData(row, Variant(int32_t(keys[row])));
    w.grid->SetItemState(2, 0, GVIS_SELECTED); // the row of key 4
    w.grid->SortRows(byRowData, false, LPARAM(w.grid));
    std::vector<int> sorted;
    for (int row = 0; row < 5; ++row)
        sorted.push_back(w.grid->GetRowData(row).lVal);
    EXPECT_EQ(sorted, (std::vector<int>{5, 4, 3, 1, 1}));
    EXPECT_EQ(w.grid->GetItemText(3, 0), CString("1,0")) << "equal keys keep their order";
    EXPECT_EQ(w.grid->GetSelectedCells(), (std::set<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(w.codes().empty()) << "a caller's sort sends nothing";
}

TEST(GridSort, SameOrderAsAPlainShellSort)
{
    // The fixed seed makes the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(58);
    const int rows = 500;
    std::vector<QString> texts;
    for (int i = 0; i < rows; ++i) {
        QString t;
        // The upper bound is exclusive, so lengths run from 1 to 3. Seven characters give at most
        // 7 + 49 + 343 = 399 different texts for 500 rows, so ties are certain, and texts
        // differing only in case add more.
        const int length = random.bounded(1, 4);
        for (int k = 0; k < length; ++k)
            t += QChar(u"aAbBcé "[random.bounded(7)]);
        texts.push_back(t);
    }
    GridWindow w(rows, 2);
    // Column 1 keeps its original texts as tags telling the rows apart. It must not break ties, or
    // the order of equal rows would follow the tags and not the exchanges.
    w.grid->SetColumnFlags(1, GVCF_NOTIEBREAK);
    for (int i = 0; i < rows; ++i)
        w.grid->SetItemText(i, 0, CString(texts[size_t(i)]));
    w.grid->SetItemState(123, 1, GVIS_SELECTED);
    const CString selectedTag = w.grid->GetItemText(123, 1);

    // The second round starts from the rows as the first one left them. The reference is read from
    // the grid again each time, so both sides start from the same order.
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        // The reference: the sort exchanging elements themselves, equal ones never.
        std::vector<QString> expected;
        for (int i = 0; i < rows; ++i)
            expected.push_back(w.grid->GetItemText(i, 1).qstring() + QChar('|') + w.grid->GetItemText(i, 0).qstring());
        QCollator collator;
        // An element is the tag, a bar and the text. The key is the part after the bar in upper
        // case, so the comparison ignores case and the tag plays no part in it.
        auto key = [](const QString &s) { return s.section('|', 1).toUpper(); };
        // The gaps are 250, 125, 62, 31, 15, 7, 3 and 1. A Shell sort does not keep equal elements
        // in order in general, and where they end up depends on the gaps. Since the tags are
        // compared too, the grid must arrive at this very order; another correct sort could fail
        // here.
        for (int gap = rows / 2; gap > 0; gap /= 2)
            for (int i = 0; i < rows - gap; ++i)
                for (int j = i; j >= 0; j -= gap) {
                    const int c = collator.compare(key(expected[size_t(j)]), key(expected[size_t(j + gap)]));
                    // Descending flips the sign of the comparison instead of reversing the result,
                    // so equal elements stop the exchange in both directions.
                    if ((ascending ? c : -c) <= 0)
                        break;
                    std::swap(expected[size_t(j)], expected[size_t(j + gap)]);
                }
        w.grid->SortByColumn(0, ascending);
        for (int i = 0; i < rows; ++i)
            ASSERT_EQ(text(w.grid->GetItemText(i, 1) + CString("|") + w.grid->GetItemText(i, 0)),
                      expected[size_t(i)].toStdString())
                << "row " << i;
        ASSERT_EQ(w.grid->GetSelectedCells().size(), 1u);
        EXPECT_EQ(w.grid->GetItemText(w.grid->GetSelectedCells().begin()->first, 1), selectedTag);
    }
}

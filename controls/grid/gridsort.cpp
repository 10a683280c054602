// CGridCtrl, part 3: sorting rows. Both sorts run a Shell sort (gaps n/2, n/4 ... 1, equal rows
// never exchanged) over an array of row indices, which gives exactly the order that exchanging the
// rows themselves pair by pair would give, and then move rows, focus and selection sets once.
#include "controls/grid/gridctrl.h"

#include "foundation/shellsort.h"
#include "platform/text/olecurrency.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// "_" for an empty text, "?" for one that does not start with a digit, else its leading number
// right-aligned in ten characters: "9 a" then sorts before "10 a".
CString numericPrefix(const CString &text)
{
    if (text.IsEmpty())
        return CString("_");
    if (text[0] < u'0' || text[0] > u'9')
        return CString("?");
    // Capping at each step keeps the number within ten digits and the arithmetic within 64 bits,
    // however long the run of digits is. Numbers above the cap get equal prefixes, and the full
    // text that make() appends decides between them.
    unsigned long long number = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        number = std::min<unsigned long long>(number * 10 + (text[i] - u'0'), 9999999999ULL);
    return CString(QString::number(number).rightJustified(10, QLatin1Char(' ')));
}

// One cell's key for comparison, made once per row and column while a sort runs.
struct CellKey {
    // Which field counts depends on the column's type: text for the types up to GVT_STRING, amount
    // for GVT_CURRENCY and number for the others, the last two only where empty is false.
    bool empty = true;
    double number = 0;
    long long amount = 0;
    std::optional<QCollatorSortKey> text;
};

// The comparison of two rows by a column, with the keys made on first use.
class GridColumnKeys {
public:
    // Keys are held by row index less firstRow, so rows must stay where they are while the object
    // is in use. The grid and the collator are held by reference and must outlive it.
    GridColumnKeys(const CGridCtrl &grid, int col, int firstRow, int rowCount, const QCollator &collator)
        : m_grid(grid), m_col(col), m_first(firstRow), m_keys(size_t(rowCount)), m_ready(size_t(rowCount), false),
          m_collator(collator)
    {
        m_type = grid.ColumnSortType(col);
        m_numericPrefix = (grid.GetColumnFlags(col) & GVCF_NUMPREFIX) != 0;
    }

    // Returns a negative, zero or positive result as rowA sorts before, level with or after rowB.
    int Compare(int rowA, int rowB)
    {
        // Columns of these types never decide the order; the comparison passes on to the next key.
        if (m_type >= GVT_CHECKBOX)
            return 0;
        // Both references stay valid while the other key is being made, because m_keys has its
        // full size from the start and never reallocates.
        const CellKey &a = key(rowA);
        const CellKey &b = key(rowB);
        if (m_type <= GVT_STRING)
            return a.text->compare(*b.text);
        // An empty value sorts before a filled one: a empty and b filled gives 0 - 1 = -1. Two
        // empty ones are equal.
        if (a.empty || b.empty)
            return int(b.empty) - int(a.empty);
        // Amounts are compared as 64-bit integers, since a double would lose the last digits of
        // large ones.
        if (m_type == GVT_CURRENCY)
            return a.amount < b.amount ? -1 : a.amount > b.amount;
        return a.number < b.number ? -1 : a.number > b.number;
    }

private:
    const CellKey &key(int row)
    {
        const size_t at = size_t(row - m_first);
        if (!m_ready[at]) {
            m_keys[at] = make(row);
            m_ready[at] = true;
        }
        return m_keys[at];
    }

    CellKey make(int row) const
    {
        CellKey k;
        if (m_type <= GVT_STRING) {
            CString text;
            if (m_type == GVT_LIST) {
                // A list column is ordered by the text made from the value and the column's value
                // list, not by the stored value.
                const GridValueListPtr values = m_grid.GetColumnValues(m_col);
                text = FromStoredText(
                    GridTextFromValue(GVT_LIST, 0, m_grid.GetItemValue(row, m_col), values.get(), CString()));
            } else {
                text = m_grid.GetItemSortText(row, m_col);
            }
            // The whole text follows the prefix, so rows with the same leading number are ordered
            // by their text.
            if (m_numericPrefix)
                text = numericPrefix(text) + text;
            k.text = m_collator.sortKey(text.qstring());
            return k;
        }
        const CGridCell *cell = m_grid.GetCell(row, m_col);
        // A missing cell is read as empty text. A value of a type not listed below keeps number 0,
        // and so compares as zero, unless it is VT_EMPTY.
        const Variant value = GridValueFromText(m_type, cell ? cell->text : CString());
        k.empty = value.vt == VT_EMPTY;
        if (value.vt == VT_CY)
            k.amount = value.cyVal.int64;
        else if (value.vt == VT_I4)
            k.number = value.lVal;
        else if (value.vt == VT_R8)
            k.number = value.dblVal;
        else if (value.vt == VT_DATE)
            k.number = value.date;
        return k;
    }

    const CGridCtrl &m_grid;
    int m_col;
    int m_first;
    int m_type = GVT_TEXT;
    bool m_numericPrefix = false;
    std::vector<CellKey> m_keys;
    std::vector<bool> m_ready;
    const QCollator &m_collator;
};

} // namespace

// A column out of range, or one whose defaults don't have GVIF_TYPE set, sorts as GVT_TEXT.
int CGridCtrl::ColumnSortType(int col) const
{
    if (col < 0 || col >= GetColumnCount())
        return GVT_TEXT;
    const GRIDITEM &defaults = m_columns[size_t(col)].defaults;
    return defaults.mask & GVIF_TYPE ? defaults.nType : GVT_TEXT;
}

// The predicate gets row indices as they were before the sort, because only the index array
// changes while ShellSort runs. It must return false for equal rows.
void CGridCtrl::SortRowsBy(const std::function<bool(int, int)> &outOfOrder)
{
    const int first = m_nFixedRows;
    // The new-entry row is left out of the count and so stays last.
    const int end = GetRowCount(false);
    if (end - first < 2)
        return;
    std::vector<int> order(size_t(end - first));
    for (int i = 0; i < end - first; ++i)
        order[size_t(i)] = first + i;
    ShellSort(order, outOfOrder);

    std::vector<Row> moved(order.size());
    std::vector<int> newPlace(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        moved[i] = std::move(m_rows[size_t(order[i])]);
        // This is the inverse of order: it gives the new place for an old row. With first = 1 and
        // order {3, 1, 2}, row 3 goes to 1, row 1 to 2 and row 2 to 3, so newPlace is {2, 3, 1}.
        newPlace[size_t(order[i] - first)] = first + int(i);
    }
    std::move(moved.begin(), moved.end(), m_rows.begin() + first);
    // Focus and selection follow their rows; indices outside the sorted range map to themselves.
    RemapRows([&](int row) { return row >= first && row < end ? newPlace[size_t(row - first)] : row; });
    // Sorting changes neither the number of rows nor their total height, so a repaint is enough
    // and the scroll bars are left alone.
    if (m_bAllowDraw)
        Invalidate();
}

// Descending order turns the test round rather than the result list, so a compare result of 0
// means "in order" both ways. A null function leaves the rows as they are.
void CGridCtrl::SortRows(PFNGRIDCOMPARE compare, bool ascending, LPARAM data)
{
    if (!compare)
        return;
    SortRowsBy([&](int a, int b) {
        const int result = compare(a, b, data);
        return ascending ? result > 0 : result < 0;
    });
}

void CGridCtrl::SortByColumn(int col, bool ascending)
{
    if (col < 0 || col >= GetColumnCount())
        return;
    // Replaces the whole sort order, earlier keys included, and keeps it so that ApplySortOrder
    // can be run again later.
    m_sortOrder = {{col, ascending}};
    ApplySortOrder();
}

void CGridCtrl::ApplySortOrder()
{
    // The parent is told before the rows are counted, and gets GVN_SORTEND even when there are too
    // few rows to sort.
    SendMessageToParent(-1, -1, GVN_SORTSTART);
    const int first = m_nFixedRows;
    // The fixed rows can include the new-entry row, which would make the difference negative and,
    // cast to size_t, a huge key array.
    const int count = std::max(0, GetRowCount(false) - first);
    QCollator collator;
    // A column's keys are made only when a comparison first reaches that column, so tie-break
    // columns cost nothing while the earlier keys differ.
    std::vector<std::unique_ptr<GridColumnKeys>> keys(m_columns.size());
    auto column = [&](int col) -> GridColumnKeys & {
        if (!keys[size_t(col)])
            keys[size_t(col)] = std::make_unique<GridColumnKeys>(*this, col, first, count, collator);
        return *keys[size_t(col)];
    };
    // Every non-fixed column and then every fixed one, left to right, settles rows equal on the keys.
    std::vector<int> tieBreak;
    for (int col = m_nFixedCols; col < GetColumnCount(); ++col)
        tieBreak.push_back(col);
    for (int col = 0; col < m_nFixedCols && col < GetColumnCount(); ++col)
        tieBreak.push_back(col);
    // The flag only takes a column out of the tie-break; it still counts when the sort order names
    // it.
    tieBreak.erase(std::remove_if(tieBreak.begin(), tieBreak.end(),
                                  [this](int col) { return GetColumnFlags(col) & GVCF_NOTIEBREAK; }),
                   tieBreak.end());
    const std::vector<SortPair> order = m_sortOrder;
    // The first key that differs decides. For a descending key the sign is turned: a result of -1
    // becomes 1, which means out of order. The tie-break columns always run ascending, and one
    // that was already a key just gives 0 again.
    SortRowsBy([&](int a, int b) {
        for (const SortPair &pair : order)
            if (pair.column < 0 || pair.column >= GetColumnCount())
                continue;
            else if (const int result = column(pair.column).Compare(a, b))
                return (pair.ascending ? result : -result) > 0;
        for (int col : tieBreak)
            if (const int result = column(col).Compare(a, b))
                return result > 0;
        return false;
    });
    SendMessageToParent(-1, -1, GVN_SORTEND);
}

// Typed cells: texts made from values, values read from texts, pilcrows, through the grid's own
// SetItemText and SetItemValue so the per-type rules (which side follows which) are covered too.
#include "controls/grid/gridcell.h"
#include "foundation/text/datetext.h"
#include "platform/text/olecurrency.h"
#include "tests/controls/gridtest.h"

#include <QLocale>
#include <gtest/gtest.h>

using gridtest::GridWindow;
using gridtest::text;

namespace {

// A grid of one row whose column c has type c.
struct TypedRow : GridWindow {
    // Starts without rows so that the column defaults are in place before the only row is added.
    // The type code doubles as the column index, and the tests below pass it as the column.
    TypedRow() : GridWindow(0, 11)
    {
        for (int type = 0; type <= GVT_BUTTON; ++type) {
            GRIDITEM defaults;
            defaults.mask = GVIF_TYPE;
            defaults.nType = type;
            // For decimals the parameter is the number of places: with 2, the value -1.5 is shown
            // as "-1.50".
            defaults.nTypeParam = type == GVT_DECIMAL ? 2 : 0;
            grid->SetColumnDefaults(type, defaults);
        }
        grid->SetRowCount(1);
    }
};

// Changes the process-wide default locale for one scope. The destructor puts the old one back even
// when a failed ASSERT leaves the test early, so later tests are not affected.
class ScopedLocale {
public:
    explicit ScopedLocale(const char *name) : m_old(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// The time fields stay zero, so the result is midnight of that day, a whole number. A short date
// text carries no time, so only such a value can come back from it unchanged.
DATE dateOf(int year, int month, int day)
{
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    DATE date = 0;
    SystemTimeToVariantTime(&time, &date);
    return date;
}

} // namespace

TEST(GridCell, TextsMadeFromValues)
{
    TypedRow t;
    auto values = std::make_shared<GridValueList>();
    values->push_back({Variant(int32_t(1)), CString("one")});
    values->push_back({Variant(int32_t(2)), CString("two")});
    // A list column shows the label that belongs to its value: 2 is shown as "two", and 9, which
    // has no entry, as nothing.
    t.grid->SetColumnValues(GVT_LIST, values);
    struct Case {
        const char *what;
        int type;
        Variant value;
        const char *text;
    } cases[] = {
        {"decimal 0.05", GVT_DECIMAL, Variant(0.05), "0.05"},
        {"decimal -1.5", GVT_DECIMAL, Variant(-1.5), "-1.50"},
        {"decimal 12", GVT_DECIMAL, Variant(12.0), "12.00"},
        {"decimal from an integer", GVT_DECIMAL, Variant(int32_t(7)), "7.00"},
        {"decimal rounding to zero has no sign", GVT_DECIMAL, Variant(-0.001), "0.00"},
        {"decimal from text that is no number", GVT_DECIMAL, Variant(CString("abc")), ""},
        {"integer", GVT_INTEGER, Variant(int32_t(-42)), "-42"},
        {"integer from a double rounds", GVT_INTEGER, Variant(2.6), "3"},
        {"integer from a text", GVT_INTEGER, Variant(CString("17")), "17"},
        {"integer empty", GVT_INTEGER, Variant(), ""},
        {"integer 0", GVT_INTEGER, Variant(int32_t(0)), "0"},
        {"string from an integer", GVT_STRING, Variant(int32_t(5)), "5"},
        {"string keeps a line break as a pilcrow", GVT_STRING, Variant(CString("a\rb")), "a\rb"},
        {"list value found", GVT_LIST, Variant(int32_t(2)), "two"},
        {"list value missing", GVT_LIST, Variant(int32_t(9)), ""},
        {"date empty", GVT_DATE, Variant(), ""},
        {"date not a date", GVT_DATE, Variant(CString("never")), ""},
        {"currency empty", GVT_CURRENCY, Variant(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(t.grid->SetItemValue(0, c.type, c.value));
        EXPECT_EQ(text(t.grid->GetItemText(0, c.type)), c.text);
        // Making the text must not alter the value: the integer cell given 2.6 shows "3" but still
        // holds 2.6.
        EXPECT_EQ(t.grid->GetItemValue(0, c.type), c.value) << "the value is kept as given";
    }
    GRIDITEM stored;
    stored.row = 0;
    stored.col = GVT_STRING;
    stored.mask = GVIF_TEXT;
    t.grid->SetItemValue(0, GVT_STRING, Variant(CString("a\rb")));
    // Without the second argument GetItem returns the text as it is stored; with true it turns the
    // pilcrow back into a line break, as GetItemText does.
    t.grid->GetItem(stored);
    EXPECT_EQ(stored.strText, CString(u"a\u00b6b")) << "stored with a pilcrow";
    t.grid->GetItem(stored, true);
    EXPECT_EQ(stored.strText, CString("a\rb"));
}

TEST(GridCell, ValuesReadFromTexts)
{
    TypedRow t;
    struct Case {
        const char *what;
        int type;
        const char *text;
        Variant value;
    } cases[] = {
        {"integer with a tail", GVT_INTEGER, "12abc", Variant(int32_t(12))},
        {"integer empty", GVT_INTEGER, "", Variant()},
        {"integer without digits is 0", GVT_INTEGER, "abc", Variant(int32_t(0))},
        {"integer with sign and spaces", GVT_INTEGER, "  -7x", Variant(int32_t(-7))},
        {"integer beyond 32 bits is clamped", GVT_INTEGER, "99999999999", Variant(int32_t(2147483647))},
        {"decimal with a tail", GVT_DECIMAL, "1.25kg", Variant(1.25)},
        {"decimal with an exponent", GVT_DECIMAL, "2e3", Variant(2000.0)},
        {"decimal empty", GVT_DECIMAL, "", Variant()},
        {"string", GVT_STRING, "hello", Variant(CString("hello"))},
        {"string empty", GVT_STRING, "", Variant()},
        {"date that is none", GVT_DATE, "99/99/9999", Variant()},
        {"date empty", GVT_DATE, "", Variant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(t.grid->SetItemText(0, c.type, CString(c.text)));
        EXPECT_EQ(t.grid->GetItemValue(0, c.type), c.value);
        // The typed text is not rebuilt from the value: "12abc" stays on display although the
        // value is 12.
        EXPECT_EQ(text(t.grid->GetItemText(0, c.type)), c.text) << "the text is kept as typed";
    }
}

TEST(GridCell, TypesThatKeepOrLoseTheOtherSide)
{
    TypedRow t;
    // The value is set first and the text second, so this shows what a new text does to an
    // existing value. The next loop uses the reverse order.
    for (int type : {GVT_TEXT, GVT_LIST, GVT_CHECKBOX, GVT_PARENTDRAWN, GVT_EXPAND, GVT_BUTTON}) {
        SCOPED_TRACE(type);
        t.grid->SetItemValue(0, type, Variant(int32_t(1)));
        t.grid->SetItemText(0, type, CString("label"));
        if (type == GVT_BUTTON)
            EXPECT_TRUE(t.grid->GetItemValue(0, type).isEmpty()) << "a button loses its value to a text";
        else
            EXPECT_EQ(t.grid->GetItemValue(0, type), Variant(int32_t(1))) << "the value stays beside the text";
    }
    // The list type is left out, because its text is looked up from the value and so does not stay
    // when a value is set.
    for (int type : {GVT_TEXT, GVT_CHECKBOX, GVT_PARENTDRAWN, GVT_EXPAND, GVT_BUTTON}) {
        SCOPED_TRACE(type);
        t.grid->SetItemText(0, type, CString("label"));
        t.grid->SetItemValue(0, type, Variant(int32_t(0)));
        EXPECT_EQ(text(t.grid->GetItemText(0, type)), type == GVT_BUTTON ? "" : "label");
    }
    // A null text removes the text altogether, while an empty CString further down is stored as a
    // text of length zero. Only bTextAbsent tells the two apart.
    t.grid->SetItemText(0, GVT_CHECKBOX, nullptr);
    GRIDITEM item;
    item.row = 0;
    item.col = GVT_CHECKBOX;
    item.mask = GVIF_TEXT;
    t.grid->GetItem(item);
    EXPECT_TRUE(item.bTextAbsent);
    t.grid->SetItemText(0, GVT_CHECKBOX, CString());
    t.grid->GetItem(item);
    EXPECT_FALSE(item.bTextAbsent) << "an empty text is a text";
}

TEST(GridCell, DatesRoundTripThroughTheUsersShortDate)
{
    TypedRow t;
    // Day and month differ and are both valid as a month, so mixing them up on the way back would
    // give 3 April and fail the comparison.
    const DATE date = dateOf(2021, 3, 4);
    t.grid->SetItemValue(0, GVT_DATE, Variant::fromDate(date));
    const CString shown = t.grid->GetItemText(0, GVT_DATE);
    EXPECT_EQ(shown, FormatShortDateNumericText(date));
    EXPECT_NE(shown.Find(CString("2021")), -1) << text(shown);
    // Feeds the grid's own output back in, so formatting and parsing must agree on the order and
    // the separators.
    t.grid->SetItemText(0, GVT_DATE, shown);
    const Variant back = t.grid->GetItemValue(0, GVT_DATE);
    // Stops here on another type, because the date field holds a date only when vt says so.
    ASSERT_EQ(back.vt, VT_DATE);
    EXPECT_EQ(back.date, date);
}

TEST(GridCell, CurrencyThroughTheUsersMoneyFormat)
{
    // Must come before the amounts are formatted and read, as both steps follow the default
    // locale.
    ScopedLocale german("de_DE");
    TypedRow t;
    // Currency values are integers in units of 1/10000, so 123500 is 12.35. The German format
    // writes it with a decimal comma, a no-break space and the euro sign.
    t.grid->SetItemValue(0, GVT_CURRENCY, Variant::fromCy(COleCurrency::FromInt64(123500).GetCy()));
    EXPECT_EQ(t.grid->GetItemText(0, GVT_CURRENCY), CString(u"12,35\u00a0\u20ac"));
    // An amount may be typed without the currency sign: -0,5 is read as minus one half and stored
    // as -5000.
    t.grid->SetItemText(0, GVT_CURRENCY, CString(u"-0,5"));
    const Variant amount = t.grid->GetItemValue(0, GVT_CURRENCY);
    ASSERT_EQ(amount.vt, VT_CY);
    EXPECT_EQ(amount.cyVal.int64, -5000);
    t.grid->SetItemValue(0, GVT_CURRENCY, Variant(CString("no amount")));
    EXPECT_EQ(t.grid->GetItemText(0, GVT_CURRENCY), CString()) << "a value that is no amount shows nothing";
}

TEST(GridCell, PilcrowsStandForLineBreaks)
{
    GridWindow w(1, 1);
    w.grid->SetItemText(0, 0, CString("first\rsecond"));
    EXPECT_EQ(w.grid->GetItemText(0, 0), CString("first\rsecond"));
    // Reads the cell itself, past the conversion in GetItemText, to see that the line break is
    // held as a pilcrow.
    EXPECT_EQ(w.grid->GetCell(0, 0)->text, CString(u"first\u00b6second"));
    GRIDITEM item;
    item.row = 0;
    item.col = 0;
    item.mask = GVIF_TEXT;
    item.strText = CString("a\rb");
    // Marks strText as a real text, as opposed to a cell without one.
    item.bTextAbsent = false;
    // SetItem is a second way in besides SetItemText and has to make the same replacement.
    w.grid->SetItem(item);
    EXPECT_EQ(w.grid->GetCell(0, 0)->text, CString(u"a\u00b6b"));
}

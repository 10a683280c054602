// sql::Value: its constructors, text and number forms and VARIANT mapping.
#include "sql/value.h"

#include <gtest/gtest.h>

#include <cmath>

using sql::Tag;
using sql::Value;

namespace {

// The type tag is set before fill runs, so fill only has to write the union member that goes with
// it. A fill that assigns decVal also writes over vt, so a VT_DECIMAL value needs its type set
// again afterwards, as VariantMapping does. Being a plain function pointer, fill takes lambdas
// without captures only.
Value VariantValue(VARTYPE vt, void (*fill)(VARIANT &))
{
    VARIANT v{};
    v.vt = vt;
    fill(v);
    return Value::FromVariant(v);
}

DECIMAL DecimalOf(const char16_t *text)
{
    // The invariant locale makes the point the decimal separator, so "12.34" parses alike on every
    // machine. The check is EXPECT and not ASSERT because a fatal assertion cannot be used in a
    // function that returns a value.
    Variant from(text);
    Variant to;
    EXPECT_EQ(VariantChangeTypeEx(&to, &from, LOCALE_INVARIANT, 0, VT_DECIMAL), S_OK);
    return to.decVal;
}

} // namespace

TEST(SqlValue, TextConstructorsKeepUtf8AndTheEmptyRule)
{
    // FromText keeps an empty string as an empty Text, while the two OrNull constructors turn it
    // into Null. Callers pick the constructor by whether a column should receive '' or NULL.
    const Value empty = Value::FromText(CString(u""));
    EXPECT_EQ(empty.GetType(), Tag::Text);
    EXPECT_EQ(empty.GetText().bytes, "");
    EXPECT_EQ(Value::FromTextOrNull(CString(u"")).GetType(), Tag::Null);
    EXPECT_EQ(Value::FromAnsiTextOrNull("").GetType(), Tag::Null);

    // The letter é is U+00E9, which UTF-8 stores as the two bytes C3 A9. The stored code page
    // 65001 is UTF-8, and ToString needs it to turn those bytes back into one character.
    for (const Value &e : {Value::FromText(CString(u"é")), Value::FromTextOrNull(CString(u"é"))}) {
        EXPECT_EQ(e.GetType(), Tag::Text);
        EXPECT_EQ(e.GetText().bytes, "\xC3\xA9");
        EXPECT_EQ(e.GetText().codePage, 65001);
        EXPECT_EQ(e.ToString(), CString(u"é"));
    }
    // Characters beyond the BMP survive both ways.
    EXPECT_EQ(Value::FromText(CString(u"a😀")).ToQString(), QString::fromUtf16(u"a😀"));

    // ANSI text is marked with code page 0 instead of 65001, so the mark tells the two kinds of
    // text apart even where, as with "abc", the bytes are the same.
    const Value abc = Value::FromAnsiText("abc");
    EXPECT_EQ(abc.GetText().codePage, 0);
    EXPECT_EQ(abc.ToString(), CString(u"abc"));
    // The length is passed on both sides because a literal read up to its terminator would end
    // after "a". All three bytes, the zero included, must be kept.
    const Value zeros = Value::FromStdString("a\0b", 3);
    EXPECT_EQ(zeros.GetText().bytes, std::string("a\0b", 3));
}

TEST(SqlValue, TextForms)
{
    // The double shows six significant digits: 1234567 becomes 1.23457e+06. The currency is built
    // from two halves: high -1 and low 2^32 - 12345 make the count -12345, which divided by 10,000
    // is -1.2345.
    struct Case {
        const char *what;
        Value value;
        const char *text;
    } cases[] = {
        {"null", Value(), ""},
        {"int32", Value::FromInt32(-42), "-42"},
        {"uint32 max", Value::FromUInt32(4294967295u), "4294967295"},
        {"double", Value::FromDouble(1234567.0), "1.23457e+06"},
        {"float", Value::FromFloat(0.5f), "0.5"},
        {"bool", VariantValue(VT_BOOL, [](VARIANT &v) { v.boolVal = VARIANT_TRUE; }), "1"},
        {"date and time", Value::FromDateTime(2024, 5, 7, 9, 5, 3), "2024.05.07.09:05:03"},
        {"an OLE date the system could not split", Value::FromDateTime(~0u, ~0u, ~0u, ~0u, ~0u, ~0u),
         "4294967295.4294967295.4294967295.4294967295:4294967295:4294967295"},
        {"blob", Value::FromBlob(QByteArray("xy")), "xy"},
        {"decimal", Value::FromDecimal(DecimalOf(u"-12.5")), "-12.5"},
        {"currency", sql::MakeCurrencySqlValue(-1, 0xFFFFFFFFu - 12344u), "-1.2345"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.ToAnsiString(), c.text);
        EXPECT_EQ(c.value.ToString(), CString(c.text));
    }
}

TEST(SqlValue, NumberForms)
{
    // Integer and real forms follow different rules. For "12abc" the integer takes the leading 12,
    // but the real form wants the whole text to be a number and gives 0. A date gives its year as
    // an integer and 0 as a real. The negative currency has the low half 2^32 - 123456 under a
    // high half of -1, so its count is -123456: -12.3456 as a real, cut to -12 as an integer.
    struct Case {
        const char *what;
        Value value;
        int32_t integer;
        double real;
    } cases[] = {
        {"null", Value(), 0, 0.0},
        {"uint32 above int32 comes out negative", Value::FromUInt32(4294967295u), -1, 4294967295.0},
        {"double truncates toward zero", Value::FromDouble(-2.7), -2, -2.7},
        {"text with a tail: integer prefix, no number", Value::FromAnsiText("12abc"), 12, 0.0},
        {"text with blanks", Value::FromAnsiText(" 3.5 "), 3, 3.5},
        {"date gives its year", Value::FromDateTime(2024, 5, 7, 9, 5, 3), 2024, 0.0},
        {"decimal", Value::FromDecimal(DecimalOf(u"12.34")), 12, 12.34},
        {"currency is count / 10,000", sql::MakeCurrencySqlValue(0, 123456), 12, 12.3456},
        {"negative currency", sql::MakeCurrencySqlValue(-1, 0xFFFFFFFFu - 123455u), -12, -12.3456},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.ToInt(), c.integer);
        EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.real);
    }
    // The argument is the truth value asked for, not a default: zero asked against false gives
    // true, and Null asked against true gives false.
    EXPECT_TRUE(Value::FromInt32(5).ToBool(true));
    EXPECT_FALSE(Value::FromInt32(0).ToBool(true));
    EXPECT_FALSE(Value().ToBool(true));
    EXPECT_TRUE(Value::FromInt32(0).ToBool(false));
}

TEST(SqlValue, CurrencyFromHalvesKeepsTheWholeCount)
{
    // The first argument is the high half and the second the low one: 2 * 2^32 + 5 = 8589934597.
    // Losing the high half would leave 5. The VARIANT must carry the same raw count, not one
    // divided by 10,000.
    const Value v = sql::MakeCurrencySqlValue(2, 5);
    EXPECT_EQ(v.GetType(), Tag::Currency);
    EXPECT_EQ(v.GetCurrency(), (int64_t(2) << 32) + 5);
    const Variant variant = v.ToVariant();
    EXPECT_EQ(variant.vt, VT_CY);
    EXPECT_EQ(variant.cyVal.int64, (int64_t(2) << 32) + 5);
}

TEST(SqlValue, VariantMapping)
{
    // The expected type going out is listed apart from the one coming in because VT_NULL does not
    // survive the round trip: it and VT_EMPTY both become Null, and Null goes out as VT_EMPTY.
    struct Case {
        const char *what;
        VARTYPE in;
        void (*fill)(VARIANT &);
        Tag tag;
        VARTYPE out;
    } cases[] = {
        {"empty", VT_EMPTY, [](VARIANT &) {}, Tag::Null, VT_EMPTY},
        {"null", VT_NULL, [](VARIANT &) {}, Tag::Null, VT_EMPTY},
        {"i1", VT_I1, [](VARIANT &v) { v.cVal = -3; }, Tag::Int8, VT_I1},
        {"ui1", VT_UI1, [](VARIANT &v) { v.bVal = 250; }, Tag::UInt8, VT_UI1},
        {"i2", VT_I2, [](VARIANT &v) { v.iVal = -300; }, Tag::Int16, VT_I2},
        {"ui2", VT_UI2, [](VARIANT &v) { v.uiVal = 60000; }, Tag::UInt16, VT_UI2},
        {"i4", VT_I4, [](VARIANT &v) { v.lVal = -70000; }, Tag::Int32, VT_I4},
        {"ui4", VT_UI4, [](VARIANT &v) { v.ulVal = 4000000000u; }, Tag::UInt32, VT_UI4},
        {"r4", VT_R4, [](VARIANT &v) { v.fltVal = 0.25f; }, Tag::Float, VT_R4},
        {"r8", VT_R8, [](VARIANT &v) { v.dblVal = 2.5; }, Tag::Double, VT_R8},
        {"bool", VT_BOOL, [](VARIANT &v) { v.boolVal = VARIANT_TRUE; }, Tag::Bool, VT_BOOL},
        {"cy", VT_CY, [](VARIANT &v) { v.cyVal.int64 = -5; }, Tag::Currency, VT_CY},
        {"date", VT_DATE, [](VARIANT &v) { v.date = 45419.5; }, Tag::DateTime, VT_DATE},
        {"decimal", VT_DECIMAL, [](VARIANT &v) { v.decVal = DecimalOf(u"1.5"); }, Tag::Decimal, VT_DECIMAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT in{};
        in.vt = c.in;
        c.fill(in);
        if (c.in == VT_DECIMAL)
            in.vt = VT_DECIMAL; // the decimal overlays the type field
        const Value v = Value::FromVariant(in);
        EXPECT_EQ(v.GetType(), c.tag);
        const Variant out = v.ToVariant();
        EXPECT_EQ(out.vt, c.out);
        // The contents are compared only where they must come back unchanged. A true bool comes in
        // as VARIANT_TRUE, which is -1, and goes out as 1, so comparing it would fail; for
        // decimals just the type is checked.
        if (c.out != VT_EMPTY && c.in != VT_DECIMAL && c.in != VT_BOOL) {
            EXPECT_TRUE(out == static_cast<const VARIANT &>(in));
        }
    }
    // True goes out as 1, not VARIANT_TRUE.
    EXPECT_EQ(VariantValue(VT_BOOL, [](VARIANT &v) { v.boolVal = 7; }).ToVariant().boolVal, 1);
    EXPECT_EQ(Value::FromVariant(Variant(CString(u"é"))).GetText().bytes, "\xC3\xA9");
    // An OLE date counts days from 30 December 1899 with the time as the fraction, so 45419.5 is
    // noon on 7 May 2024.
    EXPECT_EQ(Value::FromVariant(Variant::fromDate(45419.5)).ToAnsiString(), "2024.05.07.12:00:00");
}

TEST(SqlValue, UnconvertibleVariantsRaiseABareInvalidArgument)
{
    // The error is thrown as a plain HRESULT, so only a catch of that type sees it. VT_INT is
    // refused although VT_I4 is accepted. ADD_FAILURE does not end the test, so the remaining
    // types are still tried.
    for (VARTYPE vt : {VT_I8, VT_UI8, VT_INT, VT_ERROR, VT_UNKNOWN}) {
        SCOPED_TRACE(vt);
        VARIANT v{};
        v.vt = vt;
        try {
            Value::FromVariant(v);
            ADD_FAILURE() << "no error";
        } catch (HRESULT hr) {
            EXPECT_EQ(hr, E_INVALIDARG);
        }
    }
    // A blob has no VARIANT form, so the conversion fails on the way out with the same error.
    try {
        Value::FromBlob(QByteArray("x")).ToVariant();
        ADD_FAILURE() << "no error";
    } catch (HRESULT hr) {
        EXPECT_EQ(hr, E_INVALIDARG);
    }
}

TEST(SqlValue, BlobCopiesShareUntilWritten)
{
    const Value first = Value::FromBlob(QByteArray("abc"));
    Value copy = first.Copy();
    // Equal addresses prove that Copy shares the buffer; constData is used because it does not
    // detach a QByteArray as data() would.
    EXPECT_EQ(copy.GetBlob().constData(), first.GetBlob().constData());
    QByteArray changed = copy.GetBlob();
    // Writing through the index detaches this array from the shared buffer, so first must still
    // read "abc" afterwards.
    changed[0] = 'z';
    copy = Value::FromBlob(changed);
    EXPECT_EQ(first.GetBlob(), QByteArray("abc"));
    EXPECT_EQ(copy.ToStdString(), "zbc");
}

// The address is untyped, so the tag alone decides how it is read and must match the object behind
// it. The currency reference points at the raw count: -50000 / 10,000 = -5.0. Decimal is refused
// with an HRESULT.
TEST(SqlValue, ReferencesAreReadAsTheirType)
{
    const int16_t small = -7;
    const sql::TextBytes text{65001, "\xC3\xA9"};
    const sql::DateTimeFields when{2020, 1, 2, 3, 4, 5};
    const int64_t count = -50000;
    EXPECT_EQ(Value::FromReference(Tag::Int16, &small).ToInt(), -7);
    EXPECT_EQ(Value::FromReference(Tag::Text, &text).ToString(), CString(u"é"));
    EXPECT_EQ(Value::FromReference(Tag::DateTime, &when).ToAnsiString(), "2020.01.02.03:04:05");
    EXPECT_EQ(Value::FromReference(Tag::Currency, &count).ToDouble(), -5.0);
    EXPECT_THROW(Value::FromReference(Tag::Decimal, &count), HRESULT);
}

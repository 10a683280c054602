/*
 * Checks how variants own, copy, compare and convert their contents. Small builders make values of
 * exact types, and most conversion tests list them in tables that runCases sends through
 * VariantChangeTypeEx. Results are compared with the variant's own equality, which also demands
 * equal types, so a row checks the resulting type as well as the value. Cases that need the same
 * object as source and destination, a reference, a second conversion or a changed process locale
 * call the functions directly.
 */
#include "platform/com/comerror.h"
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <ostream>

namespace {

// Stores the value through the 64-bit member whatever the type tag says, so a narrower type sees
// only the low bytes. A value of -1 sets all 64 bits, which makes make(VT_UI8, -1) the value
// 18446744073709551615. Use it for plain integer types only, since a tag that implies a pointer
// would make the variant treat the bits as something it owns.
Variant make(VARTYPE vt, int64_t bits)
{
    Variant v;
    v.vt = vt;
    v.llVal = bits;
    return v;
}
// Currency is a 64-bit count of ten-thousandths, so cy(25000) is 2.5 and cy(-1) is -0.0001.
Variant cy(int64_t tenThousandths)
{
    CY c;
    c.int64 = tenThousandths;
    return Variant::fromCy(c);
}
Variant boolean(bool b)
{
    return Variant(b);
}
Variant real4(float f)
{
    Variant v;
    v.vt = VT_R4;
    v.fltVal = f;
    return v;
}
// The value is the mantissa divided by ten to the power of scale, so decimal(true, 12345, 3) is
// -12.345. Only the low 64 of the 96 mantissa bits can be given here; a larger number needs Hi32
// set afterwards.
Variant decimal(bool negative, uint64_t mantissa, BYTE scale)
{
    Variant v;
    v.decVal = DECIMAL{};
    v.decVal.Lo64 = mantissa;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
    // The tag has to be set last: in a VARIANT the decimal shares its storage with vt, so the
    // assignment of DECIMAL{} above would wipe out a tag written earlier.
    v.vt = VT_DECIMAL;
    return v;
}
Variant null()
{
    Variant v;
    v.vt = VT_NULL;
    return v;
}

class Counted : public ComObject<IUnknown> {
public:
    // Reads the reference count without changing it: AddRef raises it by one, and Release lowers
    // it again and returns what remains.
    ULONG refs()
    {
        AddRef();
        return Release();
    }
};

} // namespace

// GoogleTest calls this to describe a variant in failure messages, and runCases uses it through
// PrintToString. It checks vt before it picks a union member, and it prints a null string
// differently from an empty one because equality treats the two as the same. Types without a
// branch of their own show their raw 64 bits.
void PrintTo(const Variant &v, std::ostream *os)
{
    *os << "vt " << v.vt;
    if (v.vt == VT_BSTR)
        *os << (v.bstrVal ? " \"" + BstrToCString(v.bstrVal).toUtf8() + "\"" : " null");
    else if (v.vt == VT_R8 || v.vt == VT_DATE)
        *os << " " << v.dblVal;
    else if (v.vt == VT_R4)
        *os << " " << v.fltVal;
    else
        *os << " bits " << v.llVal;
}

TEST(Variant, ClearReleasesWhatItOwns)
{
    ComPtr<Counted> object = MakeCom<Counted>();
    {
        // The object starts with one reference held by the ComPtr. Wrapping it makes two and
        // copying the variant makes three; clearing the copy goes back to two, and the end of the
        // scope releases the last variant's reference.
        Variant v(object.get());
        EXPECT_EQ(object->refs(), 2u);
        Variant copy = v;
        EXPECT_EQ(object->refs(), 3u);
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(copy.vt, VT_EMPTY);
        EXPECT_EQ(object->refs(), 2u);
    }
    EXPECT_EQ(object->refs(), 1u);

    // These are plain VARIANT structs, which have no destructor, so the invalid tags are not
    // cleared a second time at the end of the test.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 15;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    bad.vt = VT_VARIANT; // only valid by reference or in an array
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    bad.vt = VT_BYREF | VT_EMPTY;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);

    VARIANT withArray;
    withArray.vt = VT_ARRAY | VT_I4;
    withArray.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    SafeArrayLock(withArray.parray);
    // A locked array may still be in use through a pointer to its data, so clearing must fail. The
    // tag has to survive that failure, otherwise the second VariantClear after the unlock would
    // find nothing to free and the array would leak.
    EXPECT_EQ(VariantClear(&withArray), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(withArray.vt, VARTYPE(VT_ARRAY | VT_I4));
    SafeArrayUnlock(withArray.parray);
    EXPECT_EQ(VariantClear(&withArray), S_OK);
}

TEST(Variant, CopyIsDeepExceptForReferences)
{
    Variant text(u"abc");
    VARIANT copy;
    // VariantCopy clears its destination before filling it, so the destination must hold a valid
    // tag first.
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Different pointers with equal text prove that the copy has its own string, so each side can
    // be freed on its own.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_TRUE(text == copy);
    VariantClear(&copy);

    // A null string stays null; an empty one stays empty.
    Variant nullText(static_cast<const OLECHAR *>(nullptr));
    Variant emptyText(u"");
    Variant a = nullText, b = emptyText;
    EXPECT_EQ(a.bstrVal, nullptr);
    ASSERT_NE(b.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(b.bstrVal), 0u);

    LONG target = 5;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    // Copying a by-reference variant copies only the pointer. Both variants now refer to target
    // and neither owns it, so target must outlive them.
    Variant refCopy = ref;
    EXPECT_EQ(refCopy.plVal, &target);
    Variant value;
    // VariantCopyInd follows the reference instead: the result is a plain VT_I4 that holds 5 and
    // no longer depends on target.
    ASSERT_EQ(VariantCopyInd(&value, &ref), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 5);

    BSTR s = SysAllocString(u"by reference");
    VARIANT refText;
    refText.vt = VT_BYREF | VT_BSTR;
    refText.pbstrVal = &s;
    ASSERT_EQ(VariantCopyInd(&value, &refText), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    // The string behind the reference is duplicated, so value owns its copy and s must still be
    // freed separately below.
    EXPECT_NE(value.bstrVal, s);
    EXPECT_EQ(BstrToCString(value.bstrVal), "by reference");
    SysFreeString(s);

    VARIANT bad;
    bad.vt = 15;
    EXPECT_EQ(VariantCopy(&value, &bad), DISP_E_BADVARTYPE);
}

// Equality compares type and stored content, not numeric meaning. That is why 3 and 3.0 differ,
// and why 1.5 stored as 15 with scale 1 differs from 1.50 stored as 150 with scale 2. Objects are
// equal only when they are the same object.
TEST(Variant, Equality)
{
    EXPECT_TRUE(Variant() == Variant());
    EXPECT_TRUE(null() == null());
    EXPECT_FALSE(Variant() == null());
    EXPECT_TRUE(Variant(3) == Variant(3));
    EXPECT_FALSE(Variant(3) == Variant(3.0)); // different types are unequal
    EXPECT_TRUE(Variant(u"a") == Variant(u"a"));
    EXPECT_FALSE(Variant(u"a") == Variant(u"ab"));
    // A null string and an empty one have the same byte length and no bytes.
    EXPECT_TRUE(Variant(static_cast<const OLECHAR *>(nullptr)) == Variant(u""));
    EXPECT_TRUE(decimal(false, 15, 1) == decimal(false, 15, 1));
    EXPECT_FALSE(decimal(false, 15, 1) == decimal(false, 150, 2));
    ComPtr<Counted> o1 = MakeCom<Counted>(), o2 = MakeCom<Counted>();
    EXPECT_TRUE(Variant(o1.get()) == Variant(o1.get()));
    EXPECT_FALSE(Variant(o1.get()) == Variant(o2.get()));

    // Comparing the contents of arrays is not supported, and since the operator has no status to
    // return it reports this by throwing. Even comparing an array variant with itself throws, so
    // there is no shortcut for identical operands.
    Variant array;
    array.vt = VT_ARRAY | VT_I4;
    array.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    try {
        (void)(array == array);
        FAIL() << "comparing arrays must raise";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // Different types are unequal before anything is compared.
    EXPECT_FALSE(array == Variant(1));
}

namespace {

// One conversion: the source, the target type, the expected status and the expected result. The
// result is read only when hr is a success code, so failing rows leave it as {}. Rows that omit
// lcid get 0x0409, under which "." is the decimal point and dates put the month first.
struct ChangeCase {
    Variant from;
    VARTYPE to;
    HRESULT hr;
    Variant expected;
    LCID lcid = 0x0409;
    USHORT flags = 0;
};

void runCases(const std::vector<ChangeCase> &cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const ChangeCase &c = cases[i];
        // The trace adds the row's index, source and target type to a failure, since all rows
        // share the same checks.
        SCOPED_TRACE(testing::Message() << "case " << i << " from " << testing::PrintToString(c.from) << " to vt "
                                        << c.to);
        // Each row gets a fresh empty destination. For a failing conversion the VT_EMPTY check
        // below therefore proves that nothing was written to it.
        Variant out;
        EXPECT_EQ(VariantChangeTypeEx(&out, &c.from, c.lcid, c.flags, c.to), c.hr);
        if (SUCCEEDED(c.hr))
            EXPECT_EQ(out, c.expected);
        else
            EXPECT_EQ(out.vt, VT_EMPTY);
    }
}

} // namespace

// A value exactly halfway between two integers goes to the even one, so 2.5 gives 2 and 3.5 gives
// 4, also when the source is currency, decimal or a date. Rounding comes before the range check:
// 2147483647.5 rounds up to 2147483648 and overflows a VT_I4, while -2147483648.5 rounds to
// -2147483648 and still fits.
TEST(VariantChangeType, NumbersRoundHalfToEvenAndCheckRange)
{
    // Currency rounds at its fourth decimal: 1.23456 is 12345.6 ten-thousandths and becomes 12346,
    // and 0.00005 is half of one and becomes 0. An amount of 1e15 would need 1e19 units, more than
    // a signed 64-bit integer holds. The decimal rows also fix the scale, because equality
    // compares it: 1.5 becomes 15 with scale 1, but currency keeps its scale of 4.
    runCases({
        {Variant(2.5), VT_I4, S_OK, Variant(2)},
        {Variant(3.5), VT_I4, S_OK, Variant(4)},
        {Variant(-2.5), VT_I4, S_OK, Variant(-2)},
        {Variant(-3.5), VT_I4, S_OK, Variant(-4)},
        {Variant(0.5), VT_I4, S_OK, Variant(0)},
        {Variant(1.5), VT_I4, S_OK, Variant(2)},
        {Variant(2.51), VT_I4, S_OK, Variant(3)},
        {Variant(2147483647.4), VT_I4, S_OK, Variant(2147483647)},
        {Variant(2147483647.5), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(-2147483648.5), VT_I4, S_OK, Variant(int32_t(-2147483647 - 1))},
        {Variant(1e10), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(2), VT_R8, S_OK, Variant(2.0)},
        {Variant(-32768.5), VT_I2, S_OK, make(VT_I2, -32768)},
        {Variant(32768), VT_I2, DISP_E_OVERFLOW, {}},
        {Variant(255), VT_UI1, S_OK, make(VT_UI1, 255)},
        {Variant(256), VT_UI1, DISP_E_OVERFLOW, {}},
        {Variant(-1), VT_UI1, DISP_E_OVERFLOW, {}},
        {Variant(-1), VT_UI4, DISP_E_OVERFLOW, {}},
        {make(VT_UI4, 4294967295), VT_I4, DISP_E_OVERFLOW, {}},
        {make(VT_UI4, 4294967295), VT_I8, S_OK, make(VT_I8, 4294967295)},
        {make(VT_I8, -1), VT_UI8, DISP_E_OVERFLOW, {}},
        {Variant(7), VT_INT, S_OK, make(VT_INT, 7)},
        {Variant(-128), VT_I1, S_OK, make(VT_I1, -128)},
        {Variant(128), VT_I1, DISP_E_OVERFLOW, {}},
        {make(VT_I1, -1), VT_I4, S_OK, Variant(-1)},
        {Variant(1e39), VT_R4, DISP_E_OVERFLOW, {}},
        {Variant(0.5), VT_R4, S_OK, real4(0.5f)},
        {cy(25000), VT_I4, S_OK, Variant(2)},
        {cy(35000), VT_I4, S_OK, Variant(4)},
        {cy(-25001), VT_I4, S_OK, Variant(-3)},
        {Variant(1.23456), VT_CY, S_OK, cy(12346)},
        {Variant(0.00005), VT_CY, S_OK, cy(0)},
        {Variant(1e14), VT_CY, S_OK, cy(1000000000000000000)},
        {Variant(1e15), VT_CY, DISP_E_OVERFLOW, {}},
        {Variant(3), VT_CY, S_OK, cy(30000)},
        {cy(12345), VT_R8, S_OK, Variant(1.2345)},
        {decimal(false, 25, 1), VT_I4, S_OK, Variant(2)},
        {decimal(true, 35, 1), VT_I4, S_OK, Variant(-4)},
        {decimal(false, 15, 1), VT_R8, S_OK, Variant(1.5)},
        {decimal(false, 123456, 5), VT_CY, S_OK, cy(12346)},
        {Variant(1.5), VT_DECIMAL, S_OK, decimal(false, 15, 1)},
        {Variant(-42), VT_DECIMAL, S_OK, decimal(true, 42, 0)},
        {cy(15000), VT_DECIMAL, S_OK, decimal(false, 15000, 4)},
        {Variant(1), VT_DATE, S_OK, Variant::fromDate(1.0)},
        {Variant(3e6), VT_DATE, DISP_E_OVERFLOW, {}},
        {Variant::fromDate(45291.75), VT_R8, S_OK, Variant(45291.75)},
        {Variant::fromDate(2.5), VT_I4, S_OK, Variant(2)},
    });
}

// True is stored as -1, so it becomes -1 in signed types and all bits set in unsigned ones, such
// as 255 for VT_UI1. The integer -1 overflows there instead, so booleans must not take the
// ordinary range check. In the other direction anything other than zero is true, and 0.1 shows
// that the number is not rounded first. Text may be a boolean word or a number, but "yes" is
// neither. VARIANT_ALPHABOOL selects words instead of "-1" and "0".
TEST(VariantChangeType, BooleansAreMinusOneAndZero)
{
    runCases({
        {boolean(true), VT_I4, S_OK, Variant(-1)},
        {boolean(false), VT_I4, S_OK, Variant(0)},
        {boolean(true), VT_R8, S_OK, Variant(-1.0)},
        {boolean(true), VT_CY, S_OK, cy(-10000)},
        {boolean(true), VT_UI1, S_OK, make(VT_UI1, 255)},
        {boolean(true), VT_UI2, S_OK, make(VT_UI2, 65535)},
        {boolean(true), VT_UI4, S_OK, make(VT_UI4, 4294967295)},
        {boolean(false), VT_UI4, S_OK, make(VT_UI4, 0)},
        {Variant(5), VT_BOOL, S_OK, boolean(true)},
        {Variant(0), VT_BOOL, S_OK, boolean(false)},
        {Variant(0.1), VT_BOOL, S_OK, boolean(true)},
        {Variant(u"True"), VT_BOOL, S_OK, boolean(true)},
        {Variant(u" false "), VT_BOOL, S_OK, boolean(false)},
        {Variant(u"#TRUE#"), VT_BOOL, S_OK, boolean(true)},
        {Variant(u"0"), VT_BOOL, S_OK, boolean(false)},
        {Variant(u"-2"), VT_BOOL, S_OK, boolean(true)},
        {Variant(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        {boolean(true), VT_BSTR, S_OK, Variant(u"-1")},
        {boolean(false), VT_BSTR, S_OK, Variant(u"0")},
        {boolean(true), VT_BSTR, S_OK, Variant(u"True"), 0x0409, VARIANT_ALPHABOOL},
        {boolean(false), VT_BSTR, S_OK, Variant(u"False"), 0x0409, VARIANT_ALPHABOOL},
    });
}

// Text that is not a complete number, such as "12abc", "1e" or "(12", is a type mismatch, while a
// well-formed number too large for the target is an overflow. Callers can tell the two apart, so
// the order of the parser's checks matters. A minus may stand before or after the digits, and
// parentheses also negate. "&O17" is octal, 1 * 8 + 7 = 15.
TEST(VariantChangeType, TextToNumbers)
{
    // Large integers and currency must not pass through a double, which could not tell
    // 9223372036854775807 from the next integer. The currency limit is that same number of
    // ten-thousandths, 922337203685477.5807, and one unit more overflows. Group separators are
    // skipped without checking group sizes, which is why "1.5" reads as 15 when "." groups digits.
    runCases({
        {Variant(u"12"), VT_I4, S_OK, Variant(12)},
        {Variant(u"  12  "), VT_I4, S_OK, Variant(12)},
        {Variant(u"-12"), VT_I4, S_OK, Variant(-12)},
        {Variant(u"+12"), VT_I4, S_OK, Variant(12)},
        {Variant(u"12-"), VT_I4, S_OK, Variant(-12)},
        {Variant(u"(12)"), VT_I4, S_OK, Variant(-12)},
        {Variant(u"1,234"), VT_I4, S_OK, Variant(1234)},
        {Variant(u"$5"), VT_I4, S_OK, Variant(5)},
        {Variant(u"2.5"), VT_I4, S_OK, Variant(2)},
        {Variant(u"3.5"), VT_I4, S_OK, Variant(4)},
        {Variant(u"1e3"), VT_I4, S_OK, Variant(1000)},
        {Variant(u"&HFF"), VT_I4, S_OK, Variant(255)},
        {Variant(u"&O17"), VT_I4, S_OK, Variant(15)},
        {Variant(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(static_cast<const OLECHAR *>(nullptr)), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"1e"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"(12"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"12/31/2023"), VT_R8, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"2147483648"), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(u"99999999999999999999999999999999"), VT_I4, DISP_E_OVERFLOW, {}},
        {Variant(u"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
        {Variant(u"4294967295"), VT_UI4, S_OK, make(VT_UI4, 4294967295)},
        {Variant(u"-1"), VT_UI4, DISP_E_OVERFLOW, {}},
        {Variant(u"9223372036854775807"), VT_I8, S_OK, make(VT_I8, INT64_MAX)},
        {Variant(u"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, {}},
        {Variant(u"18446744073709551615"), VT_UI8, S_OK, make(VT_UI8, -1)},
        {Variant(u"0.1"), VT_R8, S_OK, Variant(0.1)},
        {Variant(u"-1.5E-3"), VT_R8, S_OK, Variant(-0.0015)},
        {Variant(u"1.5"), VT_DECIMAL, S_OK, decimal(false, 15, 1)},
        {Variant(u"-0.0001"), VT_CY, S_OK, cy(-1)},
        {Variant(u"922337203685477.5807"), VT_CY, S_OK, cy(INT64_MAX)},
        {Variant(u"922337203685477.5808"), VT_CY, DISP_E_OVERFLOW, {}},
        {Variant(u"79228162514264337593543950335"), VT_DECIMAL, S_OK,
         [] {
             // This is the largest decimal, 2^96 - 1, with all 96 mantissa bits set. The builder
             // fills only the low 64, so the top 32 are added by hand.
             Variant v = decimal(false, ~0ULL, 0);
             v.decVal.Hi32 = 0xFFFFFFFF;
             return v;
         }()},
        {Variant(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, {}},
        // German: "," is the decimal point and "." groups digits.
        {Variant(u"1,5"), VT_R8, S_OK, Variant(1.5), 0x0407},
        {Variant(u"1.234,5"), VT_R8, S_OK, Variant(1234.5), 0x0407},
        {Variant(u"1.5"), VT_R8, S_OK, Variant(15.0), 0x0407},
    });
}

// Doubles are written with at most 15 significant digits and without trailing zeros, so 1.0 / 3
// ends after fifteen threes and 100.0 has no decimal point. Exponents have at least two digits, as
// in "1E-05". A float needs fewer digits: 1.1f widened to a double would show as 1.10000002384186
// instead of "1.1". Currency drops trailing zeros too, and the locale chooses the decimal
// separator.
TEST(VariantChangeType, NumbersToText)
{
    runCases({
        {Variant(1.5), VT_BSTR, S_OK, Variant(u"1.5")},
        {Variant(-2.5), VT_BSTR, S_OK, Variant(u"-2.5")},
        {Variant(100.0), VT_BSTR, S_OK, Variant(u"100")},
        {Variant(0.1), VT_BSTR, S_OK, Variant(u"0.1")},
        {Variant(1.0 / 3), VT_BSTR, S_OK, Variant(u"0.333333333333333")},
        {Variant(1e20), VT_BSTR, S_OK, Variant(u"1E+20")},
        {Variant(1e-5), VT_BSTR, S_OK, Variant(u"1E-05")},
        {Variant(123456789012345678.0), VT_BSTR, S_OK, Variant(u"1.23456789012346E+17")},
        {real4(1.1f), VT_BSTR, S_OK, Variant(u"1.1")},
        {Variant(1.5), VT_BSTR, S_OK, Variant(u"1,5"), 0x0407},
        {Variant(-42), VT_BSTR, S_OK, Variant(u"-42")},
        {make(VT_UI8, -1), VT_BSTR, S_OK, Variant(u"18446744073709551615")},
        {make(VT_I1, -5), VT_BSTR, S_OK, Variant(u"-5")},
        {cy(15000), VT_BSTR, S_OK, Variant(u"1.5")},
        {cy(12345678), VT_BSTR, S_OK, Variant(u"1234.5678")},
        {cy(-1), VT_BSTR, S_OK, Variant(u"-0.0001")},
        {cy(15000), VT_BSTR, S_OK, Variant(u"1,5"), 0x0407},
        {decimal(true, 12345, 3), VT_BSTR, S_OK, Variant(u"-12.345")},
    });
}

// Empty acts as the zero value of the target type, while null converts to nothing but null. Errors
// and objects do not turn into numbers, and numbers do not turn into errors or objects. An
// unusable target such as VT_VOID is reported as a bad type rather than as a mismatch.
TEST(VariantChangeType, EmptyNullAndMismatches)
{
    ComPtr<Counted> object = MakeCom<Counted>();
    runCases({
        {Variant(), VT_I4, S_OK, Variant(0)},
        {Variant(), VT_R8, S_OK, Variant(0.0)},
        {Variant(), VT_BOOL, S_OK, boolean(false)},
        {Variant(), VT_DATE, S_OK, Variant::fromDate(0)},
        {Variant(), VT_BSTR, S_OK, Variant(u"")},
        {Variant(5), VT_EMPTY, S_OK, Variant()},
        {null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        {null(), VT_NULL, S_OK, null()},
        {Variant(1), VT_NULL, DISP_E_TYPEMISMATCH, {}},
        {Variant::fromError(E_FAIL), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(1), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
        {Variant(object.get()), VT_I4, DISP_E_TYPEMISMATCH, {}},
        {Variant(object.get()), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        {Variant(1), VT_UNKNOWN, DISP_E_TYPEMISMATCH, {}},
        {Variant(1), VT_VOID, DISP_E_BADVARTYPE, {}},
        {Variant(1), VARTYPE(VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH, {}},
    });
}

// The table above cannot show this, because equality treats a null string and an empty one as
// equal. The pointer has to be checked directly.
TEST(VariantChangeType, EmptyToTextIsAnEmptyNotANullString)
{
    Variant out;
    const Variant empty;
    ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_BSTR), S_OK);
    ASSERT_NE(out.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(out.bstrVal), 0u);
}

// A date counts days from 30 December 1899, and its fraction is the time of day. The fraction runs
// forward even for negative dates: -1.25 is day -1, 29 December, plus a quarter day, so 6:00 AM.
// Text leaves out the time at midnight and leaves out the date on day 0, but day 0 at midnight
// still prints its time.
TEST(VariantChangeType, DatesAndText)
{
    // When reading, the locale's day and month order is tried first and the other order only if
    // that is impossible, so "1/2/2024" is 2 January but "31/12/2023" is still accepted. Two-digit
    // years are split between centuries: 24 means 2024 and 30 means 1930. A 24-hour time is fine
    // alone, but "13:00 PM" is rejected, and a bare number such as "45291" is not taken as a day
    // count.
    runCases({
        {Variant::fromDate(45291.5), VT_BSTR, S_OK, Variant(u"12/31/2023 12:00:00 PM")},
        {Variant::fromDate(45291), VT_BSTR, S_OK, Variant(u"12/31/2023")},
        {Variant::fromDate(45291.75 + 5.0 / 86400), VT_BSTR, S_OK, Variant(u"12/31/2023 6:00:05 PM")},
        {Variant::fromDate(0.75), VT_BSTR, S_OK, Variant(u"6:00:00 PM")},
        {Variant::fromDate(0), VT_BSTR, S_OK, Variant(u"12:00:00 AM")},
        {Variant::fromDate(-1.25), VT_BSTR, S_OK, Variant(u"12/29/1899 6:00:00 AM")},
        {Variant::fromDate(45291.5), VT_BSTR, S_OK, Variant(u"31.12.2023 12:00:00"), 0x0407},
        {Variant::fromDate(45291.5), VT_BSTR, S_OK, Variant(u"31/12/2023 12:00:00"), 0x0809},
        {Variant::fromDate(45291.5), VT_BSTR, S_OK, Variant(u"12/31/2023 12:00:00"), LOCALE_INVARIANT},
        // The time is the locale's short form with seconds, never its long form with words or a zone.
        {Variant::fromDate(45291.75 + 5.0 / 86400), VT_BSTR, S_OK, Variant(u"2023/12/31 18:00:05"), 0x0411},
        {Variant::fromDate(45291.75 + 5.0 / 86400), VT_BSTR, S_OK, Variant(u"2023/12/31 \u4E0B\u53486:00:05"), 0x0404},
        {Variant::fromDate(0.75 + 5.0 / 86400), VT_BSTR, S_OK, Variant(u"18.00.05"), 0x040B},

        {Variant(u"12/31/2023"), VT_DATE, S_OK, Variant::fromDate(45291)},
        {Variant(u"12/31/2023 12:00:00 PM"), VT_DATE, S_OK, Variant::fromDate(45291.5)},
        {Variant(u"12/31/2023 18:00"), VT_DATE, S_OK, Variant::fromDate(45291.75)},
        {Variant(u"2023-12-31"), VT_DATE, S_OK, Variant::fromDate(45291)},
        {Variant(u"31/12/2023"), VT_DATE, S_OK, Variant::fromDate(45291)}, // not a valid month first
        {Variant(u"1/2/2024"), VT_DATE, S_OK, Variant::fromDate(45293)},
        {Variant(u"1/2/24"), VT_DATE, S_OK, Variant::fromDate(45293)},
        {Variant(u"1/1/30"), VT_DATE, S_OK, Variant::fromDate(10959)},
        {Variant(u"December 31, 2023"), VT_DATE, S_OK, Variant::fromDate(45291)},
        {Variant(u"Sunday, Dec 31 2023 6:00 PM"), VT_DATE, S_OK, Variant::fromDate(45291.75)},
        {Variant(u"6:00 PM"), VT_DATE, S_OK, Variant::fromDate(0.75)},
        {Variant(u"12:00 AM"), VT_DATE, S_OK, Variant::fromDate(0)},
        {Variant(u"6 PM"), VT_DATE, S_OK, Variant::fromDate(0.75)},
        {Variant(u"1.2.2024"), VT_DATE, S_OK, Variant::fromDate(45323), 0x0407},
        {Variant(u"31. Dezember 2023"), VT_DATE, S_OK, Variant::fromDate(45291), 0x0407},
        {Variant(u"abc"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"13/13/2023"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"2/30/2023"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"25:00"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"13:00 PM"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u"45291"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
        {Variant(u""), VT_DATE, DISP_E_TYPEMISMATCH, {}},
    });
}

TEST(VariantChangeType, DateTextRoundTrips)
{
    for (LCID lcid : {LCID(0x0409), LCID(0x0407), LCID(0x0809), LCID(0x040C), LCID(0x0411), LOCALE_INVARIANT}) {
        // The second date adds 13 hours and 30 seconds, which exercises afternoon times and
        // seconds. The last two are noon on the final day of year 9999 and the first day of year
        // 100, the ends of the DATE range.
        for (double date : {45291.0, 45291.0 + 13 * 3600.0 / 86400 + 0.5 / 1440, 36526.25, 2958465.5, -657434.0}) {
            Variant text, back;
            const Variant original = Variant::fromDate(date);
            ASSERT_EQ(VariantChangeTypeEx(&text, &original, lcid, 0, VT_BSTR), S_OK) << lcid;
            ASSERT_EQ(VariantChangeTypeEx(&back, &text, lcid, 0, VT_DATE), S_OK)
                << lcid << " " << BstrToCString(text.bstrVal).toUtf8();
            // The text holds whole seconds only, so the date may come back slightly changed; half
            // a second is allowed.
            EXPECT_NEAR(back.date, date, 0.5 / 86400) << lcid << " " << BstrToCString(text.bstrVal).toUtf8();
        }
    }
}

TEST(VariantChangeType, InPlaceAndByReference)
{
    Variant v(u"42");
    // Source and destination are the same variant, so the conversion must finish reading the
    // string before the old content is released.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v, Variant(42));
    // A failed conversion leaves the destination as it was.
    Variant text(u"abc");
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text, Variant(u"abc"));

    double value = 2.5;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_R8;
    ref.pdblVal = &value;
    Variant out;
    // The reference is followed and the double behind it converted, so 2.5 rounds to 2. Converting
    // to the referenced type itself, as below, must also yield a plain value rather than another
    // reference.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(out, Variant(2));
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
    EXPECT_EQ(out, Variant(2.5));

    // The owner's helpers raise the COM error.
    Variant owner(u"x");
    try {
        owner.changeType(VT_I4);
        FAIL() << "expected a COM error";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
}

// toText follows the default QLocale at the moment of the call, so changing the default between
// the calls changes the format. With the C locale the date comes out in the same form as for
// LOCALE_INVARIANT above.
TEST(VariantChangeType, UserDefaultLocaleIsTheProcessLocale)
{
    // A default-constructed QLocale captures the current default. The setting is shared by the
    // whole process, so it is put back before the results are checked, and later tests do not
    // inherit it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const CString text = Variant(2.5).toText();
    QLocale::setDefault(QLocale::c());
    const CString date = Variant::fromDate(45291.5).toText();
    QLocale::setDefault(saved);
    EXPECT_EQ(text, "2,5");
    EXPECT_EQ(date, "12/31/2023 12:00:00");
}

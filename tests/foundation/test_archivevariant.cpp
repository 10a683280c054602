/*
 * Fixes the stored form of VARIANTs and SAFEARRAYs and how reading reacts to types and records it
 * cannot accept. A variant is a type word followed by its value; an array is an element type, a
 * dimension count, the bounds and then the elements, and a variant holding an array nests that
 * record behind its own type word. Valid cases are written, compared as hex and read back, while
 * broken ones go through a read that reports which exception was raised. The arrays come from
 * Numbered, so an element's value shows its place in storage.
 */
#include "archivetesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns a SAFEARRAY for the length of a test.
struct Array {
    // Starts out null by default, so that a test can hand p to ReadSafeArray to be filled;
    // destroying a null array does nothing.
    explicit Array(SAFEARRAY *p = nullptr) : p(p) {}
    ~Array() { SafeArrayDestroy(p); }
    // A copy would make two owners destroy the same array.
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    SAFEARRAY *p;
};

// An array of `vt` with the bounds given dimension 1 first, its elements numbered in storage order
// (dimension 1 varying fastest) from 1.
SAFEARRAY *Numbered(VARTYPE vt, std::vector<SAFEARRAYBOUND> bounds)
{
    // SafeArrayCreate takes the bounds with dimension 1 first, so the vector can be passed as it
    // is.
    SAFEARRAY *array = SafeArrayCreate(vt, UINT(bounds.size()), bounds.data());
    void *data;
    // Gives direct access to the elements and locks the array until SafeArrayUnaccessData; a
    // locked array cannot be destroyed.
    SafeArrayAccessData(array, &data);
    const UINT size = SafeArrayGetElemsize(array);
    uint64_t count = 1;
    for (const SAFEARRAYBOUND &b : bounds)
        count *= b.cElements;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t n = i + 1;
        // Copies the low bytes of the counter, which come first on a little-endian machine.
        // Elements may be at most 8 bytes wide. Floating types get these bits as a pattern, so the
        // first VT_R8 element is not 1.0.
        memcpy(static_cast<char *>(data) + i * size, &n, size);
    }
    SafeArrayUnaccessData(array);
    return array;
}

// Reads one variant from the hex and names the exception raised. The two specific types are caught
// ahead of their base, which would otherwise take them too. In each case the variant must still be
// empty after the failure.
std::string ReadThrows(const std::string &hex)
{
    Reader r(hex);
    Variant v;
    try {
        r.ar.ReadVariant(v);
    } catch (const Archive::BadSchema &) {
        EXPECT_EQ(v.vt, VT_EMPTY) << hex;
        return "BadSchema";
    } catch (const Archive::EndOfFile &) {
        EXPECT_EQ(v.vt, VT_EMPTY) << hex;
        return "EndOfFile";
    } catch (const Archive::Exception &) {
        EXPECT_EQ(v.vt, VT_EMPTY) << hex;
        return "Exception";
    }
    return "nothing";
}

} // namespace

TEST(ArchiveVariant, StoredValues)
{
    CY cy;
    cy.int64 = 0x0102030405060708;
    struct Case {
        Variant value;
        const char *hex;
    } cases[] = {
        {Variant(), "00 00"},
        {[] {
             Variant v;
             v.vt = VT_NULL;
             return v;
         }(),
         "01 00"},
        {[] {
             Variant v;
             v.vt = VT_I2;
             v.iVal = -2;
             return v;
         }(),
         "02 00 FE FF"},
        {Variant(int32_t(0x12345678)), "03 00 78 56 34 12"},
        {[] {
             Variant v;
             v.vt = VT_R4;
             v.fltVal = 1.0f;
             return v;
         }(),
         "04 00 00 00 80 3F"},
        {Variant(1.0), "05 00 00 00 00 00 00 00 F0 3F"},
        {Variant::fromCy(cy), "06 00 08 07 06 05 04 03 02 01"},
        {Variant::fromDate(2.5), "07 00 00 00 00 00 00 00 04 40"},
        {Variant(u"Hi\u00E9"), "08 00 06 00 00 00 48 00 69 00 E9 00"},
        {Variant::fromError(E_FAIL), "0A 00 05 40 00 80"},
        {Variant(true), "0B 00 FF FF"},
        {[] {
             Variant v;
             v.vt = VT_UI1;
             v.bVal = 0xAB;
             return v;
         }(),
         "11 00 AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteVariant(c.value); }), c.hex);
        Reader r(c.hex);
        // Starts with a number in it, so reading VT_EMPTY or VT_NULL has to replace the old
        // content too.
        Variant back(int32_t(99));
        r.ar.ReadVariant(back);
        EXPECT_EQ(back, c.value) << c.hex;
        EXPECT_EQ(r.ar.GetPosition(), r.ar.GetSize()) << c.hex;
    }
}

// An empty and a null string are both stored with length 0 and read back as a null string.
TEST(ArchiveVariant, EmptyAndNullStrings)
{
    for (Variant value : {Variant(u""), Variant(static_cast<const OLECHAR *>(nullptr))}) {
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteVariant(value); }), "08 00 00 00 00 00");
        Reader r("08 00 00 00 00 00");
        Variant back;
        r.ar.ReadVariant(back);
        EXPECT_EQ(back.vt, VT_BSTR);
        // By COM convention a null BSTR means an empty string, so nothing is lost for callers that
        // follow it.
        EXPECT_EQ(back.bstrVal, nullptr);
    }
}

TEST(ArchiveVariant, TypesThatCannotBeStored)
{
    // Plain VARIANTs that own nothing: the interface is borrowed, the reference points at `number`.
    const ComPtr<TestStream> object = MakeCom<TestStream>();
    LONG number = 5;
    // Raw VARIANTs have no destructor, so the borrowed pointers in them are not released when the
    // vector goes.
    std::vector<VARIANT> values;
    for (VARTYPE vt : {VT_DISPATCH, VT_UNKNOWN, VARTYPE(VT_BYREF | VT_I4), VT_VARIANT, VT_DECIMAL, VT_I1, VT_UI2,
                       VT_UI4, VT_I8, VT_RECORD}) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        if (vt == VT_DISPATCH || vt == VT_UNKNOWN)
            v.punkVal = object.get();
        else if (vt & VT_BYREF)
            v.plVal = &number;
        values.push_back(v);
    }
    for (const VARIANT &v : values) {
        SCOPED_TRACE(testing::Message() << "vt " << v.vt);
        ArchiveMemory ar(4000);
        EXPECT_THROW(ar.WriteVariant(v), Archive::BadSchema) << v.vt;
        // The type word is already written.
        EXPECT_EQ(ar.GetSize(), 2u);
        // Checks the low byte of the type word, which is 03 for VT_BYREF | VT_I4, or 0x4003.
        EXPECT_EQ(ar.GetData()[0], BYTE(v.vt));
        // Eight bytes follow the type word, so the read is refused because of the type and not
        // because the data ran out.
        EXPECT_EQ(ReadThrows(Hex(ar) + " 00 00 00 00 00 00 00 00"), "BadSchema") << v.vt;
    }
}

TEST(ArchiveVariant, BrokenValues)
{
    // 0D 00 is VT_UNKNOWN and 03 40 is VT_I4 with the VT_BYREF bit. In the array cases, 0x2003
    // announces VT_I4 over an array of VT_UI1, and 0x3011 has the right element type but an
    // additional VT_VECTOR bit.
    struct Case {
        const char *hex;
        const char *raised;
    } cases[] = {
        {"", "EndOfFile"},
        {"03", "EndOfFile"},
        {"03 00 01 02 03", "EndOfFile"},
        {"06 00 01 02 03 04", "EndOfFile"},
        {"08 00 04 00 00 00 41 00", "EndOfFile"},
        // A string length far beyond the bytes present.
        {"08 00 FF FF FF FF 41 00", "EndOfFile"},
        {"0D 00 00 00 00 00 00 00 00 00", "BadSchema"},
        {"03 40 00 00 00 00", "BadSchema"},
        // An array whose type word does not name its element type.
        {"03 20 11 00 01 00 00 00 00 00 00 00 01 00 00 00 07", "BadSchema"},
        {"11 30 11 00 01 00 00 00 00 00 00 00 01 00 00 00 07", "BadSchema"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadThrows(c.hex), c.raised) << c.hex;
}

TEST(ArchiveVariant, ReadingReplacesWhatTheVariantHeld)
{
    Reader r("03 00 07 00 00 00");
    // The old content is a string, so the read has to change the type as well as the value.
    Variant v(CString("old text"));
    r.ar.ReadVariant(v);
    EXPECT_EQ(v, Variant(int32_t(7)));
}

TEST(ArchiveSafeArray, OneDimension)
{
    // Element type 0x0011, one dimension, lower bound 0, three elements, then the bytes 1 to 3.
    // The type takes two bytes and the other header fields four each.
    const char *hex = "11 00 01 00 00 00 00 00 00 00 03 00 00 00 01 02 03";
    Array array(Numbered(VT_UI1, {{3, 0}}));
    EXPECT_EQ(Written([&](Archive &ar) { ar.WriteSafeArray(array.p); }), hex);

    Reader r(hex);
    Array back;
    r.ar.ReadSafeArray(back.p);
    VARTYPE vt;
    SafeArrayGetVartype(back.p, &vt);
    EXPECT_EQ(vt, VT_UI1);
    EXPECT_EQ(SafeArrayGetDim(back.p), 1u);
    for (LONG i = 0; i < 3; ++i) {
        BYTE b;
        SafeArrayGetElement(back.p, &i, &b);
        EXPECT_EQ(b, i + 1);
    }
}

// Runs of dimension 1, one per index combination of dimensions 2 and 3 with dimension 2 fastest.
TEST(ArchiveSafeArray, SeveralDimensions)
{
    // SAFEARRAYBOUND has the count first and the lower bound second, while the record stores the
    // lower bound first: {2, -1} becomes FF FF FF FF 02 00 00 00. The counts multiply to the 12
    // elements that follow.
    Array array(Numbered(VT_I2, {{2, -1}, {3, 5}, {2, 0}}));
    const std::string hex = "02 00 03 00 00 00 "
                            "FF FF FF FF 02 00 00 00 05 00 00 00 03 00 00 00 00 00 00 00 02 00 00 00 "
                            "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00";
    EXPECT_EQ(Written([&](Archive &ar) { ar.WriteSafeArray(array.p); }), hex);

    Reader r(hex);
    Array back;
    r.ar.ReadSafeArray(back.p);
    ASSERT_EQ(SafeArrayGetDim(back.p), 3u);
    // An upper bound is the lower bound plus the count less one, so dimension 2 runs from 5 to 7.
    const LONG lower[] = {-1, 5, 0}, upper[] = {0, 7, 1};
    for (UINT d = 1; d <= 3; ++d) {
        LONG l, u;
        SafeArrayGetLBound(back.p, d, &l);
        SafeArrayGetUBound(back.p, d, &u);
        EXPECT_EQ(l, lower[d - 1]);
        EXPECT_EQ(u, upper[d - 1]);
    }
    for (LONG k = 0; k <= 1; ++k)
        for (LONG j = 5; j <= 7; ++j)
            for (LONG i = -1; i <= 0; ++i) {
                const LONG index[] = {i, j, k};
                SHORT value;
                SafeArrayGetElement(back.p, index, &value);
                // One step in dimension 2 skips a run of 2 elements and one in dimension 3 skips 2
                // * 3 = 6. The last element, at {0, 7, 1}, is 1 + 1 + 4 + 6 = 12.
                EXPECT_EQ(value, 1 + (i + 1) + 2 * (j - 5) + 6 * k);
            }
}

TEST(ArchiveSafeArray, ElementTypes)
{
    struct Case {
        VARTYPE vt;
        const char *elements;
    } cases[] = {
        {VT_I4, "01 00 00 00 02 00 00 00"},
        {VT_R8, "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"},
        {VT_CY, "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"},
        {VT_BOOL, "01 00 02 00"},
        {VT_I1, "01 02"},
        {VT_UI2, "01 00 02 00"},
        {VT_UI4, "01 00 00 00 02 00 00 00"},
        // Not stored: strings, VARIANTs, 64-bit integers.
        {VT_BSTR, ""},
        {VT_VARIANT, ""},
        {VT_I8, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vt " << c.vt);
        // Strings and VARIANTs own memory, so numbering them would plant small integers that
        // destroying the array would treat as pointers. They keep the zeroed elements they are
        // created with.
        const bool owning = c.vt == VT_BSTR || c.vt == VT_VARIANT;
        Array array(owning ? SafeArrayCreateVector(c.vt, 0, 2) : Numbered(c.vt, {{2, 0}}));
        char head[64];
        // The header is written even for types whose elements are not stored, so those records
        // consist of just these 14 bytes.
        snprintf(head, sizeof head, "%02X 00 01 00 00 00 00 00 00 00 02 00 00 00", c.vt);
        const std::string hex = std::string(head) + (*c.elements ? " " : "") + c.elements;
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteSafeArray(array.p); }), hex) << c.vt;
        Reader r(hex);
        Array back;
        r.ar.ReadSafeArray(back.p);
        // For the types without stored elements this also shows that the reader expects none and
        // stops after the bounds.
        EXPECT_EQ(r.ar.GetPosition(), r.ar.GetSize());
        EXPECT_EQ(SafeArrayGetElemsize(back.p), SafeArrayGetElemsize(array.p));
    }
}

TEST(ArchiveSafeArray, StringElementsReadBackNull)
{
    Array array(SafeArrayCreateVector(VT_BSTR, 1, 2));
    LONG index = 1;
    Bstr text(u"lost");
    SafeArrayPutElement(array.p, &index, text.get());
    const std::string hex = Written([&](Archive &ar) { ar.WriteSafeArray(array.p); });
    // Just the header, with lower bound 1 and count 2; the text put into the first element leaves
    // no trace.
    EXPECT_EQ(hex, "08 00 01 00 00 00 01 00 00 00 02 00 00 00");
    Reader r(hex);
    Array back;
    r.ar.ReadSafeArray(back.p);
    // Starts as a non-null value, so a null afterwards must have come from the array.
    BSTR element = reinterpret_cast<BSTR>(1);
    SafeArrayGetElement(back.p, &index, &element);
    EXPECT_EQ(element, nullptr);
}

TEST(ArchiveSafeArray, InAVariant)
{
    Variant v;
    v.vt = VT_ARRAY | VT_I4;
    v.parray = Numbered(VT_I4, {{2, 3}});
    // The variant's type word 0x2003 is VT_ARRAY | VT_I4, and the array record behind it names
    // VT_I4 once more.
    const char *hex = "03 20 03 00 01 00 00 00 03 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00";
    EXPECT_EQ(Written([&](Archive &ar) { ar.WriteVariant(v); }), hex);
    Reader r(hex);
    Variant back;
    r.ar.ReadVariant(back);
    EXPECT_EQ(back.vt, VT_ARRAY | VT_I4);
    // The lower bound is 3, so index 4 is the second element, which holds 2.
    LONG index = 4, value = 0;
    SafeArrayGetElement(back.parray, &index, &value);
    EXPECT_EQ(value, 2);

    // A reference to an array is stored as the array under the unchanged type word, and read back
    // as the array itself.
    Variant ref;
    ref.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    ref.pparray = &v.parray;
    const std::string refHex = Written([&](Archive &ar) { ar.WriteVariant(ref); });
    // Skipping five characters drops "03 20" and keeps the space, so the two records differ in the
    // type word alone.
    EXPECT_EQ(refHex, std::string("03 60") + (hex + 5));
    Reader rr(refHex);
    Variant refBack;
    rr.ar.ReadVariant(refBack);
    EXPECT_EQ(refBack.vt, VT_ARRAY | VT_I4);
    // The reference borrows the array that v holds, so ref is made empty before it goes out of
    // scope.
    ref.vt = VT_EMPTY;
}

// A dimension of no elements cannot be written: addressing its first element fails.
TEST(ArchiveSafeArray, EmptyDimension)
{
    Array array(SafeArrayCreateVector(VT_I4, 0, 0));
    ArchiveMemory ar(4000);
    try {
        ar.WriteSafeArray(array.p);
        FAIL();
    } catch (const Archive::Exception &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Archive Exception [The index is out of range.]", 0), 0u) << e.what();
    }
    // The failed write must undo its lock, as SafeArrayDestroy refuses an array that is still
    // locked.
    EXPECT_EQ(array.p->cLocks, 0u);
}

TEST(ArchiveSafeArray, BrokenArrays)
{
    // The records stop in the dimension count, in the bounds or in the elements. Three counts of
    // 0xFFFFFFFF multiply to nearly 2^96, so a size worked out from them in 64 bits would wrap and
    // could look small enough to read.
    struct Case {
        const char *hex;
        const char *raised;
    } cases[] = {
        {"11 00 01 00 00", "EndOfFile"},
        {"11 00 02 00 00 00 00 00 00 00 03 00 00 00", "EndOfFile"},
        {"11 00 01 00 00 00 00 00 00 00 03 00 00 00 01 02", "EndOfFile"},
        // Counts far beyond the bytes present, and whose product does not fit in 64 bits.
        {"03 00 01 00 00 00 00 00 00 00 FF FF FF FF 01 02 03 04", "EndOfFile"},
        {"03 00 03 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF", "EndOfFile"},
        // A dimension count far beyond the bounds present.
        {"11 00 FF FF FF FF 00 00 00 00 01 00 00 00", "EndOfFile"},
        // Elements that are not stored, but would take gigabytes.
        {"0C 00 02 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 FF FF FF FF", "BadSchema"},
        // No dimensions, and element types that form no array: creation fails.
        {"11 00 00 00 00 00 07", "Exception"},
        {"00 00 01 00 00 00 00 00 00 00 01 00 00 00", "Exception"},
        {"24 00 01 00 00 00 00 00 00 00 01 00 00 00", "Exception"},
        // A dimension of no elements.
        {"11 00 01 00 00 00 00 00 00 00 00 00 00 00", "Exception"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        Reader r(c.hex);
        // Must still be null after a failed read, so the caller has no half-read array to free.
        SAFEARRAY *array = nullptr;
        std::string raised = "nothing";
        try {
            r.ar.ReadSafeArray(array);
        } catch (const Archive::BadSchema &) {
            raised = "BadSchema";
        } catch (const Archive::EndOfFile &) {
            raised = "EndOfFile";
        } catch (const Archive::Exception &) {
            raised = "Exception";
        }
        EXPECT_EQ(raised, c.raised) << c.hex;
        EXPECT_EQ(array, nullptr);
        SafeArrayDestroy(array);
    }
}

/*
 * Checks the SAFEARRAY functions for element sizes, index arithmetic, locking and ownership of
 * elements. Arrays are mostly held in ArrayPtr, which destroys them when a test ends; the locking
 * test uses a plain pointer because it checks the result of destruction itself. Elements go in and
 * out by index, and the tests compare them with the raw memory or pointers to tell a copy from a
 * shared value.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The result of SafeArrayDestroy is dropped here. A locked array refuses destruction, so a test
// that locks or accesses an array held this way has to release it before the end.
struct ArrayDeleter {
    void operator()(SAFEARRAY *psa) const { SafeArrayDestroy(psa); }
};
using ArrayPtr = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

} // namespace

TEST(SafeArray, ElementSizePerType)
{
    struct Case {
        VARTYPE vt;
        // The expected bytes per element, and below it the flag expected in addition to
        // FADF_HAVEVARTYPE. Types without special ownership have no extra flag.
        UINT size;
        USHORT feature;
    } cases[] = {
        {VT_I1, 1, 0},
        {VT_UI1, 1, 0},
        {VT_I2, 2, 0},
        {VT_UI2, 2, 0},
        {VT_BOOL, 2, 0},
        {VT_I4, 4, 0},
        {VT_UI4, 4, 0},
        {VT_INT, 4, 0},
        {VT_UINT, 4, 0},
        {VT_R4, 4, 0},
        {VT_ERROR, 4, 0},
        {VT_R8, 8, 0},
        {VT_CY, 8, 0},
        {VT_DATE, 8, 0},
        {VT_I8, 8, 0},
        {VT_UI8, 8, 0},
        {VT_DECIMAL, 16, 0},
        {VT_BSTR, sizeof(void *), FADF_BSTR},
        {VT_UNKNOWN, sizeof(void *), FADF_UNKNOWN},
        {VT_DISPATCH, sizeof(void *), FADF_DISPATCH},
        {VT_VARIANT, sizeof(VARIANT), FADF_VARIANT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vt " << c.vt);
        // Three elements starting at index 0.
        ArrayPtr a(SafeArrayCreateVector(c.vt, 0, 3));
        ASSERT_TRUE(a) << c.vt;
        EXPECT_EQ(SafeArrayGetElemsize(a.get()), c.size) << c.vt;
        EXPECT_EQ(a->fFeatures, USHORT(FADF_HAVEVARTYPE | c.feature)) << c.vt;
        VARTYPE vt = 0;
        EXPECT_EQ(SafeArrayGetVartype(a.get(), &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
    }
    // These cannot be element types. The last one carries the VT_ARRAY flag, which describes a
    // whole array and not an element.
    for (VARTYPE vt : {VT_EMPTY, VT_NULL, VT_VOID, VT_RECORD, VARTYPE(VT_ARRAY | VT_I4)})
        EXPECT_EQ(SafeArrayCreateVector(vt, 0, 3), nullptr) << vt;
}

TEST(SafeArray, MultiDimensionalIndexingWithLowerBounds)
{
    // Dimension 1: indices -1..1, dimension 2: 5..6, dimension 3: 0..1.
    const SAFEARRAYBOUND bounds[3] = {{3, -1}, {2, 5}, {2, 0}};
    ArrayPtr a(SafeArrayCreate(VT_I4, 3, bounds));
    ASSERT_TRUE(a);
    EXPECT_EQ(SafeArrayGetDim(a.get()), 3u);
    // Stored in reverse, as on Windows: the last slot is dimension 1.
    EXPECT_EQ(a->rgsabound[2].lLbound, -1);
    EXPECT_EQ(a->rgsabound[0].cElements, 2u);

    struct Bound {
        // Dimensions are counted from 1, which is why 0 and 4 are refused further down.
        UINT dim;
        LONG lower, upper;
    } expected[] = {{1, -1, 1}, {2, 5, 6}, {3, 0, 1}};
    for (const Bound &b : expected) {
        SCOPED_TRACE(testing::Message() << "dimension " << b.dim);
        LONG lower = 0, upper = 0;
        EXPECT_EQ(SafeArrayGetLBound(a.get(), b.dim, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(a.get(), b.dim, &upper), S_OK);
        EXPECT_EQ(lower, b.lower);
        EXPECT_EQ(upper, b.upper);
    }
    LONG unused;
    EXPECT_EQ(SafeArrayGetLBound(a.get(), 0, &unused), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a.get(), 4, &unused), DISP_E_BADINDEX);

    // Put each element's own linear position; dimension 1's index varies fastest in memory.
    int position = 0;
    // The loops run in memory order, so the position equals (i + 1) + 3 * (j - 5) + 6 * k, from 0
    // to 11.
    for (LONG k = 0; k <= 1; ++k)
        for (LONG j = 5; j <= 6; ++j)
            for (LONG i = -1; i <= 1; ++i) {
                const LONG index[3] = {i, j, k};
                LONG value = position++;
                ASSERT_EQ(SafeArrayPutElement(a.get(), index, &value), S_OK);
            }
    void *data = nullptr;
    // Reading the block directly proves the layout, which a round trip through the element
    // functions could not. The access must be paired with SafeArrayUnaccessData so that the array
    // can be destroyed.
    ASSERT_EQ(SafeArrayAccessData(a.get(), &data), S_OK);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(static_cast<LONG *>(data)[n], n);
    EXPECT_EQ(SafeArrayUnaccessData(a.get()), S_OK);

    // The upper bound of each dimension: 2 + 3 * 1 + 6 * 1 = 11, the last element.
    const LONG last[3] = {1, 6, 1};
    void *element = nullptr;
    EXPECT_EQ(SafeArrayPtrOfIndex(a.get(), last, &element), S_OK);
    EXPECT_EQ(*static_cast<LONG *>(element), 11);
    LONG got = -1;
    // 1 + 3 * 1 + 6 * 0 = 4.
    const LONG middle[3] = {0, 6, 0};
    EXPECT_EQ(SafeArrayGetElement(a.get(), middle, &got), S_OK);
    EXPECT_EQ(got, 4);

    // Each row steps out of one dimension by one, below or above, and keeps the other two valid. A
    // check on the linear position alone would miss some: {2, 5, 0} works out as 3, which is
    // inside the block.
    const LONG outside[][3] = {{-2, 5, 0}, {2, 5, 0}, {0, 4, 0}, {0, 7, 0}, {0, 5, 2}, {0, 5, -1}};
    for (const auto &index : outside) {
        SCOPED_TRACE(testing::Message() << "row " << (&index - outside));
        EXPECT_EQ(SafeArrayPtrOfIndex(a.get(), index, &element), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetElement(a.get(), index, &got), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(a.get(), index, &got), DISP_E_BADINDEX);
    }
}

// With lower bound 0 and no elements the upper bound is 0 + 0 - 1 = -1, so even index 0 is
// outside.
TEST(SafeArray, EmptyDimensionHasNoAddressableElement)
{
    ArrayPtr a(SafeArrayCreateVector(VT_UI1, 0, 0));
    ASSERT_TRUE(a);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(a.get(), 1, &upper), S_OK);
    EXPECT_EQ(upper, -1);
    const LONG index = 0;
    void *element;
    EXPECT_EQ(SafeArrayPtrOfIndex(a.get(), &index, &element), DISP_E_BADINDEX);
}

TEST(SafeArray, LocksGuardDestruction)
{
    SAFEARRAY *a = SafeArrayCreateVector(VT_I2, 0, 2);
    ASSERT_NE(a, nullptr);
    // There is no lock to release yet, and the count must not drop below zero.
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayLock(a), S_OK);
    // Locks are counted, so two of them need two unlocks before the array can go.
    EXPECT_EQ(SafeArrayLock(a), S_OK);
    EXPECT_EQ(a->cLocks, 2u);
    // The refused call must leave the array intact, since the steps below go on using it.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    // A locked array still takes elements.
    const LONG index = 1;
    SHORT value = 7;
    EXPECT_EQ(SafeArrayPutElement(a, &index, &value), S_OK);
    EXPECT_EQ(SafeArrayUnlock(a), S_OK);
    EXPECT_EQ(SafeArrayUnlock(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    // Destroying a null array counts as done, while locking one is an error.
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
}

TEST(SafeArray, StringElementsAreCopied)
{
    // Two elements with lower bound 1, so the valid indices are 1 and 2.
    ArrayPtr a(SafeArrayCreateVector(VT_BSTR, 1, 2));
    ASSERT_TRUE(a);
    const LONG first = 1, second = 2;
    // SafeArrayGetElement overwrites the target without freeing what it held. The second pointer
    // keeps this string reachable so that it can be freed below.
    BSTR got = SysAllocString(u"not freed by GetElement");
    BSTR keep = got;
    // New elements are null strings.
    EXPECT_EQ(SafeArrayGetElement(a.get(), &first, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    SysFreeString(keep);

    Bstr text(u"hello");
    // For strings the BSTR itself is passed, not its address as with numbers.
    EXPECT_EQ(SafeArrayPutElement(a.get(), &first, text.get()), S_OK);
    EXPECT_EQ(SafeArrayPutElement(a.get(), &second, text.get()), S_OK);
    // A null string is a valid element and replaces the "hello" stored just before.
    EXPECT_EQ(SafeArrayPutElement(a.get(), &second, nullptr), S_OK);
    void *element;
    ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), &first, &element), S_OK);
    // A different pointer shows that the array made its own copy, leaving `text` to free its own
    // string.
    EXPECT_NE(*static_cast<BSTR *>(element), text.get());
    EXPECT_EQ(SafeArrayGetElement(a.get(), &first, &got), S_OK);
    EXPECT_EQ(BstrToCString(got), "hello");
    // Reading makes another copy, which belongs to the caller and is freed on the next line.
    EXPECT_NE(got, *static_cast<BSTR *>(element));
    SysFreeString(got);
    EXPECT_EQ(SafeArrayGetElement(a.get(), &second, &got), S_OK);
    EXPECT_EQ(got, nullptr);
}

TEST(SafeArray, CopyIsDeep)
{
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 10}};
    ArrayPtr a(SafeArrayCreate(VT_VARIANT, 2, bounds));
    ASSERT_TRUE(a);
    // The last element: dimension 1 runs from 0 to 1, dimension 2 from 10 to 11.
    const LONG index[2] = {1, 11};
    Variant text(u"deep");
    ASSERT_EQ(SafeArrayPutElement(a.get(), index, &text), S_OK);

    SAFEARRAY *raw = nullptr;
    ASSERT_EQ(SafeArrayCopy(a.get(), &raw), S_OK);
    // Takes ownership of the copy, so `raw` can be reused below without losing it.
    ArrayPtr copy(raw);
    LONG lower = 0;
    EXPECT_EQ(SafeArrayGetLBound(copy.get(), 2, &lower), S_OK);
    EXPECT_EQ(lower, 10);
    void *original, *copied;
    ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), index, &original), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(copy.get(), index, &copied), S_OK);
    // Different pointers with equal contents mean that the string inside the VARIANT was
    // duplicated. A shared one would be freed twice when both arrays are destroyed.
    EXPECT_NE(static_cast<VARIANT *>(original)->bstrVal, static_cast<VARIANT *>(copied)->bstrVal);
    EXPECT_TRUE(text == *static_cast<VARIANT *>(copied));

    // `raw` still holds the earlier pointer, so the check after this proves that copying a null
    // array clears the target.
    EXPECT_EQ(SafeArrayCopy(nullptr, &raw), S_OK);
    EXPECT_EQ(raw, nullptr);
}

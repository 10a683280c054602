#include "foundation/archive/archive.h"

#include <new>
#include <vector>

// VARIANT values, BSTR texts and array elements are copied as raw bytes, which are their stored
// little-endian form on a little-endian host only.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the VARIANT encodings assume a little-endian host");

namespace {

// An array whose elements are not stored (strings, VARIANTs, interfaces) is created with empty
// elements; its element block may take at most this many bytes.
constexpr uint64_t MaxUnstoredElementBytes = 16u << 20;

// The element types whose bytes the SAFEARRAY form stores.
bool storesElements(VARTYPE vt)
{
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return true;
    default:
        return false;
    }
}

void check(HRESULT hr, const char *file, int line)
{
    if (FAILED(hr))
        throw Archive::Exception(hr, file, line);
}

// Calls `run` with the first element of every run of dimension 1 (one per combination of the indices
// of dimensions 2 to n, dimension 2 varying fastest), with the array locked throughout.
template <class Run> void forEachRun(SAFEARRAY *array, const std::vector<SAFEARRAYBOUND> &bounds, Run run)
{
    check(SafeArrayLock(array), __FILE__, __LINE__);
    struct Unlock {
        SAFEARRAY *array;
        ~Unlock() { SafeArrayUnlock(array); }
    } unlock{array};

    std::vector<LONG> index;
    for (const SAFEARRAYBOUND &b : bounds)
        index.push_back(b.lLbound);
    for (;;) {
        void *element = nullptr;
        check(SafeArrayPtrOfIndex(array, index.data(), &element), __FILE__, __LINE__);
        run(element);
        size_t d = 1;
        for (; d < bounds.size(); ++d) {
            // Counted in 64 bits: an upper bound of 0x7FFFFFFF must not wrap round.
            if (int64_t(index[d]) + 1 < int64_t(bounds[d].lLbound) + bounds[d].cElements) {
                ++index[d];
                break;
            }
            index[d] = bounds[d].lLbound;
        }
        if (d == bounds.size())
            return;
    }
}

// elementSize times every count, or nothing when that does not fit in 64 bits.
bool arrayBytes(uint64_t elementSize, const std::vector<SAFEARRAYBOUND> &bounds, uint64_t &total)
{
    total = elementSize;
    for (const SAFEARRAYBOUND &b : bounds) {
        if (b.cElements && total > UINT64_MAX / b.cElements)
            return false;
        total *= b.cElements;
    }
    return true;
}

} // namespace

void Archive::WriteVariant(const VARIANT &value)
{
    const VARTYPE vt = value.vt;
    WriteWord(vt);
    if (vt & VT_ARRAY) {
        WriteSafeArray(vt & VT_BYREF ? (value.pparray ? *value.pparray : nullptr) : value.parray);
        return;
    }
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return;
    case VT_I2:
    case VT_BOOL:
        WriteWord(value.iVal);
        return;
    case VT_I4:
    case VT_ERROR:
        WriteDword(value.lVal);
        return;
    case VT_R4:
        WriteDword(value.fltVal);
        return;
    case VT_R8:
    case VT_DATE:
        WriteQword(value.dblVal);
        return;
    case VT_CY:
        WriteDword(value.cyVal.Lo);
        WriteDword(value.cyVal.Hi);
        return;
    case VT_BSTR: {
        const UINT length = SysStringByteLen(value.bstrVal);
        WriteDword(length);
        if (length)
            Write(value.bstrVal, length);
        return;
    }
    case VT_UI1:
        WriteByte(value.bVal);
        return;
    default:
        // By-reference values and every other type cannot be stored.
        throw BadSchema(__FILE__, __LINE__);
    }
}

void Archive::ReadVariant(VARIANT &value)
{
    if (value.vt != VT_EMPTY)
        check(VariantClear(&value), __FILE__, __LINE__);
    VARTYPE vt;
    ReadWord(vt);
    if (vt & VT_ARRAY) {
        SAFEARRAY *array = nullptr;
        ReadSafeArray(array);
        // The VARIANT holds the array itself, and its type must name the array's element type.
        VARTYPE elementType = VT_EMPTY;
        SafeArrayGetVartype(array, &elementType);
        if (VARTYPE(vt & ~VT_BYREF) != (VT_ARRAY | elementType)) {
            SafeArrayDestroy(array);
            throw BadSchema(__FILE__, __LINE__);
        }
        value.parray = array;
        value.vt = VT_ARRAY | elementType;
        return;
    }
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2:
    case VT_BOOL:
        ReadWord(value.iVal);
        break;
    case VT_I4:
    case VT_ERROR:
        ReadDword(value.lVal);
        break;
    case VT_R4:
        ReadDword(value.fltVal);
        break;
    case VT_R8:
    case VT_DATE:
        ReadQword(value.dblVal);
        break;
    case VT_CY: {
        CY cy;
        ReadDword(cy.Lo);
        ReadDword(cy.Hi);
        value.cyVal = cy;
        break;
    }
    case VT_BSTR: {
        DWORD length;
        ReadDword(length);
        BSTR text = nullptr;
        if (length) {
            std::string bytes;
            readBody(bytes, length);
            text = SysAllocStringByteLen(bytes.data(), length);
            if (!text)
                throw std::bad_alloc();
        }
        value.bstrVal = text;
        break;
    }
    case VT_UI1:
        ReadByte(value.bVal);
        break;
    default:
        throw BadSchema(__FILE__, __LINE__);
    }
    value.vt = vt;
}

void Archive::WriteSafeArray(SAFEARRAY *array)
{
    VARTYPE vt;
    check(SafeArrayGetVartype(array, &vt), __FILE__, __LINE__);
    const UINT dimensions = SafeArrayGetDim(array);
    WriteWord(vt);
    WriteDword(dimensions);
    std::vector<SAFEARRAYBOUND> bounds;
    for (UINT d = 1; d <= dimensions; ++d) {
        LONG lower, upper;
        check(SafeArrayGetLBound(array, d, &lower), __FILE__, __LINE__);
        check(SafeArrayGetUBound(array, d, &upper), __FILE__, __LINE__);
        const ULONG count = ULONG(upper) - ULONG(lower) + 1;
        WriteDword(lower);
        WriteDword(count);
        bounds.push_back({count, lower});
    }
    const bool stored = storesElements(vt);
    const ULONG runBytes = SafeArrayGetElemsize(array) * bounds.front().cElements;
    forEachRun(array, bounds, [&](void *run) {
        if (stored)
            Write(run, runBytes);
    });
}

void Archive::ReadSafeArray(SAFEARRAY *&array)
{
    VARTYPE vt;
    DWORD dimensions;
    ReadWord(vt);
    ReadDword(dimensions);
    // Each dimension is read before it is kept, so a corrupt count sizes nothing.
    std::vector<SAFEARRAYBOUND> bounds;
    for (DWORD d = 0; d < dimensions; ++d) {
        SAFEARRAYBOUND b;
        ReadDword(b.lLbound);
        ReadDword(b.cElements);
        bounds.push_back(b);
    }

    // The array is made only when the archive holds its elements, or they are not stored and few.
    const bool stored = storesElements(vt);
    uint64_t bytes = 0;
    const bool fits = arrayBytes(VariantValueSize(vt), bounds, bytes);
    if (stored && (!fits || bytes > remaining()))
        throw EndOfFile(__FILE__, __LINE__);
    if (!stored && (!fits || bytes > MaxUnstoredElementBytes))
        throw BadSchema(__FILE__, __LINE__);

    SAFEARRAY *created = SafeArrayCreate(vt, dimensions, bounds.data());
    try {
        // A failed creation shows as the lock's failure.
        const ULONG runBytes = bounds.empty() ? 0 : VariantValueSize(vt) * bounds.front().cElements;
        forEachRun(created, bounds, [&](void *run) {
            if (stored && Read(run, runBytes) != runBytes)
                throw EndOfFile(__FILE__, __LINE__);
        });
    } catch (...) {
        SafeArrayDestroy(created);
        throw;
    }
    array = created;
}

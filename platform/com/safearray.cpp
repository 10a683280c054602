// Part of platform/com/variant.h: SAFEARRAY creation, bounds, element access and copies.
#include "platform/com/variant.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The element type is kept in a prefix before the descriptor, as FADF_HAVEVARTYPE promises.
constexpr size_t kPrefix = 16;
// SafeArrayLock refuses a further lock once this many are held.
constexpr ULONG kMaxLocks = 0xFFFF;

// Valid only for descriptors made by create(), which allocates the prefix in front of them.
VARTYPE &typeOf(SAFEARRAY *psa)
{
    return *reinterpret_cast<VARTYPE *>(reinterpret_cast<char *>(psa) - kPrefix);
}

// Dimension `d` (0-based, in index-vector order) lives at the mirrored slot of rgsabound.
SAFEARRAYBOUND &bound(SAFEARRAY *psa, UINT d)
{
    // With three dimensions, d = 0 is slot 2 and d = 2 is slot 0. cDims must already be set.
    return psa->rgsabound[psa->cDims - 1 - d];
}

// The product cannot overflow, because create() checked it with the element size included. One
// empty dimension makes it 0.
size_t elementCount(SAFEARRAY *psa)
{
    size_t n = 1;
    for (UINT d = 0; d < psa->cDims; ++d)
        n *= bound(psa, d).cElements;
    return n;
}

// The flags describe the content to outside readers; the code here decides by the stored type
// instead.
USHORT featuresFor(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// A descriptor with the given bounds (index-vector order) and zero-filled data.
SAFEARRAY *create(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND *bounds)
{
    // A size of 0 marks a type that cannot be an array element.
    const UINT size = VariantValueSize(vt);
    if (size == 0 || cDims == 0 || cDims > 0xFFFF || !bounds)
        return nullptr;
    size_t total = size;
    for (UINT d = 0; d < cDims; ++d) {
        // Dividing tests for overflow before multiplying. The zero test avoids a division by zero;
        // an empty dimension is allowed and makes the total 0.
        if (bounds[d].cElements && total > SIZE_MAX / bounds[d].cElements)
            return nullptr;
        total *= bounds[d].cElements;
    }
    // SAFEARRAY already contains room for one bound, so only the further ones are added.
    const size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    char *block = static_cast<char *>(std::calloc(1, kPrefix + descriptor));
    if (!block)
        return nullptr;
    auto *psa = reinterpret_cast<SAFEARRAY *>(block + kPrefix);
    psa->cDims = USHORT(cDims);
    psa->fFeatures = featuresFor(vt);
    psa->cbElements = size;
    typeOf(psa) = vt;
    // bound() mirrors the order using cDims, so this must follow the assignment of cDims above.
    for (UINT d = 0; d < cDims; ++d)
        bound(psa, d) = bounds[d];
    // An array without elements keeps a null pvData; the other functions rely on that meaning
    // there is nothing to visit.
    if (total) {
        psa->pvData = std::calloc(1, total);
        if (!psa->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return psa;
}

// Elements that own something must be released first. The allocation began at the prefix, so that
// address is the one to free.
void freeDescriptor(SAFEARRAY *psa)
{
    std::free(psa->pvData);
    std::free(reinterpret_cast<char *>(psa) - kPrefix);
}

// Releases what one element owns and zeroes it.
void releaseElement(VARTYPE vt, void *element)
{
    switch (vt) {
    case VT_BSTR:
        SysFreeString(*static_cast<BSTR *>(element));
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (auto *p = *static_cast<IUnknown **>(element))
            p->Release();
        break;
    case VT_VARIANT:
        VariantClear(static_cast<VARIANT *>(element));
        break;
    default:
        break;
    }
    std::memset(element, 0, VariantValueSize(vt));
}

// Copies an element into zero-filled or uninitialised storage.
HRESULT copyElement(VARTYPE vt, const void *from, void *to)
{
    switch (vt) {
    case VT_BSTR: {
        const BSTR s = *static_cast<const BSTR *>(from);
        BSTR copy = nullptr;
        // Copying by byte length keeps embedded null characters and odd lengths. A null string
        // stays null and is not an error.
        if (s && !(copy = SysAllocStringByteLen(reinterpret_cast<const char *>(s), SysStringByteLen(s))))
            return E_OUTOFMEMORY;
        *static_cast<BSTR *>(to) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown *p = *static_cast<IUnknown *const *>(from);
        if (p)
            p->AddRef();
        *static_cast<IUnknown **>(to) = p;
        return S_OK;
    }
    case VT_VARIANT:
        // The target may hold leftover bytes, which VariantCopy must not take for an old value.
        VariantInit(static_cast<VARIANT *>(to));
        return VariantCopy(static_cast<VARIANT *>(to), static_cast<const VARIANT *>(from));
    default:
        std::memcpy(to, from, VariantValueSize(vt));
        return S_OK;
    }
}

} // namespace

// Returns 0 for whatever is not a plain number, which lets VariantValueSize go on to the other
// types.
UINT VariantNumberSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

UINT VariantValueSize(VARTYPE vt)
{
    if (const UINT size = VariantNumberSize(vt))
        return size;
    switch (vt) {
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void *);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND *bounds)
{
    return create(vt, cDims, bounds);
}

SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count)
{
    const SAFEARRAYBOUND b{count, lowerBound};
    return create(vt, 1, &b);
}

// A null array counts as success, and a locked one is refused untouched. Only strings, interfaces
// and variants need a pass over the elements; other types are freed with the data block.
HRESULT SafeArrayDestroy(SAFEARRAY *psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    const VARTYPE vt = typeOf(psa);
    if (psa->pvData && (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_VARIANT)) {
        const size_t n = elementCount(psa);
        for (size_t i = 0; i < n; ++i)
            releaseElement(vt, static_cast<char *>(psa->pvData) + i * psa->cbElements);
    }
    freeDescriptor(psa);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY *psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks >= kMaxLocks)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY *psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Locks nest: each success needs its own SafeArrayUnlock, and until the count is back to 0
// SafeArrayDestroy refuses the array.
HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **data)
{
    // After success the caller must call SafeArrayUnaccessData. An empty array succeeds too, with
    // null data.
    if (!psa || !data)
        return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    *data = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY *psa)
{
    return SafeArrayUnlock(psa);
}

// The first index varies fastest. For bounds of 3 and 4 elements starting at 0, indices (2, 1)
// give 2 + 1 * 3 = element 5, which is byte 20 when elements take 4 bytes. The address is found
// without taking a lock.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY *psa, const LONG *indices, void **element)
{
    if (!psa || !indices || !element)
        return E_INVALIDARG;
    size_t offset = 0;
    size_t stride = 1;
    for (UINT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND &b = bound(psa, d);
        // The subtraction is done in 64 bits because an index and a negative lower bound can
        // differ by more than a LONG holds.
        const int64_t i = int64_t(indices[d]) - b.lLbound;
        // An empty dimension rejects every index, so a null pvData is not reached below.
        if (i < 0 || i >= int64_t(b.cElements))
            return DISP_E_BADINDEX;
        offset += size_t(i) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<char *>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

namespace {

// Runs `access` on the element at `indices` with the array locked: its result, or why the element
// could not be had.
template <class Access> HRESULT accessElement(SAFEARRAY *psa, const LONG *indices, const Access &access)
{
    void *element;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr))
        return hr;
    // The lock keeps SafeArrayDestroy from freeing the array while the element is in use, for
    // instance when releasing an object runs other code.
    if (FAILED(hr = SafeArrayLock(psa)))
        return hr;
    hr = access(element);
    SafeArrayUnlock(psa);
    return hr;
}

} // namespace

HRESULT SafeArrayGetElement(SAFEARRAY *psa, const LONG *indices, void *value)
{
    if (!psa || !indices || !value)
        return E_INVALIDARG;
    // The caller receives its own copy: a string to free or an interface reference to release.
    // What the value held before is overwritten, not released.
    return accessElement(psa, indices, [&](void *element) { return copyElement(typeOf(psa), element, value); });
}

HRESULT SafeArrayPutElement(SAFEARRAY *psa, const LONG *indices, void *value)
{
    if (!psa || !indices)
        return E_INVALIDARG;
    const VARTYPE vt = typeOf(psa);
    // Strings and interfaces are passed as themselves (and may be null), everything else by address.
    const bool byValue = vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
    if (!value && !byValue)
        return E_INVALIDARG;
    return accessElement(psa, indices, [&](void *element) {
        // Variants skip the buffer below, which is sized for a DECIMAL.
        if (vt == VT_VARIANT)
            return VariantCopy(static_cast<VARIANT *>(element), static_cast<const VARIANT *>(value));
        // Copy first so that putting an element's own value back is safe.
        alignas(DECIMAL) char copy[sizeof(DECIMAL)];
        // copyElement expects the address of an element. A string or interface arrives as the
        // pointer itself, so the address of the parameter serves.
        const HRESULT hr = copyElement(vt, byValue ? &value : value, copy);
        if (SUCCEEDED(hr)) {
            // The old element goes only once the copy exists, so a failed copy leaves the array
            // unchanged. The memcpy then hands ownership from the buffer to the array, and the
            // buffer must not be released.
            releaseElement(vt, element);
            std::memcpy(element, copy, psa->cbElements);
        }
        return hr;
    });
}

UINT SafeArrayGetDim(SAFEARRAY *psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY *psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *lowerBound)
{
    if (!psa || !lowerBound)
        return E_INVALIDARG;
    // Dimensions count from 1 here but from 0 in bound(), hence the subtraction.
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *lowerBound = bound(psa, nDim - 1).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *upperBound)
{
    if (!psa || !upperBound)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty dimension
    // gives one less than its lower bound.
    const SAFEARRAYBOUND &b = bound(psa, nDim - 1);
    *upperBound = LONG(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *vt)
{
    if (!psa || !vt)
        return E_INVALIDARG;
    *vt = typeOf(psa);
    return S_OK;
}

// Makes an independent array with its own strings and added interface references. The copy starts
// unlocked even if the source is locked, and a null source gives a null copy with S_OK.
HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **copy)
{
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    if (!psa)
        return S_OK;
    // Bounds are read back in index order because create() mirrors them again; passing rgsabound
    // directly would reverse the dimensions.
    std::vector<SAFEARRAYBOUND> all(psa->cDims);
    for (UINT d = 0; d < psa->cDims; ++d)
        all[d] = bound(psa, d);
    const VARTYPE vt = typeOf(psa);
    SAFEARRAY *out = create(vt, psa->cDims, all.data());
    if (!out)
        return E_OUTOFMEMORY;
    const size_t n = out->pvData ? elementCount(psa) : 0;
    for (size_t i = 0; i < n; ++i) {
        const HRESULT hr = copyElement(vt, static_cast<char *>(psa->pvData) + i * psa->cbElements,
                                       static_cast<char *>(out->pvData) + i * out->cbElements);
        if (FAILED(hr)) {
            // The new data began zero-filled, so destroying a half-filled copy finds null pointers
            // or empty variants in the elements not yet reached.
            SafeArrayDestroy(out);
            return hr;
        }
    }
    *copy = out;
    return S_OK;
}

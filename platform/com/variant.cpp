/*
 * Carries out the ownership rules of VARIANT: clearing, deep copying and following references,
 * with the Variant class built on top. The type field decides what is owned: strings, arrays and
 * interfaces are released or duplicated, while anything marked VT_BYREF is only borrowed. The free
 * functions report an HRESULT, which Variant's copying and converting members pass through check
 * to raise it as an exception. Moves, attach and detach transfer the raw bits and mark the source
 * VT_EMPTY, so one owner remains.
 */
#include "platform/com/variant.h"

#include "platform/com/comerror.h"

#include <cstring>

namespace {

bool isScalarOrOwned(VARTYPE base)
{
    // The first range, 2 to 14, also takes in VT_VARIANT (12), so isValidType must deal with that
    // type before calling this. Code 15 lies in the gap between the ranges and is refused.
    return (base >= VT_I2 && base <= VT_DECIMAL) || (base >= VT_I1 && base <= VT_UINT);
}

// The types a VARIANT may hold: the scalar, string, interface and decimal types, alone or as arrays
// or references; VT_EMPTY and VT_NULL only alone; VT_VARIANT only as an array or a reference.
bool isValidType(VARTYPE vt)
{
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE extras = vt & ~VT_TYPEMASK;
    // Any other modifier bit is refused: 0x1003 (VT_VECTOR with VT_I4) leaves extras 0x1000 and
    // fails here.
    if (extras & ~(VT_ARRAY | VT_BYREF))
        return false;
    if (base == VT_EMPTY || base == VT_NULL)
        return extras == 0;
    if (base == VT_VARIANT)
        return extras != 0;
    return isScalarOrOwned(base);
}

// A non-owning VARIANT holding the value a by-reference VARIANT points to.
HRESULT dereference(const VARIANT &src, VARIANT &view)
{
    const VARTYPE base = src.vt & ~VT_BYREF;
    if (!src.byref)
        return E_INVALIDARG;
    std::memset(&view, 0, sizeof view);
    if (base == VT_VARIANT) {
        // Copies the bits only, so the view shares pointers with the target and must not be
        // cleared.
        view = *src.pvarVal;
        // One level of VT_VARIANT reference is followed; a target that is again such a reference
        // is refused.
        return (view.vt & VT_BYREF) && (view.vt & VT_TYPEMASK) == VT_VARIANT ? E_INVALIDARG : S_OK;
    }
    if (base == VT_DECIMAL)
        view.decVal = *src.pdecVal;
    else if (base & VT_ARRAY)
        view.parray = *src.pparray;
    else
        std::memcpy(&view.llVal, src.byref, VariantValueSize(base));
    // Must come after the value: a decimal covers the whole VARIANT and its reserved word
    // overwrites vt.
    view.vt = base;
    return S_OK;
}

[[noreturn]] void raise(HRESULT hr)
{
    _com_issue_error(hr);
}

void check(HRESULT hr)
{
    if (FAILED(hr))
        raise(hr);
}

} // namespace

void VariantInit(VARIANTARG *v)
{
    if (v)
        v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG *v)
{
    if (!v)
        return E_INVALIDARG;
    if (!isValidType(v->vt))
        return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            // A locked array fails here, before anything is zeroed, so the VARIANT still owns it.
            const HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr))
                return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    std::memset(v, 0, sizeof *v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG *dest, const VARIANTARG *src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    if (!isValidType(src->vt))
        return DISP_E_BADVARTYPE;
    // Copy first: `src` may live inside what `dest` owns.
    VARIANT copy = *src;
    // The bitwise copy still shares the source's pointers; each branch below gives it an array,
    // string or reference of its own.
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            // Copying by byte length keeps embedded zeros and an odd trailing byte, which a
            // zero-terminated copy would lose.
            copy.bstrVal =
                SysAllocStringByteLen(reinterpret_cast<const char *>(src->bstrVal), SysStringByteLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // Clearing comes after the copy has succeeded, so running out of memory leaves dest untouched.
    // If dest cannot be cleared, as with a locked array, the new copy is released instead of
    // leaking.
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT *dest, const VARIANTARG *src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dest, src);
    if (!isValidType(src->vt))
        return DISP_E_BADVARTYPE;
    VARIANT view;
    const HRESULT hr = dereference(*src, view);
    // The view owns nothing; VariantCopy makes the duplicate that dest will own.
    return FAILED(hr) ? hr : VariantCopy(dest, &view);
}

// Variant ---------------------------------------------------------------------------------------

Variant::Variant(const VARIANT &v) : VARIANT()
{
    // VariantCopy clears its destination first, so the base must already be zeroed to VT_EMPTY by
    // VARIANT().
    check(VariantCopy(this, &v));
}

Variant::Variant(Variant &&v) noexcept : VARIANT(v)
{
    VariantInit(&v);
}

Variant &Variant::operator=(const VARIANT &v)
{
    check(VariantCopy(this, &v));
    return *this;
}

Variant &Variant::operator=(Variant &&v) noexcept
{
    // Without this test a self-move would release the contents and then keep dangling pointers to
    // them.
    if (this != &v) {
        VariantClear(this);
        static_cast<VARIANT &>(*this) = v;
        VariantInit(&v);
    }
    return *this;
}

Variant::Variant(int32_t value) : VARIANT()
{
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(double value) : VARIANT()
{
    vt = VT_R8;
    dblVal = value;
}

Variant::Variant(bool value) : VARIANT()
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(const OLECHAR *text) : VARIANT()
{
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
    // A null text is legal and stays a null VT_BSTR; a null result for any other text means memory
    // ran out.
    if (text && !bstrVal) {
        vt = VT_EMPTY;
        raise(E_OUTOFMEMORY);
    }
}

Variant::Variant(const CString &text) : VARIANT()
{
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
    if (!bstrVal) {
        vt = VT_EMPTY;
        raise(E_OUTOFMEMORY);
    }
}

Variant::Variant(IUnknown *object) : VARIANT()
{
    vt = VT_UNKNOWN;
    punkVal = object;
    // Takes a reference of its own, which VariantClear gives back.
    if (object)
        object->AddRef();
}

Variant Variant::fromDate(DATE value)
{
    Variant v;
    v.vt = VT_DATE;
    v.date = value;
    return v;
}

Variant Variant::fromCy(CY amount)
{
    Variant v;
    v.vt = VT_CY;
    v.cyVal = amount;
    return v;
}

Variant Variant::fromError(SCODE code)
{
    Variant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

Variant Variant::attach(VARIANT &v)
{
    Variant r;
    // The cast selects the plain struct assignment; assigning to r directly would make a deep copy
    // and leave v's contents with a second owner.
    static_cast<VARIANT &>(r) = v;
    VariantInit(&v);
    return r;
}

VARIANT Variant::detach()
{
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

void Variant::clear()
{
    check(VariantClear(this));
}

void Variant::changeType(VARTYPE type, const VARIANT *src)
{
    // Without src the value is converted in place, with this as both source and destination.
    check(VariantChangeType(this, src ? src : this, 0, type));
}

CString Variant::toText() const
{
    // A text as it is, without the copy a conversion makes.
    if (vt == VT_BSTR)
        return BstrToCString(bstrVal);
    // Owns the converted string and releases it on return, after the CString has been built.
    Variant text;
    check(VariantChangeType(&text, this, 0, VT_BSTR));
    return BstrToCString(text.bstrVal);
}

bool operator==(const Variant &a, const VARIANT &b)
{
    if (a.vt != b.vt)
        return false;
    // The types are equal by now, so testing a suffices. Arrays (0x2000) and references (0x4000)
    // lie above VT_UINT and are refused too.
    if (a.vt == VT_VARIANT || a.vt > VT_UINT)
        raise(E_INVALIDARG);
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I1:
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        // Booleans compare by their stored 16 bits, so -1 and 1 differ although both are nonzero.
        return a.iVal == b.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8:
    case VT_CY:
        return a.llVal == b.llVal;
    case VT_R4:
        // Floating-point rules apply: a NaN is unequal even to itself, and 0.0 equals -0.0.
        return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
        return a.dblVal == b.dblVal;
    case VT_BSTR: {
        const UINT n = SysStringByteLen(a.bstrVal);
        // A null string has length 0 and so equals an empty one; the n == 0 test also keeps memcmp
        // away from null pointers.
        return n == SysStringByteLen(b.bstrVal) && (n == 0 || std::memcmp(a.bstrVal, b.bstrVal, n) == 0);
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return a.punkVal == b.punkVal;
    case VT_DECIMAL:
        // Compares the representation, not the numeric value: 1 at scale 0 and 10 at scale 1 both
        // mean one, yet differ here.
        return std::memcmp(&a.decVal, &b.decVal, sizeof(DECIMAL)) == 0;
    default:
        raise(E_INVALIDARG);
    }
}

#pragma once
// VARIANT, SAFEARRAY, CY and DECIMAL with the Windows type codes and functions under their Windows
// names, plus `Variant`, an owning VARIANT for the program's own code.
#include "platform/com/bstr.h"
#include "platform/text/datetime.h"
#include "platform/com/hresult.h"
#include "platform/types.h"
#include "platform/com/unknown.h"

#include <utility>

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using SCODE = int32_t;
using CHAR = char;
using FLOAT = float;
using DOUBLE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Type codes; their values are stored in files and must not change.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_CY = 6;
constexpr VARTYPE VT_DATE = 7;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_DECIMAL = 14;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_VOID = 24;
constexpr VARTYPE VT_HRESULT = 25;
constexpr VARTYPE VT_PTR = 26;
constexpr VARTYPE VT_SAFEARRAY = 27;
constexpr VARTYPE VT_CARRAY = 28;
constexpr VARTYPE VT_USERDEFINED = 29;
constexpr VARTYPE VT_LPSTR = 30;
constexpr VARTYPE VT_LPWSTR = 31;
constexpr VARTYPE VT_RECORD = 36;
constexpr VARTYPE VT_INT_PTR = 37;
constexpr VARTYPE VT_UINT_PTR = 38;
constexpr VARTYPE VT_FILETIME = 64;
constexpr VARTYPE VT_BLOB = 65;
constexpr VARTYPE VT_CLSID = 72;
constexpr VARTYPE VT_VECTOR = 0x1000;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_RESERVED = 0x8000;
constexpr VARTYPE VT_ILLEGAL = 0xFFFF;
constexpr VARTYPE VT_ILLEGALMASKED = 0x0FFF;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// Currency: a 64-bit count of ten-thousandths.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};
constexpr LONGLONG CY_SCALE = 10000;

// A 96-bit unsigned integer with a sign and a power-of-ten scale (0 to 28).
struct DECIMAL {
    USHORT wReserved;
    union {
        struct {
            BYTE scale;
            BYTE sign;
        };
        USHORT signscale;
    };
    ULONG Hi32;
    union {
        struct {
            ULONG Lo32;
            ULONG Mid32;
        };
        ULONGLONG Lo64;
    };
};
constexpr BYTE DECIMAL_NEG = 0x80;
constexpr BYTE DECIMAL_MAX_SCALE = 28;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// fFeatures flags.
constexpr USHORT FADF_AUTO = 0x0001;
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_RECORD = 0x0020;
constexpr USHORT FADF_HAVEIID = 0x0040;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

// An n-dimensional array. As on Windows, rgsabound holds the dimensions in reverse order
// (rgsabound[cDims - 1] is dimension 1), and the elements lie with dimension 1's index varying
// fastest. Always made by SafeArrayCreate*; the descriptor is followed by the other bounds.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void *pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY *;

// The platform has no IDispatch: VT_DISPATCH values are held, copied and released through IUnknown.
using IDispatch = IUnknown;

struct VARIANT;
using VARIANTARG = VARIANT;

struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown *punkVal;
                IDispatch *pdispVal;
                SAFEARRAY *parray;
                BYTE *pbVal;
                SHORT *piVal;
                LONG *plVal;
                LONGLONG *pllVal;
                FLOAT *pfltVal;
                DOUBLE *pdblVal;
                VARIANT_BOOL *pboolVal;
                SCODE *pscode;
                CY *pcyVal;
                DATE *pdate;
                BSTR *pbstrVal;
                IUnknown **ppunkVal;
                IDispatch **ppdispVal;
                SAFEARRAY **pparray;
                VARIANT *pvarVal;
                void *byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL *pdecVal;
                CHAR *pcVal;
                USHORT *puiVal;
                ULONG *pulVal;
                ULONGLONG *pullVal;
                INT *pintVal;
                UINT *puintVal;
            };
        };
        // A decimal fills the whole VARIANT; its reserved word is the type field.
        DECIMAL decVal;
    };
};

// VARIANT --------------------------------------------------------------------------------------

// Flags of VariantChangeType(Ex).
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02; // booleans as "True"/"False" rather than "-1"/"0"
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Locale ids for VariantChangeTypeEx.
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_INVARIANT = 0x007F;

// The bytes a value of a type takes in an array element or behind a reference; 0 for a type that
// cannot be an array element (VT_EMPTY, VT_NULL, VT_RECORD and other non-VARIANT types).
UINT VariantValueSize(VARTYPE vt);
// The bytes of a number type's value (integers, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BOOL, VT_ERROR),
// the same on every platform; 0 for any other type.
UINT VariantNumberSize(VARTYPE vt);

void VariantInit(VARIANTARG *v);
// Releases what the VARIANT owns (string, array, interface) and makes it VT_EMPTY.
// DISP_E_BADVARTYPE for an unknown type, DISP_E_ARRAYISLOCKED for a locked array (then unchanged).
HRESULT VariantClear(VARIANTARG *v);
// Clears `dest` and makes it a deep copy of `src`; by-reference values copy the reference.
HRESULT VariantCopy(VARIANTARG *dest, const VARIANTARG *src);
// As VariantCopy, but a by-reference source is copied as the value it refers to.
HRESULT VariantCopyInd(VARIANT *dest, const VARIANTARG *src);
// Converts `src` to type `vt` into `dest` (which may be `src`) with the user's default locale.
HRESULT VariantChangeType(VARIANTARG *dest, const VARIANTARG *src, USHORT flags, VARTYPE vt);
// The same with a given locale: numbers and dates are read and written in its formats.
HRESULT VariantChangeTypeEx(VARIANTARG *dest, const VARIANTARG *src, LCID lcid, USHORT flags, VARTYPE vt);

// SAFEARRAY ------------------------------------------------------------------------------------

// A new array of zero-filled elements with bounds given dimension 1 first; null for an element type
// that cannot form an array or when memory runs out.
SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND *bounds);
SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
// Releases the elements and the array; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY *psa);
HRESULT SafeArrayLock(SAFEARRAY *psa);
// E_UNEXPECTED when the array is not locked.
HRESULT SafeArrayUnlock(SAFEARRAY *psa);
// Locks the array and gives its data.
HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **data);
HRESULT SafeArrayUnaccessData(SAFEARRAY *psa);
// The address of the element at `indices` (dimension 1's index first); DISP_E_BADINDEX out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY *psa, const LONG *indices, void **element);
// Copies an element out (strings, VARIANTs and interfaces as new copies / references).
HRESULT SafeArrayGetElement(SAFEARRAY *psa, const LONG *indices, void *value);
// Copies `value` into an element, releasing what it held. For VT_BSTR, VT_UNKNOWN and VT_DISPATCH
// arrays `value` is the string or interface pointer itself, for others the address of the value.
HRESULT SafeArrayPutElement(SAFEARRAY *psa, const LONG *indices, void *value);
UINT SafeArrayGetDim(SAFEARRAY *psa);
UINT SafeArrayGetElemsize(SAFEARRAY *psa);
// Bounds of dimension `nDim` (1 to cDims); DISP_E_BADINDEX for another dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *lowerBound);
HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *upperBound);
HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *vt);
// A deep copy of the array (null source gives a null copy).
HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **copy);

// Variant --------------------------------------------------------------------------------------

// An owning VARIANT: releases its contents when destroyed and copies deeply. Failures of the
// underlying calls raise `_com_error`.
class Variant : public VARIANT {
public:
    Variant() : VARIANT() {}
    Variant(const VARIANT &v);
    Variant(const Variant &v) : Variant(static_cast<const VARIANT &>(v)) {}
    Variant(Variant &&v) noexcept;
    // An empty one holds nothing to release; most are empty by then, their contents handed over.
    ~Variant()
    {
        if (vt != VT_EMPTY)
            VariantClear(this);
    }
    Variant &operator=(const VARIANT &v);
    Variant &operator=(const Variant &v) { return *this = static_cast<const VARIANT &>(v); }
    Variant &operator=(Variant &&v) noexcept;

    Variant(int32_t value);         // VT_I4
    Variant(double value);          // VT_R8
    Variant(bool value);            // VT_BOOL
    Variant(const OLECHAR *text);   // VT_BSTR; null gives a null string
    Variant(const CString &text);   // VT_BSTR
    Variant(const char *) = delete; // would silently become a boolean; pass UTF-16 text
    Variant(IUnknown *object);      // VT_UNKNOWN, holding a reference
    static Variant fromDate(DATE date);
    static Variant fromCy(CY amount);
    static Variant fromError(SCODE code);

    // Takes over the contents of `v`, which is left VT_EMPTY.
    static Variant attach(VARIANT &v);
    // Hands the contents over to the caller; this becomes VT_EMPTY.
    VARIANT detach();
    void clear();
    bool isEmpty() const { return vt == VT_EMPTY; }

    // Converts this VARIANT (or `src` into this one) in place; raises `_com_error` on failure.
    void changeType(VARTYPE type, const VARIANT *src = nullptr);
    // The value converted to text with the user's locale; raises `_com_error` on failure.
    CString toText() const;

    // Equal when of the same type with equal contents: numbers by value, strings by their bytes,
    // decimals by all sixteen bytes, interfaces by identity; VT_EMPTY and VT_NULL equal their kind.
    // Comparing two values of type VT_VARIANT or above VT_UINT raises `_com_error` E_INVALIDARG.
    friend bool operator==(const Variant &a, const VARIANT &b);
    friend bool operator!=(const Variant &a, const VARIANT &b) { return !(a == b); }
};

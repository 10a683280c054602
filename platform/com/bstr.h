#pragma once
// BSTR: a UTF-16 string with its length in bytes stored in the 4 bytes before the first unit and a
// terminating NUL unit after the last. A null BSTR is distinct from an empty one, though both have
// length 0.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QString>
#include <utility>

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR *;
using LPCOLESTR = const OLECHAR *;
using BSTR = OLECHAR *;

// A copy of the zero-terminated text; null for a null argument or when memory runs out.
BSTR SysAllocString(const OLECHAR *text);
// A string of `length` units copied from `text`, or zero-filled when `text` is null.
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
// A string of `length` bytes copied from `bytes`, or zero-filled when `bytes` is null.
BSTR SysAllocStringByteLen(const char *bytes, UINT length);
// Replace *target by a new copy of `text`; FALSE (target unchanged) when memory runs out.
INT SysReAllocString(BSTR *target, const OLECHAR *text);
INT SysReAllocStringLen(BSTR *target, const OLECHAR *text, UINT length);
void SysFreeString(BSTR text);
// The length in units (byte length / 2) and in bytes; 0 for a null string.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Conversions between BSTRs and the program's text types. A null BSTR reads as an empty text.
BSTR SysAllocString(const CString &text);
BSTR SysAllocString(const QString &text);
CString BstrToCString(BSTR text);
QString BstrToQString(BSTR text);

// Owns one BSTR (possibly null).
class Bstr {
public:
    Bstr() = default;
    // These raise std::bad_alloc when memory runs out; a null `text` gives a null string.
    explicit Bstr(const OLECHAR *text);
    explicit Bstr(const CString &text);
    Bstr(const Bstr &o);
    Bstr(Bstr &&o) noexcept : m_s(std::exchange(o.m_s, nullptr)) {}
    ~Bstr() { SysFreeString(m_s); }
    Bstr &operator=(Bstr o) noexcept
    {
        std::swap(m_s, o.m_s);
        return *this;
    }

    // Takes over a string the caller owns.
    static Bstr attach(BSTR s)
    {
        Bstr b;
        b.m_s = s;
        return b;
    }
    BSTR detach() { return std::exchange(m_s, nullptr); }
    // For out-parameters: frees what is held and gives the address to fill.
    BSTR *put()
    {
        SysFreeString(std::exchange(m_s, nullptr));
        return &m_s;
    }

    BSTR get() const { return m_s; }
    bool isNull() const { return m_s == nullptr; }
    UINT length() const { return SysStringLen(m_s); }
    UINT byteLength() const { return SysStringByteLen(m_s); }
    CString toCString() const { return BstrToCString(m_s); }

private:
    BSTR m_s = nullptr;
};

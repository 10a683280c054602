/*
 * Builds and reads length-prefixed UTF-16 strings. One malloc block holds a 4-byte byte count, the
 * text and closing zero bytes, and callers get a pointer to the text, not to the block. Every new
 * string comes from allocate, while reading a length and freeing step back through prefixOf to the
 * start of the block. A pointer given to those must therefore be null or have been made here. The
 * Bstr constructors at the end turn a failed allocation into std::bad_alloc.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The byte length lives in the 4 bytes before the text.
using Prefix = uint32_t;
constexpr size_t kMaxBytes = 0x7FFFFFF0;

Prefix *prefixOf(BSTR s)
{
    return reinterpret_cast<Prefix *>(reinterpret_cast<char *>(s) - sizeof(Prefix));
}

// A string of `bytes` bytes, followed by a NUL unit (two zero bytes, whatever the parity of `bytes`).
BSTR allocate(const void *data, size_t bytes)
{
    // The bound keeps the sum below from wrapping where size_t has 32 bits, and lets the count fit
    // the prefix.
    if (bytes > kMaxBytes)
        return nullptr;
    // The extra byte serves odd lengths. With 3 bytes of text, the zeros at offsets 3, 4 and 5
    // fill up unit 1 and make unit 2 a whole NUL.
    char *block = static_cast<char *>(std::malloc(sizeof(Prefix) + bytes + sizeof(OLECHAR) + 1));
    if (!block)
        return nullptr;
    const Prefix length = Prefix(bytes);
    std::memcpy(block, &length, sizeof length);
    char *text = block + sizeof(Prefix);
    if (data)
        std::memcpy(text, data, bytes);
    else
        std::memset(text, 0, bytes);
    std::memset(text + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

size_t unitCount(const OLECHAR *text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

BSTR checked(BSTR s, bool wanted)
{
    if (wanted && !s)
        throw std::bad_alloc();
    return s;
}

} // namespace

BSTR SysAllocString(const OLECHAR *text)
{
    return text ? allocate(text, unitCount(text) * sizeof(OLECHAR)) : nullptr;
}

BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    return allocate(text, size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char *bytes, UINT length)
{
    return allocate(bytes, length);
}

INT SysReAllocString(BSTR *target, const OLECHAR *text)
{
    return SysReAllocStringLen(target, text, text ? UINT(unitCount(text)) : 0);
}

INT SysReAllocStringLen(BSTR *target, const OLECHAR *text, UINT length)
{
    if (!target)
        return FALSE;
    BSTR s = SysAllocStringLen(text, length);
    if (!s)
        return FALSE;
    // Freed only once the copy exists, so `text` may point into the old string and a failure
    // leaves it in place.
    SysFreeString(*target);
    *target = s;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefixOf(text));
}

UINT SysStringLen(BSTR text)
{
    // An odd byte length rounds down: 7 bytes count as 3 units.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    Prefix length;
    std::memcpy(&length, prefixOf(text), sizeof length);
    return length;
}

BSTR SysAllocString(const CString &text)
{
    return SysAllocStringLen(text.GetString(), UINT(text.GetLength()));
}

BSTR SysAllocString(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
}

CString BstrToCString(BSTR text)
{
    return CString(BstrToQString(text));
}

QString BstrToQString(BSTR text)
{
    // The units as they are: a leading U+FEFF or U+FFFE is text here, not a byte-order mark.
    return text ? QString(reinterpret_cast<const QChar *>(text), int(SysStringLen(text))) : QString();
}

Bstr::Bstr(const OLECHAR *text) : m_s(checked(SysAllocString(text), text != nullptr)) {}

Bstr::Bstr(const CString &text) : m_s(checked(SysAllocString(text), true)) {}

// Copying by byte length keeps embedded NULs and an odd last byte, and a null source stays null
// instead of becoming empty.
Bstr::Bstr(const Bstr &o)
    : m_s(o.m_s ? checked(SysAllocStringByteLen(reinterpret_cast<const char *>(o.m_s), o.byteLength()), true) : nullptr)
{
}

/*
 * Exposes the values of one registry key through the COM property bag calls, and deletes whole key
 * trees. Open must succeed before Read or Write can work, since they share the one handle, which
 * the destructor closes. Write picks the registry type from the variant's type; Read converts the
 * stored value to the type the caller has set in its variant, or hands over the stored form for
 * VT_EMPTY. The tree deletion stands apart from the bag and uses RegKey for its handles.
 */
#include "foundation/settings/propertybagreg.h"

#include "foundation/settings/regkey.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr REGSAM kAccessMask = 0x2001F;
constexpr VARTYPE kFirstUnstorableType = 42; // and every array and by-reference type above it

HRESULT fromWin32(LSTATUS status)
{
    // Puts the low 16 bits of the code into a failing Win32-facility HRESULT: error 2 becomes
    // 0x80070002.
    return status == ERROR_SUCCESS ? S_OK : HRESULT(0x80070000u | (status & 0xFFFFu));
}

// Tells Read how to view a stored DWORD: 0xFFFFFFFF is -1 for these types and 4294967295 for
// others.
bool isSigned(VARTYPE vt)
{
    return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT;
}

LSTATUS setDword(HKEY key, LPCOLESTR name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

// A text with its NUL.
LSTATUS setText(HKEY key, LPCOLESTR name, const char16_t *text, UINT length)
{
    // The copy ensures a NUL behind the counted characters, and the byte count includes it: "-5"
    // is stored as 6 bytes.
    std::u16string stored(text ? text : u"", text ? length : 0);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(stored.c_str()),
                          DWORD(stored.size() + 1) * sizeof(char16_t));
}

LSTATUS setInteger(HKEY key, LPCOLESTR name, int32_t value)
{
    // A DWORD carries no sign, so an untyped read would return -5 as 4294967291; negative numbers
    // therefore go out as decimal text.
    if (value >= 0)
        return setDword(key, name, DWORD(value));
    const QString text = QString::number(value);
    return setText(key, name, reinterpret_cast<const char16_t *>(text.utf16()), UINT(text.size()));
}

} // namespace

namespace hvz {

PropertyBagReg::~PropertyBagReg()
{
    if (m_key)
        RegCloseKey(m_key);
}

HRESULT PropertyBagReg::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid != IPropertyBag::iid() && riid != IUnknown::iid()) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = static_cast<IPropertyBag *>(this);
    AddRef();
    return S_OK;
}

ULONG PropertyBagReg::AddRef()
{
    return ++m_refs;
}

ULONG PropertyBagReg::Release()
{
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this; // the destructor closes the key
    return refs;
}

HRESULT PropertyBagReg::Open(HKEY parent, LPCWSTR subKey, REGSAM access)
{
    if (m_key)
        return E_UNEXPECTED;
    const REGSAM masked = access & kAccessMask;
    const LSTATUS status =
        (masked & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
            ? RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, masked, nullptr, &m_key, nullptr)
            : RegOpenKeyExW(parent, subKey, 0, masked, &m_key);
    return fromWin32(status);
}

HRESULT PropertyBagReg::Read(LPCOLESTR propertyName, VARIANT *value, IErrorLog *)
{
    if (!m_key) {
        VariantClear(value);
        return E_INVALIDARG;
    }
    std::vector<BYTE> buffer(64);
    DWORD type = REG_NONE;
    DWORD size = DWORD(buffer.size());
    LSTATUS status;
    // On ERROR_MORE_DATA the call leaves the needed byte count in size; looping covers a value
    // that grows again between two calls.
    while ((status = RegQueryValueExW(m_key, propertyName, nullptr, &type, buffer.data(), &size)) == ERROR_MORE_DATA) {
        try {
            buffer.resize(size);
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
    }
    if (status != ERROR_SUCCESS) {
        VariantClear(value);
        return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? E_INVALIDARG : fromWin32(status);
    }
    // Higher type numbers, such as REG_QWORD, get their own error; lower ones without a case, such
    // as REG_BINARY, end in E_FAIL with the variant untouched.
    if (type > REG_RESOURCE_REQUIREMENTS_LIST) {
        VariantClear(value);
        return HR_ERROR_INVALID_DATATYPE;
    }
    switch (type) {
    case REG_NONE:
        VariantClear(value);
        return E_INVALIDARG;
    // A stored "abc" takes 8 bytes, which gives length 3; fewer than 2 bytes give an empty text.
    case REG_SZ: {
        // The stored text ends with its NUL.
        const UINT length = size >= 2 ? UINT(size / 2 - 1) : 0;
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(buffer.data()), length);
        if (!text.bstrVal)
            return E_OUTOFMEMORY;
        // Ownership of the string passes to the caller here, so text must not be cleared; a
        // converted result is separate, and text is then freed.
        if (value->vt == VT_EMPTY) {
            *value = text;
            return S_OK;
        }
        const HRESULT hr = VariantChangeType(value, &text, 0, value->vt);
        VariantClear(&text);
        return hr;
    }
    case REG_DWORD: {
        DWORD number = 0;
        std::memcpy(&number, buffer.data(), sizeof number);
        VARIANT stored;
        VariantInit(&stored);
        if (isSigned(value->vt)) {
            stored.vt = VT_I4;
            stored.lVal = LONG(number);
        } else {
            stored.vt = VT_UI4;
            stored.ulVal = number;
        }
        if (value->vt == VT_EMPTY) {
            *value = stored;
            return S_OK;
        }
        const HRESULT hr = VariantChangeType(value, &stored, 0, value->vt);
        return FAILED(hr) ? hr : S_OK;
    }
    default:
        return E_FAIL;
    }
}

HRESULT PropertyBagReg::Write(LPCOLESTR propertyName, VARIANT *value)
{
    if (!m_key || value->vt >= kFirstUnstorableType)
        return E_FAIL;
    LSTATUS status;
    switch (value->vt) {
    // Writing nothing removes the value, and one already missing counts as success; a later Read
    // then answers E_INVALIDARG.
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID:
        status = RegDeleteValueW(m_key, propertyName);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
        break;
    case VT_I1:
        // Plain char may be unsigned, which would turn -1 into 255.
        status = setInteger(m_key, propertyName, static_cast<signed char>(value->cVal));
        break;
    case VT_I2:
        status = setInteger(m_key, propertyName, value->iVal);
        break;
    case VT_I4:
        status = setInteger(m_key, propertyName, value->lVal);
        break;
    case VT_INT:
        status = setInteger(m_key, propertyName, value->intVal);
        break;
    case VT_UI1:
        status = setDword(m_key, propertyName, value->bVal);
        break;
    case VT_UI2:
        status = setDword(m_key, propertyName, value->uiVal);
        break;
    case VT_UI4:
        status = setDword(m_key, propertyName, value->ulVal);
        break;
    case VT_UINT:
        status = setDword(m_key, propertyName, value->uintVal);
        break;
    case VT_BOOL:
        // VARIANT_TRUE is -1 and would otherwise be stored as 0xFFFFFFFF.
        status = setDword(m_key, propertyName, value->boolVal ? 1 : 0);
        break;
    case VT_BSTR:
        status = setText(m_key, propertyName, value->bstrVal, SysStringLen(value->bstrVal));
        break;
    default:
        return E_FAIL;
    }
    return fromWin32(status);
}

} // namespace hvz

// RegDeleteKeyW refuses a key that still has subkeys, so these are removed first by recursion. An
// error stops the walk, and what was deleted before it stays deleted.
LSTATUS DeleteRegistryKeyTree(HKEY parent, LPCWSTR subKey)
{
    RegKey key;
    LSTATUS status = key.Open(parent, subKey);
    if (status != ERROR_SUCCESS)
        return status;
    for (;;) {
        WCHAR name[MAX_KEY_NAME + 1];
        // RegEnumKeyExW overwrites length with the name's length, so it is reset on each pass.
        // Index 0 stays right because the previous first subkey is gone by then.
        DWORD length = MAX_KEY_NAME + 1;
        status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            key.Close();
            return RegDeleteKeyW(parent, subKey);
        }
        if (status != ERROR_SUCCESS)
            return status;
        status = DeleteRegistryKeyTree(key, name);
        if (status != ERROR_SUCCESS)
            return status;
    }
}

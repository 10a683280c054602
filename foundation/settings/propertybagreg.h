#pragma once
// A property bag over the values of one registry key, for plug-ins that persist their settings
// through a property bag, and the removal of a registry key with everything below it.
#include "platform/com/propertybag.h"
#include "platform/settings/registry.h"

#include <atomic>

namespace hvz {

// Properties are REG_DWORD values (non-negative integers, unsigned integers, booleans as 1 or 0) or
// REG_SZ values (texts, negative integers as decimal text). The user makes the bag as a local object
// and keeps the reference it starts with, so the plug-in's Release calls never delete it.
class PropertyBagReg : public IPropertyBag {
public:
    PropertyBagReg() = default;
    PropertyBagReg(const PropertyBagReg &) = delete;
    PropertyBagReg &operator=(const PropertyBagReg &) = delete;
    virtual ~PropertyBagReg();

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Read and Write report failure by their result and never throw.
    HRESULT Read(LPCOLESTR propertyName, VARIANT *value, IErrorLog *errorLog) override;
    HRESULT Write(LPCOLESTR propertyName, VARIANT *value) override;

    // Opens `subKey` of `parent` with `access` (masked to 0x2001F): with write access (KEY_SET_VALUE
    // or KEY_CREATE_SUB_KEY) the key is made when missing, otherwise it must exist. E_UNEXPECTED when
    // the bag holds a key already; a registry error as its HRESULT.
    HRESULT Open(HKEY parent, LPCWSTR subKey, REGSAM access);

private:
    std::atomic<ULONG> m_refs{1};
    HKEY m_key = nullptr;
};

} // namespace hvz

// Deletes `subKey` of `parent` with all its subkeys; the first Win32 error met (ERROR_FILE_NOT_FOUND
// when the key does not exist), or ERROR_SUCCESS.
LSTATUS DeleteRegistryKeyTree(HKEY parent, LPCWSTR subKey);

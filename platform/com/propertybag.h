#pragma once
// The property-bag interfaces through which an object loads and saves its properties by name.
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// What went wrong with one property, as an error log receives it.
struct EXCEPINFO {
    WORD wCode = 0;
    WORD wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    DWORD dwHelpContext = 0;
    void *pvReserved = nullptr;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO *) = nullptr;
    SCODE scode = 0;
};

// Collects the errors met while an object loads its properties.
struct IErrorLog : IUnknown {
    TESSALIN_IID(IErrorLog, "{3127CA40-446E-11CE-8135-00AA004BB851}")
    virtual HRESULT AddError(LPCOLESTR propertyName, EXCEPINFO *error) = 0;
};

struct IPropertyBag : IUnknown {
    TESSALIN_IID(IPropertyBag, "{55272A00-42CB-11CE-8135-00AA004BB851}")
    // `value` comes in with the type the caller wants (VT_EMPTY: any) and goes out with the property.
    virtual HRESULT Read(LPCOLESTR propertyName, VARIANT *value, IErrorLog *errorLog) = 0;
    virtual HRESULT Write(LPCOLESTR propertyName, VARIANT *value) = 0;
};

#pragma once
// Task memory: the allocator with which a COM method hands memory to its caller, who frees it with
// CoTaskMemFree. Strings so handed over are zero-terminated UTF-16 (LPOLESTR), as IEnumString gives
// them.
#include "platform/com/bstr.h"
#include "platform/com/globalmemory.h"
#include "platform/com/unknown.h"

#include <QStringList>

// Null when memory runs out (or for CoTaskMemRealloc: the old block then stays). Freeing null is
// allowed.
void *CoTaskMemAlloc(SIZE_T cb);
void *CoTaskMemRealloc(void *pv, SIZE_T cb);
void CoTaskMemFree(void *pv);

// A task-memory copy of the text, zero-terminated; null when memory runs out.
LPOLESTR CoTaskMemStrDup(const QString &text);

// Enumerates strings; each one handed out is the caller's to free with CoTaskMemFree.
struct IEnumString : IUnknown {
    TESSALIN_IID(IEnumString, "{00000101-0000-0000-C000-000000000046}")
    // Up to celt next strings; S_FALSE when fewer than celt were left. pceltFetched may be null only
    // for celt 1. On E_OUTOFMEMORY nothing is handed out and the position stays.
    virtual HRESULT Next(ULONG celt, LPOLESTR *rgelt, ULONG *pceltFetched) = 0;
    // Skips celt strings; S_FALSE when fewer were left.
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    // An enumerator of the same strings at the same position.
    virtual HRESULT Clone(IEnumString **ppenum) = 0;
};

// An enumerator over a copy of the strings.
HRESULT CreateEnumString(const QStringList &strings, IEnumString **ppenum);

#pragma once
// The result a model call fails with: the HRESULT of the CMyException it throws, S_OK when it throws
// none.
#include "foundation/errors/myexception.h"

template <class F> HRESULT failureOf(F &&f)
{
    try {
        f();
    } catch (const CMyException &e) {
        return e.GetResult();
    }
    return S_OK;
}

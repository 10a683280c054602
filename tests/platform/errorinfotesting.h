#pragma once
// An error information object as a failing component leaves it: source, description and GUID.
#include "platform/com/comerror.h"

#include <gtest/gtest.h>

inline ComPtr<IErrorInfo> makeErrorInfo(const char16_t *source, const char16_t *description,
                                        const GUID &guid = GUID_NULL)
{
    ComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(create.put()), S_OK);
    create->SetSource(source);
    create->SetDescription(description);
    create->SetGUID(guid);
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(create.query(info), S_OK);
    return info;
}

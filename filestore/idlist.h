#pragma once
// The id lists the store answers, made from the id vectors its holdings keep.
#include "document/storagetypes.h"

#include <vector>

inline IdList toIdList(const std::vector<CString> &ids)
{
    return IdList(ids.begin(), ids.end());
}

#pragma once
// Ids a model answers as one text, "a1,a2", to compare with what a test expects.
#include "platform/text/cstring.h"

#include <string>
#include <vector>

inline std::string Joined(const std::vector<CString> &ids)
{
    std::string text;
    for (const CString &id : ids)
        text += (text.empty() ? "" : ",") + id.qstring().toStdString();
    return text;
}

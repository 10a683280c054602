#pragma once
// Reading and writing the values of one profile section as the images settings keep them: texts,
// integers, and booleans as the integers 0 and 1 (any non-zero value reads as true). A missing
// value reads as the given default.
#include "platform/text/cstring.h"

namespace profile {

class Section {
public:
    explicit Section(LPCWSTR name) : m_name(name) {}

    CString String(LPCWSTR key, const CString &fallback) const;
    int Int(LPCWSTR key, int fallback) const;
    bool Bool(LPCWSTR key, bool fallback) const;
    // Quarter turns 0-3; a stored value above 3, compared unsigned (so negative ones too), reads 0.
    int QuarterTurns(LPCWSTR key, int fallback) const;

    void Write(LPCWSTR key, const CString &value) const;
    void Write(LPCWSTR key, int value) const;
    void Write(LPCWSTR key, bool value) const;
    // Deletes the value.
    void Remove(LPCWSTR key) const;

private:
    LPCWSTR m_name;
};

} // namespace profile

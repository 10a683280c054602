/*
 * Maps the typed values of one section onto the profile's text and integer calls, with nothing
 * cached between them.
 */
#include "images/profilevalues.h"

#include "platform/settings/profile.h"

namespace {

constexpr UINT kLargestQuarterTurns = 3;

} // namespace

namespace profile {

CString Section::String(LPCWSTR key, const CString &fallback) const
{
    return GetProfileString(m_name, key, fallback);
}

int Section::Int(LPCWSTR key, int fallback) const
{
    return int(GetProfileInt(m_name, key, fallback));
}

bool Section::Bool(LPCWSTR key, bool fallback) const
{
    return GetProfileInt(m_name, key, fallback ? 1 : 0) != 0;
}

int Section::QuarterTurns(LPCWSTR key, int fallback) const
{
    // A stored -1 arrives as 4294967295, is above 3 and reads 0. The fallback passes the same
    // test, so a fallback of 5 would give 0 too.
    const UINT turns = GetProfileInt(m_name, key, fallback);
    return turns > kLargestQuarterTurns ? 0 : int(turns);
}

void Section::Write(LPCWSTR key, const CString &value) const
{
    WriteProfileString(m_name, key, value);
}

void Section::Write(LPCWSTR key, int value) const
{
    WriteProfileInt(m_name, key, value);
}

void Section::Write(LPCWSTR key, bool value) const
{
    WriteProfileInt(m_name, key, value ? 1 : 0);
}

void Section::Remove(LPCWSTR key) const
{
    // The null text deletes the key; an empty one would store an empty value.
    WriteProfileString(m_name, key, nullptr);
}

} // namespace profile

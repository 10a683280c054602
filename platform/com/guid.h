#pragma once
// Globally unique identifiers (interface and class ids) in the Windows layout.
#include "platform/types.h"

#include <QString>
#include <cstring>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
    friend bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
    friend bool operator<(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID &;
using REFCLSID = const CLSID &;

extern const GUID GUID_NULL;

// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional); false for any other text.
bool GuidFromString(const QString &text, GUID &out);
// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QString GuidToString(const GUID &guid);
// A new random (version 4) GUID from the system's random source.
GUID NewGuid();
// `count` new random (version 4) GUIDs, all their bytes drawn from the kernel's random source at once.
void NewGuids(GUID *guids, size_t count);

#pragma once
// The sort and filter settings of an item sheet and their stored form, whose schema word carries
// three of the settings in its low byte.
#include "foundation/archive/archive.h"
#include "model/objectssort.h"
#include "platform/text/cstring.h"

struct CSheetSettings {
    // The sort defaults with the first key's type 1; every other field 0 or empty.
    CSheetSettings();

    CItemsSort Sort;
    LONG UnmatchedWhat = 0;    // 0 or 1
    BYTE ExtraFlag = 0;        // kept and fingerprinted; nothing acts on it
    LONG WhatImages = 0;       // 0, 1 or 2
    LONG PageBreak = 0;        // 0, 1 or 2
    BYTE HasFilterOrdered = 0; // whether FilterOrdered holds a value
    BYTE FilterOrdered = 0;
    CString FilterOrder; // empty: no filter text; "\t": a filter text present but empty

    friend bool operator==(const CSheetSettings &a, const CSheetSettings &b);
};

// Stored form: schema word, version 2 when FilterOrder is not empty, else 1, its low byte WhatImages
// (bits 0-1), PageBreak (bits 4-5), HasFilterOrdered (bit 7) and FilterOrdered (bit 3, written only
// with bit 7); the sort record; UnmatchedWhat (int32); the extra flag (byte); FilterOrder (version 2).
// A two-bit field stored as 3 reads as 0. Another version raises Archive::BadSchema.
void ReadSheetSettings(Archive &ar, CSheetSettings &settings);
void WriteSheetSettings(Archive &ar, const CSheetSettings &settings);

/*
 * Compares the sort and filter settings of a sheet and stores them, packing four small fields into
 * the schema word so that only the rest need bytes of their own. WhatImages 2, PageBreak 1 and
 * both filter bytes set give 0x02 | 0x10 | 0x80 | 0x08 = 0x9A, so with an empty FilterOrder the
 * word is 0x019A.
 */
#include "model/packs/sheetsettings.h"

namespace {

enum : unsigned { WhatImagesMask = 0x03, PageBreakShift = 4, FilterOrderedBit = 0x08, HasFilterOrderedBit = 0x80 };

// Expects a value already masked to two bits, so 3 is the one pattern to fold away.
LONG twoBits(unsigned value)
{
    return value == 3 ? 0 : LONG(value);
}

} // namespace

CSheetSettings::CSheetSettings()
{
    Sort.keys[0].Type = 1;
}

bool operator==(const CSheetSettings &a, const CSheetSettings &b)
{
    return a.Sort == b.Sort && a.UnmatchedWhat == b.UnmatchedWhat && a.ExtraFlag == b.ExtraFlag &&
           a.WhatImages == b.WhatImages && a.PageBreak == b.PageBreak && a.HasFilterOrdered == b.HasFilterOrdered &&
           a.FilterOrdered == b.FilterOrdered && a.FilterOrder == b.FilterOrder;
}

void ReadSheetSettings(Archive &ar, CSheetSettings &settings)
{
    const WORD schema = ar.ReadSchema();
    const int version = schema >> 8;
    if (version != 1 && version != 2)
        throw Archive::BadSchema(__FILE__, __LINE__);
    settings.WhatImages = twoBits(schema & WhatImagesMask);
    // The mask is needed after the shift because bit 7 and the version move down as well: 0x019A
    // >> 4 is 0x19, and its low two bits give 1.
    settings.PageBreak = twoBits((schema >> PageBreakShift) & WhatImagesMask);
    settings.HasFilterOrdered = (schema & HasFilterOrderedBit) ? 1 : 0;
    settings.FilterOrdered = (schema & FilterOrderedBit) ? 1 : 0;
    ReadObjectsSort(ar, settings.Sort);
    ar.ReadDword(settings.UnmatchedWhat);
    ar.ReadByte(settings.ExtraFlag);
    // Emptied first so that a version 1 record, which carries no text, does not leave the text of
    // a reused object behind.
    settings.FilterOrder.Empty();
    if (version == 2)
        ar.ReadString(settings.FilterOrder);
}

void WriteSheetSettings(Archive &ar, const CSheetSettings &settings)
{
    // A lone TAB is not empty, so it selects version 2 and survives storing; only a truly empty
    // text is dropped.
    const unsigned version = settings.FilterOrder.IsEmpty() ? 1 : 2;
    unsigned flags = (unsigned(settings.WhatImages) & WhatImagesMask) |
                     ((unsigned(settings.PageBreak) & WhatImagesMask) << PageBreakShift);
    if (settings.HasFilterOrdered) {
        flags |= HasFilterOrderedBit;
        if (settings.FilterOrdered)
            flags |= FilterOrderedBit;
    }
    ar.WriteSchema((version << 8) | flags);
    WriteObjectsSort(ar, settings.Sort);
    ar.WriteDword(settings.UnmatchedWhat);
    ar.WriteByte(settings.ExtraFlag);
    if (version == 2)
        ar.WriteString(settings.FilterOrder);
}

/*
 * Compares the five tag entries and moves the first four to and from an archive. Reader and writer
 * must keep the same order and count of items, since the data is read purely by position.
 */
#include "model/details/detailstags.h"

bool operator==(const CDetailsTags &a, const CDetailsTags &b)
{
    for (int i = 0; i < CDetailsTags::SlotCount; ++i) {
        const CDetailsTag &x = a.entries[size_t(i)];
        const CDetailsTag &y = b.entries[size_t(i)];
        if (x.useDefault != y.useDefault || (!x.useDefault && x.text != y.text))
            return false;
    }
    return true;
}

void ReadDetailsTags(Archive &ar, CDetailsTags &tags)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    for (int i = 0; i < CDetailsTags::StoredSlots; ++i) {
        ar.ReadKnownSchema(1, __FILE__, __LINE__);
        CDetailsTag &slot = tags.entries[size_t(i)];
        ar.ReadByte(slot.useDefault);
        ar.ReadString(slot.text);
    }
}

void WriteDetailsTags(Archive &ar, const CDetailsTags &tags)
{
    ar.WriteSchema(0x0100);
    for (int i = 0; i < CDetailsTags::StoredSlots; ++i) {
        const CDetailsTag &slot = tags.entries[size_t(i)];
        ar.WriteSchema(0x0100);
        ar.WriteByte(slot.useDefault);
        // Written even when the default applies, so a text that equality ignores still survives
        // storing.
        ar.WriteString(slot.text);
    }
}

#pragma once
// The identifying-text settings of one level of a job: five entries, each a use-default flag and a
// text template. Slots 1 to 4 hold the identifying, matching, sorting and friendly texts; job
// files keep entries 0 to 3.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <array>

struct CDetailsTag {
    bool useDefault = false; // the program's default text applies and `text` is ignored
    CString text;
};

struct CDetailsTags {
    static constexpr int SlotCount = 5;
    static constexpr int StoredSlots = 4;

    std::array<CDetailsTag, SlotCount> entries;

    // Equal flags in every slot, and equal texts where the flag is not set.
    friend bool operator==(const CDetailsTags &a, const CDetailsTags &b);
    friend bool operator!=(const CDetailsTags &a, const CDetailsTags &b) { return !(a == b); }
};

// Stored form: schema word 0x0100, then for entries 0 to 3 a schema word 0x0100, the flag byte and
// the text. Reading leaves slot 4 as it was.
void ReadDetailsTags(Archive &ar, CDetailsTags &tags);
void WriteDetailsTags(Archive &ar, const CDetailsTags &tags);

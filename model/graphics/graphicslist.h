#pragma once
// The job file's list of graphics: by graphic key (IdLess order), the name the graphic was added
// under (a file name, or empty for a graphic held only inside the job), a second text and flags,
// both carried but not interpreted. Its stored form is that of the backgrounds list.
#include "model/images/codedentrylist.h"

class CGraphicsList : public CodedEntryList {
public:
    // Unknown keys raise CMyException E_INVALIDARG, bad versions Archive::BadSchema, source "graphics".
    CGraphicsList() : CodedEntryList("graphics") {}
};

// Stored form: schema word 0x0100, a 4-byte count, then per entry in key order the bare key, a schema
// word 0x0100, the name, the second text, the flags and a reserved 4-byte 0 (CodedEntryList::Write).
void ReadGraphicsList(Archive &ar, CGraphicsList &list);
void WriteGraphicsList(Archive &ar, const CGraphicsList &list);

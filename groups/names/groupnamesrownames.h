#pragma once
// The program-wide row-naming rules of the group names window, kept in the program's Qt settings
// under "GroupNamesRowNames/<field>" and read once into a cache that writes keep equal.
#include "model/groups/rownames.h"
#include "platform/text/cstring.h"

class CTheDocument;

class GroupNamesRowNames : public RowNames {
public:
    // The stored rules with "On" set and no delimiter (neither is stored).
    RowNamesSettings Read() override;
    // Stores every field but "On" and "Delimiter", and keeps the cache equal to what was stored.
    void Write(const RowNamesSettings &settings) override;
};

// Gives the group's stored rows, back to front, the captions the rules make for their number,
// keeping each row's type and places, and stores them. A group without rows, or rules that make no
// captions, is left as it was. Answers whether the rows were stored.
bool ApplyRowNames(CTheDocument &document, const CString &groupId, RowNames &rules);

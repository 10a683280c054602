#pragma once
// The program-wide row-naming rules of the group names window, kept in the program's Qt settings
// under "GroupNamesRowNames/<field>" and read once into a cache that writes keep equal.
#include "model/groups/rownames.h"

class GroupNamesRowNames : public RowNames {
public:
    // The stored rules with "On" set and no delimiter (neither is stored).
    RowNamesSettings Read() override;
    // Stores every field but "On" and "Delimiter", and keeps the cache equal to what was stored.
    void Write(const RowNamesSettings &settings) override;
};

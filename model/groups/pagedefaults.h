#pragma once
// The program-wide copies rule that new groups receive, kept in the profile.
#include "model/groups/group.h"

// All zero at start, then as loaded; the copies dialog's "Save as Default" replaces it.
CGroupCopies &PageDefaultsCopies();

// The settings pass: section "Page Defaults", each entry read with the held value as default. The
// reserved value is not kept.
void LoadPageDefaults();
void SavePageDefaults();

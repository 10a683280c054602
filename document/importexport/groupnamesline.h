#pragma once
// One line of a group names text file as the import reads it, by the group names import settings:
// the subject text, the row and position (in one field or two), the folder name and the row name.
#include "document/importexport/groupnamesimportsettings.h"
#include "document/importexport/groupnamesplacer.h"

// Fields cut by the tab or the settings' separator (quoted fields keep the separator, doubled quotes
// stand for one); a column's "No" counts fields from 1, and one outside the fields read gives "".
GroupNameLine ReadDelimitedGroupNameLine(const GroupNamesImportSettings &settings, const CString &line);
// Characters From to To (from 1, inclusive) clamped to the line, without trailing spaces.
GroupNameLine ReadFixedGroupNameLine(const GroupNamesImportSettings &settings, const CString &line);

#pragma once
// The sheet defaults of the whole program, kept in the profile section "Sheet Defaults": the sort and
// filter settings ("Settings"), the item design and page arrangement ("Designs") and named page
// arrangements ("Arrange"), each stored as the bytes of its record. Read at start-up, written at exit;
// nothing else reads or changes them.
#include "foundation/archive/archive.h"
#include "model/objectid.h"
#include "model/packs/sheetdesigns.h"
#include "model/packs/sheetsettings.h"

#include <map>

using SheetArrangements = std::map<CString, CSheetDesign, IdLess>;

CSheetSettings &SheetDefaultSettings();
CSheetDesigns &SheetDefaultDesigns();
SheetArrangements &SheetDefaultArrangements();

// Arrangements record: int32 count, then per entry its key (id) and design record, in key order.
// The reader stores each whole entry under its key, replacing one of that key; the count never
// sizes anything, the entries stop where the bytes do.
void ReadSheetArrangements(Archive &ar, SheetArrangements &arrangements);
void WriteSheetArrangements(Archive &ar, const SheetArrangements &arrangements);

// The parses of the three profile values: the object filled from the bytes; false for damaged bytes,
// which leave what was read before the damage.
bool ParseSheetSettingsValue(const BYTE *data, UINT size, CSheetSettings &settings);
bool ParseSheetDesignsValue(const BYTE *data, UINT size, CSheetDesigns &designs);
bool ParseSheetArrangementsValue(const BYTE *data, UINT size, SheetArrangements &arrangements);

// The settings pass. An absent value keeps its object; a damaged one leaves what was read; any other
// failure of a parse resets its object to the defaults. Saving writes the three values in the same
// order, each also when its record could be written only in part.
void LoadSheetDefaults();
void SaveSheetDefaults();

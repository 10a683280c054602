/*
 * Defines the shared tables for the details grids and reports, which are tied together by column
 * codes and by position. They are filled during static initialisation, so initialisers of globals
 * in other source files cannot rely on their contents.
 */
#include "foundation/constants.h"

// The keys come from inline constants in the header, which are initialised before this array. The
// array size is fixed there too: with fewer rows than it states, the remainder would be entries
// with default values.
const std::array<PseudoColumnUse, 12> kPseudoColumns = {{
    // key, families page, folders page, subjects page
    {kPseudoColumnComment, true, true, true},
    {kPseudoColumnCostPaid, true, true, true},
    {kPseudoColumnFolder, true, true, true},
    {kPseudoColumnDravik, true, true, true},
    {kPseudoColumnImage, true, true, true},
    {kPseudoColumnKey, true, true, true},
    {kPseudoColumnLabel, true, false, true},
    {kPseudoColumnName, true, true, false},
    {kPseudoColumnOnline, true, true, true},
    {kPseudoColumnOrder, true, true, true},
    {kPseudoColumnTags, true, true, false},
    {kPseudoColumnSortOrder, false, false, true},
}};

// Codes 7, 8, 9 and 19 are the special fields, neither bold nor italic; 10 and 11, which stand for
// groups of fields, are the italic ones. A code entered twice would silently keep only its first
// row.
const std::map<int, DetailsColumnInfo> kDetailsColumns = {
    {1, {"Folder", "Forlder name", true, false}},
    {2, {"Image", "Matched primary image name; matched indicator", true, false}},
    {3, {"Key", "The key", true, false}},
    {4, {"Unique field", "The unique field", true, false}},
    {5, {"First name field", "The first name field", true, false}},
    {6, {"Last name field", "The last name field", true, false}},
    {7, {"Middle name field*", "The middle name field (if defined)", false, false}},
    {8, {"E-mail field*", "The e-mail field (if defined)", false, false}},
    {9, {"Height field*", "The height field (if defined)", false, false}},
    {10, {"Common fields", "The remaining common (global) fields (if any)", false, true}},
    {11, {"Job-specific fields", "The remaining job-specific fields (if any)", false, true}},
    {12, {"Label", "The label", true, false}},
    {13, {"Family sort order", "The family subject sort order", true, false}},
    {14, {"Paper orders", "The paper orders", true, false}},
    {15, {"Paper paid", "The paper order paid", true, false}},
    {16, {"Paper comment", "The paper order comment", true, false}},
    {17, {"Downloaded pre-orders", "The VZF downloaded pre-orders", true, false}},
    {18, {"Downloaded Dravik orders", "The VZF downloaded Dravik orders", true, false}},
    {19, {"Sort field*", "The sort field (if defined)", false, false}},
    {20, {"Tags", "Tags (folders/family only)", true, false}},
};

// Position sets the display order, so 20 and 19 come between 8 and 9. Each code of kDetailsColumns
// appears exactly once, including those hidden by default.
const std::vector<DetailsColumnChoice> kDefaultDetailsColumns = {
    {1, true},  {2, true},   {3, true},   {4, false}, {5, false}, {6, false}, {7, false},
    {8, false}, {20, false}, {19, false}, {9, false}, {10, true}, {11, true}, {12, true},
    {13, true}, {14, true},  {15, true},  {16, true}, {17, true}, {18, true},
};

// The index is the report code, so the order must not change. The texts become part of stored
// value names: code 3 gives "CommentsExtra", and renaming a key would cut the report off from its
// saved settings.
const std::array<CString, 10> kReportKeys = {
    "OrderStatistics", "Orders",          "OrdersPackage",    "Comments",     "GroupCount",
    "GroupNames",      "GroupNamesCheck", "CheckedDelivered", "FolderOrders", "Unphotographed",
};

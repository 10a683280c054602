#pragma once
// The texts of the colour-management sheet and its pages (render/strings.inc), registered with
// the string table on first use.
#include "platform/types.h"

constexpr UINT IDS_CM_WRITE_ERROR = 1600;
constexpr UINT IDS_CM_CAPTION = 1602;
constexpr UINT IDS_CM_PRINTING_TO = 1605;
constexpr UINT IDS_CM_PRINTER_EXPLANATION = 1606;
constexpr UINT IDS_CM_PRINT_JOB_HEADING = 1607;
constexpr UINT IDS_CM_PRINT_JOB_EXPLANATION = 1608;
constexpr UINT IDS_CM_BITMAP_HEADING = 1609;
constexpr UINT IDS_CM_BITMAP_EXPLANATION = 1610;
constexpr UINT IDS_CM_PRINTER_PROFILE_REQUIRED = 1611;
constexpr UINT IDS_CM_LOAD = 1612;
constexpr UINT IDS_CM_NOT_RGB_SOURCE = 1613;
constexpr UINT IDS_CM_NOT_A_PROFILE = 1614;
constexpr UINT IDS_CM_FILE_PROBLEM = 1615;
constexpr UINT IDS_CM_NONE = 1616;
constexpr UINT IDS_CM_NONE_INFO = 1617;
constexpr UINT IDS_CM_BUILT_IN_INFO = 1618;
constexpr UINT IDS_CM_LOAD_ERROR = 1619;
constexpr UINT IDS_CM_NOT_SET = 1620;
constexpr UINT IDS_CM_MAKE_DEFAULT = 1621;
constexpr UINT IDS_CM_STORED_IN_JOB = 1622;
constexpr UINT IDS_CM_IS_DEFAULT = 1623;
constexpr UINT IDS_CM_DEFAULT_SET = 1808;

// Adds the texts to the string table; idempotent.
void RegisterColorManagementStrings();

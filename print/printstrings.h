#pragma once
// The texts of the print dialogs (print/strings.inc), registered with the string table on first use.
#include "platform/types.h"

constexpr UINT IDS_INDEX_FIELD_FIRST = 865; // the index line's field labels, 865 to 873
constexpr UINT IDS_LUT_NONE = 1360;
constexpr UINT IDS_NAME_USE_IMAGE_NUMBER = 1410;
constexpr UINT IDS_NAME_USE_IMAGE_TAG = 1411;
constexpr UINT IDS_NAME_USE_NAME = 1412;
constexpr UINT IDS_NAME_USE_SEQUENCE = 1413;
constexpr UINT IDS_DEFAULT_VERSION = 1418;
constexpr UINT IDS_CM_NOT_ENABLED = 1603;
constexpr UINT IDS_CM_PROFILE_REQUIRED = 1604;

// Adds the texts to the string table; idempotent.
void RegisterPrintStrings();

#pragma once
// The texts of the pack pages and the packs dialogs (packs/strings.inc), registered with the string
// table on first use.
#include "platform/text/cstring.h"
#include "platform/types.h"

constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_TEXT_FILES = 577;
constexpr UINT IDS_QUEUE_STATISTICS_EXPORT_TITLE = 659;
constexpr UINT IDS_UNKNOWN_LAYOUT = 783;
constexpr UINT IDS_NONE = 1360;
constexpr UINT IDS_DUPLICATE_CODES = 1648;
constexpr UINT IDS_ILLEGAL_COST = 1649;
constexpr UINT IDS_COMPOSITE_GROUP = 1664;
constexpr UINT IDS_TRADITIONAL_GROUP = 1665;

// The text of `id`, the texts registered first.
CString PacksString(UINT id);

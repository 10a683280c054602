#pragma once
// The texts of the template code by string id (strings.inc), registered on first use.
#include "platform/text/cstring.h"
#include "platform/types.h"

constexpr UINT IDS_OPEN_TEMPLATE_TITLE = 562;
constexpr UINT IDS_SAVE_TEMPLATE_TITLE = 563;
constexpr UINT IDS_ALL_FILES = 576;
constexpr UINT IDS_TEMPLATE_FILES = 771;
constexpr UINT IDS_UNFEATURED = 1400;

CString TemplateString(UINT id);

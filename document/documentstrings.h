#pragma once
// Numbers of the document's texts (document/strings.inc) that more than one of its files shows.
#include "platform/types.h"

constexpr UINT IDS_NEW_JOB = 561;
constexpr UINT IDS_OPEN_JOB = 562;
constexpr UINT IDS_IMPORTING = 904;
constexpr UINT IDS_CANNOT_FIND_IMAGE_FILE = 912;
constexpr UINT IDS_NONE = 1360;
constexpr UINT IDS_KEY = 1422;
constexpr UINT IDS_ROW_NUMBER = 1585;

#pragma once
// The object types an order's rows are for, and the source of the orders entered on paper.
#include "platform/types.h"

constexpr DWORD kFolderType = 1;
constexpr DWORD kSubjectType = 2;
constexpr DWORD kFamilyType = 4;
constexpr LONG kPaperSource = 0;

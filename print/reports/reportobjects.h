#pragma once
// The owner types of the orders the reports count, and the orders' paper source and pre-order
// destination.
#include "platform/types.h"

constexpr DWORD kSubject = 2;
constexpr DWORD kFamily = 4;
constexpr LONG kPaperSource = 0;
constexpr LONG kPreOrderDestination = 1;

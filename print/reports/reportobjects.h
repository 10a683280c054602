#pragma once
// The owner types of the orders the reports count, and the orders' paper source and pre-order
// destination.
#include "platform/types.h"

constexpr DWORD kSubject = 2;
constexpr DWORD kFamily = 4;
// The targets of order items: a subject or a family.
constexpr LONG kTargetSubject = 0;
constexpr LONG kTargetFamily = 4;
constexpr LONG kPaperSource = 0;
constexpr LONG kPreOrderDestination = 1;

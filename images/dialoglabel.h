#pragma once
// The control id of the labels in dialog templates: nothing addresses them.
#include "platform/types.h"

constexpr UINT kLabel = UINT(-1);

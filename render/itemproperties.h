#pragma once
// The named properties of a design item, which the renderer passes to the info sources with a
// picture request: a map from property name (ordered by case-sensitive comparison) to value.
#include "platform/cstring.h"
#include "platform/variant.h"

#include <map>

struct ItemProperties : std::map<CString, Variant> {
    using std::map<CString, Variant>::map;
};

#pragma once
// The named properties of a design item, which the renderer passes to the info sources with a
// picture request: a map from property name (ordered by case-sensitive comparison) to value.
#include "imaging/include/hvz/image.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <map>

struct ItemProperties : std::map<CString, Variant> {
    using std::map<CString, Variant>::map;
};

// Every named property of the item (IImage::EnumPropertyNames, then GetProperty for each name;
// empty names are skipped). Empty for a null item. A failing call raises its COM error.
ItemProperties GetItemProperties(IImage *item);

// The value of the named property (case-sensitive); null when there is none. The name is looked up
// without making a CString of it, as a hole's picture request asks for several.
const Variant *FindItemProperty(const ItemProperties &properties, const char16_t *name);

// Every entry in name order as name, "=", the value as text and "|"; a value with no text form (an
// object, an array) writes no text. Equal maps give equal texts.
CString ItemPropertiesToText(const ItemProperties &properties);

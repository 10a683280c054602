#pragma once
// Helpers shared by the detail tests: field definitions and values in one line each.
#include "model/details/details.h"

#include <initializer_list>

inline CDetailsField Field(const CString &id, const CString &name, int special = SpecialNone, int type = DetailText)
{
    CDetailsField field;
    field.id = id;
    field.name = name;
    field.special = special;
    field.type = type;
    return field;
}

inline CDetailsFields Fields(std::initializer_list<CDetailsField> list)
{
    CDetailsFields fields;
    for (const CDetailsField &field : list)
        fields.Add(field);
    return fields;
}

// Text values by id.
inline CDetailsValues TextValues(std::initializer_list<std::pair<const char *, const char *>> list)
{
    CDetailsValues values;
    for (const auto &[id, text] : list)
        values.Set(id, Variant(CString(text)));
    return values;
}

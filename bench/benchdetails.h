#pragma once
// The detail fields of the details benchmarks: plain text fields "F0", "F1", ... named "Field 0",
// "Field 1", ...
#include "model/details/detailsfields.h"

#include <QString>

namespace bench {

inline CDetailsFields DetailFields(int count)
{
    CDetailsFields fields;
    for (int f = 0; f < count; ++f) {
        CDetailsField field;
        field.id = CString(QString("F%1").arg(f));
        field.name = CString(QString("Field %1").arg(f));
        fields.Add(field);
    }
    return fields;
}

} // namespace bench

#pragma once
// The detail fields and values of the details benchmarks: fields "F0", "F1", ... named "Field 0",
// "Field 1", ..., plain text unless the caller gives a field a type or a special role, and each
// subject's values made from one number per field, so that the texts vary as a studio's do.
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/com/variant.h"

#include <QString>
#include <functional>
#include <map>

namespace bench {

// The type and special role of a field that is not plain text.
struct FieldShape {
    int type = DetailText;
    int special = SpecialNone;
};

// Fields F0 ... F<count - 1>; `shapes` gives the fields at its indexes their type and role.
inline CDetailsFields DetailFields(int count, const std::map<int, FieldShape> &shapes = {})
{
    CDetailsFields fields;
    for (int f = 0; f < count; ++f) {
        CDetailsField field;
        field.id = CString(QString("F%1").arg(f));
        field.name = CString(QString("Field %1").arg(f));
        if (const auto shape = shapes.find(f); shape != shapes.end()) {
            field.type = shape->second.type;
            field.special = shape->second.special;
        }
        fields.Add(field);
    }
    return fields;
}

// The first day the date fields hold, and the span of days they take.
constexpr DATE kFirstDetailDay = 36000;
constexpr int kDetailDays = 10000;

// One subject's values, `number(f)` for field f: a date field holds a day of the span; a sort-role
// field "<number> v<f>", so that its leading number decides; any other "v<f> <number>".
inline CDetailsValues DetailValues(const CDetailsFields &fields, const std::function<int(int)> &number)
{
    CDetailsValues values;
    for (int f = 0; f < fields.GetCount(); ++f) {
        const CDetailsField &field = fields.GetAt(f);
        const int n = number(f);
        if (field.type == DetailDate)
            values.Set(field.id, Variant::fromDate(kFirstDetailDay + n % kDetailDays));
        else if (field.special == SpecialSort)
            values.Set(field.id, Variant(CString(QString("%1 v%2").arg(n).arg(f))));
        else
            values.Set(field.id, Variant(CString(QString("v%1 %2").arg(f).arg(n))));
    }
    return values;
}

} // namespace bench

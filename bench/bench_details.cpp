// Expanding a typical tag template for a school's worth of subjects, and copying a large field set
// (the deep copy a first change makes).
#include "model/details/details.h"
#include "model/details/detailstext.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A field made without a type is text; of the template's fields only the grade passes another one,
// DetailInteger.
CDetailsField MakeField(const CString &id, const CString &name, int special, int type = DetailText)
{
    CDetailsField field;
    field.id = id;
    field.name = name;
    field.special = special;
    field.type = type;
    return field;
}

// Fields, subjects and tag are built before the timed loop, so the time covers only the expansion
// of the tag.
void ExpandTagTemplateFor20000Subjects(benchmark::State &state)
{
    CDetailsFields fields;
    fields.Add(MakeField("l", "Lastname", SpecialLastName));
    fields.Add(MakeField("f", "Firstname", SpecialFirstName));
    fields.Add(MakeField("i", "ID", SpecialUnique));
    fields.Add(MakeField("g", "Grade", SpecialNone, DetailInteger));
    fields.Add(MakeField("t", "Teacher", SpecialNone));
    fields.Add(MakeField("e", "Email", SpecialEmail));

    std::vector<CDetailsValues> subjects(20000);
    for (size_t n = 0; n < subjects.size(); ++n) {
        CDetailsValues &values = subjects[n];
        // Values are stored under the field's id, while the tag below refers to fields by name.
        // Subject 13 gets Surname13, Given13, ID 100013 and grade 13 % 12 + 1 = 2.
        values.Set("l", Variant(CString(QStringLiteral("Surname%1").arg(n))));
        values.Set("f", Variant(CString(QStringLiteral("Given%1").arg(n % 300))));
        values.Set("i", Variant(CString(QString::number(100000 + n))));
        values.Set("g", Variant(int32_t(n % 12 + 1)));
        values.Set("t", Variant(CString("Mrs Smith")));
        // Two subjects in three have no e-mail value, so the tag's e-mail condition meets both
        // cases.
        if (n % 3 == 0)
            values.Set("e", Variant(CString("someone@example.org")));
    }
    const CString tag = u"@lastname, @firstname {@grade|Grade @grade|} (@<Teacher>) {@email|@email|no e-mail} #@id";

    for (auto _ : state) {
        // Summing the lengths uses every expanded text, so the compiler cannot drop the calls.
        size_t length = 0;
        for (const CDetailsValues &values : subjects)
            length += size_t(FormatDetailsText(tag, fields, values).GetLength());
        benchmark::DoNotOptimize(length);
    }
    // Counts subjects, not passes, so the reported rate is subjects per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(subjects.size()));
}
BENCHMARK(ExpandTagTemplateFor20000Subjects)->Unit(benchmark::kMillisecond);

void CopyFieldSetOf200Fields(benchmark::State &state)
{
    CDetailsFields fields;
    // Fields 0 to 10 take the special values 1 to 11; the other 189 have none.
    for (int n = 0; n < 200; ++n)
        fields.Add(MakeField(MakeNewKey(), CString(QStringLiteral("Field %1").arg(n)), n < 11 ? n + 1 : SpecialNone));

    for (auto _ : state) {
        // A new copy each round leaves `fields` at 200 entries, so index 199 is the last one every
        // time.
        CDetailsFields copy = fields;
        copy.RemoveAt(199); // the first change copies every definition and rebuilds the indexes
        benchmark::DoNotOptimize(copy.GetCount());
    }
}
BENCHMARK(CopyFieldSetOf200Fields)->Unit(benchmark::kMicrosecond);

} // namespace

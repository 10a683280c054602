// Reading group records from memory: a series of groups, each with an image, 6 name rows of 15
// places (subjects with a prefix every third place, typed names otherwise) and 3 versions. The peer
// (`vs_primitives`, goal: at most 1.3) reads the same values with the archive's primitives in one
// flat loop into plain vectors.
#include "model/groups/group.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kRows = 6;
constexpr int kPlaces = 15;
constexpr int kVersions = 3;
// Counted from place 0, so places 0, 3, 6, 9 and 12 of a row get a prefix: 5 of its 15, on
// subjects and typed names alike.
constexpr int kPrefixEvery = 3;

// `number("Row ", 1)` gives "Row 1". The two `arg` calls run one after the other and the second
// fills the lowest marker still there, so a prefix must not itself hold a marker such as "%1".
CString number(const char *prefix, int n)
{
    return CString(QStringLiteral("%1%2").arg(prefix).arg(n));
}

CGroup makeGroup(int n)
{
    CGroup group;
    group.Key = number("K", n);
    group.Images.Insert(0, {number("IMG", n), "", ""});
    for (int r = 0; r < kRows; ++r) {
        group.Names.AddRow(number("Row ", r + 1), 0);
        // Even places are subjects and odd ones typed names, so a row has 8 subjects and 7 typed
        // names and the readers switch branch at every place.
        for (int p = 0; p < kPlaces; ++p) {
            CGroupNames::POSITION place;
            if (p % 2 == 0) {
                place.Type = CGroupNames::POSITION::TypeSubject;
                // No subject key repeats within the series: each group takes the next 90 numbers
                // and each row 15 of them. Group 1, row 2, place 4 gives 90 + 30 + 4, "S124".
                place.SubjectKey = number("S", n * kRows * kPlaces + r * kPlaces + p);
            } else {
                place.Type = CGroupNames::POSITION::TypeText;
                place.Text = number("Guest ", p);
            }
            if (p % kPrefixEvery == 0)
                place.Prefix = "Dr ";
            group.Names.AddPosition(UINT(r), place);
        }
    }
    group.Versions.base.NameFormat = "{first} {last}";
    group.Versions.base.PageLayout = "GROUP-8x10";
    for (int v = 0; v < kVersions; ++v)
        group.Versions.AddVersion({number("V", v), "version", number("L", v), "{last}", v == 0});
    group.Copies = {1, 0, 1, 0};
    return group;
}

// The records follow each other with no count before them, so a reader must be told how many
// groups to read.
ArchiveMemory written(int groups)
{
    ArchiveMemory ar(1 << 20);
    for (int n = 0; n < groups; ++n)
        WriteGroup(ar, makeGroup(n));
    ar.Seek(0, STREAM_SEEK_SET);
    return ar;
}

// The same values as the records hold, read in one flat loop.
struct FlatValues {
    // Keys and plain texts together, in the order they come in the archive.
    std::vector<CString> texts;
    // Place types and the other numbers kept; the counts that drive the loops are not stored.
    std::vector<LONG> numbers;
};

// Differs from `readText` by the schema that stands before the string; taking one for the other
// would shift every later read.
void readId(Archive &ar, FlatValues &out)
{
    ar.ReadSchema();
    // The string is read straight into its place in the vector, which spares a temporary.
    out.texts.emplace_back();
    ar.ReadString(out.texts.back());
}

void readText(Archive &ar, FlatValues &out)
{
    out.texts.emplace_back();
    ar.ReadString(out.texts.back());
}

void readNumber(Archive &ar, FlatValues &out)
{
    LONG value = 0;
    ar.ReadInt32(value);
    out.numbers.push_back(value);
}

// Reads by position alone: the calls must follow the order and widths in which `WriteGroup`
// writes, including values nobody needs. A change to the record's layout has to be made here too;
// the position check in `BM_ReadGroups` is what notices a mismatch.
void readFlat(Archive &ar, FlatValues &out)
{
    ar.ReadSchema();
    ar.ReadSchema(); // images
    LONG images = 0;
    ar.ReadInt32(images);
    for (LONG i = 0; i < images; ++i) {
        ar.ReadSchema();
        readId(ar, out);
        readText(ar, out);
        readId(ar, out);
    }
    ar.ReadSchema(); // names
    LONG rows = 0;
    ar.ReadInt32(rows);
    for (LONG r = 0; r < rows; ++r) {
        ar.ReadSchema();
        readText(ar, out);
        readNumber(ar, out);
        LONG places = 0;
        ar.ReadInt32(places);
        for (LONG p = 0; p < places; ++p) {
            // The schema is kept here because its high byte tells whether two more texts follow
            // the name: 0x0200 >> 8 is 2, so they are read, while 0x0100 gives 1 and the next
            // place starts at once.
            const WORD schema = ar.ReadSchema();
            LONG type = 0;
            ar.ReadInt32(type);
            out.numbers.push_back(type);
            // The type has to be read first, as it decides whether a plain text or a key with its
            // own schema comes next.
            if (type == CGroupNames::POSITION::TypeText)
                readText(ar, out);
            else
                readId(ar, out);
            if (schema >> 8 == 2) {
                readText(ar, out);
                readText(ar, out);
            }
        }
    }
    readNumber(ar, out); // reserved
    ar.ReadSchema();     // details values
    readNumber(ar, out);
    readText(ar, out);
    readId(ar, out);
    readNumber(ar, out);
    // This count is read as an unsigned double word, unlike the image, row and place counts above.
    ULONG versions = 0;
    ar.ReadDword(versions);
    for (ULONG v = 0; v < versions; ++v) {
        readText(ar, out);
        readText(ar, out);
        readText(ar, out);
        readId(ar, out);
        readNumber(ar, out);
    }
    ar.ReadSchema(); // copies
    readNumber(ar, out);
    // Both words go into the same variable and neither is used; they are read only to move past
    // them.
    SHORT count = 0;
    ar.ReadWord(count);
    ar.ReadWord(count);
    readNumber(ar, out);
    readText(ar, out);
}

void BM_ReadGroups(benchmark::State &state)
{
    const int groups = int(state.range(0));
    ArchiveMemory ar = written(groups);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        // Each reader leaves the archive at its end, so it is rewound before either starts,
        // outside the timed spans.
        ar.Seek(0, STREAM_SEEK_SET);
        auto start = std::chrono::steady_clock::now();
        // Made inside the timed span, as the flat vector is below, so both sides pay for their
        // containers. Both are destroyed at the end of the pass, after the clocks have been read.
        std::vector<CGroup> read(static_cast<size_t>(groups));
        for (CGroup &group : read)
            ReadGroup(ar, group);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Checked once the time is taken: the position must be exactly the archive's end, and the
        // last group must have its 3 versions.
        if (ar.GetPosition() != ar.GetSize() || read.back().Versions.GetOrder().size() != kVersions)
            state.SkipWithError("groups not read whole");

        ar.Seek(0, STREAM_SEEK_SET);
        start = std::chrono::steady_clock::now();
        std::vector<FlatValues> flat(static_cast<size_t>(groups));
        for (FlatValues &values : flat)
            readFlat(ar, values);
        peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ar.GetPosition() != ar.GetSize())
            state.SkipWithError("the flat reader went astray");
        benchmark::DoNotOptimize(read.data());
        benchmark::DoNotOptimize(flat.data());
    }
    // Both totals cover the same passes, so their ratio needs no division by the iterations. The
    // benchmark's own time covers both readers together and says nothing about either alone.
    state.counters["vs_primitives"] = ours / peer;
    // Each group counts once per pass, though both readers read it.
    state.SetItemsProcessed(state.iterations() * groups);
}
BENCHMARK(BM_ReadGroups)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

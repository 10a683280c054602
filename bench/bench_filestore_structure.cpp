// The link clean-ups an open of a job makes after reading its structure (dropping links to subjects
// and families the lists lack), on a job whose links are all sound: subjects in ten folders, each
// with a home folder, and families of three members. Goal: linear, so us_per_subject about level
// from 5,000 to 320,000 subjects (a studio's 5,000 in well under a millisecond per thousand).
#include "bench/benchsupport.h"
#include "filestore/subjects/structureholdings.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFolders = 10;
constexpr int kMembersPerFamily = 3;

CString Number(int n)
{
    return CString(QString::number(n));
}

void MakeStructure(gqv::StructureHoldings &s, int subjects)
{
    std::vector<CString> folders;
    for (int f = 0; f < kFolders; ++f) {
        FolderRecord folder;
        folder.id = Number(subjects + f + 1);
        s.folders.Add(folder);
        folders.push_back(folder.id);
    }
    for (int i = 0; i < subjects; ++i) {
        ItemRecord item;
        item.id = Number(i + 1);
        s.items.Add(item);
        const CString &folder = folders[size_t(i % kFolders)];
        s.itemFolders.AddLinkUnchecked(folder, item.id);
        s.itemHomes.Set(item.id, folder);
    }
    for (int f = 0; f < subjects / kMembersPerFamily; ++f) {
        FamilyRecord family;
        family.id = Number(subjects + kFolders + f + 1);
        s.families.Add(family);
        s.familyFolders.AddLinkUnchecked(folders[size_t(f % kFolders)], family.id);
        s.familyHomes.Set(family.id, folders[size_t(f % kFolders)]);
        for (int m = 0; m < kMembersPerFamily; ++m)
            s.familyMembers.AddLinkUnchecked(family.id, Number(f * kMembersPerFamily + m + 1));
    }
}

void DropMissingObjects(benchmark::State &state)
{
    const int subjects = int(state.range(0));
    gqv::StructureHoldings s;
    MakeStructure(s, subjects);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        const bool changed = s.DropMissingSubjects() || s.DropMissingFamilies();
        seconds += bench::Seconds(start);
        if (changed)
            state.SkipWithError("a sound job was changed");
    }
    state.counters["us_per_subject"] = seconds / double(state.iterations()) / subjects * 1e6;
}
BENCHMARK(DropMissingObjects)->Arg(5000)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

} // namespace

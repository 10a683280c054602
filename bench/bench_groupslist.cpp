// The groups list control on a job file: refreshing a list whose rows already stand for the job's
// groups, with nothing changed (every row found again, nothing added or deleted), against building
// the same rows into an empty grid; goal refresh_vs_build at most 1.2. Each group has 3 versions
// and the list is in multiple mode, so a group is 4 rows. Sizes: 100, 250 and 500 groups. Reported:
// the time of one refresh and the ratio. The job file is deleted with its temporary folder.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "groups/groupslistctl.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kVersions = 3;

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

struct Job {
    explicit Job(int groups)
    {
        bench::StartJobFileApplication("bench_groupslist");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("groups.gqv")), 0, {}, false);
        if (!made)
            return;
        const CString school = document->AddFolder(CString(), CString("School"), CDetailsValues());
        for (int n = 0; n < groups; ++n) {
            const CString folder = document->AddFolder(school, Text("Class ", n), CDetailsValues());
            CGroupVersions versions;
            versions.base.PageLayout = CString("class");
            for (int v = 0; v < kVersions; ++v)
                versions.AddVersion({Text("V", v), CString(), CString("class"), CString(), false});
            document->CreateGroupPage(folder, {Text("Group ", n), Text("Sub", n % 4)}, versions, CGroupCopies(),
                                      CGroupImages());
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    bool made = false;
};

void GroupsListRefresh(benchmark::State &state)
{
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CGroupsListCtl list(nullptr, CGroupsListCtl::Multiple);
    list.Create(0, CRect(0, 0, 400, 600), nullptr, 1);
    double refresh = 0, build = 0;
    for (auto _ : state) {
        list.Clear();
        auto t = Clock::now();
        list.Refresh(*job.document);
        build += Seconds(t);
        t = Clock::now();
        list.Refresh(*job.document);
        refresh += Seconds(t);
        benchmark::DoNotOptimize(list.Grid().GetRowCount());
    }
    state.counters["refresh_ms"] = refresh / double(state.iterations()) * 1e3;
    state.counters["refresh_vs_build"] = refresh / build;
}
BENCHMARK(GroupsListRefresh)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

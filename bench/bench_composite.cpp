// Fingerprints of 2,000 composites, as a job merge computes them to recognise composites the
// target job already holds.
#include "model/composite/composite.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Every value derives from the index, so each run fingerprints the same data. Subject ids do not
// overlap between composites: composite 2 includes 60 to 89.
std::vector<CComposite> makeComposites(int count)
{
    std::vector<CComposite> composites(count);
    for (int i = 0; i < count; ++i) {
        CComposite &c = composites[i];
        c.Description = CString(QStringLiteral("Class %1 composite").arg(i));
        c.SubType = "Yearbook";
        // The 2,000 composites share 40 folder ids, 50 composites to each.
        c.Items.includedFolders = {CString(QString::number(i % 40))};
        for (int s = 0; s < 30; ++s)
            c.Items.includedSubjects.push_back(CString(QString::number(i * 30 + s)));
        // The excluded id is also among the included ones: 67 for composite 2.
        c.Items.excludedSubjects = {CString(QString::number(i * 30 + 7))};
        c.Items.SetLabel(CString(QString::number(i * 30)), "Teacher");
        CCompositeVersion &first = c.Versions.First;
        first.ImagePose = "Pose 1";
        first.Designs.PageLayout = "GJ0sbP1TQ0m6oWq8tqD1fA";
        first.Designs.BlockLayout = "Block";
        first.LayoutFlags = 0x0012;
        first.OverlapX = 0.1;
        // Copied only once the first version is filled, so the two differ just in code and top-row
        // pose.
        CCompositeVersion second = first;
        second.Code = "B";
        second.TopRowImagePose = "Group";
        c.Versions.SetFurther({{"K1", second}});
    }
    return composites;
}

// The composites are built before the timed loop; one iteration is a pass over all 2,000, while
// the item rate counts single fingerprints.
void BM_Fingerprint2000Composites(benchmark::State &state)
{
    const std::vector<CComposite> composites = makeComposites(2000);
    for (auto _ : state) {
        for (const CComposite &c : composites)
            benchmark::DoNotOptimize(c.Fingerprint());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(composites.size()));
}
BENCHMARK(BM_Fingerprint2000Composites)->Unit(benchmark::kMillisecond);

} // namespace

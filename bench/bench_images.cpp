// The images list: loading image records from their stored form in stored (number) order, which must
// stay logarithmic per record, and finding images by file name and by title.
#include "model/images/imageslist.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr int ImageCount = 50000;

// A stored list of `count` individual images as a job file holds them: 22-character ids, numbers in
// order, full paths with the flag that says so, a key, and a crop for one view.
const ArchiveMemory &storedList(int count)
{
    static std::map<int, ArchiveMemory> stored;
    auto it = stored.find(count);
    if (it != stored.end())
        return it->second;
    CImagesList list;
    for (int i = 1; i <= count; ++i) {
        CImageRecord image;
        image.id = CString(QStringLiteral("img%1").arg(i, 19, 10, QLatin1Char('0')));
        image.number = i;
        image.file =
            CString(QStringLiteral("D:\\Shoot\\Card %1\\IMG_%2.JPG").arg(i / 1000).arg(i, 5, 10, QLatin1Char('0')));
        image.flags = CImageRecord::FlagFullPath;
        image.key = CString(QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0')));
        image.viewCrops["1"] = {0.1, 0.1, 1.2};
        list.Add(image, 0);
    }
    ArchiveMemory ar(4000);
    WriteImagesList(ar, list, false, 0);
    return stored.emplace(count, std::move(ar)).first->second;
}

void LoadStoredImages(benchmark::State &state)
{
    const int count = int(state.range(0));
    ArchiveMemory ar = storedList(count);
    for (auto _ : state) {
        ar.Seek(0, STREAM_SEEK_SET);
        CImagesList list;
        ReadImagesList(ar, list, false, 0);
        benchmark::DoNotOptimize(list.GetCount(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}
BENCHMARK(LoadStoredImages)
    ->RangeMultiplier(2)
    ->Range(ImageCount / 8, ImageCount)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void FindByName(benchmark::State &state)
{
    ArchiveMemory ar = storedList(ImageCount);
    ar.Seek(0, STREAM_SEEK_SET);
    CImagesList list;
    ReadImagesList(ar, list, false, 0);
    std::vector<CString> names, titles;
    for (int i = 1; i <= ImageCount; i += 97) {
        names.push_back(CString(QStringLiteral("img_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        titles.push_back(CString(QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'))));
    }
    size_t found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i)
            found += list.FindByName(names[i], 0).size() + list.FindByName(titles[i], 0).size();
    }
    if (found != size_t(state.iterations()) * names.size() * 2)
        state.SkipWithError("an image was not found");
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()) * 2);
}
BENCHMARK(FindByName);

} // namespace

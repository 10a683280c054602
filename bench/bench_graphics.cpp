// Graphic loading by file name, answered from the store's cache while the file is unchanged.
// Goal: 100,000 cache hits of one graphic cost about as much as 100,000 reads of the file's
// last-write time, which each hit must make (hit_vs_stat near 1). The picture is a 600 x 400 PNG in
// a temporary folder.
#include "imaging/include/hvz/imaging.h"
#include "teststore.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kHits = 100000;

class FolderStore : public TestStoreBase {
public:
    explicit FolderStore(const QString &folder) : m_folder(folder) {}
    CString FindGraphicFile(const CString &fileName) override { return CString(m_folder + "/" + fileName.qstring()); }

private:
    QString m_folder;
};

void GraphicCacheHits(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir dir;
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(dir.filePath("logo.png"))) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    FolderStore store(dir.path());
    IBitmap *const loaded = store.GetGraphic(u"logo.png", false).value.GetPicture();
    if (!loaded) {
        state.SkipWithError("the picture did not load");
        return;
    }
    double hitSeconds = 0, statSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kHits; ++i) {
            const CGraphicFile file = store.GetGraphic(u"logo.png", false);
            if (file.value.GetPicture() != loaded) {
                state.SkipWithError("a hit loaded the file again");
                return;
            }
        }
        hitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        qint64 sum = 0;
        for (int i = 0; i < kHits; ++i)
            sum += QFileInfo(dir.filePath("logo.png")).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
        benchmark::DoNotOptimize(sum);
        statSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["hit_vs_stat"] = hitSeconds / statSeconds;
    state.counters["hit_us"] = hitSeconds / double(state.iterations()) / kHits * 1e6;
}
BENCHMARK(GraphicCacheHits)->Unit(benchmark::kMillisecond);

} // namespace

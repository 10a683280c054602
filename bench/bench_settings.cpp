// Loading and saving a settings store of 2,000 values, and reading and writing them through the
// profile functions.
#include "platform/settings/profile.h"
#include "platform/settings/registrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the settings store in four ways: parsing its file, saving after one change, writing many
// values in a batch and reading many through the profile functions. Each benchmark first builds a
// `Store`, whose constructor points the configuration folder at a temporary one and writes the
// file there. That object must stay alive through the timed loop, since its end removes the
// folder. The name helpers serve both the constructor and the loops, so the reads ask for entries
// that exist.
constexpr int kValues = 2000;

// A configuration folder holding a store of 2,000 values in 20 sections: integers, texts and bytes.
class Store {
public:
    Store()
    {
        // Must come before the path is asked for below, so that a path under the XDG configuration
        // folder falls in the temporary one.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Product"));
        SetRegistryKey(u"Brand");
        RegNode root;
        RegistryStore::parse(R"({"format": "registry", "version": 1, "roots": {}})", root);
        // Brand and Product repeat the registry key and application name set above, so the profile
        // functions find these values.
        RegNode &app = root.find({"HKEY_CURRENT_USER"})->addKey("Software").addKey("Brand").addKey("Product");
        for (int i = 0; i < kValues; ++i) {
            RegNode &section = app.addKey(sectionName(i));
            const QString name = entryName(i);
            RegValue value;
            switch (i % 3) {
            case 0:
                value = {REG_DWORD, uint32_t(i)};
                break;
            case 1:
                value = {REG_SZ, QStringLiteral("setting text number %1").arg(i)};
                break;
            default:
                // The fill byte wraps at 256: value 257 is filled with 1.
                value = {REG_BINARY, QByteArray(48, char(i))};
            }
            // Keyed by the folded name, with the name as written kept beside the value.
            section.values[RegNode::fold(name)] = {name, value};
        }
        QDir().mkpath(QFileInfo(RegistryStore::userFilePath()).absolutePath());
        QFile file(RegistryStore::userFilePath());
        file.open(QIODevice::WriteOnly);
        file.write(RegistryStore::serialize(root));
    }

    // Entries 2 and 22 both fall in Section2, giving 100 entries to a section.
    static QString sectionName(int i) { return QStringLiteral("Section%1").arg(i % 20); }
    static QString entryName(int i) { return QStringLiteral("Entry%1").arg(i); }

private:
    QTemporaryDir m_dir;
};

void StoreLoad(benchmark::State &state)
{
    Store store;
    for (auto _ : state) {
        QFile file(RegistryStore::userFilePath());
        file.open(QIODevice::ReadOnly);
        RegNode root;
        benchmark::DoNotOptimize(RegistryStore::parse(file.readAll(), root));
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(StoreLoad)->Unit(benchmark::kMillisecond);

// One changed value saves the whole store: locked, re-read if changed, written, synced and renamed.
void StoreSave(benchmark::State &state)
{
    Store store;
    // Entry0 is stored as 0, so counting up from 1 changes it on every pass, the first included.
    int n = 0;
    for (auto _ : state)
        WriteProfileInt(u"Section0", u"Entry0", ++n);
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(StoreSave)->Unit(benchmark::kMillisecond);

// A settings pass that writes every value anew, as at the first exit: one save for the batch.
void ProfileWriteAllInBatch(benchmark::State &state)
{
    Store store;
    std::vector<std::pair<CString, CString>> names;
    // The suffix makes names the store lacks: the first pass adds 2,000 entries, later ones change
    // them.
    for (int i = 0; i < kValues; ++i)
        names.emplace_back(Store::sectionName(i), Store::entryName(i) + QStringLiteral("New"));
    int n = 0;
    for (auto _ : state) {
        // Destroyed at the end of each pass, so the batch closes inside the timed region.
        RegistryBatch batch;
        ++n;
        for (const auto &[section, entry] : names)
            WriteProfileInt(section, entry, n);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(ProfileWriteAllInBatch)->Unit(benchmark::kMillisecond);

void ProfileReadAll(benchmark::State &state)
{
    Store store;
    std::vector<std::pair<CString, CString>> names;
    for (int i = 0; i < kValues; ++i)
        names.emplace_back(Store::sectionName(i), Store::entryName(i));
    for (auto _ : state) {
        UINT sum = 0;
        for (const auto &[section, entry] : names)
            sum += GetProfileInt(section, entry, 0);
        // Using the sum keeps the compiler from dropping the additions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(ProfileReadAll)->Unit(benchmark::kMillisecond);

} // namespace

// Building details mode's folders tree for a large job against a plain QTreeWidget filled with the
// same texts and sorted the same way (the fair peer: the same items without the document and the
// maps). Sizes: 500, 1,000 and 2,000 folders, with 2.5 families per folder in 20 sets. Goal: at most
// twice the peer's time at 2,000 folders and 5,000 families; the document reads per tree item are
// reported as a counter (the tree asks the store once per item, plus once per parent for its
// children).
#include "controls/widgets/mytreectrl.h"
#include "bench/benchsupport.h"
#include "details/folders/detailsfoldersview.h"
#include "filestore/documentgqv.h"
#include "filestore/filestore.h"
#include "foundation/events/events.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCountingStoreKind = 90;
constexpr int kSets = 20;
constexpr int kFoldersPerParent = 8;
constexpr double kFamiliesPerFolder = 2.5;

// The job file store, counting the reads the tree makes.
class CountingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    static inline long long reads = 0;
    IdList GetChildFolders(const CString &id) override { return ++reads, CTheDocumentGQV::GetChildFolders(id); }
    CString GetFolderName(const CString &id) override { return ++reads, CTheDocumentGQV::GetFolderName(id); }
    IdList GetFamilySets() override { return ++reads, CTheDocumentGQV::GetFamilySets(); }
    CString GetFamilySetName(const CString &id) override { return ++reads, CTheDocumentGQV::GetFamilySetName(id); }
    IdList GetFamiliesInSet(const CString &id) override { return ++reads, CTheDocumentGQV::GetFamiliesInSet(id); }
    CString GetFamilyName(const CString &id) override { return ++reads, CTheDocumentGQV::GetFamilyName(id); }
};

CString Name(const char *prefix, int n)
{
    // Numbers that do not sort in the order they were made.
    return CString(QString("%1 %2").arg(prefix).arg((n * 7919) % 100003));
}

struct Job {
    explicit Job(int folders)
    {
        StartFileStore();
        CTheDocument::StoreKind kind = CTheDocument::RegisterStoreKind(kFileStoreKind, {});
        CTheDocument::RegisterStoreKind(kFileStoreKind, kind);
        kind.make = [](CTheDocument *owner) -> std::unique_ptr<CTheDocumentImpl> {
            return std::make_unique<CountingStore>(owner);
        };
        CTheDocument::RegisterStoreKind(kCountingStoreKind, kind);
        document = std::make_unique<CTheDocument>(kCountingStoreKind);
        made = document->CreateJob(CString(dir.filePath("tree.gqv")), 0, {}, false);
        if (!made)
            return;
        std::vector<CString> ids;
        for (int i = 0; i < folders; ++i) {
            const CString parent = i < kFoldersPerParent ? CString() : ids[size_t(i / kFoldersPerParent - 1)];
            const CString name = Name("Folder", i);
            ids.push_back(document->AddFolder(parent, name, CDetailsValues()));
            texts.push_back({name, parent.IsEmpty() ? -1 : i / kFoldersPerParent - 1});
        }
        std::vector<CString> sets;
        for (int s = 0; s < kSets; ++s)
            sets.push_back(document->AddFamilySet(Name("Set", s)));
        for (int f = 0; f < int(folders * kFamiliesPerFolder); ++f) {
            const CString name = Name("Family", f);
            document->AddFamily(sets[size_t(f % kSets)], CString(), name, CDetailsValues());
            families.push_back({name, f % kSets});
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    std::vector<std::pair<CString, int>> texts;    // folder name, parent index (-1 top level)
    std::vector<std::pair<CString, int>> families; // family name, set index
};

// The peer: the same texts into a QTreeWidget, children sorted by the same rule.
void FillPlainTree(QTreeWidget &tree, const Job &job)
{
    tree.clear();
    std::vector<QTreeWidgetItem *> folders;
    auto *root = new QTreeWidgetItem(&tree, QStringList("Folders"));
    for (const auto &[name, parent] : job.texts)
        folders.push_back(new QTreeWidgetItem(parent < 0 ? root : folders[size_t(parent)], QStringList(name.qstring())));
    std::vector<QTreeWidgetItem *> sets;
    for (int s = 0; s < kSets; ++s)
        sets.push_back(new QTreeWidgetItem(&tree, QStringList(Name("Set", s).qstring())));
    for (const auto &[name, set] : job.families)
        new QTreeWidgetItem(sets[size_t(set)], QStringList(name.qstring()));
    const auto sortChildren = [](QTreeWidgetItem *parent) {
        QList<QTreeWidgetItem *> children = parent->takeChildren();
        std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return CMyTreeCtrl::SortsBefore(a->text(0), b->text(0));
        });
        parent->addChildren(children);
    };
    sortChildren(root);
    for (QTreeWidgetItem *item : folders)
        sortChildren(item);
    for (QTreeWidgetItem *item : sets)
        sortChildren(item);
}

// The tree built from the job (timed), then the peer (timed apart); the ratio of the two times.
void TreeBuild(benchmark::State &state)
{
    bench::app();
    Job job(int(state.range(0)));
    if (!job.made) {
        state.SkipWithError("no job");
        return;
    }
    CDetailsFoldersView view(job.document.get(), nullptr);
    QTreeWidget plain;
    FileOpenEvent opened;
    long long reads = 0, items = 0;
    double treeSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        CountingStore::reads = 0;
        auto start = bench::Clock::now();
        view.OnEvent(job.document.get(), opened);
        treeSeconds += bench::Seconds(start);
        reads = CountingStore::reads;
        start = bench::Clock::now();
        FillPlainTree(plain, job);
        plainSeconds += bench::Seconds(start);
    }
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it)
        ++items;
    state.counters["ratio_to_plain_tree"] = treeSeconds / plainSeconds;
    state.counters["reads_per_item"] = double(reads) / double(items);
    state.counters["items"] = double(items);
}

BENCHMARK(TreeBuild)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

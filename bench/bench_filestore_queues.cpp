// Print queues of a large job, studio sizes: 10,000 pages for 5,000 subjects in three queues.
// Goals: adding the pages costs a small multiple of inserting them into a std::multimap by subject
// (add_vs_map); FindObjectPagesInQueues for every subject a small multiple of the multimap's
// equal_range (find_vs_map); saving the job and opening it again a small multiple of writing the
// pages' stored form to a plain file and reading it back (save_open_vs_plain).
// Sizes: BENCH_QUEUE_PAGES (default 10000); subjects are half as many.
#include "bench/benchjobfile.h"
#include "bench/benchsubjects.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/documentgqv.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using bench::Id;

using bench::Clock;
using bench::Seconds;

// Sets the size of the whole run, since QueuePages derives the subject count as half of it: the
// default 10000 pages give 5000 subjects, two pages each.
int PageCount()
{
    return bench::SizeFromEnvironment("BENCH_QUEUE_PAGES", 10000);
}

// Leaves the entry's own key unset. The object id is built from the same Id("subject", n) that the
// look-ups use, so a page is found again by its subject number.
CQueueEntry PageOf(const CString &queue, int subject)
{
    CQueueEntry entry;
    entry.queueKey = queue;
    entry.object = CObjectID(2, Id("subject", subject));
    entry.layout = CString("8x10");
    entry.copies = 1;
    return entry;
}

// Each iteration makes a new job and times three pairs of work, the store first and its plain peer
// straight after. The sums come from its own clock readings, while PauseTiming only keeps the
// set-up and the final close out of the framework's reported time.
void QueuePages(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_filestore_queues");
    QTemporaryDir dir;
    const CString file(dir.filePath("queues.gqv"));
    const int pages = PageCount(), subjects = pages / 2;
    CTheDocument document(2);
    auto &store = static_cast<CTheDocumentGQV &>(*document.GetImplementation());
    double add = 0, addPeer = 0, find = 0, findPeer = 0, saveOpen = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!store.CreateJob(file, 0, {}, false)) {
            state.SkipWithError("job not made");
            return;
        }
        bench::AddBareSubjects(store, subjects);
        // The first queue is the one the new job already lists; only the other two are added.
        const CString queues[] = {store.GetQueueKeys().value(0), store.AddQueue(CString("Rush"), CString()),
                                  store.AddQueue(CString("Proofs"), CString())};
        state.ResumeTiming();

        auto t = Clock::now();
        // Both loops deal the pages out alike. With 10000 pages, subject 0 gets pages 0 and 5000,
        // which fall in queues 0 and 2, so its look-up has to gather from more than one queue.
        for (int p = 0; p < pages; ++p)
            store.AddQueueEntry(PageOf(queues[p % 3], p % subjects));
        add += Seconds(t);
        t = Clock::now();
        std::multimap<CString, CQueueEntry> peer;
        for (int p = 0; p < pages; ++p) {
            CQueueEntry entry = PageOf(queues[p % 3], p % subjects);
            // The peer numbers its pages itself, as PageOf gives them no key.
            entry.key = Id("page", p);
            peer.emplace(entry.object.id, entry);
        }
        addPeer += Seconds(t);

        t = Clock::now();
        int found = 0;
        for (int i = 0; i < subjects; ++i)
            found += store.FindObjectPagesInQueues(CObjectID(2, Id("subject", i))).size();
        find += Seconds(t);
        t = Clock::now();
        int mapped = 0;
        for (int i = 0; i < subjects; ++i) {
            const auto range = peer.equal_range(Id("subject", i));
            for (auto it = range.first; it != range.second; ++it)
                ++mapped;
        }
        findPeer += Seconds(t);
        // Every page belongs to exactly one of the subjects asked for, so both sums must equal the
        // page count.
        if (found != pages || mapped != pages) {
            state.SkipWithError("pages missed");
            return;
        }

        t = Clock::now();
        // The order matters: closing before opening makes the pages counted last come from the
        // saved file.
        if (!store.SaveJob() || !store.CloseJob() || !store.OpenJob(file, 0) ||
            store.GetAllQueuePages().size() != pages) {
            state.SkipWithError("queues not kept");
            return;
        }
        saveOpen += Seconds(t);
        t = Clock::now();
        {
            ArchiveMemory ar(4000);
            // Uses the queue keys taken before saving, so it relies on them surviving the
            // reopening. The three lists are read back below in the order written here.
            for (const CString &queue : queues)
                WriteQueuePageList(ar, store.Queues().pages.at(queue));
            QFile out(dir.filePath("plain.bin"));
            out.open(QIODevice::WriteOnly);
            out.write(reinterpret_cast<const char *>(ar.GetData()), qint64(ar.GetSize()));
            out.close();
            out.open(QIODevice::ReadOnly);
            QByteArray bytes = out.readAll();
            ArchiveMemory in(bytes.data(), ULONG(bytes.size()));
            CQueueList list;
            for (int q = 0; q < 3; ++q)
                ReadQueuePageList(in, list);
            benchmark::DoNotOptimize(list.GetCount());
        }
        plain += Seconds(t);
        state.PauseTiming();
        store.CloseJob();
        state.ResumeTiming();
    }
    // Both sums cover the same iterations, so the ratios need no division; save_open_ms does, as
    // 0.6 s over 3 iterations is 200 ms.
    state.counters["add_vs_map"] = add / addPeer;
    state.counters["find_vs_map"] = find / findPeer;
    state.counters["save_open_ms"] = saveOpen / double(state.iterations()) * 1e3;
    state.counters["save_open_vs_plain"] = saveOpen / plain;
}
BENCHMARK(QueuePages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

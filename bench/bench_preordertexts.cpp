// The pre-order texts a details grid fills its order columns with, studio sizes: 5,000 subjects with
// two pre-orders each (a package with a portrait choice, and a package with copies and a composite),
// one in the job's own set and one in a named set.
// Goal: GetPreOrderSummary and GetPreOrderCodes with "*" for every subject cost a small multiple of
// formatting the same entries straight from a std::map of the same pre-orders (texts_vs_map).
// Sizes: BENCH_PREORDER_SUBJECTS (default 5000).
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "filestore/filestore.h"
#include "model/orders/preordercodes.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using bench::Clock;
using bench::Seconds;

int SubjectCount()
{
    const char *text = std::getenv("BENCH_PREORDER_SUBJECTS");
    return text ? std::atoi(text) : 5000;
}

CString Id(int n)
{
    return CString(("subject" + std::to_string(n)).c_str());
}

// The peer: both texts of one subject's entries, formatted without the document or the store.
void PeerTexts(const QList<PreOrderItem> &entries, CString &codes, CString &summary)
{
    for (const PreOrderItem &entry : entries) {
        if (!codes.IsEmpty()) {
            codes += "//";
            summary += " | ";
        }
        codes += entry.PackageCode;
        summary += "[" + entry.PackageCode + "] ";
        for (const PreOrderSelection &selection : entry.Selections) {
            codes += "/P" + selection.Key;
            summary += "pp(" + selection.Key + ")";
        }
    }
}

void PreOrderTextsOfEverySubject(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_preordertexts");
    QTemporaryDir dir;
    const int subjects = SubjectCount();
    CTheDocument document(2);
    if (!document.CreateJob(CString(dir.filePath("texts.gqv")), 0, {}, false)) {
        state.SkipWithError("job not made");
        return;
    }
    const CString set = document.AddPreOrderSet(CString("Spring"));
    std::map<CString, QList<PreOrderItem>> peerMap;
    for (int i = 0; i < subjects; ++i) {
        const CObjectID subject(2, Id(i));
        EnterPreOrderCode(document, subject, CString("A/P%12%2"), CString(), CString());
        EnterPreOrderCode(document, subject, CString("B.2/C%1"), CString(), set);
        PreOrderItemList entries;
        ParsePreOrderCodes(entries, CString("A/P%12%2//B.2/C%1"), false);
        peerMap[subject.id] = entries;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        qsizetype length = 0;
        for (int i = 0; i < subjects; ++i) {
            const CObjectID subject(2, Id(i));
            length += GetPreOrderSummary(document, subject, CString("*")).GetLength();
            length += GetPreOrderCodes(document, subject, CString("*")).GetLength();
        }
        ours += Seconds(t);
        // "[A] pp(•12•2) Spring: [B].2 cmp(•1)" and "A/P%12%2//B.2/C%1".
        if (length != qsizetype(subjects) * (35 + 17)) {
            state.SkipWithError("wrong texts");
            return;
        }
        t = Clock::now();
        qsizetype peerLength = 0;
        for (const auto &[id, entries] : peerMap) {
            CString codes, summary;
            PeerTexts(entries, codes, summary);
            peerLength += codes.GetLength() + summary.GetLength();
        }
        peer += Seconds(t);
        benchmark::DoNotOptimize(peerLength);
    }
    state.counters["texts_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["texts_vs_map"] = ours / peer;
}
BENCHMARK(PreOrderTextsOfEverySubject)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

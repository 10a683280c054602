// Filling an order page's text as pages do: a text of twenty fields (the order's own, its
// customer's and five gathered over its items with "items:") expanded through one
// COrderInfoSource, against the same values read directly from a copy of the order and its
// customer and put together by hand (the floor). Reported: the time of one expansion and the ratio
// text_vs_direct. Sizes: orders of 50, 100 and 200 items, each item for a subject of the job.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "foundation/text/localetext.h"
#include "model/orders/customer.h"
#include "render/infosources/orderinfosource.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using bench::Clock;
using bench::Seconds;

// Expands one text of order fields through COrderInfoSource and builds the same text by hand,
// timing each way separately. Job makes one document holding an order per size, once for the whole
// run; ExpandOrderText picks the order by its size, and DirectText supplies both the peer's time
// and the expected result. The fields here and the terms of DirectText must keep the same order
// and single spaces, since any difference ends the benchmark with an error.
const char *const kText = "@key @date @cost @firstname @lastname @name @address @city @state @zip @country "
                          "@countrycode @deliverycode @notesline @customer:name @items:packagecode "
                          "@items:packagename @items:copies @items:productcodes @items:description";
// The benchmark's Arg values must be among these, as the orders are looked up by size. The last
// must be the largest, because it sets how many subjects are made.
constexpr int kSizes[] = {50, 100, 200};

CString Text(const char *prefix, int n)
{
    return CString((prefix + std::to_string(n)).c_str());
}

// The shared fixture. When the job file cannot be created the constructor stops early, leaving
// made false and orders empty, so callers test made first.
struct Job {
    Job()
    {
        bench::StartJobFileApplication("bench_orderinfosource");
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("orders.gqv")), 0, {}, false);
        if (!made)
            return;
        CCustomer customer;
        customer.CustomerKey = CString("C1");
        customer.Firstname = CString("Sam");
        customer.Lastname = CString("Smith");
        document->AddCustomer(customer);
        std::vector<CString> subjectKeys;
        // The orders share these subjects: item i of each order takes subject i, so 200 serve all
        // three sizes.
        for (int i = 0; i < kSizes[std::size(kSizes) - 1]; ++i)
            subjectKeys.push_back(
                document->GetItemKey(document->AddItem(CString(), Text("Subject ", i), CDetailsValues())));
        for (int size : kSizes) {
            COrder order(0, 1, 43526.5, Text("O", size), CString("C1"), CObjectID());
            // These names differ from the customer's, Sam Smith, so @name and @customer:name must
            // give different texts.
            order.firstName = CString("Jo");
            order.lastName = CString("Bell");
            // The line break makes the comparison cover how a multi-line address is written out.
            order.address = CString("1 High St\nLeeds");
            order.charges.productsCost = 12.5;
            for (int i = 0; i < size; ++i) {
                COrderItem item;
                // Codes and names repeat every seven items and copies run from 1 to 3, so
                // gathering has duplicates to drop. Item 8 gets "P1", "Package 1" and 3 copies.
                item.Init(Text("O", size) + Text("-i", i), order.key, 0, subjectKeys[size_t(i)], CString(),
                          Text("k", i % 7), Text("P", i % 7), Text("Package ", i % 7), CString(), CString(), 1 + i % 3);
                // DirectText takes the first component unchecked, so each item needs at least one.
                item.components = {COrderComponent(CString("pr"), Text("PR", i % 5), CString("Print"), CString(),
                                                   CString(), {}, 1, 0)};
                order.items.append(item);
            }
            document->ImportOrder(order);
            orders[size] = document->FindOrderByKey(order.key);
        }
    }

    // Declared before the document so that it is destroyed after it: the folder is deleted only
    // once the document is gone.
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    bool made = false;
    std::map<int, CString> orders;
};

// Built on the first call and then reused by the later sizes, which keeps the setup out of the
// timed loop.
Job &TheJob()
{
    static Job job;
    return job;
}

// The list text of a set of texts: "; " between them.
CString Joined(const std::set<CString> &texts)
{
    CString list;
    // The first text is told by its address, as elements of a set are separate objects. "P0" and
    // "P1" give "P0; P1", and an empty set gives an empty text.
    for (const CString &text : texts)
        list += (&text == &*texts.begin() ? CString() : CString("; ")) + text;
    return list;
}

// Collects what read answers for each item in a set, so duplicates drop out and the texts come
// sorted: copies of 1, 2, 3, 1, 2 give "1; 2; 3".
template <class Read> CString Gathered(const COrder &order, Read read)
{
    std::set<CString> texts;
    for (const COrderItem &item : order.items)
        texts.insert(read(item));
    return Joined(texts);
}

// The text put together from the order's copy, its customer and its items' subjects directly.
CString DirectText(CTheDocument &document, const CString &orderId)
{
    const COrder o = document.GetOrder(document.GetOrderKey(orderId));
    const CCustomer c = document.GetCustomer(document.FindCustomerByKey(o.customerKey));
    CString address = o.address, notes = o.notes;
    // Address lines are parted by a carriage return, but lines of notes by a comma and a space.
    address.Replace(CString("\n"), CString("\r"));
    notes.Replace(CString("\n"), CString(", "));
    const CString s(" ");
    return o.key + s + FormatShortDateText(o.date) + s + CString(QString::number(o.charges.GetTotal(), 'f', 2)) + s +
           o.firstName + s + o.lastName + s + o.firstName + s + o.lastName + s + address + s + o.city + s + o.state +
           s + o.postalCode + s + o.country + s + o.countryCode + s + o.deliveryOptionCode + s + notes + s +
           c.Firstname + s + c.Lastname + s + Gathered(o, [](const COrderItem &i) { return i.packageCode; }) + s +
           Gathered(o, [](const COrderItem &i) { return i.packageName; }) + s +
           Gathered(o, [](const COrderItem &i) { return CString(QString::number(i.copies)); }) + s +
           Gathered(o, [](const COrderItem &i) { return i.components.first().productCode; }) + s +
           Gathered(o, [](const COrderItem &i) {
               // The count appears only above one copy: item 8 of order O50 gives "P1: Package 1
               // x3 - O50-i8", item 0 "P0: Package 0 - O50-i0". The key makes each text unique, so
               // this list grows with the order.
               return i.packageCode + CString(": ") + i.packageName +
                      (i.copies > 1 ? CString(" x") + CString(QString::number(i.copies)) : CString()) + CString(" - ") +
                      i.key;
           });
}

void ExpandOrderText(benchmark::State &state)
{
    Job &job = TheJob();
    if (!job.made) {
        state.SkipWithError("job not made");
        return;
    }
    CTheDocument &document = *job.document;
    const CString orderId = job.orders[int(state.range(0))];
    const CString text(kText);
    double ours = 0, direct = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        // Made inside the timed part, since DirectText also reads its order and customer afresh
        // each time.
        COrderInfoSource source(&document, orderId);
        const CString expanded = ExpandFieldText(source, text);
        ours += Seconds(t);

        t = Clock::now();
        const CString made = DirectText(document, orderId);
        direct += Seconds(t);
        if (expanded != made) {
            state.SkipWithError(("texts differ: " + expanded.toUtf8() + " / " + made.toUtf8()).c_str());
            return;
        }
    }
    // Seconds summed over the iterations become milliseconds for one expansion. The benchmark's
    // own time also includes DirectText and the comparison.
    state.counters["expand_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["text_vs_direct"] = ours / direct;
}
BENCHMARK(ExpandOrderText)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

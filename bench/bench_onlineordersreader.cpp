// The online orders reply read into the job file store: customers, orders and items stored through
// the document, against RapidXML parsing the same bytes alone (the least any reader must do).
// Goal: read_vs_parse, the reader's time over the parse's, stays flat across sizes (a linear reader)
// and at most 10 for the studio size (about 6 when written).
// Sizes: replies of 100, 1,000 and 10,000 orders (the studio size: 50,000 items), five items of two
// images, a product and a text each, one customer per ten orders. The job lives in a temporary
// folder that is deleted at the end.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "orders/online/onlineordersjob.h"
#include "orders/online/onlineordersreader.h"
#include "orders/online/replyxml.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kItemsPerOrder = 5;
constexpr int kOrdersPerCustomer = 10;

QByteArray makeReply(int orders)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vzforders><customers>";
    for (int c = 0; c < orders / kOrdersPerCustomer + 1; ++c)
        xml += QStringLiteral("<customer key=\"C%1\" username=\"user%1\"><lastname>Smith %1</lastname>"
                              "<firstname>Ann</firstname><email>a%1@example.com</email><mobilephone>0711 %1"
                              "</mobilephone><address><line>High Street %1</line><city>Bath</city></address>"
                              "</customer>")
                   .arg(c)
                   .toUtf8();
    xml += "</customers><orders>";
    for (int o = 0; o < orders; ++o) {
        xml += QStringLiteral("<order key=\"O%1\" date=\"2024-05-17\" customer=\"C%2\"><charges currency=\"EUR\">"
                              "<charge type=\"products\" value=\"12.50\"/><charge type=\"postage\" value=\"3\"/>"
                              "</charges><payment paid=\"1\" pmt-method=\"card\" pmt-amount=\"15.50\"/>"
                              "<delivery><deliveryoptioncode>POST</deliveryoptioncode></delivery>")
                   .arg(o)
                   .arg(o / kOrdersPerCustomer)
                   .toUtf8();
        for (int i = 0; i < kItemsPerOrder; ++i)
            xml += QStringLiteral("<item key=\"I%1-%2\" shoot-subject=\"S%3\" package=\"PK\" package-code=\"A\" "
                                  "cost=\"2.50\"><images><image sequence=\"1\" image=\"IMG%3a\"/><image "
                                  "sequence=\"2\" image=\"IMG%3b\"/></images><products><product product=\"P1\" "
                                  "copies=\"2\"/></products><texts><text name=\"caption\" value=\"Class %2\"/>"
                                  "</texts></item>")
                       .arg(o)
                       .arg(i)
                       .arg((o * kItemsPerOrder + i) % 5000)
                       .toUtf8();
        xml += "</order>";
    }
    return xml + "</orders></vzforders>";
}

void ReadIntoJobFile(benchmark::State &state)
{
    bench::StartJobFileApplication("bench_onlineordersreader");
    const int orders = int(state.range(0));
    const QByteArray reply = makeReply(orders);
    QTemporaryDir dir;
    double readSeconds = 0, parseSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        CTheDocument document(2);
        if (!document.CreateJob(CString(dir.filePath(QStringLiteral("job%1.gqv").arg(run++))), 0, {}, false)) {
            state.SkipWithError("no job");
            return;
        }
        DocumentOrdersJob job(document);
        OnlineOrdersReader reader(job, [](const CString &, const CString &, QByteArray &) { return false; });
        int stored = 0;
        auto start = Clock::now();
        reader.Read(reply, [&](const CString &) { ++stored; });
        const double read = Seconds(start);
        if (stored != orders || document.GetOrderKeys().size() != orders) {
            state.SkipWithError("orders missing");
            return;
        }
        start = Clock::now();
        std::vector<char> text(reply.constData(), reply.constData() + reply.size() + 1);
        rapidxml::xml_document<char> parsed;
        parsed.parse<rapidxml::parse_validate_closing_tags>(text.data());
        benchmark::DoNotOptimize(parsed.first_node());
        const double parse = Seconds(start);
        readSeconds += read;
        parseSeconds += parse;
        state.SetIterationTime(read);
        document.CloseJob();
    }
    state.counters["read_vs_parse"] = readSeconds / parseSeconds;
    state.counters["orders"] = orders;
    state.counters["bytes"] = reply.size();
}
BENCHMARK(ReadIntoJobFile)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The ordering-service client: a GET of an orders reply over HTTPS from the loopback stand-in service
// (tests/orders/service.py, throw-away certificates) against the `curl` tool fetching the same URL
// with the same CA file, alternating in one run; and the whole download command into a new job file
// (fetch, read, store, save, acknowledge) against the same curl fetch.
// Goal: get_vs_curl, our call's time over curl's, at most 1.0 for the 1,000-order reply (curl's
// process start is part of its time, as a new connection with its TLS handshake is part of ours).
// download_vs_curl says what storing and saving the orders adds to the fetch.
// Sizes: replies of 10, 100 and 1,000 orders of about 400 bytes each. Everything written goes to a
// temporary folder under TMPDIR and is deleted with the service.
#include "controls/busy/busyindicator.h"
#include "bench/benchsupport.h"
#include "document/document.h"
#include "filestore/filestore.h"
#include "orders/online/onlinedownload.h"
#include "orders/online/onlineorderrequest.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

using bench::Clock;
using bench::Seconds;

const QString kPython = QStringLiteral("/usr/bin/python3");
constexpr int kStartMs = 60000;
constexpr int kPollMs = 20;
constexpr int kOrderPadding = 340; // of about 400 bytes an order
constexpr int kKeyDigits = 10;

// One HTTPS instance of the stand-in service, stopped with the benchmark (it also ends by itself when
// its standard input closes).
class Service {
public:
    Service()
    {
        const QString script =
            QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/orders/service.py"));
        QProcess::execute(kPython, {script, QStringLiteral("certificates"), m_dir.path()});
        const QString portFile = m_dir.filePath(QStringLiteral("port"));
        m_server.start(kPython, {script, QStringLiteral("serve"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port-file"), portFile, QStringLiteral("--scenario"),
                                 m_dir.filePath(QStringLiteral("scenario.json")), QStringLiteral("--log"),
                                 QStringLiteral("/dev/null"), QStringLiteral("--cert"),
                                 m_dir.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                                 m_dir.filePath(QStringLiteral("server.key"))});
        for (int waited = 0; waited < kStartMs && !m_port; waited += kPollMs) {
            QFile port(portFile);
            if (port.open(QIODevice::ReadOnly))
                m_port = port.readAll().toInt();
            else
                QThread::msleep(kPollMs);
        }
    }
    ~Service()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    bool Ready() const { return m_port != 0; }
    QString Base() const { return QStringLiteral("https://localhost:%1/api").arg(m_port); }
    QString CaFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // A reply of `orders` orders at "/api/vzf/orders/" + `jobKey`, within the root the download reads;
    // answers its length.
    int Serve(int orders, const QString &jobKey = QStringLiteral("J"))
    {
        const QString order = QStringLiteral("<order key=\"%1\" customer=\"c\" paid=\"1\">") +
                              QString(kOrderPadding, QLatin1Char('x')) + QStringLiteral("</order>\n");
        QString body = QStringLiteral("<vzforders><orders>\n");
        for (int i = 0; i < orders; ++i)
            body += order.arg(i, kKeyDigits, 10, QLatin1Char('0'));
        body += QStringLiteral("</orders></vzforders>\n");
        QFile scenario(m_dir.filePath(QStringLiteral("scenario.json")));
        scenario.open(QIODevice::WriteOnly | QIODevice::Truncate);
        scenario.write(
            QJsonDocument(QJsonObject{{"/api/vzf/orders/" + jobKey, QJsonObject{{"type", "text/xml"}, {"body", body}}}})
                .toJson());
        return body.toUtf8().size();
    }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
};

Service &service()
{
    bench::app();
    static Service made;
    return made;
}

// One curl fetch of the URL to /dev/null; its time, or -1 when it failed.
double curlSeconds(const QString &url, const QString &caFile)
{
    const auto start = Clock::now();
    const int code =
        QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sSf"), QStringLiteral("--cacert"), caFile,
                                                   QStringLiteral("-o"), QStringLiteral("/dev/null"), url});
    return code == 0 ? Seconds(start) : -1;
}

void BM_GetVsCurl(benchmark::State &state)
{
    Service &s = service();
    if (!s.Ready()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const int length = s.Serve(int(state.range(0)));
    HttpTransport transport;
    transport.caFile = s.CaFile();
    const COnlineOrderRequest request(CString(s.Base()), u"studio", u"secret", transport);
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const OnlineOrderReply reply = request.Get(u"vzf/orders/J");
        const double seconds = Seconds(start);
        if (reply.statusCode != 200 || reply.body.size() != length) {
            state.SkipWithError("the reply is not the orders served");
            return;
        }
        const double curl = curlSeconds(s.Base() + QStringLiteral("/vzf/orders/J"), s.CaFile());
        if (curl < 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        theirs += curl;
    }
    state.counters["get_vs_curl"] = theirs > 0 ? ours / theirs : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_GetVsCurl)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Answers every box with its first button, so the download's completion box does not wait.
class SilentPrompter : public ui::Prompter {
public:
    int MessageBox(QWidget *, const CString &, const CString &, UINT) override { return IDOK; }
    void Beep() override {}
    bool InputText(QWidget *, const CString &, const CString &, CString &) override { return false; }
};

void BM_DownloadVsCurl(benchmark::State &state)
{
    Service &s = service();
    if (!s.Ready()) {
        state.SkipWithError("the service did not start");
        return;
    }
    StartFileStore();
    // No busy-box helper process (it would be this program): the download goes on without a box.
    SetBusyBoxExecutable(QDir(s.Folder()).filePath(QStringLiteral("no-busy-box")));
    SilentPrompter silent;
    ui::Prompter *previous = ui::SetPrompter(&silent);
    HttpTransport transport;
    transport.caFile = s.CaFile();
    const COnlineOrderRequest request(CString(s.Base()), u"studio", u"secret", transport);
    const int orders = int(state.range(0));
    double ours = 0;
    double theirs = 0;
    int job = 0;
    for (auto _ : state) {
        CTheDocument document(kFileStoreKind);
        const QString path = QDir(s.Folder()).filePath(QStringLiteral("download%1.gqv").arg(job++));
        if (!document.CreateJob(CString(path), 0, {}, false) || !document.SaveJob()) {
            state.SkipWithError("no job file");
            break;
        }
        const QString jobKey = document.GetJobKey().qstring();
        s.Serve(orders, jobKey);
        const auto start = Clock::now();
        DownloadOnlineOrders(document, request);
        const double seconds = Seconds(start);
        if (document.IsModified() ||
            document.GetOrder(CString(QStringLiteral("%1").arg(orders - 1, kKeyDigits, 10, QLatin1Char('0'))))
                .key.IsEmpty()) {
            state.SkipWithError("the orders were not stored and saved");
            break;
        }
        document.CloseJob();
        QFile::remove(path);
        const double curl = curlSeconds(s.Base() + QStringLiteral("/vzf/orders/") + jobKey, s.CaFile());
        if (curl < 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.SetIterationTime(seconds);
        ours += seconds;
        theirs += curl;
    }
    ui::SetPrompter(previous);
    SetBusyBoxExecutable(QString());
    state.counters["download_vs_curl"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_DownloadVsCurl)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

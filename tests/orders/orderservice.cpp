/*
 * Starts a Python HTTP service as five child processes and gives tests the means to script its
 * answers and read back what it received. The first OrderService::Get clears the proxy variables,
 * makes the certificates and then starts the instances one by one, waiting for each to report its
 * port. After that, tests and service communicate through files in one temporary folder:
 * SetScenario writes the answers, Requests parses the log. A test therefore calls SetScenario
 * before it sends anything and Requests afterwards. The free functions at the end are independent
 * helpers that need no running service.
 */
#include "tests/orders/orderservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
// The limit counts only the sleeps: 60000 / 20 gives at most 3000 polls per instance, so the real
// wait can be a little longer.
constexpr int kStartMs = 60000;
constexpr int kPollMs = 20;

struct Servers {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> processes;
    // The processes are killed and reaped in the destructor body, before the members are
    // destroyed. Only then does QTemporaryDir remove the folder, so no child is still using files
    // in it.
    ~Servers()
    {
        for (auto &process : processes) {
            process->kill();
            process->waitForFinished();
        }
    }
};

Servers &servers()
{
    // A function-local static is destroyed at normal program exit, which is what stops the
    // children. OrderService itself is never deleted, so the clean-up cannot live in its
    // destructor.
    static Servers made;
    return made;
}

void clearProxies()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

// Returns the port read from the file, or 0 after recording a test failure. The file is read the
// first time it can be opened, so the number must be complete by the time the file appears.
int waitForPort(const QString &file, QProcess &process)
{
    for (int waited = 0; waited < kStartMs; waited += kPollMs) {
        QFile port(file);
        if (port.open(QIODevice::ReadOnly))
            return port.readAll().toInt();
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(kPollMs);
    }
    ADD_FAILURE() << "the order service did not start: " << process.readAllStandardError().constData();
    return 0;
}

} // namespace

OrderService &OrderService::Get()
{
    static OrderService *service = new OrderService;
    return *service;
}

OrderService::OrderService()
{
    // This changes the environment of the whole test program and comes first so that the children
    // started below inherit it as well.
    clearProxies();
    Servers &s = servers();
    m_folder = s.dir.path();
    // execute blocks until the script has ended, so the certificate files are there before an
    // instance is given their paths. EXPECT is used because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    const int made =
        QProcess::execute(kPython, {QStringLiteral(ORDER_SERVICE_SCRIPT), QStringLiteral("certificates"), m_folder});
    EXPECT_EQ(made, 0) << "making the certificates";
    struct Start {
        const char *host;
        const char *certificate; // none: plain HTTP
    };
    // The rows are indexed by the Instance enum and must stay in its order: row 1 is WrongName,
    // row 4 is HttpOther.
    const Start starts[InstanceCount] = {{"127.0.0.1", "server"},
                                         {"127.0.0.1", "wrong"},
                                         {"127.0.0.1", "other"},
                                         {"127.0.0.1", nullptr},
                                         {"127.0.0.2", nullptr}};
    for (int i = 0; i < InstanceCount; ++i) {
        // Every instance has its own port file, port0 to port4, while the scenario and log paths
        // are the same for all of them.
        const QString portFile = QStringLiteral("%1/port%2").arg(m_folder).arg(i);
        QStringList args = {QStringLiteral(ORDER_SERVICE_SCRIPT),
                            QStringLiteral("serve"),
                            QStringLiteral("--host"),
                            QString::fromLatin1(starts[i].host),
                            QStringLiteral("--port-file"),
                            portFile,
                            QStringLiteral("--scenario"),
                            m_folder + QStringLiteral("/scenario.json"),
                            QStringLiteral("--log"),
                            m_folder + QStringLiteral("/requests.log")};
        if (starts[i].certificate) {
            const QString name = m_folder + u'/' + QString::fromLatin1(starts[i].certificate);
            args << QStringLiteral("--cert") << name + QStringLiteral(".pem") << QStringLiteral("--key")
                 << name + QStringLiteral(".key");
        }
        s.processes.push_back(std::make_unique<QProcess>());
        s.processes.back()->start(kPython, args);
        m_ports[i] = waitForPort(portFile, *s.processes.back());
    }
}

QString OrderService::Base(Instance instance, const QString &host) const
{
    const bool secure = instance == Https || instance == WrongName || instance == OtherCa;
    QString name = host;
    if (name.isEmpty())
        name = instance == HttpOther ? QStringLiteral("127.0.0.2")
               : secure              ? QStringLiteral("localhost")
                                     : QStringLiteral("127.0.0.1");
    return QStringLiteral("%1://%2:%3").arg(secure ? "https" : "http", name).arg(m_ports[instance]);
}

HttpTransport OrderService::Transport() const
{
    HttpTransport transport;
    transport.caFile = CaFile();
    return transport;
}

void OrderService::SetScenario(const QJsonObject &answers)
{
    QFile scenario(m_folder + QStringLiteral("/scenario.json"));
    // On failure this leaves only SetScenario, with the old log still in place; the calling test
    // goes on.
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scenario.write(QJsonDocument(answers).toJson());
    // Until something is logged again there is no file, which Requests reports as an empty list.
    // The buffered scenario text is flushed at the latest when the QFile closes on return, so it
    // is on disk before the caller can send a request.
    QFile::remove(m_folder + QStringLiteral("/requests.log"));
}

QList<QJsonObject> OrderService::Requests() const
{
    QList<QJsonObject> requests;
    QFile log(m_folder + QStringLiteral("/requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    // The log holds one JSON object per line. The final newline leaves an empty last piece after
    // the split, which is skipped; a line that is not valid JSON would still count, as an empty
    // object.
    for (const QByteArray &line : log.readAll().split('\n'))
        if (!line.isEmpty())
            requests << QJsonDocument::fromJson(line).object();
    return requests;
}

QByteArray HeaderOf(const QJsonObject &request, const char *name)
{
    // Headers are logged as an array of [name, value] pairs, so repeated headers survive in the
    // log; the first match is the one returned.
    for (const QJsonValue &pair : request.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray header = pair.toArray();
        if (header.at(0).toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return header.at(1).toString().toLatin1();
    }
    return QByteArray();
}

// Checks the client's encoding against an independent decoder. validate=True makes Python reject
// characters outside the alphabet instead of dropping them, and the bytes leave through
// stdout.buffer so that no text encoding alters them.
QByteArray PythonBase64Decode(const QByteArray &text)
{
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"),
                           QStringLiteral("import base64, sys; sys.stdout.buffer.write(base64.b64decode(sys.argv[1], "
                                          "validate=True))"),
                           QString::fromLatin1(text)});
    python.waitForFinished();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    return python.readAllStandardOutput();
}

int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then reads
    // back which it was. listen is never called, so connections to that port are refused even
    // before the close.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), length), 0);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

#pragma once
// The stand-in ordering service (service.py) for the client's tests: throw-away certificates made
// once per test program, and five instances on loopback (HTTPS with the test CA's localhost
// certificate, with its "wrong.example" certificate and with another CA's, plain HTTP on 127.0.0.1
// and on 127.0.0.2). They share one scenario file and one request log, and stop with the program.
// The proxy variables are cleared, so every request goes straight to them.
#include "platform/net/httpexchange.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class OrderService {
public:
    enum Instance { Https, WrongName, OtherCa, Http, HttpOther, InstanceCount };

    static OrderService &Get();

    int Port(Instance instance) const { return m_ports[instance]; }
    // "scheme://host:port" of an instance; `host` replaces the default name.
    QString Base(Instance instance, const QString &host = QString()) const;
    QString CaFile() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString OtherCaFile() const { return m_folder + QStringLiteral("/other-ca.pem"); }
    // The test CA with the given limits.
    HttpTransport Transport() const;

    // The answers by target (see service.py); replaces the previous ones and empties the log.
    void SetScenario(const QJsonObject &answers);
    // The requests logged since the last SetScenario.
    QList<QJsonObject> Requests() const;

private:
    OrderService();
    QString m_folder;
    int m_ports[InstanceCount] = {};
};

// A loopback port nothing listens on (one just given up by the system).
int ClosedPort();
// A request's header value by name (any case); null when it has none.
QByteArray HeaderOf(const QJsonObject &request, const char *name);
// Standard Base64 decoded by Python's base64 module.
QByteArray PythonBase64Decode(const QByteArray &text);

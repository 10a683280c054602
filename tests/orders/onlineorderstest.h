#pragma once
// Shared parts of the online orders reader's tests: a stand-in job that keeps customers, orders and
// backgrounds in memory and logs each call, and the scenario table of onlineorders_fixtures.py (the
// replies it writes with ElementTree, their setups and the check of a job's dump).
#include "orders/online/onlineordersjob.h"
#include "orders/online/onlineordersreader.h"
#include "orders/online/percentencode.h"
#include "platform/text/codepage.h"
#include "tests/orders/orderdump.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace onlineorderstest {

// Lookups and changes of customers, backgrounds and orders are logged when they begin, so a call
// that throws is in the log too. Questions about the offer leave no entry.
class FakeOrdersJob : public OnlineOrdersJob {
public:
    bool CustomerKeyExists(const CString &customerKey) override
    {
        log("exists " + customerKey);
        return indexOf(customerKey) >= 0;
    }
    CString FindCustomerByKey(const CString &customerKey) override
    {
        log("find " + customerKey);
        const int at = indexOf(customerKey);
        // An unknown key gives an empty string, while GetCustomer throws for an unknown id.
        return at < 0 ? CString() : customers[at].CustomerID;
    }
    CCustomer GetCustomer(const CString &customerId) override
    {
        log("get " + customerId);
        for (const CCustomer &c : customers)
            if (c.CustomerID == customerId)
                return c;
        throw std::runtime_error("no customer " + customerId.toUtf8());
    }
    void UpdateCustomer(const CString &customerId, const CCustomer &record) override
    {
        log("update " + customerId);
        // The whole record is replaced, its id included, so the new record must carry the same id
        // to be found again. An unknown id changes nothing.
        for (CCustomer &c : customers)
            if (c.CustomerID == customerId)
                c = record;
    }
    CString AddCustomer(const CCustomer &record) override
    {
        log("add " + record.CustomerKey);
        customers.append(record);
        // The id is the new number of customers, so the third one gets "3" whatever id the record
        // had. Ids stay unique as long as customers put in beforehand are numbered the same way.
        customers.last().CustomerID = CString(QString::number(customers.size()));
        return customers.last().CustomerID;
    }
    std::map<CString, CString> GetBackgrounds() override
    {
        log("backgrounds");
        std::map<CString, CString> ids;
        // Ids are derived from the key, as in AddBackgroundWithSource, so a test can predict them:
        // key beach has the id "id beach".
        for (const auto &[key, code] : backgroundCodes)
            ids[key] = "id " + key;
        return ids;
    }
    CString AddBackgroundWithSource(const CString &key, const CString &code, const CString &sourcePath,
                                    const QByteArray &fileBytes) override
    {
        // The file's bytes are logged as text up to the first zero byte, which suits short text
        // contents.
        log("add background " + key + " " + code + " " + sourcePath + " " + CString(fileBytes.constData()));
        backgroundCodes[key] = code;
        return "id " + key;
    }
    bool HasOffer() override { return !offer.empty(); }
    CString GetOfferPackageCode(const CString &packageKey) override
    {
        const auto found = offer.find(packageKey);
        return found == offer.end() ? CString() : found->second.first;
    }
    CString GetOfferPackageName(const CString &packageKey) override
    {
        const auto found = offer.find(packageKey);
        return found == offer.end() ? CString() : found->second.second;
    }
    void ImportOrder(const COrder &order) override
    {
        log("import " + order.key);
        // The order with this key is logged but not stored, which shows how the caller deals with
        // a store that fails halfway through.
        if (failImport == order.key)
            throw std::runtime_error("store failed");
        orders[order.key] = order;
    }

    QJsonObject Dump() const
    {
        // The map yields the orders sorted by key, so the dump doesn't depend on the order of
        // import.
        QList<COrder> list;
        for (const auto &[key, order] : orders)
            list.append(order);
        return DumpCustomersAndOrders(customers, list, backgroundCodes);
    }

    QList<CCustomer> customers;
    std::map<CString, COrder> orders;
    std::map<CString, CString> backgroundCodes;
    std::map<CString, std::pair<CString, CString>> offer; // package key to code and name
    CString failImport;
    std::vector<std::string> calls;

private:
    int indexOf(const CString &key) const
    {
        for (int i = 0; i < customers.size(); ++i)
            if (customers[i].CustomerKey == key)
                return i;
        return -1;
    }
    void log(const CString &call) { calls.push_back(call.toUtf8()); }
};

// The target the service is asked for a background of an offer.
inline QString BackgroundTarget(const CString &offerKey, const CString &backgroundKey)
{
    // The background key is converted to the ANSI code page before it is encoded, so the escapes
    // stand for those bytes and not for UTF-8. The offer key is inserted unchanged.
    return "/vzf/offers/" + offerKey.qstring() + "/backgrounds/" +
           PercentEncode(QStringToAnsi(backgroundKey.qstring())).qstring();
}

inline QByteArray RunFixtures(const QStringList &args, bool *ok = nullptr)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(TEST_SOURCE_DIR "/onlineorders_fixtures.py")} + args);
    python.waitForFinished(60000);
    const bool passed = python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    // A caller that passes ok judges the result itself; otherwise a failed run fails the test
    // here. In that case the error text has gone into the message and the return value holds only
    // the standard output.
    if (ok)
        *ok = passed;
    else if (!passed)
        ADD_FAILURE() << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput() + python.readAllStandardError();
}

// One scenario of the table: its reply and its setup.
struct Scenario {
    QString name;
    QByteArray reply;
    QJsonObject setup;
};

class Scenarios {
public:
    // The index is a JSON array of scenario names; if it can't be opened, the list of names stays
    // empty.
    Scenarios()
    {
        RunFixtures({QStringLiteral("write"), m_dir.path()});
        QFile index(m_dir.filePath(QStringLiteral("index.json")));
        if (index.open(QIODevice::ReadOnly))
            for (const QJsonValue name : QJsonDocument::fromJson(index.readAll()).array())
                m_names.append(name.toString());
    }

    const QStringList &Names() const { return m_names; }
    Scenario Get(const QString &name) const
    {
        QFile reply(m_dir.filePath(name + ".xml")), json(m_dir.filePath(name + ".json"));
        EXPECT_TRUE(reply.open(QIODevice::ReadOnly) && json.open(QIODevice::ReadOnly)) << name.toStdString();
        // Only the setup is handed out; the expectations in the same file are left to the script.
        return {name, reply.readAll(), QJsonDocument::fromJson(json.readAll()).object()["setup"].toObject()};
    }
    // Fails the test with each difference between the scenario's expectations and `dump`. `sections`
    // are the parts of the scenario's file to check ("expect", "fake_only"); "-name" leaves a field
    // of the expectations out.
    void Check(const QString &name, const QJsonObject &dump, const QStringList &sections = {}) const
    {
        // Has its own suffix so that it doesn't replace the scenario's file, which the script
        // reads as well.
        const QString dumpPath = m_dir.filePath(name + ".dump.json");
        QFile out(dumpPath);
        // The fatal form is possible because Check returns nothing; Get returns a value and has to
        // use EXPECT_TRUE.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(dump).toJson());
        // Closed before the script starts, so that buffered text has reached the file.
        out.close();
        bool ok = false;
        const QByteArray problems =
            RunFixtures(QStringList{QStringLiteral("check"), m_dir.filePath(name + ".json"), dumpPath} + sections, &ok);
        EXPECT_TRUE(ok) << name.toStdString() << ":\n" << problems.toStdString();
    }

private:
    // Removes the folder when the object is destroyed, so Get and Check work as long as the object
    // lives.
    QTemporaryDir m_dir;
    QStringList m_names;
};

} // namespace onlineorderstest

#pragma once
// The tests' private MariaDB server (mariadb-server.sh): its settings, a connection through the
// layer, and a fixture that gives each test a database of its own, dropped afterwards.
#include "sql/mysql.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

struct SqlServerSettings {
    std::string envFile;
    std::string socket;
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;
};

// The settings of the server the CTest fixture started (or TESSALIN_SQL_ENV names); fails the
// calling test when there is none.
SqlServerSettings ReadSqlServerSettings(const std::string &envFile = {});

// A new connection through the layer to `database` (empty: none) over the server's socket.
std::unique_ptr<sql::MySql> ConnectSqlServer(const SqlServerSettings &settings, const std::string &database);

// Runs `script` with Debian's python and pymysql; the script finds a connection to `database` as
// `db` (autocommit on, utf8mb4).
QByteArray RunPyMySql(const SqlServerSettings &settings, const std::string &database, const QString &script);

class SqlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Another session on the test's database.
    std::unique_ptr<sql::MySql> Connect() const { return ConnectSqlServer(m_settings, m_database); }
    QByteArray PyMySql(const QString &script) const { return RunPyMySql(m_settings, m_database, script); }
    // Runs a statement of the test's own, failing the test on an error.
    void Run(sql::Server &server, const std::string &statement);

    SqlServerSettings m_settings;
    std::string m_database;
    std::unique_ptr<sql::MySql> m_server;
};

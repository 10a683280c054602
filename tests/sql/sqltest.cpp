/*
 * Connects tests to the MariaDB server described by a file of KEY=value lines and gives each
 * SqlTest a fresh database. ReadSqlServerSettings reports a missing file as a test failure and
 * returns settings with an empty socket, which SetUp then stops on. One connection without a
 * database creates the test's own, and `m_server` is opened after that; TearDown goes the other
 * way round.
 */
#include "tests/sql/sqltest.h"

#include "tests/foundation/python.h"

#include <QFile>
#include <QUuid>
#include <cstdlib>

SqlServerSettings ReadSqlServerSettings(const std::string &envFile)
{
    SqlServerSettings settings;
    settings.envFile = envFile;
    // An explicit path comes first, then the environment variable, then the file in the build
    // directory.
    if (settings.envFile.empty()) {
        const char *named = std::getenv("TESSALIN_SQL_ENV");
        settings.envFile = named ? named : TEST_BINARY_DIR "/mariadb.env";
    }
    QFile file(QString::fromStdString(settings.envFile));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no MariaDB server: " << settings.envFile << " is missing (run through ctest)";
        return settings;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splits at the first "=", so a value may hold more of them: "K=a=b" gives "a=b". Lines
        // without one are skipped.
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const std::string value = line.mid(equals + 1).toStdString();
        if (key == "TESSALIN_SQL_SOCKET")
            settings.socket = value;
        else if (key == "TESSALIN_SQL_HOST")
            settings.host = value;
        else if (key == "TESSALIN_SQL_PORT")
            settings.port = unsigned(std::stoul(value));
        else if (key == "TESSALIN_SQL_USER")
            settings.user = value;
        else if (key == "TESSALIN_SQL_PASSWORD")
            settings.password = value;
    }
    return settings;
}

std::unique_ptr<sql::MySql> ConnectSqlServer(const SqlServerSettings &settings, const std::string &database)
{
    sql::InitSqlLibrary();
    auto server = std::make_unique<sql::MySql>();
    // With "localhost" and a socket path the client library uses the socket, so the port stays 0.
    // A failure is recorded but the object is still returned, so callers check IsConnected()
    // before they use it.
    EXPECT_TRUE(server->Connect(CString(u"localhost"), 0, CString(settings.user.c_str()),
                                CString(settings.password.c_str()), CString(database.c_str()),
                                settings.socket.c_str()));
    return server;
}

QByteArray RunPyMySql(const SqlServerSettings &settings, const std::string &database, const QString &script)
{
    // The four values go in with one arg() call, which replaces in a single pass; chained calls
    // would also replace a "%2" inside a value.
    const QString prefix = QString("import pymysql\n"
                                   "db = pymysql.connect(unix_socket=%1, user=%2, password=%3, database=%4,\n"
                                   "                     charset='utf8mb4', autocommit=True)\n")
                               .arg(QString("'%1'").arg(QString::fromStdString(settings.socket)),
                                    QString("'%1'").arg(QString::fromStdString(settings.user)),
                                    QString("'%1'").arg(QString::fromStdString(settings.password)),
                                    QString("'%1'").arg(QString::fromStdString(database)));
    // The script finds the open connection in `db`, and autocommit saves it a commit.
    return RunPython(prefix + script);
}

void SqlTest::SetUp()
{
    m_settings = ReadSqlServerSettings();
    ASSERT_FALSE(m_settings.socket.empty());
    m_database = "t_" + QUuid::createUuid().toString(QUuid::Id128).left(20).toStdString();
    auto admin = ConnectSqlServer(m_settings, "");
    ASSERT_TRUE(admin->IsConnected());
    Run(*admin, "CREATE DATABASE `" + m_database + "` CHARACTER SET utf8mb4");
    m_server = Connect();
    ASSERT_TRUE(m_server->IsConnected());
}

void SqlTest::TearDown()
{
    // The test's own connection goes first, so that it holds no lock the drop would wait for.
    m_server.reset();
    if (m_database.empty() || m_settings.socket.empty())
        return;
    auto admin = ConnectSqlServer(m_settings, "");
    if (admin->IsConnected())
        Run(*admin, "DROP DATABASE IF EXISTS `" + m_database + "`");
}

void SqlTest::Run(sql::Server &server, const std::string &statement)
{
    // An error becomes a test failure instead of leaving the function, so the caller's later steps
    // still run.
    try {
        server.Execute(statement);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
}

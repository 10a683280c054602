// Opening a connection: the session the options make, the messages of a failed connect, and the
// time-outs that keep a silent server from freezing the program.
#include "sql/mysql.h"
#include "tests/platform/ui/uitest.h"
#include "tests/sql/sqltest.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using sql::Value;

namespace {

std::string SessionSettings(sql::Server &server)
{
    auto result = server.Execute(
        "SELECT @@session.sql_mode, @@session.wait_timeout, @@character_set_connection, @@character_set_results");
    std::string out;
    if (result->Next())
        for (int i = 0; i < result->GetColumnCount(); ++i) {
            Value v;
            result->GetValue(i, &v);
            out += (i ? "|" : "") + v.ToAnsiString();
        }
    return out;
}

} // namespace

class SqlConnect : public SqlTest {};

TEST_F(SqlConnect, TheSessionIsStrictUtf8mb4WithoutIdleTimeOutAlsoAfterAReconnect)
{
    const std::string wanted = "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION|2147483|utf8mb4|utf8mb4";
    EXPECT_EQ(SessionSettings(*m_server), wanted);
    const unsigned long before = m_server->GetThreadId();
    Run(*Connect(), "KILL " + std::to_string(before));
    try {
        m_server->Execute("SELECT 1");
    } catch (const sql::MySql::Error &) {
    }
    EXPECT_EQ(SessionSettings(*m_server), wanted);
    EXPECT_NE(m_server->GetThreadId(), before);
}

TEST_F(SqlConnect, FailuresAreShownAndLeaveItUnconnected)
{
    struct Case {
        const char *what;
        std::string database;
        std::string password;
        const char *message; // the start of the box's text
    } cases[] = {
        {"unknown database", "no_such_database", m_settings.password, "Database does not exist."},
        {"wrong password", m_database, "wrong", "Failed to connect to database: Error: Access denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uitest::ScriptedPrompter prompter;
        sql::MySql server;
        EXPECT_FALSE(server.Connect(CString(u"localhost"), 0, CString(m_settings.user.c_str()),
                                    CString(c.password.c_str()), CString(c.database.c_str()),
                                    m_settings.socket.c_str()));
        EXPECT_FALSE(server.IsConnected());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].text.qstring().startsWith(c.message))
            << prompter.boxes[0].text.qstring().toStdString();
        EXPECT_THROW(server.Execute("SELECT 1"), sql::MySql::Error);
    }
}

TEST_F(SqlConnect, WithoutTheLibraryThereIsNoSession)
{
    sql::ExitSqlLibrary();
    uitest::ScriptedPrompter prompter;
    sql::MySql server;
    EXPECT_FALSE(server.Connect(CString(u"localhost"), 0, CString(m_settings.user.c_str()),
                                CString(m_settings.password.c_str()), CString(m_database.c_str()),
                                m_settings.socket.c_str()));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString(u"Unable to create a MySQL Session"));
    EXPECT_TRUE(sql::InitSqlLibrary());
}

TEST(SqlConnectTimeOut, ASilentServerDoesNotFreezeTheProgram)
{
    // Takes connections (the system completes them) and never greets them, as a hung server would.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    sql::InitSqlLibrary();
    uitest::ScriptedPrompter prompter;
    sql::MySql server;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.Connect(CString(u"127.0.0.1"), ntohs(address.sin_port), CString(u"u"), CString(u"p"), CString(),
                                nullptr));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LT(waited, std::chrono::seconds(70));
    EXPECT_EQ(prompter.boxes.size(), 1u);
    close(silent);
}

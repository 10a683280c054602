// Opening a connection: the session the options make, the messages of a failed connect, the
// time-outs that keep a silent server from freezing the program, the host text, and
// ConnectSqlDatabase with its dialog and schema check against the test server.
#include "sql/connect.h"
#include "sql/connection.h"
#include "sql/jobschema.h"
#include "sql/mysql.h"
#include "tests/platform/ui/uitest.h"
#include "tests/sql/connecttest.h"
#include "tests/sql/sqltest.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using sql::Value;

namespace {

// Joins the four variables of the one result row with "|", so that a test can compare a whole
// session with a single string. Without a row the text stays empty and the comparison fails.
std::string SessionSettings(sql::Server &server)
{
    // The order of the columns is the order of the parts in the expected string.
    auto result = server.Execute(
        "SELECT @@session.sql_mode, @@session.wait_timeout, @@character_set_connection, @@character_set_results");
    std::string out;
    if (result->Next())
        for (int i = 0; i < result->GetColumnCount(); ++i) {
            Value v;
            result->GetValue(i, &v);
            // The parentheses matter: without them the conditional would take the whole sum as its
            // last operand, and each column after the first would add only "|".
            out += (i ? "|" : "") + v.ToAnsiString();
        }
    return out;
}

} // namespace

class SqlConnect : public SqlTest {};

// Kills the session from outside and checks that the one replacing it was given the same options.
// Options set only at the first connect would be lost here.
TEST_F(SqlConnect, TheSessionIsStrictUtf8mb4WithoutIdleTimeOutAlsoAfterAReconnect)
{
    // wait_timeout counts seconds, so 2147483 is a little under 25 days.
    const std::string wanted = "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION|2147483|utf8mb4|utf8mb4";
    EXPECT_EQ(SessionSettings(*m_server), wanted);
    // Read before the kill, which needs it and which makes the value stale.
    const unsigned long before = m_server->GetThreadId();
    // The KILL comes from a second session, so m_server learns of its loss only when it next sends
    // something. The temporary session closes at the end of this statement.
    Run(*Connect(), "KILL " + std::to_string(before));
    // This statement meets the dead connection and may fail or succeed; both are accepted. What
    // counts is that the layer has a new session afterwards.
    try {
        m_server->Execute("SELECT 1");
    } catch (const sql::MySql::Error &) {
    }
    EXPECT_EQ(SessionSettings(*m_server), wanted);
    // Proves that the session really changed. Otherwise the settings above could be those of a
    // session that was never lost.
    EXPECT_NE(m_server->GetThreadId(), before);
}

TEST_F(SqlConnect, FailuresAreShownAndLeaveItUnconnected)
{
    // Each case spoils one setting and keeps the others valid, so the message can only come from
    // that one.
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
        // Made anew for each case, so that the count of one box below belongs to this case alone.
        uitest::ScriptedPrompter prompter;
        sql::MySql server;
        EXPECT_FALSE(server.Connect(CString(u"localhost"), 0, CString(m_settings.user.c_str()),
                                    CString(c.password.c_str()), CString(c.database.c_str()),
                                    m_settings.socket.c_str()));
        EXPECT_FALSE(server.IsConnected());
        // An assertion that ends the test, because the next line reads boxes[0].
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].text.qstring().startsWith(c.message))
            << prompter.boxes[0].text.qstring().toStdString();
        // A failed connect must not leave a half-open handle: a statement throws instead of
        // reaching a server.
        EXPECT_THROW(server.Execute("SELECT 1"), sql::MySql::Error);
    }
}

// All settings passed here are valid, so the missing library is the one reason left for the
// failure.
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
    // The library's state belongs to the whole process; it is started again for the tests that run
    // later.
    EXPECT_TRUE(sql::InitSqlLibrary());
}

TEST(SqlConnectTimeOut, ASilentServerDoesNotFreezeTheProgram)
{
    // Takes connections (the system completes them) and never greets them, as a hung server would.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    // The braces leave the port at 0, which makes bind choose a free one, so the test cannot
    // collide with a port in use.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    // Overwrites the address with the port the system chose. It is in network byte order, hence
    // the ntohs in the call to Connect.
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // No fixture runs before this test, so it starts the library itself.
    sql::InitSqlLibrary();
    uitest::ScriptedPrompter prompter;
    sql::MySql server;
    // A steady clock, since a change of the system time during the wait would falsify the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    // The numeric address and the null socket lead the client library over TCP to the listener; it
    // would take "localhost" for a Unix socket.
    EXPECT_FALSE(server.Connect(CString(u"127.0.0.1"), ntohs(address.sin_port), CString(u"u"), CString(u"p"), CString(),
                                nullptr));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the connect waited for a greeting; a refused connection would
    // fail at once. The upper bound shows that the wait ends.
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_LT(waited, std::chrono::seconds(70));
    EXPECT_EQ(prompter.boxes.size(), 1u);
    close(silent);
}

// The last colon divides the text, so "fe80::1:3306" gives the host "fe80::1" and port 3306. Text
// without a colon is all host. After a colon only ASCII digits may follow: signs, spaces and
// full-width digits are refused, leading zeros are not. The twenty nines exceed 64 bits and must
// not wrap round into a valid port.
TEST(SqlHostText, SplitsAtTheLastColonIntoAHostAndAPortFrom1To65535)
{
    struct Case {
        const char16_t *text;
        const char16_t *host; // null: not a valid host:port name
        // 0 when the text names no port; "dbserver:0" is refused, so 0 cannot come from a typed
        // port.
        unsigned port;
    } cases[] = {
        {u"dbserver:3307", u"dbserver", 3307},
        {u"dbserver", u"dbserver", 0},
        {u"fe80::1:3306", u"fe80::1", 3306},
        {u"dbserver:1", u"dbserver", 1},
        {u"dbserver:65535", u"dbserver", 65535},
        {u"dbserver:003306", u"dbserver", 3306},
        {u"", u"", 0},
        {u":3306", nullptr, 0},
        {u"dbserver:", nullptr, 0},
        {u"dbserver:0", nullptr, 0},
        {u"dbserver:65536", nullptr, 0},
        {u"dbserver:99999999999999999999", nullptr, 0},
        {u"dbserver:33a", nullptr, 0},
        {u"dbserver:+33", nullptr, 0},
        {u"dbserver: 33", nullptr, 0},
        {u"dbserver:３３", nullptr, 0},
    };
    for (const Case &c : cases) {
        const CString text(c.text);
        SCOPED_TRACE(text.qstring().toStdString());
        if (c.host) {
            const sql::HostAndPort split = sql::SplitHostText(text);
            EXPECT_EQ(split.host, CString(c.host));
            EXPECT_EQ(split.port, c.port);
            continue;
        }
        try {
            sql::SplitHostText(text);
            // Reports without leaving the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const sql::invalid_host_exception &e) {
            // The message quotes the entire text as typed, not just the part that was wrong.
            EXPECT_EQ(std::string(e.what()), "'" + text.qstring().toStdString() + "' is not a valid host:port name");
        }
    }
}

namespace {

// The texts of the boxes. sql::kProgramNewer and sql::kProgramOlder are the answers of
// CheckSqlSchemaVersion; the same names without sql:: are these strings, and the case table below
// uses both side by side.
const char *const kProgramNewer = "This application is newer than the database and is not compatible. You need to "
                                  "run a more recent version of Quorvane Administrator to update the database.";
const char *const kProgramOlder =
    "This application is older than the database and is not compatible. You need to run a more recent version.";
const char *const kUnreadable = "Can't get information from the database.";

} // namespace

class SqlConnectDatabase : public SqlConnectTest {};

TEST_F(SqlConnectDatabase, ConnectsOverTcpWithAFittingSchemaAndThenAsksNoMore)
{
    uitest::ScriptedPrompter prompter;
    ConnectDialogScript script({ConnectDialogScript::PressOk});
    ASSERT_TRUE(sql::ConnectSqlDatabase(nullptr));
    EXPECT_EQ(script.shown, 1);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(sql::CurrentSqlDatabaseName(), CString(m_database.c_str()));
    // Asks the server itself, so a remembered name that differs from the session's real database
    // would show.
    EXPECT_EQ(sql::GetSqlConnection()->Execute("SELECT DATABASE()")->GetScalar().ToAnsiString(), m_database);
    EXPECT_EQ(sql::CheckSqlSchemaVersion(*sql::GetSqlConnection()), sql::kSchemaFits);
    // The second call returns true on the open session; the count of dialogs stays at 1.
    EXPECT_TRUE(sql::ConnectSqlDatabase(nullptr));
    EXPECT_EQ(script.shown, 1) << "no dialog while connected";
}

// Runs through four dialogs in one call: a bad host, a wrong password, an unknown database, and a
// cancel that ends the loop with false.
TEST_F(SqlConnectDatabase, EachFailureIsShownAndTheDialogComesBack)
{
    uitest::ScriptedPrompter prompter;
    // A bad host text held in the settings (as an older version may have kept it) is refused
    // after the dialog; one typed into it is refused by the dialog itself.
    const std::string host = "127.0.0.1:" + std::to_string(m_settings.port);
    // Port 0 is outside 1 to 65535, so splitting this text throws.
    GetOptions().SQLHost = CString(u"127.0.0.1:0");
    ConnectDialogScript script({
        [](CSqlConnectDlg &dialog) { dialog.EndDialog(IDOK); },
        [&host](CSqlConnectDlg &dialog) {
            // Repairs the host, so that this round gets as far as the server and fails on the
            // password alone.
            ConnectDialogScript::SetText(dialog, IDC_SQL_HOST, CString(host.c_str()));
            ConnectDialogScript::SetText(dialog, IDC_SQL_PASSWORD, CString(u"wrong"));
            ConnectDialogScript::PressOk(dialog);
        },
        [this](CSqlConnectDlg &dialog) {
            // The host is not typed again. That this round fails on the database name shows that
            // the host from the round before was kept.
            ConnectDialogScript::SetText(dialog, IDC_SQL_PASSWORD, CString(m_settings.password.c_str()));
            ConnectDialogScript::SetText(dialog, IDC_SQL_DATABASE, CString(u"no_such_database"));
            ConnectDialogScript::PressOk(dialog);
        },
    });
    EXPECT_FALSE(sql::ConnectSqlDatabase(nullptr));
    EXPECT_EQ(script.shown, 4) << "the fourth is cancelled";
    // Three boxes for four dialogs: cancelling adds none.
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(prompter.boxes[0].text, CString(u"'127.0.0.1:0' is not a valid host:port name"));
    EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(prompter.boxes[1].text.qstring().startsWith("Failed to connect to database: Error: Access denied"))
        << prompter.boxes[1].text.qstring().toStdString();
    EXPECT_EQ(prompter.boxes[2].text, CString(u"Database does not exist."));
    EXPECT_FALSE(sql::GetSqlConnection()->IsConnected());
}

// Checks each misfit twice, first by the answer of CheckSqlSchemaVersion and then by the box and
// the closed session of ConnectSqlDatabase.
TEST_F(SqlConnectDatabase, ASchemaThatDoesNotFitIsReportedAndTheSessionClosed)
{
    // Joined into the SQL as a subtraction: with a last step of 1 the statement sets 1-1, and the
    // server stores 0.
    const std::string lastStep = std::to_string(sql::LastJobSchemaStep());
    // Both numbers start at 2459917. A version of 2459916 means the program is newer, a
    // compatibility of 2459918 that it is older. Missing rows are answered like an old version, a
    // missing table as unreadable.
    struct Case {
        const char *what;
        std::string change;
        int answer;
        const char *message;
    } cases[] = {
        {"version one below", "UPDATE Settings SET IntegerValue=2459916 WHERE KeyName='SchemaVersion'",
         sql::kProgramNewer, kProgramNewer},
        {"compatibility one above", "UPDATE Settings SET IntegerValue=2459918 WHERE KeyName='SchemaCompatibility'",
         sql::kProgramOlder, kProgramOlder},
        {"rows missing", "DELETE FROM Settings WHERE KeyName IN ('SchemaVersion','SchemaCompatibility')",
         sql::kProgramNewer, kProgramNewer},
        {"step below the last schema file",
         "UPDATE Settings SET IntegerValue=" + lastStep + "-1 WHERE KeyName='SchemaStep'", sql::kProgramNewer,
         kProgramNewer},
        {"no Settings table", "DROP TABLE Settings", sql::kSchemaUnreadable, kUnreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back what the case before destroyed, such as the dropped Settings table.
        sql::CreateJobDatabase(*ConnectSqlServer(m_settings, ""), m_database);
        // The UPDATE resets rows that hold a changed number and the INSERT IGNORE adds rows that
        // were deleted, so each case starts from 2459917 whatever the one before did.
        Admin("UPDATE Settings SET IntegerValue=2459917 WHERE KeyName IN ('SchemaVersion','SchemaCompatibility')");
        Admin("INSERT IGNORE INTO Settings (KeyName,IntegerValue) VALUES ('SchemaVersion',2459917),"
              "('SchemaCompatibility',2459917)");
        Admin(c.change);
        auto direct = ConnectSqlServer(m_settings, m_database);
        EXPECT_EQ(sql::CheckSqlSchemaVersion(*direct), c.answer);
        // This is a session on the same database too, so it must be gone before sessions are
        // counted below.
        direct.reset();

        uitest::ScriptedPrompter prompter;
        ConnectDialogScript script({ConnectDialogScript::PressOk});
        EXPECT_FALSE(sql::ConnectSqlDatabase(nullptr));
        // Unlike a failed connect, a schema that does not fit does not bring the dialog back.
        EXPECT_EQ(script.shown, 1);
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, CString(c.message));
        EXPECT_FALSE(sql::GetSqlConnection()->IsConnected());
        EXPECT_EQ(SessionsOnTheDatabase(), 0);
    }
}

TEST_F(SqlConnectDatabase, CreatingTheDatabaseOnAnEmptyServerMakesOneThatFitsAndASecondRunChangesNothing)
{
    // Both databases go, the job's and its auxiliary one, so the first run has to create
    // everything.
    for (const std::string &name : {m_database, sql::AuxiliaryDatabaseName(m_database)})
        ConnectSqlServer(m_settings, "")->Execute("DROP DATABASE `" + name + "`");
    const QString listing =
        QString(R"(
cur = db.cursor()
cur.execute("SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA IN ('%1', '%2') "
            "ORDER BY 1, 2")
print(cur.fetchall())
cur.execute("SELECT KeyName, IntegerValue FROM `%1`.Settings ORDER BY 1")
print(cur.fetchall())
)")
            .arg(QString::fromStdString(m_database), QString::fromStdString(sql::AuxiliaryDatabaseName(m_database)));
    // Connects without a database and reads by qualified names, through another client than the
    // layer under test.
    auto contents = [&] { return RunPyMySql(m_settings, "", listing); };
    const QString reached = QString("The job database \"%1\" is at schema step %2.")
                                .arg(QString::fromStdString(m_database))
                                .arg(sql::LastJobSchemaStep());
    QByteArray first;
    // Run 0 creates the databases; run 1 finds them complete, must report the same step and must
    // leave tables and settings equal.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        uitest::ScriptedPrompter prompter;
        ConnectDialogScript script({ConnectDialogScript::PressOk});
        ASSERT_TRUE(sql::CreateSqlDatabaseFromDialog(nullptr));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text.qstring(), reached);
        if (run == 0)
            first = contents();
        else
            EXPECT_EQ(contents(), first);
    }
    // Keeps the comparison above from passing on two equal but empty outputs.
    EXPECT_TRUE(first.contains("SchemaStep")) << first.constData();
    uitest::ScriptedPrompter prompter;
    ConnectDialogScript script({ConnectDialogScript::PressOk});
    EXPECT_TRUE(sql::ConnectSqlDatabase(nullptr));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(SqlConnectDatabase, CreatingTheDatabaseEndsWithoutAWordWhenTheDialogIsCancelled)
{
    uitest::ScriptedPrompter prompter;
    // With no steps in the script, the first dialog is already cancelled.
    ConnectDialogScript script({});
    EXPECT_FALSE(sql::CreateSqlDatabaseFromDialog(nullptr));
    EXPECT_TRUE(prompter.boxes.empty());
}

// Transactions on the private server: nested guards make one transaction, a failure rolls back the
// whole, a session killed mid-save leaves nothing half-written and the next statement reconnects;
// statements of an earlier session are no longer owned, also after a server restart.
#include "foundation/errors/myexception.h"
#include "sql/mysql.h"
#include "tests/sql/sqltest.h"

#include <QProcess>
#include <QTemporaryDir>

using sql::Value;

class SqlTransaction : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        Run(*m_server, "CREATE TABLE Saved (Id INT PRIMARY KEY) ENGINE=InnoDB");
        m_insert = m_server->Prepare("INSERT INTO Saved VALUES (?)", 1);
    }
    void TearDown() override
    {
        m_insert.reset();
        SqlTest::TearDown();
    }

    void Insert(int id)
    {
        m_insert->Bind(0, Value::FromInt32(id));
        m_insert->Execute();
    }
    // Rows in Saved, counted by another client than the layer.
    int Saved() const
    {
        return PyMySql("c = db.cursor()\nc.execute('SELECT COUNT(*) FROM Saved')\nprint(c.fetchone()[0])\n")
            .trimmed()
            .toInt();
    }
    // Ends the layer's session from a second one, as a lost connection would.
    void KillSession()
    {
        auto other = Connect();
        Run(*other, "KILL " + std::to_string(m_server->GetThreadId()));
    }

    std::unique_ptr<sql::PreparedStmt> m_insert;
};

TEST_F(SqlTransaction, NestedGuardsMakeOneTransaction)
{
    {
        sql::Transaction outer(*m_server);
        Insert(1);
        {
            sql::Transaction inner(*m_server);
            Insert(2);
            inner.Commit();
        }
        // The inner guard's commit joined the outer transaction: nothing is visible yet.
        EXPECT_EQ(Saved(), 0);
        Insert(3);
        outer.Commit();
    }
    EXPECT_EQ(Saved(), 3);
}

TEST_F(SqlTransaction, AFailureRollsBackTheWhole)
{
    {
        sql::Transaction outer(*m_server);
        Insert(1);
        try {
            sql::Transaction inner(*m_server);
            Insert(2);
            Insert(2); // duplicate key
            inner.Commit();
        } catch (const sql::MySql::Error &) {
        }
        // What runs after the failure must not commit on its own, nor at the outer Commit.
        Insert(7);
        EXPECT_EQ(Saved(), 0);
        EXPECT_THROW(outer.Commit(), CMyException);
    }
    EXPECT_EQ(Saved(), 0);
    // The server is usable again, and the next guard starts a new transaction.
    sql::Transaction next(*m_server);
    Insert(5);
    next.Commit();
    EXPECT_EQ(Saved(), 1);
}

TEST_F(SqlTransaction, AnUncommittedGuardRollsBack)
{
    {
        sql::Transaction guard(*m_server);
        Insert(1);
    }
    EXPECT_EQ(Saved(), 0);
}

TEST_F(SqlTransaction, ASessionLostMidSaveRaisesAndWritesNothing)
{
    struct Case {
        const char *what;
        int insertsBeforeKill;
        bool insertAfterKill;
        bool carryOnAfterError; // the caller swallows the insert's error and commits
    } cases[] = {
        {"after two of three inserts", 2, true, false},
        {"before COMMIT", 3, false, false},
        {"a caller that commits after the loss", 2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Run(*m_server, "DELETE FROM Saved");
        m_insert = m_server->Prepare("INSERT INTO Saved VALUES (?)", 1);
        bool raised = false;
        try {
            sql::Transaction guard(*m_server);
            for (int i = 1; i <= c.insertsBeforeKill; ++i)
                Insert(i);
            KillSession();
            if (c.insertAfterKill) {
                try {
                    Insert(3);
                } catch (const sql::MySql::Error &) {
                    if (!c.carryOnAfterError)
                        throw;
                }
            }
            // A reconnect here would commit an empty transaction on a new session: success for
            // nothing saved.
            guard.Commit();
        } catch (const sql::MySql::Error &) {
            raised = true;
        }
        EXPECT_TRUE(raised);
        EXPECT_EQ(Saved(), 0);
        // The statement belongs to the lost session; the next plain statement reconnects.
        EXPECT_FALSE(m_server->Owns(*m_insert));
        EXPECT_NO_THROW(m_server->Execute("SELECT 1"));
        EXPECT_TRUE(m_server->IsConnected());
        m_insert = m_server->Prepare("INSERT INTO Saved VALUES (?)", 1);
        EXPECT_TRUE(m_server->Owns(*m_insert));
    }
}

TEST_F(SqlTransaction, OutsideAGuardTheLibraryReconnects)
{
    KillSession();
    // The first statement after the loss may report it; the one after runs on a new session.
    try {
        m_server->Execute("SELECT 1");
    } catch (const sql::MySql::Error &) {
    }
    EXPECT_EQ(m_server->Execute("SELECT 1")->GetScalar().ToInt(), 1);
    EXPECT_FALSE(m_server->Owns(*m_insert));
}

// A server of its own: restarting the shared one would disturb the other tests.
TEST(SqlRestart, StatementsOfTheSessionBeforeARestartAreNotOwned)
{
    QTemporaryDir dir;
    const QString env = dir.filePath("restart.env");
    auto script = [&](const char *command) {
        QProcess process;
        process.start("sh", {SQL_SERVER_SCRIPT, command, env});
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    script("start");
    {
        const SqlServerSettings settings = ReadSqlServerSettings(env.toStdString());
        auto server = ConnectSqlServer(settings, "");
        ASSERT_TRUE(server->IsConnected());
        auto statement = server->Prepare("SELECT 1");
        EXPECT_TRUE(server->Owns(*statement));
        script("restart");
        try {
            server->Execute("SELECT 1");
        } catch (const sql::MySql::Error &) {
        }
        EXPECT_EQ(server->Execute("SELECT 2")->GetScalar().ToInt(), 2);
        // A fresh server hands out thread ids from the start again, so the id may be the same.
        EXPECT_FALSE(server->Owns(*statement));
        EXPECT_TRUE(server->Owns(*server->Prepare("SELECT 1")));
    }
    script("stop");
}

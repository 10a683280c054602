// The statement cache over a fake server that counts what it prepares, and over the test server
// across a lost session; the main thread's handle.
#include "foundation/errors/myexception.h"
#include "sql/connection.h"
#include "tests/platform/ui/uitest.h"
#include "tests/sql/sqltest.h"

#include <QThread>

#include <vector>

using sql::CSqlConnection;

namespace {

// Prepares anything but a text holding "FAIL", and remembers each text it was sent. A statement
// belongs to the session it was prepared in; NewSession starts another.
class CountingServer : public sql::Server {
public:
    // Carries nothing but the number of the session it was prepared in, which Owns compares.
    // Execute yields a null result, so tests on the fake may prepare statements but not read rows.
    class Statement : public sql::PreparedStmt {
    public:
        explicit Statement(int session) : session(session) {}
        void BindVariable(uint32_t, sql::Tag, const void *, bool) override {}
        void Bind(uint32_t, const sql::Value &, bool) override {}
        void ClearBindings() override {}
        void BindPointer(uint32_t, sql::Value *) override {}
        std::unique_ptr<sql::Result> Execute() override { return nullptr; }
        int session;
    };

    bool IsEmbedded(int) const override { return false; }
    std::unique_ptr<sql::Result> Execute(const std::string &) override { return nullptr; }
    std::unique_ptr<sql::PreparedStmt> Prepare(const std::string &sql, int) override
    {
        // Recorded before the check for "FAIL", so a refused text counts as a server call as well.
        prepared.push_back(sql);
        if (sql.find("FAIL") != std::string::npos)
            throw sql::Error("Fake", 1, "refused");
        return std::make_unique<Statement>(session);
    }
    bool Owns(const sql::PreparedStmt &statement) const override
    {
        // The cast is unchecked and holds because each statement the tests pass in was made by
        // Prepare above. A statement stamped 0 is no longer owned once the session is 1.
        return static_cast<const Statement &>(statement).session == session;
    }
    int32_t GetAffectedRows() const override { return 0; }
    uint64_t GetLastInsertId() const override { return lastInsertId; }

    // Touches no statement; raising the number is enough to disown all earlier ones.
    void NewSession() { ++session; }

    std::vector<std::string> prepared;
    int session = 0;
    uint64_t lastInsertId = 0;
};

std::string Text(int i)
{
    return "SELECT " + std::to_string(i);
}

} // namespace

class StatementCache : public ::testing::Test {
protected:
    // Shared with the connection, so a test can steer the fake and read its record while the cache
    // uses it. Declared before m_connection, which is initialised from it.
    std::shared_ptr<CountingServer> m_server = std::make_shared<CountingServer>();
    CSqlConnection m_connection{m_server};
};

// "?:" and a count become that many question marks with commas between them, so "?:3" gives
// "?,?,?". A count of 0 or none at all leaves nothing, and nothing is put between two neighbouring
// shorthands. A question mark with a space before the colon is left alone.
TEST_F(StatementCache, TheShorthandExpandsToPlaceholders)
{
    struct Case {
        const char *text;
        const char *expanded;
    } cases[] = {
        {"INSERT INTO CompositePageCopiesOverrides (CompositePageID,FolderID,SubjectID,Copies) VALUES (?:4)",
         "INSERT INTO CompositePageCopiesOverrides (CompositePageID,FolderID,SubjectID,Copies) VALUES (?,?,?,?)"},
        {"INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) "
         "VALUES (LAST_INSERT_ID(),?:6)",
         "INSERT INTO FolderExtras (FolderID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue) "
         "VALUES (LAST_INSERT_ID(),?,?,?,?,?,?)"},
        {"VALUES (?:2) AND (?:3)", "VALUES (?,?) AND (?,?,?)"},
        {"A ?:0 B", "A  B"},
        {"A ?: B", "A  B"},
        {"A ?:", "A "},
        {"?:1?:1", "??"},
        {"?:10", "?,?,?,?,?,?,?,?,?,?"},
        {"no shorthand ? : ?", "no shorthand ? : ?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Goes through Prepare instead of calling ExpandShorthand, so that what is checked is the
        // text the server received.
        m_connection.Prepare(c.text);
        EXPECT_EQ(m_server->prepared.back(), c.expanded);
    }
    // Cached under the text as written.
    const size_t calls = m_server->prepared.size();
    // The nine texts fit into the cache together, so the first is still there. Asking with its
    // short form must hit, though the server was sent the long one.
    m_connection.Prepare(cases[0].text);
    EXPECT_EQ(m_server->prepared.size(), calls);
}

TEST_F(StatementCache, ACountBeyondTheServersLimitIsRefusedBeforeTheServerIsAsked)
{
    // The largest count allowed: 65535 question marks and 65534 commas make 131069 characters,
    // which is 65535 * 2 - 1.
    EXPECT_EQ(CSqlConnection::ExpandShorthand("?:65535").size(), 65535u * 2 - 1);
    try {
        m_connection.Prepare("VALUES (?:65536)");
        FAIL() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
    // The refusal comes before any server call, not as an answer from the server.
    EXPECT_TRUE(m_server->prepared.empty());
}

TEST_F(StatementCache, AHitMakesNoServerCallAndGivesTheSameStatement)
{
    auto first = m_connection.Prepare(Text(1));
    auto second = m_connection.Prepare(Text(1));
    // Compares the pointers: a hit hands out the very same object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_server->prepared.size(), 1u);
}

TEST_F(StatementCache, SixtyFiveTextsKeepSixtyFourAndLoseTheLeastRecentlyUsed)
{
    for (int i = 0; i < 64; ++i)
        m_connection.Prepare(Text(i));
    // Refreshed: 0 is now the newest, 1 the oldest. All within one millisecond, and 0 first in
    // key order: only the order of use tells them apart.
    m_connection.Prepare(Text(0));
    // The 65th text; it pushes out Text(1), the one unused for longest.
    m_connection.Prepare(Text(64));
    // From here on the record holds only what the cache missed.
    m_server->prepared.clear();
    // 0 and 2 to 64 make 64 texts, which should all be hits.
    m_connection.Prepare(Text(0));
    for (int i = 2; i <= 64; ++i)
        m_connection.Prepare(Text(i));
    EXPECT_TRUE(m_server->prepared.empty());
    // Must come last: preparing the lost text again pushes out another one, which would then be
    // missed in the loop above.
    m_connection.Prepare(Text(1));
    EXPECT_EQ(m_server->prepared, std::vector<std::string>{Text(1)});
}

TEST_F(StatementCache, AFailingPrepareLeavesTheCacheAsItWas)
{
    // Filled to the limit on purpose. A cache that made room before asking the server would lose
    // Text(0) to the failing statement, and the second loop would show it.
    for (int i = 0; i < 64; ++i)
        m_connection.Prepare(Text(i));
    EXPECT_THROW(m_connection.Prepare("FAIL"), sql::Error);
    m_server->prepared.clear();
    for (int i = 0; i < 64; ++i)
        m_connection.Prepare(Text(i));
    EXPECT_TRUE(m_server->prepared.empty());
}

TEST_F(StatementCache, ANewSessionDropsEveryStatementOfTheEarlierOne)
{
    // Held until the end, so its memory cannot be reused and the comparison of pointers below is
    // meaningful.
    auto old = m_connection.Prepare(Text(1));
    m_connection.Prepare(Text(2));
    m_server->NewSession();
    auto renewed = m_connection.Prepare(Text(1));
    EXPECT_NE(renewed, old);
    EXPECT_TRUE(m_server->Owns(*renewed));
    m_server->prepared.clear();
    // Text(2) was not asked for since the change of session. It must be prepared anew too, so the
    // change did not affect just the text requested first.
    m_connection.Prepare(Text(2));
    EXPECT_EQ(m_server->prepared, std::vector<std::string>{Text(2)});
}

// The upper half is cut off before the test for none: 0x100000000 has low bits of 0 and gives an
// empty text. 0xFFFFFFFF is read as signed and gives -1.
TEST_F(StatementCache, TheLastInsertIdIsItsLow32BitsSignedAndEmptyForNone)
{
    struct Case {
        uint64_t id;
        const char16_t *text;
    } cases[] = {{42, u"42"}, {0, u""}, {0x1'0000'0000ull, u""}, {0xFFFF'FFFFull, u"-1"}};
    for (const Case &c : cases) {
        m_server->lastInsertId = c.id;
        EXPECT_EQ(m_connection.GetLastInsertId(), CString(c.text)) << c.id;
    }
}

TEST(SqlConnectionHandle, TheMainThreadHasOneHandleAndOtherThreadsNone)
{
    uitest::App();
    sql::ConnectionHandle &handle = sql::GetSqlConnection();
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->IsConnected());
    EXPECT_EQ(&sql::GetSqlConnection(), &handle);
    // Starts as S_OK, so E_FAIL can only have come from the handler in the thread.
    HRESULT elsewhere = S_OK;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            sql::GetSqlConnection();
        } catch (const CMyException &e) {
            elsewhere = e.GetResult();
        }
    }));
    thread->start();
    // The lambda writes to a local variable by reference, so the thread must have ended before
    // that is read or goes out of scope.
    thread->wait();
    EXPECT_EQ(elsewhere, E_FAIL);
}

class StatementCacheOnTheServer : public SqlTest {};

// Runs the same INSERT before and after a kill. The cached statement died with its session, so a
// cache that still handed it out would fail on the second run.
TEST_F(StatementCacheOnTheServer, AfterALostSessionTheCachedTextIsPreparedAnewAndRuns)
{
    Run(*m_server, "CREATE TABLE Items (Id INT AUTO_INCREMENT PRIMARY KEY, Name VARCHAR(20))");
    // The connection takes shared ownership, so the fixture's pointer is emptied here; the test
    // uses `server` from now on.
    std::shared_ptr<sql::MySql> server = std::move(m_server);
    CSqlConnection connection(server);
    const std::string insert = "INSERT INTO Items (Id,Name) VALUES (?:2)";
    connection.Prepare("SELECT Id FROM Items")->Execute();
    // A SELECT generates no id, so the answer is empty.
    EXPECT_EQ(connection.GetLastInsertId(), CString());
    auto first = connection.Prepare(insert, 2);
    // Positions count from 0. The Id is given explicitly, and that value is what the last insert
    // id must report.
    first->Bind(0, sql::Value::FromInt32(42));
    first->Bind(1, sql::Value::FromInt32(7));
    first->Execute();
    EXPECT_EQ(connection.GetLastInsertId(), CString(u"42"));

    // Sent from another session; the layer does not know of the loss until the next statement.
    Run(*Connect(), "KILL " + std::to_string(server->GetThreadId()));
    try {
        server->Execute("SELECT 1"); // the library notices the loss and reconnects
    } catch (const sql::MySql::Error &) {
    }
    auto again = connection.Prepare(insert, 2);
    // `first` is still held, so a different pointer really means a new statement.
    EXPECT_NE(again, first);
    again->Bind(0, sql::Value::FromInt32(43));
    again->Bind(1, sql::Value::FromInt32(8));
    again->Execute();
    EXPECT_EQ(connection.GetLastInsertId(), CString(u"43"));
    // Counted through another client: one row from each session, so neither insert was lost or run
    // twice. The output of print ends in a newline, hence the trimming.
    EXPECT_EQ(
        PyMySql("cur = db.cursor()\ncur.execute('SELECT COUNT(*) FROM Items')\nprint(cur.fetchone()[0])").trimmed(),
        "2");
}

TEST_F(StatementCacheOnTheServer, LeavingTheLibraryClosesTheMainConnection)
{
    uitest::App();
    // The reference is used again after the library is left, so it is the session that ends there,
    // not the object.
    sql::MySql &main = *sql::GetSqlConnection();
    ASSERT_TRUE(main.Connect(CString(u"localhost"), 0, CString(m_settings.user.c_str()),
                             CString(m_settings.password.c_str()), CString(m_database.c_str()),
                             m_settings.socket.c_str()));
    sql::ExitSqlLibrary();
    EXPECT_FALSE(main.IsConnected());
    EXPECT_TRUE(sql::InitSqlLibrary());
}

// The SQLite back end on files of a temporary folder: opening and creating, values both ways and
// as Python's sqlite3 reads and writes them, statement rules, errors without a box, transactions,
// and a writer killed in the middle of a transaction.
#include "foundation/errors/myexception.h"
#include "sql/sqlite.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using sql::Sqlite;
using sql::Tag;
using sql::Value;

namespace {

// Exercises the back end on a real database file in a temporary folder. Insert and Read use bound
// parameters, while Python opens the same file with sqlite3 as an independent reader and writer,
// so each side sees only what the other has committed. The connection is declared after the folder
// and is therefore closed before the folder is deleted. The crash test gives up this connection,
// forks a child that opens its own and dies in a transaction, and then has Python inspect the
// file.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = Sqlite::Create(Path());
        ASSERT_TRUE(m_db);
        // Thing has no declared type, so SQLite keeps each value in the storage class it was bound
        // with. A numeric type would turn a text such as "-1234.5600" into a number.
        m_db->Execute("CREATE TABLE Items (Id INTEGER PRIMARY KEY, Thing)");
    }

    CString Path(const char *name = "aux.db") const { return CString(m_dir.filePath(name)); }
    // Runs Python with `db`, a sqlite3 connection to the test's file.
    QByteArray Python(const QString &body) const
    {
        return RunPython("import sqlite3, sys\ndb = sqlite3.connect(" + PythonText(m_dir.filePath("aux.db")) + ")\n" +
                         body)
            .trimmed();
    }
    // Only adds the quotes and escapes nothing, so the text must contain neither a quote nor a
    // backslash.
    static QString PythonText(const QString &text) { return "'" + text + "'"; }

    // Outside a transaction each insert commits by itself, which is why Python can see the row
    // straight away.
    void Insert(int id, const Value &value)
    {
        auto insert = m_db->Prepare("INSERT INTO Items (Id, Thing) VALUES (?, ?)");
        insert->Bind(0, Value::FromInt32(id));
        insert->Bind(1, value);
        insert->Execute();
    }
    Value Read(int id)
    {
        auto select = m_db->Prepare("SELECT Thing FROM Items WHERE Id=?");
        select->Bind(0, Value::FromInt32(id));
        auto result = select->Execute();
        Value value;
        EXPECT_TRUE(result->Next());
        result->GetValue(0, &value);
        return value;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Sqlite> m_db;
};

// The count is in ten-thousandths: -12345600 stands for -1234.56 and is stored as text with all
// four decimals.
Value CurrencyValue(int64_t count)
{
    VARIANT v{};
    v.vt = VT_CY;
    v.cyVal.int64 = count;
    return Value::FromVariant(v);
}

} // namespace

TEST_F(SqliteTest, CreateMakesTheFileAndOpenNeverDoes)
{
    EXPECT_TRUE(QFile::exists(Path().qstring()));
    // Both modes are tried because SQLite can create a missing file when it opens one for writing;
    // the check below confirms that neither attempt left a file.
    EXPECT_FALSE(Sqlite::Open(Path("missing.db"), true));
    EXPECT_FALSE(Sqlite::Open(Path("missing.db"), false));
    EXPECT_FALSE(QFile::exists(Path("missing.db").qstring()));
    // The file is made but not the folders above it, and failure is reported as a null pointer,
    // not as an exception.
    EXPECT_FALSE(Sqlite::Create(Path("no/such/folder.db")));
    auto readOnly = Sqlite::Open(Path(), true);
    ASSERT_TRUE(readOnly);
    EXPECT_TRUE(readOnly->IsEmbedded(0));
    // The table exists and Id 1 is free, so only the read-only mode can be what refuses this
    // insert.
    EXPECT_THROW(readOnly->Execute("INSERT INTO Items (Id) VALUES (1)"), Sqlite::Error);
}

TEST_F(SqliteTest, TheJournalIsAFileThatSurvivesACrash)
{
    // In this mode the rollback journal is a file beside the database, deleted at commit. With the
    // journal in memory, a process killed in mid-transaction would take the old page contents with
    // it and could leave a damaged database.
    EXPECT_EQ(m_db->Execute("PRAGMA journal_mode")->GetScalar().ToAnsiString(), "delete");
}

TEST_F(SqliteTest, ValuesComeBackAsTheirStorageClassAndPythonReadsThem)
{
    struct Case {
        const char *what;
        // The largest uint goes in as a signed 32-bit -1, so the change happens on writing: Python
        // sees -1 too, not 4294967295.
        Value value;
        Value back;         // as the back end reads it
        const char *python; // repr of what Python reads
    } cases[] = {
        {"int", Value::FromInt32(-7), Value::FromInt32(-7), "-7"},
        {"uint above int32", Value::FromUInt32(0xFFFFFFFFu), Value::FromInt32(-1), "-1"},
        {"double", Value::FromDouble(2.5), Value::FromDouble(2.5), "2.5"},
        {"text with é", Value::FromText(CString(u"café")), Value::FromText(CString(u"café")), "'café'"},
        {"blob", Value::FromBlob(QByteArray("\0\1\xff", 3)), Value::FromBlob(QByteArray("\0\1\xff", 3)),
         "b'\\x00\\x01\\xff'"},
        {"empty blob", Value::FromBlob(QByteArray("", 0)), Value::FromBlob(QByteArray()), "b''"},
        {"date and time", Value::FromDateTime(2026, 12, 18, 13, 45, 7),
         Value::FromText(CString(u"2026-12-18 13:45:07")), "'2026-12-18 13:45:07'"},
        {"currency", CurrencyValue(-12345600), Value::FromText(CString(u"-1234.5600")), "'-1234.5600'"},
        {"null", Value(), Value(), "None"},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Insert(++id, c.value);
        const Value back = Read(id);
        ASSERT_EQ(back.GetType(), c.back.GetType());
        EXPECT_EQ(back.ToString(), c.back.ToString());
        if (back.GetType() == Tag::Text)
            EXPECT_EQ(back.GetText().codePage, 65001);
        if (back.GetType() == Tag::Blob)
            EXPECT_EQ(back.GetBlob(), c.back.GetBlob());
        // The repr shows the storage class as well as the contents: b'' is an empty blob, '' would
        // be an empty text and None is NULL.
        EXPECT_EQ(
            Python(QString("print(repr(db.execute('SELECT Thing FROM Items WHERE Id=%1').fetchone()[0]))").arg(id)),
            QByteArray(c.python));
    }
}

TEST_F(SqliteTest, WhatPythonWroteReadsBackAndA64BitIntegerKeepsItsLow32Bits)
{
    // The commit is required, since sqlite3 opens a transaction before an INSERT and drops it if
    // the connection closes first.
    Python("db.execute('INSERT INTO Items VALUES (1, ?)', ('é',))\n"
           "db.execute('INSERT INTO Items VALUES (2, ?)', (bytes([0, 200, 1]),))\n"
           "db.execute('INSERT INTO Items VALUES (3, ?)', (0x123456789,))\n"
           "db.execute('INSERT INTO Items VALUES (4, ?)', (1.25,))\n"
           "db.commit()");
    EXPECT_EQ(Read(1).ToString(), CString(u"é"));
    EXPECT_EQ(Read(2).GetBlob(), QByteArray("\0\xc8\1", 3));
    const Value big = Read(3);
    EXPECT_EQ(big.GetType(), Tag::Int32);
    // 0x123456789 needs 33 bits; dropping the leading 1 leaves 0x23456789.
    EXPECT_EQ(big.GetScalarInt(), 0x23456789);
    EXPECT_EQ(Read(4).GetDouble(), 1.25);
}

TEST_F(SqliteTest, OnlyTheFirstStatementOfATextRuns)
{
    // The text after the first semicolon is ignored without an error, so a caller has to send
    // statements one at a time.
    m_db->Execute("INSERT INTO Items (Id) VALUES (1); INSERT INTO Items (Id) VALUES (2)");
    EXPECT_EQ(m_db->Execute("SELECT COUNT(*) FROM Items")->GetScalar().ToInt(), 1);
    // A text that holds only a comment compiles to no statement, and that raises here, not later
    // in Execute.
    EXPECT_THROW(m_db->Prepare("  -- nothing"), Sqlite::Error);
}

TEST_F(SqliteTest, ResultsStepThroughRowsAndCountChanges)
{
    for (int id = 1; id <= 3; ++id)
        Insert(id, Value::FromInt32(id * 10));
    auto select = m_db->Prepare("SELECT Id, Thing FROM Items ORDER BY Id");
    // The second round shows that running the statement again starts from the first row once the
    // earlier result is gone.
    for (int round = 0; round < 2; ++round) {
        auto rows = select->Execute();
        EXPECT_TRUE(rows->IsOpen());
        EXPECT_EQ(rows->GetColumnCount(), 2);
        int sum = 0;
        while (rows->Next()) {
            Value thing;
            EXPECT_TRUE(rows->GetValue(1, &thing));
            sum += thing.ToInt();
            // Past the last column SQLite's result returns false, where the MySQL one raises. The
            // value held a number before the call, so the check below shows that it is cleared and
            // not left stale.
            EXPECT_FALSE(rows->GetValue(2, &thing)) << "beyond the last column";
            EXPECT_TRUE(thing.IsNull());
        }
        EXPECT_EQ(sum, 60);
        // The end has to be permanent: stepping a finished SQLite statement again can start it
        // over from the first row.
        EXPECT_FALSE(rows->Next());
    }
    auto update = m_db->Execute("UPDATE Items SET Thing=0 WHERE Id>1");
    // An UPDATE yields no rows, so its result is not open, yet it carries the count. The
    // connection itself answers -1, so the count must be taken from the result.
    EXPECT_FALSE(update->IsOpen());
    EXPECT_EQ(update->GetAffectedRows(), 2);
    EXPECT_EQ(m_db->GetAffectedRows(), -1);
    Insert(9, Value());
    EXPECT_EQ(m_db->GetLastInsertId(), 9u);
}

TEST_F(SqliteTest, ErrorsRaiseWithTheirTextAndShowNoBox)
{
    // Collects any message box, so that one raised by the back end would fail the last check.
    uitest::ScriptedPrompter prompter;
    try {
        m_db->Prepare("SELECT * FROM Missing");
        FAIL() << "no error";
    } catch (const Sqlite::Error &e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_STREQ(e.what(), "Sqlite Error (1): no such table: Missing");
    }
    Insert(1, Value());
    auto duplicate = m_db->Prepare("INSERT INTO Items (Id) VALUES (?)");
    duplicate->Bind(0, Value::FromInt32(1));
    EXPECT_THROW(duplicate->Execute(), Sqlite::Error);
    // Id 2 is free, so the throw that follows cannot come from the new value; sqlite3_reset hands
    // back the error of the run before.
    duplicate->Bind(0, Value::FromInt32(2));
    EXPECT_THROW(duplicate->Execute(), Sqlite::Error) << "the reset reports the earlier failure";
    EXPECT_NO_THROW(duplicate->Execute()) << "then the statement runs again";
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(SqliteTest, TheTransactionGuardCommitsAndRollsBack)
{
    {
        sql::Transaction outer(*m_db);
        Insert(1, Value());
        {
            // SQLite refuses a BEGIN inside a transaction, so a nested guard only works if it does
            // not issue a second plain one.
            sql::Transaction inner(*m_db);
            Insert(2, Value());
            inner.Commit();
        }
        outer.Commit();
    }
    {
        // There is no Commit before the scope ends, so the guard has to roll back and row 3 is
        // missing from what Python reads.
        sql::Transaction guard(*m_db);
        Insert(3, Value());
    }
    EXPECT_EQ(Python("print(db.execute('SELECT GROUP_CONCAT(Id) FROM Items').fetchone()[0])"), "1,2");
}

TEST_F(SqliteTest, StatementsOwnedAreThoseOfThisFile)
{
    // The same class on another file, so Owns has to tell connections apart and not just types.
    auto other = Sqlite::Create(Path("other.db"));
    auto mine = m_db->Prepare("SELECT 1");
    EXPECT_TRUE(m_db->Owns(*mine));
    EXPECT_FALSE(other->Owns(*mine));
    m_db.reset();
    EXPECT_EQ(mine->Execute()->GetScalar().ToInt(), 1) << "the file stays open for its statements";
}

TEST_F(SqliteTest, AWriterKilledInATransactionLeavesAWholeFileWithWhatItCommitted)
{
    constexpr int kRows = 2000;
    {
        sql::Transaction guard(*m_db);
        for (int id = 1; id <= kRows; ++id)
            Insert(id, Value::FromBlob(QByteArray(300, 'a')));
        guard.Commit();
    }
    // The connection is closed before the fork because an open SQLite connection must not be
    // carried into a child process.
    m_db.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Rewrites the committed pages with a cache too small to hold them, so that changed pages
        // reach the file before the transaction ends.
        auto db = Sqlite::Open(Path(), false);
        db->Execute("PRAGMA cache_size=1");
        db->Begin();
        auto update = db->Prepare("UPDATE Items SET Thing=? WHERE Id=?");
        auto remove = db->Prepare("DELETE FROM Items WHERE Id=?");
        // Odd rows grow from 300 to 700 bytes and even rows are deleted, so even a partly kept
        // transaction would change the count or the sum checked below.
        for (int id = 1; id <= kRows; id += 2) {
            update->Bind(0, Value::FromBlob(QByteArray(700, 'b')));
            update->Bind(1, Value::FromInt32(id));
            update->Execute();
            remove->Bind(0, Value::FromInt32(id + 1));
            remove->Execute();
        }
        // SIGKILL cannot be caught, so no destructor or rollback runs in the child, and it never
        // continues into the rest of the test.
        std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that ended by itself would have closed its connection in an orderly way, and the
    // check below would then prove nothing about a crash.
    ASSERT_TRUE(WIFSIGNALED(status));
    // When Python reads the file, SQLite first rolls back the journal the child left behind. 2000
    // rows of 300 bytes make 600000, the state before the child began.
    EXPECT_EQ(Python("print(db.execute('PRAGMA integrity_check').fetchone()[0])\n"
                     "print(db.execute('SELECT COUNT(*), SUM(LENGTH(Thing)) FROM Items').fetchone())"),
              "ok\n(2000, 600000)");
}

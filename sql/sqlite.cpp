#include "sql/sqlite.h"

#include "foundation/errors/myexception.h"
#include "sql/mysqlconvert.h"
#include "sql/statements.h"

#include <sqlite3.h>

#include <deque>
#include <map>

namespace sql {

namespace {

const char *const kLegacyFormatOff = "PRAGMA LEGACY_FILE_FORMAT=OFF";
// A rollback journal on disk: the file survives a crash mid-write, also on a network share (where
// a write-ahead log does not work).
const char *const kJournalModeDelete = "PRAGMA JOURNAL_MODE=DELETE";

[[noreturn]] void RaiseSqliteError(sqlite3 *db)
{
    // SQLite keeps only the latest call's error per connection, so nothing else may run on `db`
    // before this. Error takes the text as a std::string, since SQLite may reuse its own buffer.
    throw Sqlite::Error(sqlite3_errcode(db), sqlite3_errmsg(db));
}

// What a statement keeps between executions; the statement object and each result hold it. The
// bound values stay here until the next execution, as SQLite reads them while stepping.
struct SqliteRecord {
    // Either a value, or with `reference` set the type and address of a caller's variable. Execute
    // looks the variable up each time, so it must live until the last Execute that uses it.
    struct Binding {
        bool reference = false;
        Value value;
        Tag tag = Tag::Null;
        const void *address = nullptr;
    };

    SqliteRecord(sqlite3 *database, sqlite3_stmt *handle) : db(database), stmt(handle) {}
    ~SqliteRecord() { sqlite3_finalize(stmt); }

    // Not owned. It stays valid while `stmt` exists, because sqlite3_close_v2 puts off the real
    // close until the last statement is finalized.
    sqlite3 *db;
    sqlite3_stmt *stmt;
    // Keyed by 0-based index; binding an index again replaces its entry.
    std::map<uint32_t, Binding> bindings;
    std::map<uint32_t, Value *> pointers;
    // Deques, because adding at the end leaves the earlier elements where they are. A vector would
    // move them as it grows and break the addresses SQLite already has.
    std::deque<Value> boundValues;
    std::deque<std::string> boundTexts;
};

// Binds one value at SQLite's 1-based `position`; its bytes must stay in `record` while it runs.
int BindSqliteParameter(SqliteRecord &record, int position, const Value &value)
{
    sqlite3_stmt *stmt = record.stmt;
    // SQLITE_STATIC makes SQLite keep the address instead of copying, so the text goes into the
    // record first.
    auto bindText = [&](std::string text) {
        const std::string &kept = record.boundTexts.emplace_back(std::move(text));
        return sqlite3_bind_text(stmt, position, kept.data(), int(kept.size()), SQLITE_STATIC);
    };
    switch (value.GetType()) {
    case Tag::Null:
        // Nothing to do: Execute has cleared the parameters, and an unbound one reads as NULL.
        return SQLITE_OK;
    case Tag::Int8:
    case Tag::UInt8:
    case Tag::Int16:
    case Tag::UInt16:
    case Tag::Int32:
    case Tag::UInt32:
    case Tag::Bool:
        return sqlite3_bind_int(stmt, position, int32_t(value.GetScalarInt()));
    case Tag::Float:
        return sqlite3_bind_double(stmt, position, value.GetFloat());
    case Tag::Double:
        return sqlite3_bind_double(stmt, position, value.GetDouble());
    case Tag::Text:
        return bindText(value.ToString().qstring().toUtf8().toStdString());
    case Tag::DateTime: {
        // ISO text keeps the time of day, which a six-digit OLE date number would round away.
        const DateTimeFields &t = value.GetDateTime();
        // Fixed widths with the largest unit first make text order follow time: "2024-03-05
        // 07:08:09" sorts before "2024-11-01 00:00:00".
        return bindText(
            QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second)
                .toStdString());
    }
    case Tag::Currency:
        // Invariant text: locale currency text ("$1,234.56") is no number a reader can take back.
        return bindText(mysqlconvert::CurrencyText(value.GetCurrency()));
    case Tag::Decimal:
        // Its exact decimal text rather than NULL, which would lose the number.
        return bindText(value.ToAnsiString());
    case Tag::Blob: {
        // The bytes must come from the record's copy: the `value` passed in is a local of
        // Execute's loop and is gone before the first step.
        const QByteArray &bytes = record.boundValues.emplace_back(value).GetBlob();
        // A zero-length blob still points somewhere: without bytes SQLite would store NULL.
        return sqlite3_bind_blob(stmt, position, bytes.isNull() ? "" : bytes.constData(), bytes.size(), SQLITE_STATIC);
    }
    }
    // A type without a case raises, as skipping it would quietly store NULL.
    throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
}

// The rows of one execution. Start comes first, then Next before the values of each row are read.
class SqliteResult : public Result {
public:
    explicit SqliteResult(std::shared_ptr<SqliteRecord> record) : m_record(std::move(record)) {}

    // Takes the first step.
    void Start()
    {
        const int answer = sqlite3_step(m_record->stmt);
        if (answer == SQLITE_ROW)
            m_hasRow = true;
        else if (answer == SQLITE_DONE || answer == SQLITE_OK)
            m_changes = sqlite3_changes(m_record->db);
        else
            RaiseSqliteError(m_record->db);
    }

    bool IsOpen() const override { return m_hasRow; }
    int32_t GetAffectedRows() const override { return m_changes; }
    int32_t GetColumnCount() const override { return sqlite3_column_count(m_record->stmt); }
    bool Next() override
    {
        // Start has already stepped, so the first Next only hands out that row. With two rows:
        // Start reaches row 1, Next answers it, the second Next steps to row 2, the third steps to
        // the end and answers false.
        if (m_pending) {
            m_pending = false;
            m_onRow = m_hasRow;
            return m_onRow;
        }
        // SQLite restarts a finished statement when it is stepped again: rows would come a second
        // time, and an INSERT would run twice.
        if (!m_onRow)
            return false;
        const int answer = sqlite3_step(m_record->stmt);
        // Set before the error check, so that after a failed step GetValue finds no current row.
        m_onRow = answer == SQLITE_ROW;
        if (answer == SQLITE_DONE || answer == SQLITE_OK)
            m_changes = sqlite3_changes(m_record->db);
        else if (!m_onRow)
            RaiseSqliteError(m_record->db);
        return m_onRow;
    }
    // A column beyond the last, or no current row, reads as NULL.
    bool GetValue(int column, Value *value) override
    {
        Value read;
        bool got = false;
        if (m_onRow && column >= 0 && column < GetColumnCount())
            got = ReadColumn(column, read);
        // Written on failure too, so no value of the previous row stays behind; a null `value`
        // only asks whether there is one.
        if (value)
            *value = read;
        return got;
    }

private:
    bool ReadColumn(int column, Value &out) const
    {
        sqlite3_stmt *stmt = m_record->stmt;
        // Asked before the value is fetched, as the answer is undefined once a column has been
        // converted.
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            out = Value::FromInt32(sqlite3_column_int(stmt, column)); // a 64-bit number keeps its low 32 bits
            return true;
        case SQLITE_FLOAT:
            out = Value::FromDouble(sqlite3_column_double(stmt, column));
            return true;
        case SQLITE_TEXT: {
            // The text is fetched before its length, so that sqlite3_column_bytes counts these
            // UTF-8 bytes.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            out = Value::FromUtf8(text ? text : "", size_t(sqlite3_column_bytes(stmt, column)));
            return true;
        }
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
            // SQLite answers a null pointer for a zero-length blob; "" keeps it an empty array
            // rather than a null one.
            out = Value::FromBlob(QByteArray(bytes ? bytes : "", sqlite3_column_bytes(stmt, column)));
            return true;
        }
        default:
            return false;
        }
    }

    std::shared_ptr<SqliteRecord> m_record;
    // Whether the first step gave a row; later steps leave it alone.
    bool m_hasRow = false;
    // True until Next has been called once.
    bool m_pending = true;
    bool m_onRow = false;
    int32_t m_changes = 0;
};

} // namespace

class Sqlite::PreparedStmt : public sql::PreparedStmt {
public:
    explicit PreparedStmt(std::shared_ptr<SqliteRecord> record) : m_record(std::move(record)) {}

    void BindVariable(uint32_t index, Tag tag, const void *address, bool set) override
    {
        SqliteRecord::Binding binding;
        if (set) {
            binding.reference = true;
            binding.tag = tag;
            binding.address = address;
        }
        m_record->bindings[index] = binding;
    }
    void Bind(uint32_t index, const Value &value, bool set) override
    {
        SqliteRecord::Binding binding;
        if (set)
            binding.value = value;
        m_record->bindings[index] = binding;
    }
    void ClearBindings() override { m_record->bindings.clear(); }
    void BindPointer(uint32_t index, Value *value) override { m_record->pointers[index] = value; }
    std::unique_ptr<Result> Execute() override
    {
        SqliteRecord &record = *m_record;
        // The order matters: SQLite refuses to bind a statement that is still running, and the
        // kept texts and values may go only after the parameters that point at them are cleared.
        if (sqlite3_reset(record.stmt) != SQLITE_OK)
            RaiseSqliteError(record.db);
        sqlite3_clear_bindings(record.stmt);
        record.boundValues.clear();
        record.boundTexts.clear();
        for (const auto &[index, binding] : record.bindings) {
            const Value value = binding.reference ? Value::FromReference(binding.tag, binding.address) : binding.value;
            // SQLite counts parameters from 1, so index 0 is the first `?`.
            if (BindSqliteParameter(record, int(index) + 1, value) != SQLITE_OK)
                RaiseSqliteError(record.db);
        }
        auto result = std::make_unique<SqliteResult>(m_record);
        // A statement without rows has done all its work when this returns; an INSERT needs no
        // Next.
        result->Start();
        return result;
    }

    sqlite3 *Database() const { return m_record->db; }

private:
    std::shared_ptr<SqliteRecord> m_record;
};

int OpenSqliteFile(const CString &path, sqlite3 **db, int flags)
{
    const int started = sqlite3_initialize();
    if (started != SQLITE_OK)
        throw Sqlite::Error(started, "sqlite3_initialize failed");
    const QByteArray utf8 = path.qstring().toUtf8();
    int answer = sqlite3_open_v2(utf8.constData(), db, flags, nullptr);
    if (answer != SQLITE_OK)
        return answer;
    answer = sqlite3_exec(*db, kLegacyFormatOff, nullptr, nullptr, nullptr);
    if (answer != SQLITE_OK)
        return answer;
    return sqlite3_exec(*db, kJournalModeDelete, nullptr, nullptr, nullptr);
}

std::unique_ptr<Sqlite> Sqlite::OpenWith(const CString &path, int flags)
{
    sqlite3 *db = nullptr;
    if (OpenSqliteFile(path, &db, flags) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Sqlite>(new Sqlite(db));
}

std::unique_ptr<Sqlite> Sqlite::Create(const CString &path)
{
    return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::unique_ptr<Sqlite> Sqlite::Open(const CString &path, bool readOnly)
{
    return OpenWith(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

Sqlite::~Sqlite()
{
    // Statements still held close the file with the last of them.
    sqlite3_close_v2(m_db);
}

void Sqlite::Begin()
{
    Execute(statements::kBeginFileTransaction);
}

std::unique_ptr<Result> Sqlite::Execute(const std::string &sql)
{
    // The statement object is gone after this line, but the result still holds the record.
    return Prepare(sql, 0)->Execute();
}

std::unique_ptr<sql::PreparedStmt> Sqlite::Prepare(const std::string &sql, int)
{
    sqlite3_stmt *stmt = nullptr;
    // On an error SQLite leaves `stmt` null, so there is nothing to finalize.
    if (sqlite3_prepare_v2(m_db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        RaiseSqliteError(m_db);
    // A text of only blanks or comments compiles to nothing, which could not run.
    if (!stmt)
        throw Error(SQLITE_MISUSE, "no statement in the text");
    return std::make_unique<PreparedStmt>(std::make_shared<SqliteRecord>(m_db, stmt));
}

bool Sqlite::Owns(const sql::PreparedStmt &statement) const
{
    // A statement of another back end fails the cast; one from another Sqlite object has a
    // different handle, even on the same path.
    const auto *mine = dynamic_cast<const PreparedStmt *>(&statement);
    return mine && mine->Database() == m_db;
}

uint64_t Sqlite::GetLastInsertId() const
{
    return uint64_t(sqlite3_last_insert_rowid(m_db));
}

} // namespace sql

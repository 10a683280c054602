/*
 * Implements the server interface on the MariaDB client library. Plain queries come back as stored
 * text rows, while prepared statements send typed parameters and fetch into typed buffers; both
 * turn columns into Value objects. A prepared statement and its results share one record that owns
 * the library handle, so the handle closes when the last of them goes. The library must be started
 * before a connection is opened, and the connection closed before the library ends. Automatic
 * reconnection is on except during transactions, which is why statements remember the session that
 * prepared them.
 */
#include "sql/mysql.h"

#include "foundation/errors/myexception.h"
#include "platform/ui/messagebox.h"
#include "sql/connection.h"
#include "sql/mysqlconvert.h"
#include "sql/statements.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace sql {

namespace {

// Set by InitSqlLibrary and cleared by ExitSqlLibrary; Connect makes no handle while it is false.
bool g_libraryStarted = false;

constexpr unsigned kConnectTimeoutSeconds = 10;
// Limits the waiting on the socket, so a statement that keeps the server silent for longer than
// this fails as a lost connection.
constexpr unsigned kReadWriteTimeoutSeconds = 60;
// This is 33,554,432 bytes on the client's side; the server applies a limit of its own to large
// statements and blobs.
constexpr unsigned long kMaxPacketBytes = 32ul * 1024 * 1024;
// The library runs these after connecting and again after each automatic reconnect, so a replaced
// session gets the same settings.
const char *const kInitCommands[] = {statements::kSessionWaitTimeout, statements::kSessionStrictMode};
// utf8 is three-byte in MariaDB: strict mode would refuse longer characters.
const char *const kCharacterSet = "utf8mb4";
// CLIENT_INTERACTIVE makes the server apply its interactive idle timeout to the session.
// CLIENT_REMEMBER_OPTIONS keeps the options set on the handle when a connect fails.
constexpr unsigned long kClientFlags = CLIENT_INTERACTIVE | CLIENT_REMEMBER_OPTIONS;
constexpr unsigned kUnknownDatabase = 1049;

[[noreturn]] void RaiseStatementError(MYSQL_STMT *stmt)
{
    throw MySql::Error(int32_t(mysql_stmt_errno(stmt)), mysql_stmt_error(stmt));
}

// What a statement keeps between executions; the statement object and each result hold it, so a
// result keeps the handle alive after the statement object is gone.
struct StatementRecord {
    // Holds either a value of its own or, with `reference` set, a tag and an address to read at
    // execution; the other members then keep their defaults.
    struct Binding {
        bool reference = false;
        Value value;
        Tag tag = Tag::Null;
        const void *address = nullptr;
    };

    StatementRecord(unsigned long id, MYSQL_STMT *handle, int count) : threadId(id), stmt(handle), parameterCount(count)
    {
    }
    // Runs once, when the statement object and every result made from it have let go of the
    // record.
    ~StatementRecord() { mysql_stmt_close(stmt); }

    // The session that prepared the statement; MySql::Owns compares it with the connection's
    // present one.
    unsigned long threadId;
    MYSQL_STMT *stmt;
    // The count the caller stated; a negative number means none was stated.
    int parameterCount;
    std::map<uint32_t, Binding> bindings;
    std::map<uint32_t, Value *> pointers;
};

// The bytes one parameter's binding points into, alive until the execution ends.
struct ParameterBuffer {
    // A parameter has one type at a time, so its number needs only one of these.
    union {
        int8_t i8;
        int16_t i16;
        int32_t i32;
        float f;
        double d;
    } scalar{};
    MYSQL_TIME time{};
    std::string bytes;
    QByteArray blob;
};

// Fills `bind` with pointers into `buffer`, so the buffer must neither move nor change until the
// statement has executed.
void BindParameter(const Value &value, bool reference, MYSQL_BIND &bind, ParameterBuffer &buffer)
{
    auto bindScalar = [&](enum_field_types type, void *at, bool isUnsigned) {
        bind.buffer_type = type;
        bind.buffer = at;
        bind.is_unsigned = isUnsigned;
    };
    const int64_t integer = value.GetScalarInt();
    switch (value.GetType()) {
    case Tag::Null:
        bind.buffer_type = MYSQL_TYPE_NULL;
        break;
    case Tag::Int8:
    case Tag::UInt8:
    case Tag::Bool:
        // Signed and unsigned numbers share the buffer, and the flag tells them apart: a UInt8 of
        // 200 is stored as the byte of -56 and, marked unsigned, is sent as 200.
        buffer.scalar.i8 = int8_t(integer);
        bindScalar(MYSQL_TYPE_TINY, &buffer.scalar.i8, value.GetType() == Tag::UInt8);
        break;
    case Tag::Int16:
    case Tag::UInt16:
        buffer.scalar.i16 = int16_t(integer);
        bindScalar(MYSQL_TYPE_SHORT, &buffer.scalar.i16, value.GetType() == Tag::UInt16);
        break;
    case Tag::Int32:
    case Tag::UInt32:
        buffer.scalar.i32 = int32_t(integer);
        bindScalar(MYSQL_TYPE_LONG, &buffer.scalar.i32, value.GetType() == Tag::UInt32);
        break;
    case Tag::Float:
        buffer.scalar.f = value.GetFloat();
        bindScalar(MYSQL_TYPE_FLOAT, &buffer.scalar.f, false);
        break;
    case Tag::Double:
        buffer.scalar.d = value.GetDouble();
        bindScalar(MYSQL_TYPE_DOUBLE, &buffer.scalar.d, false);
        break;
    case Tag::Text:
        buffer.bytes = value.ToAnsiString();
        bind.buffer_type = MYSQL_TYPE_STRING;
        // The library takes the length given below and needs no terminating zero.
        bind.buffer = buffer.bytes.data();
        bind.buffer_length = buffer.bytes.size();
        break;
    case Tag::DateTime:
        // A typed reference sends the date alone, as the stores that bind one expect.
        buffer.time = mysqlconvert::ToTimeRecord(value.GetDateTime(),
                                                 reference ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_DATETIME);
        bind.buffer_type = reference ? MYSQL_TYPE_DATE : MYSQL_TYPE_DATETIME;
        bind.buffer = &buffer.time;
        bind.buffer_length = sizeof buffer.time;
        break;
    case Tag::Currency:
        // Invariant text: locale currency text ("$1,234.56") is no decimal the server reads.
        buffer.bytes = mysqlconvert::CurrencyText(value.GetCurrency());
        bind.buffer_type = MYSQL_TYPE_NEWDECIMAL;
        bind.buffer = buffer.bytes.data();
        bind.buffer_length = buffer.bytes.size();
        break;
    case Tag::Blob:
        // An empty blob still points somewhere: the library sends a parameter without a buffer as
        // NULL, and an empty picture is not a missing one.
        // The library only reads a parameter's buffer: the shared bytes need no copy.
        buffer.blob = value.GetBlob();
        bind.buffer_type = MYSQL_TYPE_BLOB;
        bind.buffer = buffer.blob.isEmpty() ? static_cast<void *>(&buffer.scalar.i8)
                                            : const_cast<char *>(buffer.blob.constData());
        bind.buffer_length = size_t(buffer.blob.size());
        break;
    default:
        // A tag without a case stops the execution before anything is sent.
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "mysql", __LINE__);
    }
}

// The result of a plain query.
class QueryResult : public Result {
public:
    // Takes over `result`, which is null for a statement that yields no rows; the object then has
    // no columns and Next answers false.
    QueryResult(MYSQL_RES *result, int32_t affected) : m_result(result), m_affected(affected)
    {
        if (m_result) {
            m_columnCount = int32_t(mysql_num_fields(m_result));
            m_fields = mysql_fetch_fields(m_result);
        }
    }
    ~QueryResult() override
    {
        if (m_result)
            mysql_free_result(m_result);
    }

    bool IsOpen() const override { return m_result != nullptr; }
    int32_t GetAffectedRows() const override { return m_affected; }
    int32_t GetColumnCount() const override { return m_columnCount; }
    bool Next() override
    {
        if (!m_result)
            return false;
        m_row = mysql_fetch_row(m_result);
        // The lengths belong to the current row and are asked for again after each fetch. They are
        // needed because a column's bytes may contain zeros.
        m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
        return m_row != nullptr;
    }
    bool GetValue(int column, Value *value) override
    {
        if (column < 0 || column >= m_columnCount)
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", "mysql", __LINE__);
        Value read;
        bool got = false;
        // Without a current row, before the first Next or after the last, and for a NULL column,
        // the answer is false and `value` receives a default Value.
        if (m_row && m_row[column]) {
            const MYSQL_FIELD &field = m_fields[column];
            got = mysqlconvert::FromTextColumn(field.type, field.charsetnr, m_row[column], m_lengths[column], read);
        }
        if (value)
            *value = read;
        return got;
    }

private:
    MYSQL_RES *m_result;
    int32_t m_affected;
    int32_t m_columnCount = 0;
    MYSQL_FIELD *m_fields = nullptr;
    MYSQL_ROW m_row = nullptr;
    unsigned long *m_lengths = nullptr;
};

// The result of a prepared statement: the whole result stored on the client, one output binding
// per column into buffers as long as the column's longest value.
class StatementResult : public Result {
public:
    // `m_stmt` is taken from the member because the parameter has been moved from by then, which
    // requires `m_record` to be declared before it.
    StatementResult(std::shared_ptr<StatementRecord> record, int32_t affected)
        : m_record(std::move(record)), m_stmt(m_record->stmt), m_affected(affected)
    {
    }
    // Frees the rows and resets the statement so that it can run again. A statement without a
    // result set left nothing behind, and a reset costs a round trip to the server per execution.
    ~StatementResult() override
    {
        mysql_stmt_free_result(m_stmt);
        // Fields are present only when BindColumns found a result set, so their absence marks a
        // statement such as an UPDATE.
        if (!m_fields.empty())
            mysql_stmt_reset(m_stmt);
    }

    // Builds the output bindings; a column type without one raises CMyException E_FAIL.
    void BindColumns()
    {
        MYSQL_RES *metadata = mysql_stmt_result_metadata(m_stmt);
        // No metadata means that the statement yields no result set, and there is nothing to bind.
        if (!metadata)
            return;
        const unsigned count = mysql_num_fields(metadata);
        // The copies are shallow: name pointers inside them end with the metadata freed below.
        // Only the type, character set and length numbers may be used later.
        for (unsigned i = 0; i < count; ++i)
            m_fields.push_back(*mysql_fetch_field(metadata));
        mysql_free_result(metadata);
        // Both lists get their final size before any binding is made, since each binding points
        // into its column. Resizing them afterwards could leave the library writing to old
        // addresses.
        m_binds.assign(count, MYSQL_BIND{});
        m_columns.resize(count);
        for (unsigned i = 0; i < count; ++i)
            BindColumn(m_fields[i], m_binds[i], m_columns[i]);
        if (count > 0 && mysql_stmt_bind_result(m_stmt, m_binds.data()))
            RaiseStatementError(m_stmt);
    }

    bool IsOpen() const override { return m_stmt != nullptr; }
    int32_t GetAffectedRows() const override { return m_affected; }
    int32_t GetColumnCount() const override { return int32_t(m_fields.size()); }
    // A 64-bit column that does not fit 32 bits reports truncation; that row is read all the same.
    bool Next() override
    {
        const int answer = mysql_stmt_fetch(m_stmt);
        if (answer == MYSQL_NO_DATA)
            return false;
        // 1 is the library's error answer; what remains, 0 or truncation, means that a row was
        // fetched.
        if (answer == 1)
            RaiseStatementError(m_stmt);
        return true;
    }
    bool GetValue(int column, Value *value) override
    {
        if (column < 0 || column >= GetColumnCount())
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", "mysql", __LINE__);
        Value read;
        bool got = false;
        const MYSQL_BIND &bind = m_binds[size_t(column)];
        const Column &data = m_columns[size_t(column)];
        // The null flag is tested first because a NULL leaves the buffer without a value for this
        // row, and an earlier row's bytes may still be in it.
        if (bind.buffer_type != MYSQL_TYPE_NULL && !data.isNull)
            got = Convert(m_fields[size_t(column)], data, read);
        if (value)
            *value = read;
        return got;
    }

private:
    // The place one column is fetched into. Each fetch overwrites it, so GetValue converts from it
    // before the next one.
    struct Column {
        my_bool isNull = 0;
        my_bool error = 0;
        unsigned long length = 0;
        union {
            int8_t i8;
            int16_t i16;
            int32_t i32;
            float f;
            double d;
        } scalar{};
        MYSQL_TIME time{};
        // Used by decimals, text and blobs only; for the other types it stays empty.
        std::vector<char> bytes;
    };

    static void BindColumn(const MYSQL_FIELD &field, MYSQL_BIND &bind, Column &column)
    {
        bind.is_null = &column.isNull;
        bind.error = &column.error;
        bind.length = &column.length;
        auto bindBytes = [&](enum_field_types type) {
            // `max_length` is the longest value in the stored rows, known because Execute asks for
            // it before storing. It is 0 when all values are empty or there are no rows, and the
            // one byte then still gives the binding a buffer.
            column.bytes.resize(std::max<unsigned long>(field.max_length, 1));
            bind.buffer_type = type;
            bind.buffer = column.bytes.data();
            bind.buffer_length = column.bytes.size();
        };
        switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // Decimals are fetched as their digits, which avoids rounding them through a double.
            bindBytes(MYSQL_TYPE_STRING);
            break;
        case MYSQL_TYPE_TINY:
            bind.buffer_type = MYSQL_TYPE_TINY;
            bind.buffer = &column.scalar.i8;
            break;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            bind.buffer_type = MYSQL_TYPE_SHORT;
            bind.buffer = &column.scalar.i16;
            break;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
            bind.buffer_type = MYSQL_TYPE_LONG;
            bind.buffer = &column.scalar.i32;
            break;
        case MYSQL_TYPE_FLOAT:
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &column.scalar.f;
            break;
        case MYSQL_TYPE_DOUBLE:
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &column.scalar.d;
            break;
        case MYSQL_TYPE_NULL:
            bind.buffer_type = MYSQL_TYPE_NULL;
            break;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
            // Each kind as itself: a DATETIME fetched as DATE would lose its time.
            bind.buffer_type = field.type;
            bind.buffer = &column.time;
            bind.buffer_length = sizeof column.time;
            break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            bindBytes(MYSQL_TYPE_BLOB);
            break;
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            bindBytes(MYSQL_TYPE_STRING);
            break;
        default:
            // A column type without a case fails the whole execution, before any row is handed
            // out.
            throw CMyException(E_FAIL, "E_FAIL", "mysql", __LINE__);
        }
    }

    static bool Convert(const MYSQL_FIELD &field, const Column &column, Value &out)
    {
        // The library reports a value's full length, which may exceed the buffer, so the smaller
        // number bounds the read. With 10 reported and 4 bytes held, 4 are used.
        const size_t length = std::min<size_t>(column.length, column.bytes.size());
        switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            out = mysqlconvert::DecimalFromText(column.bytes.data(), length);
            return true;
        case MYSQL_TYPE_TINY:
            out = Value::FromInt16(column.scalar.i8);
            return true;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            out = Value::FromInt16(column.scalar.i16);
            return true;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_INT24:
            out = Value::FromInt32(column.scalar.i32);
            return true;
        case MYSQL_TYPE_FLOAT:
            out = Value::FromFloat(column.scalar.f);
            return true;
        case MYSQL_TYPE_DOUBLE:
            out = Value::FromDouble(column.scalar.d);
            return true;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
            out = mysqlconvert::FromTimeRecord(field.type, column.time);
            return true;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            // TEXT and BLOB columns arrive under the same type codes, so the character set number
            // goes along to tell characters from raw bytes.
            out = mysqlconvert::TextOrBlob(field.charsetnr, column.bytes.data(), length);
            return true;
        default:
            return false;
        }
    }

    // Keeps the handle open while the destructor frees and resets it, even if the statement object
    // is already gone.
    std::shared_ptr<StatementRecord> m_record;
    MYSQL_STMT *m_stmt;
    int32_t m_affected;
    std::vector<MYSQL_FIELD> m_fields;
    std::vector<MYSQL_BIND> m_binds;
    std::deque<Column> m_columns;
};

} // namespace

// Collects bindings by index in the shared record and sends nothing until Execute. Bindings remain
// after an execution, so a repeated run needs only the changed ones, and ClearBindings forgets
// them.
class MySql::PreparedStmt : public sql::PreparedStmt {
public:
    explicit PreparedStmt(std::shared_ptr<StatementRecord> record) : m_record(std::move(record)) {}

    // Stores the address, not the value: the variable must live until Execute, which reads
    // whatever it holds then. With `set` false, an earlier address at this index is dropped.
    void BindVariable(uint32_t index, Tag tag, const void *address, bool set) override
    {
        StatementRecord::Binding binding;
        if (set) {
            binding.reference = true;
            binding.tag = tag;
            binding.address = address;
        }
        m_record->bindings[index] = binding;
    }
    // Keeps a copy of the value, so later changes to the caller's object have no effect, unlike
    // with BindVariable.
    void Bind(uint32_t index, const Value &value, bool set) override
    {
        StatementRecord::Binding binding;
        if (set)
            binding.value = value;
        m_record->bindings[index] = binding;
    }
    void ClearBindings() override { m_record->bindings.clear(); }
    void BindPointer(uint32_t index, Value *value) override { m_record->pointers[index] = value; }
    std::unique_ptr<Result> Execute() override;

    const StatementRecord &Record() const { return *m_record; }

private:
    std::shared_ptr<StatementRecord> m_record;
};

std::unique_ptr<Result> MySql::PreparedStmt::Execute()
{
    MYSQL_STMT *stmt = m_record->stmt;
    // Indexes without a binding, and those up to the stated count, are NULL. The list is never
    // shorter than the statement's own count: the library reads that many bindings.
    size_t count = m_record->bindings.empty() ? 0 : m_record->bindings.rbegin()->first + size_t(1);
    // For example, bindings at 0 and 2 give 3; with no stated count and four placeholders in the
    // text the list grows to 4, and parameters 1 and 3 go out as NULL.
    if (m_record->parameterCount >= 0)
        count = std::max(count, size_t(m_record->parameterCount));
    count = std::max(count, size_t(mysql_stmt_param_count(stmt)));
    std::vector<MYSQL_BIND> binds(count, MYSQL_BIND{});
    // Made at full size and kept until the function ends, because the bindings point into these
    // buffers while the statement executes.
    std::deque<ParameterBuffer> buffers(count);
    for (auto &bind : binds)
        bind.buffer_type = MYSQL_TYPE_NULL;
    for (const auto &[index, binding] : m_record->bindings) {
        // A bound variable is read here, on each execution, so the same statement can run in a
        // loop while its variables change.
        const Value value = binding.reference ? Value::FromReference(binding.tag, binding.address) : binding.value;
        BindParameter(value, binding.reference, binds[index], buffers[index]);
    }
    if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()))
        RaiseStatementError(stmt);
    try {
        if (mysql_stmt_execute(stmt))
            RaiseStatementError(stmt);
        auto result = std::make_unique<StatementResult>(m_record, int32_t(mysql_stmt_affected_rows(stmt)));
        const my_bool updateMaxLength = 1;
        // Must come before the rows are stored: storing then works out each column's longest
        // value, from which BindColumn sizes its buffers. Without it those lengths would be 0 and
        // each such buffer one byte.
        mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        // Brings all rows to the client, so other statements can use the connection while this
        // result is being read.
        if (mysql_stmt_store_result(stmt))
            RaiseStatementError(stmt);
        result->BindColumns();
        return result;
    } catch (...) {
        // The result's destructor frees and resets when it was made; before that, here.
        mysql_stmt_free_result(stmt);
        mysql_stmt_reset(stmt);
        throw;
    }
}

bool InitSqlLibrary()
{
    g_libraryStarted = mysql_library_init(0, nullptr, nullptr) == 0;
    return g_libraryStarted;
}

void ExitSqlLibrary()
{
    // The connection has to close while the library still works. A second call finds the flag
    // cleared and does not end the library twice.
    CloseSqlConnection();
    if (g_libraryStarted)
        mysql_library_end();
    g_libraryStarted = false;
}

MySql::MySql() = default;

MySql::~MySql()
{
    Close();
}

void MySql::Close()
{
    // The library detaches the statements prepared on this handle, so their records can still be
    // closed later; Owns answers false for them from now on.
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
}

bool MySql::Connect(const CString &host, unsigned port, const CString &user, const CString &password,
                    const CString &database, const char *socket)
{
    // An open session is given up first, so a failed attempt leaves the object unconnected and not
    // on its old session.
    Close();
    if (!g_libraryStarted || !(m_mysql = mysql_init(nullptr))) {
        ui::AfxMessageBox(CString(u"Unable to create a MySQL Session"));
        return false;
    }
    // The options only take effect when set between mysql_init and mysql_real_connect.
    const my_bool reconnect = 1;
    mysql_options(m_mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, kCharacterSet);
    for (const char *command : kInitCommands)
        mysql_options(m_mysql, MYSQL_INIT_COMMAND, command);
    mysql_options(m_mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxPacketBytes);
    mysql_options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(m_mysql, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    const std::string hostText = host.qstring().toStdString();
    const std::string userText = user.qstring().toStdString();
    const std::string passwordText = password.qstring().toStdString();
    const std::string databaseText = database.qstring().toStdString();
    if (mysql_real_connect(m_mysql, hostText.c_str(), userText.c_str(), passwordText.c_str(), databaseText.c_str(),
                           port, socket, kClientFlags))
        return true;
    // The message is built before Close, because the error number and text live in the handle that
    // Close frees.
    const CString message = mysql_errno(m_mysql) == kUnknownDatabase
                                ? CString(u"Database does not exist.")
                                : CString(u"Failed to connect to database: Error: %1\n")
                                      .qstring()
                                      .arg(QString::fromUtf8(mysql_error(m_mysql)));
    Close();
    ui::AfxMessageBox(message, MB_OK);
    return false;
}

unsigned long MySql::GetThreadId() const
{
    // The number changes when the library reconnects; 0 means not connected.
    return m_mysql ? mysql_thread_id(m_mysql) : 0;
}

void MySql::SetReconnect(bool on)
{
    const my_bool flag = on ? 1 : 0;
    if (m_mysql)
        mysql_options(m_mysql, MYSQL_OPT_RECONNECT, &flag);
}

void MySql::RaiseError(const std::string &cause) const
{
    // Without a handle there is no library error to read, so a general client error number is
    // used. Both paths throw, and callers rely on not coming back.
    if (!m_mysql)
        throw Error(CR_UNKNOWN_ERROR, "not connected", cause);
    throw Error(int32_t(mysql_errno(m_mysql)), mysql_error(m_mysql), cause);
}

void MySql::Begin()
{
    // A reconnect inside a transaction would go unnoticed: the server drops the earlier changes
    // with the lost session, and the later statements would take effect by themselves on the new
    // one. With it off, the next statement fails instead.
    SetReconnect(false);
    try {
        Server::Begin();
    } catch (...) {
        // No transaction began, so reconnection is restored before the error goes on.
        SetReconnect(true);
        throw;
    }
}

void MySql::Commit()
{
    // The destructor turns reconnection on after the commit, also when that throws. Until then it
    // stays off, so a lost session makes the commit fail and not succeed emptily on a fresh one.
    struct ReconnectAfter {
        MySql &server;
        ~ReconnectAfter() { server.SetReconnect(true); }
    } after{*this};
    Server::Commit();
}

void MySql::Rollback()
{
    // As in Commit, reconnection returns whether or not the rollback succeeds; if the session was
    // lost, the server has already undone the transaction.
    struct ReconnectAfter {
        MySql &server;
        ~ReconnectAfter() { server.SetReconnect(true); }
    } after{*this};
    Server::Rollback();
}

std::unique_ptr<Result> MySql::Execute(const std::string &sql)
{
    if (!m_mysql || mysql_real_query(m_mysql, sql.data(), sql.size()))
        RaiseError(StatementCause(sql));
    // Read before the rows are stored: for a query with a result set the library answers -1 here,
    // and the number of rows afterwards.
    const int32_t affected = int32_t(mysql_affected_rows(m_mysql));
    MYSQL_RES *result = mysql_store_result(m_mysql);
    // A null result is normal for a statement without columns, such as an UPDATE; with columns
    // expected, it means that storing the rows failed.
    if (!result && mysql_field_count(m_mysql) != 0)
        RaiseError(StatementCause(sql));
    return std::make_unique<QueryResult>(result, affected);
}

std::unique_ptr<sql::PreparedStmt> MySql::Prepare(const std::string &sql, int parameterCount)
{
    MYSQL_STMT *stmt = m_mysql ? mysql_stmt_init(m_mysql) : nullptr;
    if (!stmt)
        RaiseError(StatementCause(sql));
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size())) {
        // The error is taken out before the statement is closed, since closing frees its message.
        const Error error(int32_t(mysql_stmt_errno(stmt)), mysql_stmt_error(stmt), StatementCause(sql));
        mysql_stmt_close(stmt);
        throw error;
    }
    // The record owns `stmt` from here on and notes the session it belongs to.
    return std::make_unique<PreparedStmt>(
        std::make_shared<StatementRecord>(mysql_thread_id(m_mysql), stmt, parameterCount));
}

bool MySql::Owns(const sql::PreparedStmt &statement) const
{
    // A statement of another back end gives null here and is never owned.
    const auto *mine = dynamic_cast<const PreparedStmt *>(&statement);
    // A lost session has no socket until the next statement reconnects, and a reconnect detaches the
    // library's statements from the handle.
    return mine && m_mysql && mysql_get_socket(m_mysql) != MARIADB_INVALID_SOCKET &&
           mine->Record().threadId == mysql_thread_id(m_mysql) && mine->Record().stmt->mysql == m_mysql;
}

int32_t MySql::GetAffectedRows() const
{
    // The library's error answer has all bits set and comes out as -1.
    return m_mysql ? int32_t(uint32_t(mysql_affected_rows(m_mysql))) : 0;
}

uint64_t MySql::GetLastInsertId() const
{
    // The key belongs to the connection's latest statement, so it must be read before another one
    // runs.
    return m_mysql ? mysql_insert_id(m_mysql) : 0;
}

} // namespace sql

#pragma once
// What the program asks of a database: a server connection, prepared statements with their
// bindings, results read row by row, the back ends' error, and the transaction guard. Values
// travel only as bound parameters; statement texts come from the catalogue (sql/statements.h).
#include "sql/value.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace sql {

// A back end's failure: its error code and "<Back end> Error (code): text", followed by
// "; Cause: Statement \"<sql>\" " when the failing statement is known.
class Error : public std::exception {
public:
    Error(const char *backEnd, int32_t code, const std::string &text, const std::string &cause = {});
    int32_t GetCode() const noexcept { return m_code; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    int32_t m_code;
    std::string m_message;
};

// The cause naming a failing statement.
std::string StatementCause(const std::string &sql);

// The outcome of one execution. Destroying it releases the back end's result, so the statement can
// run again; only one result of a statement is read at a time.
class Result {
public:
    virtual ~Result() = default;
    // Whether the execution produced a result set.
    virtual bool IsOpen() const = 0;
    // Rows changed by the statement, taken when it ran.
    virtual int32_t GetAffectedRows() const = 0;
    // Columns of the result set, 0 without one.
    virtual int32_t GetColumnCount() const = 0;
    // Moves to the next row (the first call to the first); false when there is none. A fetch error
    // raises the back end's error.
    virtual bool Next() = 0;
    // Resets `value` to Null and reads the current row's column into it; false for NULL and for a
    // column type without a conversion. With no value it only tells whether the column is non-NULL.
    // An index at or beyond the column count raises CMyException E_INVALIDARG (SQLite: reads NULL).
    virtual bool GetValue(int column, Value *value) = 0;
    // The first column of the first row; Null without a result set or row, and with `unique` Null
    // when a second row exists.
    Value GetScalar(bool unique = false);
};

// Bindings are kept by 0-based parameter index until replaced or cleared; an index without one is
// sent as NULL.
class PreparedStmt {
public:
    virtual ~PreparedStmt() = default;
    // Binds the caller's variable of type `tag` at `address`, read only when the statement runs
    // (see Value::FromReference); with `set` false the parameter is NULL instead.
    virtual void BindVariable(uint32_t index, Tag tag, const void *address, bool set = true) = 0;
    // Binds a copy of `value`; with `set` false the parameter is NULL instead.
    virtual void Bind(uint32_t index, const Value &value, bool set = true) = 0;
    virtual void ClearBindings() = 0;
    // Records a pointer no back end reads; kept for the callers that hand one.
    virtual void BindPointer(uint32_t index, Value *value) = 0;
    // Runs the statement with the bindings; a failure raises the back end's error and leaves the
    // statement ready to run again.
    virtual std::unique_ptr<Result> Execute() = 0;
};

// One open connection, shared by every store through a shared pointer. The server also keeps the
// depth of the open Transaction guards, so that stores sharing it join one transaction.
class Server {
public:
    virtual ~Server() = default;
    // True for a file database; the argument is ignored.
    virtual bool IsEmbedded(int ignored) const = 0;
    // "START TRANSACTION", "COMMIT", "ROLLBACK", each one Execute; errors raise as any statement.
    virtual void Begin();
    virtual void Commit();
    virtual void Rollback();
    // Runs one statement without parameters; `sql` is sent unchanged.
    virtual std::unique_ptr<Result> Execute(const std::string &sql) = 0;
    // Compiles one statement meant to receive `parameterCount` parameters (-1: not stated).
    virtual std::unique_ptr<PreparedStmt> Prepare(const std::string &sql, int parameterCount = -1) = 0;
    // Whether `statement` was made by this connection and can still run on it.
    virtual bool Owns(const PreparedStmt &statement) const = 0;
    virtual int32_t GetAffectedRows() const = 0;
    virtual uint64_t GetLastInsertId() const = 0;
    // The name in UTF-8 with every backtick doubled, enclosed in backticks.
    virtual std::string QuoteIdentifier(const CString &name) const;

private:
    friend class Transaction;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};

// A guard over one transaction. The outermost guard on a server begins it and, at its Commit,
// commits it; inner guards join it (a second "START TRANSACTION" would commit the first half).
// A guard destroyed without Commit rolls the whole transaction back; what runs until the outer
// guards end is rolled back with them, and their Commit raises CMyException E_FAIL instead of
// committing it. The destructor never throws.
class Transaction {
public:
    explicit Transaction(Server &server);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Ends this guard's part; the outermost commits. A failing COMMIT rolls back and raises.
    void Commit();

private:
    void RollBackAll() noexcept;

    Server &m_server;
    bool m_done = false;
};

} // namespace sql

#pragma once
// sql::MySql: the server interface over MariaDB Connector/C, carrying the shared job database,
// and the start and end of the client library. Statements run as plain queries (text protocol) or
// as prepared statements; both read columns into sql::Value by the tables in mysqlconvert.h.
#include "sql/server.h"

#include <memory>
#include <string>

struct st_mysql;

namespace sql {

// Starts the client library once, before the first connection; false when it does not start.
bool InitSqlLibrary();
// Ends the client library at exit, closing the main connection first.
void ExitSqlLibrary();

class MySql : public Server {
public:
    class Error : public sql::Error {
    public:
        Error(int32_t code, const std::string &text, const std::string &cause = {})
            : sql::Error("MySQL", code, text, cause)
        {
        }
    };

    // Unconnected; Connect opens it.
    MySql();
    // Closes the connection when one is open.
    ~MySql() override;
    MySql(const MySql &) = delete;
    MySql &operator=(const MySql &) = delete;

    // Opens the connection (port 0: the library's default; `socket` for a local server, else none)
    // with character set utf8mb4, strict mode, automatic reconnect outside transactions, a 32 MiB
    // packet limit and time-outs (connect 10 s, read and write 60 s). On failure shows why in a
    // message box ("Database does not exist." for an unknown database) and answers false, leaving
    // it unconnected.
    bool Connect(const CString &host, unsigned port, const CString &user, const CString &password,
                 const CString &database, const char *socket = nullptr);
    bool IsConnected() const { return m_mysql != nullptr; }
    void Close();
    // The server's id of the current session; 0 when unconnected.
    unsigned long GetThreadId() const;

    bool IsEmbedded(int) const override { return false; }
    // While a transaction is open the library does not reconnect: a lost session has rolled back
    // on the server, and a new one would run the rest, or the COMMIT, outside the transaction.
    // The loss raises; Commit or Rollback turns reconnecting on again for the next statement.
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    std::unique_ptr<Result> Execute(const std::string &sql) override;
    std::unique_ptr<sql::PreparedStmt> Prepare(const std::string &sql, int parameterCount = -1) override;
    // True for a statement prepared on this session while the session lasts and the library has
    // not closed the statement: thread ids are reused by a restarted server, so the id alone does
    // not tell.
    bool Owns(const sql::PreparedStmt &statement) const override;
    int32_t GetAffectedRows() const override;
    uint64_t GetLastInsertId() const override;

    // A statement of this connection (its record is private to the back end).
    class PreparedStmt;

private:
    void SetReconnect(bool on);
    [[noreturn]] void RaiseError(const std::string &cause = {}) const;

    st_mysql *m_mysql = nullptr;
};

} // namespace sql

#pragma once
// sql::Sqlite: the server interface over a local SQLite database file, which holds a job's
// auxiliary image store beside it. Simple single statements; errors raise sql::Sqlite::Error
// ("Sqlite Error (code): text") without a box, which the caller's handler shows once.
#include "sql/server.h"

#include <memory>
#include <string>

struct sqlite3;

namespace sql {

// Opens `path` with SQLite's `flags` into `db` and sets the file's pragmas (journal mode DELETE,
// so that a crash mid-write leaves the file whole). Answers SQLite's code, 0 for success; `db` may
// need closing when it is not 0. A library that does not start raises Sqlite::Error.
int OpenSqliteFile(const CString &path, sqlite3 **db, int flags);

class Sqlite : public Server {
public:
    class Error : public sql::Error {
    public:
        Error(int32_t code, const std::string &text) : sql::Error("Sqlite", code, text) {}
    };

    // Creates the file when missing; null when it cannot be opened or created.
    static std::unique_ptr<Sqlite> Create(const CString &path);
    // Null when the file cannot be opened (a missing file is not created).
    static std::unique_ptr<Sqlite> Open(const CString &path, bool readOnly);
    // Closes the file once the last statement made here is gone.
    ~Sqlite() override;
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    bool IsEmbedded(int) const override { return true; }
    // "BEGIN": the Transaction guard works as on the server.
    void Begin() override;
    // Prepares and runs the first statement of `sql`; the result reads its rows.
    std::unique_ptr<Result> Execute(const std::string &sql) override;
    // Compiles the first statement of `sql` (the rest is ignored); the count is not used.
    std::unique_ptr<sql::PreparedStmt> Prepare(const std::string &sql, int parameterCount = -1) override;
    // True for a statement prepared on this file.
    bool Owns(const sql::PreparedStmt &statement) const override;
    // Not reported by this back end: -1.
    int32_t GetAffectedRows() const override { return -1; }
    uint64_t GetLastInsertId() const override;

    // A statement of this file (its record is private to the back end).
    class PreparedStmt;

private:
    explicit Sqlite(sqlite3 *db) : m_db(db) {}
    static std::unique_ptr<Sqlite> OpenWith(const CString &path, int flags);

    sqlite3 *m_db;
};

} // namespace sql

#pragma once
// The main thread's connection handle and CSqlConnection, a server with a bounded cache of its
// prepared statements keyed by their text, which also expands the placeholder shorthand "?:n".
#include "sql/mysql.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace sql {

using ConnectionHandle = std::shared_ptr<MySql>;

// The main thread's handle, an unconnected MySql on first use; it lives as long as the process.
// The database is used from the main thread only: elsewhere this raises CMyException E_FAIL.
ConnectionHandle &GetSqlConnection();
// Closes the main thread's connection when one was made (ExitSqlLibrary does, before the library
// ends under it); off the main thread it does nothing.
void CloseSqlConnection();

class CSqlConnection {
public:
    static constexpr size_t kCapacity = 64;

    explicit CSqlConnection(std::shared_ptr<Server> server);

    // The statement of `text` ready for binding, from the cache when this session prepared it.
    // Statements of an earlier session are dropped first. A text not cached is prepared with the
    // shorthand expanded; when the cache is full the least recently used entry makes room. A
    // failing prepare raises the back end's error and leaves the cache as it was.
    std::shared_ptr<PreparedStmt> Prepare(const std::string &text, int parameterCount = -1);
    // The low 32 bits of the key the last insert generated, signed, as decimal text; empty for 0.
    CString GetLastInsertId() const;
    Server &GetServer() const { return *m_server; }

    // Each "?:n" becomes n placeholders "?,?,…"; without digits or with 0 it is deleted. A count
    // above the server's limit of parameters raises CMyException E_INVALIDARG.
    static std::string ExpandShorthand(const std::string &text);

private:
    struct Entry {
        std::shared_ptr<PreparedStmt> statement;
        uint64_t lastUse = 0;
    };

    void DropForeignStatements();
    void EvictLeastRecentlyUsed();

    std::shared_ptr<Server> m_server;
    std::map<std::string, Entry> m_cache;
    // Counts uses, so that ages never tie nor wrap.
    uint64_t m_tick = 0;
};

} // namespace sql

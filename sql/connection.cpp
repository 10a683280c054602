/*
 * Keeps the main thread's one connection and caches prepared statements by their unexpanded text.
 * A lookup first asks the server whether the cached statement still belongs to its session; if
 * not, the stale entries go and the text is expanded and prepared anew. A use counter orders the
 * entries for eviction.
 */
#include "sql/connection.h"

#include "foundation/errors/myexception.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace sql {

namespace {

// The most parameters one statement of the server takes.
constexpr unsigned long kMaxParameters = 65535;
const char kShorthand[] = "?:";

bool OnMainThread()
{
    // Before the application object exists no thread counts as the main one, so GetSqlConnection
    // raises then too.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

ConnectionHandle &MainHandle()
{
    static ConnectionHandle main;
    return main;
}

} // namespace

ConnectionHandle &GetSqlConnection()
{
    if (!OnMainThread())
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    ConnectionHandle &main = MainHandle();
    if (!main)
        main = std::make_shared<MySql>();
    return main;
}

void CloseSqlConnection()
{
    if (OnMainThread() && MainHandle())
        MainHandle()->Close();
}

CSqlConnection::CSqlConnection(std::shared_ptr<Server> server) : m_server(std::move(server)) {}

std::string CSqlConnection::ExpandShorthand(const std::string &text)
{
    std::string out = text;
    size_t at = 0;
    // For example, "IN (?:3)" becomes "IN (?,?,?)".
    while ((at = out.find(kShorthand, at)) != std::string::npos) {
        size_t end = at + sizeof kShorthand - 1;
        unsigned long count = 0;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9') {
            count = count * 10 + unsigned(out[end] - '0');
            // Tested after each digit, so `count` stays far below overflow however long the number
            // is.
            if (count > kMaxParameters)
                throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
            ++end;
        }
        std::string placeholders;
        if (count > 0) {
            placeholders = "?";
            for (unsigned long i = 1; i < count; ++i)
                placeholders += ",?";
        }
        out.replace(at, end - at, placeholders);
        // Continues behind the inserted text, so it is not expanded again: "?:1:2" becomes "?:2"
        // and stays so.
        at += placeholders.size();
    }
    return out;
}

std::shared_ptr<PreparedStmt> CSqlConnection::Prepare(const std::string &text, int parameterCount)
{
    ++m_tick;
    auto found = m_cache.find(text);
    if (found != m_cache.end()) {
        if (m_server->Owns(*found->second.statement)) {
            // A hit returns the same object, with the bindings and the parameter count it already
            // has; `parameterCount` matters only for a new statement.
            found->second.lastUse = m_tick;
            return found->second.statement;
        }
        DropForeignStatements();
    }
    // Prepared before anything is evicted, so that an error here costs no cached statement.
    std::shared_ptr<PreparedStmt> statement = m_server->Prepare(ExpandShorthand(text), parameterCount);
    if (m_cache.size() >= kCapacity)
        EvictLeastRecentlyUsed();
    m_cache[text] = Entry{statement, m_tick};
    return statement;
}

void CSqlConnection::DropForeignStatements()
{
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = m_server->Owns(*it->second.statement) ? std::next(it) : m_cache.erase(it);
}

void CSqlConnection::EvictLeastRecentlyUsed()
{
    // This drops only the cache's share; a caller still holding the statement can go on using it.
    m_cache.erase(std::min_element(m_cache.begin(), m_cache.end(),
                                   [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; }));
}

CString CSqlConnection::GetLastInsertId() const
{
    // A key of 4294967295 gives "-1", and 4294967296 gives empty text because its low half is 0.
    const int32_t id = int32_t(uint32_t(m_server->GetLastInsertId()));
    return id == 0 ? CString() : CString(QString::number(id));
}

} // namespace sql

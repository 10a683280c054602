#include "sql/server.h"

#include "foundation/errors/myexception.h"
#include "sql/statements.h"

#include <QDebug>

namespace sql {

Error::Error(const char *backEnd, int32_t code, const std::string &text, const std::string &cause)
    : m_code(code), m_message(std::string(backEnd) + " Error (" + std::to_string(code) + "): " + text)
{
    if (!cause.empty())
        m_message += "; Cause: " + cause;
}

std::string StatementCause(const std::string &sql)
{
    return "Statement \"" + sql + "\" ";
}

Value Result::GetScalar(bool unique)
{
    if (!IsOpen() || GetColumnCount() == 0 || !Next())
        return {};
    Value value;
    GetValue(0, &value);
    if (unique && Next())
        return {};
    return value;
}

void Server::Begin()
{
    Execute(statements::kBeginTransaction);
}

void Server::Commit()
{
    Execute(statements::kCommit);
}

void Server::Rollback()
{
    Execute(statements::kRollback);
}

std::string Server::QuoteIdentifier(const CString &name) const
{
    std::string out = "`";
    for (char c : name.qstring().toStdString()) {
        out += c;
        if (c == '`')
            out += '`';
    }
    return out + "`";
}

Transaction::Transaction(Server &server) : m_server(server)
{
    if (m_server.m_transactionDepth == 0) {
        m_server.Begin();
        m_server.m_transactionFailed = false;
    }
    ++m_server.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (!m_done)
        RollBackAll();
}

void Transaction::Commit()
{
    if (m_done)
        return;
    if (m_server.m_transactionFailed) {
        // An inner guard rolled back: what ran since is undone too, not committed half.
        RollBackAll();
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    }
    m_done = true;
    if (--m_server.m_transactionDepth > 0)
        return;
    try {
        m_server.Commit();
    } catch (...) {
        m_server.m_transactionDepth = 1;
        RollBackAll();
        throw;
    }
}

void Transaction::RollBackAll() noexcept
{
    m_done = true;
    const bool outermost = --m_server.m_transactionDepth == 0;
    try {
        m_server.Rollback();
    } catch (const std::exception &e) {
        // A lost connection has rolled back on the server already; the loss was raised to the caller.
        qWarning() << "ROLLBACK failed:" << e.what();
    }
    m_server.m_transactionFailed = !outermost;
    if (outermost)
        return;
    // The outer guards are still open: what runs until they end must not commit statement by
    // statement, so it runs in a transaction of its own that they roll back.
    try {
        m_server.Begin();
    } catch (const std::exception &e) {
        qWarning() << "START TRANSACTION failed:" << e.what();
    }
}

} // namespace sql

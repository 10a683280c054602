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
    m_done = true;
    const bool outermost = --m_server.m_transactionDepth == 0;
    if (m_server.m_transactionFailed) {
        if (outermost)
            m_server.m_transactionFailed = false;
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    }
    if (!outermost)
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
    if (m_server.m_transactionFailed) {
        // An inner guard rolled back already: nothing of this transaction is left on the server.
        if (outermost)
            m_server.m_transactionFailed = false;
        return;
    }
    try {
        m_server.Rollback();
    } catch (const std::exception &e) {
        // A lost connection has rolled back on the server already; the loss was raised to the caller.
        qWarning() << "ROLLBACK failed:" << e.what();
    } catch (...) {
        qWarning() << "ROLLBACK failed";
    }
    m_server.m_transactionFailed = !outermost;
}

} // namespace sql

/*
 * Looks up and changes payment states and comments, and stores them in a job archive. A lookup
 * that finds no entry falls back to the assumed state or to an empty comment, so setting an object
 * back to that fallback erases its entry. ReadPayments takes fields in exactly the order in which
 * WritePayments puts them: assumed state, counted states, counted comments.
 */
#include "model/orders/payments.h"

bool CPayments::GetPaid(const CString &id) const
{
    const auto it = m_paid.find(id);
    return it == m_paid.end() ? m_assumedPaid : it->second != 0;
}

void CPayments::SetPaid(const CString &id, bool paid)
{
    // The comparison uses the assumption in force now. With "not paid" assumed, paying stores 1;
    // if the assumption later becomes "paid", that entry stays until the next call for the id.
    if (paid == m_assumedPaid)
        m_paid.erase(id);
    else
        m_paid[id] = paid ? 1 : 0;
}

CString CPayments::GetComment(const CString &id) const
{
    const auto it = m_comments.find(id);
    return it == m_comments.end() ? CString() : it->second;
}

void CPayments::SetComment(const CString &id, const CString &text)
{
    if (text.IsEmpty())
        m_comments.erase(id);
    else
        m_comments[id] = text;
}

void CPayments::Clear()
{
    m_assumedPaid = false;
    m_paid.clear();
    m_comments.clear();
}

void ReadPayments(Archive &ar, CPayments &payments)
{
    // Clearing comes before the schema check, so a read that fails there has already dropped the
    // old entries.
    payments.Clear();
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadByte(payments.m_assumedPaid);
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString id;
        BYTE state = 0;
        ReadId(ar, id);
        ar.ReadByte(state);
        payments.m_paid[id] = state;
    }
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString id, comment;
        ReadId(ar, id);
        ar.ReadString(comment);
        payments.m_comments[id] = comment;
    }
}

void WritePayments(Archive &ar, const CPayments &payments)
{
    ar.WriteSchema(0x0100);
    ar.WriteByte(BYTE(payments.m_assumedPaid));
    ar.WriteDword(LONG(payments.m_paid.size()));
    for (const auto &[id, state] : payments.m_paid) {
        WriteId(ar, id);
        ar.WriteByte(state);
    }
    ar.WriteDword(LONG(payments.m_comments.size()));
    for (const auto &[id, comment] : payments.m_comments) {
        WriteId(ar, id);
        ar.WriteString(comment);
    }
}

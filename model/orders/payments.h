#pragma once
// Which job objects (subjects, families, folders) have paid, with a payment comment per object.
// Only the exceptions to the job-wide assumed state are held. Objects are keyed by id text alone,
// so objects of different types with the same id share an entry.
#include "foundation/archive/archive.h"
#include "model/objectid.h"

#include <map>

class CPayments {
public:
    bool GetAssumedPaid() const { return m_assumedPaid; }
    // Entries are left as they are.
    void SetAssumedPaid(bool paid) { m_assumedPaid = paid; }

    bool GetPaid(const CString &id) const;
    void SetPaid(const CString &id, bool paid);
    CString GetComment(const CString &id) const;
    // An empty text removes the comment.
    void SetComment(const CString &id, const CString &text);
    // Assumed not paid, no entries.
    void Clear();

private:
    friend void ReadPayments(Archive &ar, CPayments &payments);
    friend void WritePayments(Archive &ar, const CPayments &payments);

    bool m_assumedPaid = true;
    std::map<CString, BYTE, IdLess> m_paid;
    std::map<CString, CString, IdLess> m_comments;
};

void ReadPayments(Archive &ar, CPayments &payments);
void WritePayments(Archive &ar, const CPayments &payments);

// CTheDocumentGQV, part: the job's notes (their stream is read and written in jobfilelayout.cpp).
#include "filestore/documentgqv.h"

void CTheDocumentGQV::SetJobNotes(const CString &notes)
{
    m_notes = notes;
    SetModified(GqvTopic::Notes);
}

// CTheDocumentGQV, part: the job's notes (their stream is read and written in jobfilelayout.cpp).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

// Stores the notes (even when unchanged), marks them for the next save and the job modified.
void CTheDocumentGQV::SetJobNotes(const CString &notes)
{
    d->m_notes = notes;
    SetModified(GqvTopic::Notes);
}

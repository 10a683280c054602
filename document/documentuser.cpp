/*
 * Ties an event receiver's attachment to its own lifetime, through a pointer that empties when the
 * document goes.
 */
#include "document/documentuser.h"

CTheDocumentUser::CTheDocumentUser(CTheDocument *document) : m_document(document)
{
    if (document)
        document->Attach(this);
}

CTheDocumentUser::~CTheDocumentUser()
{
    if (m_document)
        m_document->Detach(this);
}

CTheDocument *CTheDocumentUser::GetDocument() const
{
    return m_document.data();
}

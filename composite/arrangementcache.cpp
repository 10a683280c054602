/*
 * Forwards lookups and stores to the job document; a null document yields empty text, meaning a
 * miss.
 */
#include "composite/arrangementcache.h"
#include "document/document.h"

CString CArrangementCache::Lookup(const CString &key)
{
    return m_document ? m_document->GetCompositeArrangement(key) : CString();
}

void CArrangementCache::Store(const CString &key, const CString &text)
{
    if (m_document)
        m_document->AddCompositeArrangement(key, text);
}

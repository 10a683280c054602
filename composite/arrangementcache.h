#pragma once
// The arrangement cache of a composite page over the job document: answers are kept with the job
// (the database job keeps them in its arrangements table; a job file keeps none). The composite
// page names this class as its nested CCompositePage::ARRANGEMENT_CACHE.
#include "composite/arrangement.h"

class CTheDocument;

class CArrangementCache : public CArrangement::CACHE {
public:
    // Over the document, which may be null: then nothing is found and nothing kept.
    explicit CArrangementCache(CTheDocument *document) : m_document(document) {}

    CString Lookup(const CString &key) override;
    void Store(const CString &key, const CString &text) override;

private:
    CTheDocument *m_document;
};

#pragma once
// The base of frames and views that receive the job's events: made with a document, it attaches
// itself to the document's event source, and detaches again when it is destroyed. Derived classes
// override EventSink::OnEvent.
#include "document/document.h"
#include "foundation/events/eventsource.h"

#include <QPointer>

class CTheDocumentUser : public EventSink {
public:
    // Attaches to the document's events; a null document gives a user that receives nothing. When
    // attaching fails the exception passes on and nothing stays attached.
    explicit CTheDocumentUser(CTheDocument *document);
    // Detaches from the document when it still exists.
    ~CTheDocumentUser() override;

    // The document attached to; null when there was none or it has been destroyed since.
    virtual CTheDocument *GetDocument() const;

private:
    // Guarded: a user may outlive a short-lived document.
    QPointer<CTheDocument> m_document;
};

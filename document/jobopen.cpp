/*
 * Answers false for a null document, so callers need no check first.
 */
#include "document/jobopen.h"

#include "document/document.h"

bool IsJobOpen(const CTheDocument *document)
{
    return document && document->IsOpen();
}

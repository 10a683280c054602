// CTheDocument, part: the print queues and packs.
#include "document/document.h"

#include <QChar>

void CTheDocument::RaiseQueueKeyEvent(char16_t key, bool shift, int count)
{
    RaiseEvent(QueueKeyEvent(int(QChar(key).toUpper().unicode()), shift ? 1 : 0, count));
}

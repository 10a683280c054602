/*
 * Hooks the queue statistics command and the packages editor into the document layer, which then
 * calls them without depending on this one.
 */
#include "packs/packsstart.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "document/orders/defaultpackages.h"
#include "packs/packagesdlg.h"
#include "packs/queues/queuestatisticsdlg.h"

void StartPacks()
{
    CTheDocument::RegisterCommandBody(doccmd::kQueueStatistics, RunQueueStatistics);
    RegisterPackagesEditor(EditPackagesInDialog);
}

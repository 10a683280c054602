#include "orders/ordersstart.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "orders/online/onlinedownload.h"
#include "orders/online/ordersexport.h"

void StartOrders()
{
    CTheDocument::RegisterCommandBody(doccmd::kDownloadOrders, [](CTheDocument &document) {
        DownloadOnlineOrders(document, OnlineOrderRequestFromOptions());
    });
    CTheDocument::RegisterCommandBody(doccmd::kDownloadPoses, [](CTheDocument &document) {
        DownloadOnlinePoses(document, OnlineOrderRequestFromOptions());
    });
    CTheDocument::RegisterCommandBody(doccmd::kExportOrders, ExportOrders);
}

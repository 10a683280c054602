#pragma once
// The commands that fetch what the online ordering service holds for the open job: its orders with
// their customers, and the poses of its images. Each stores what it read, saves the job and only
// then acknowledges what the job now holds, so that after any failure the service offers the same
// data again. Both run on the main thread, blocking behind the busy box with the main window
// disabled; the box's Cancel ends the exchange at once and the command quietly, what was stored
// staying unsaved and unacknowledged.
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"

#include <QList>

class CTheDocument;

// Downloads the job's orders through `request`: the GET, the reader of the reply, the save, the
// acknowledgement (ReportOrdersProcessed). Raises DownloadOrdersBeginEvent and DownloadOrdersEndEvent
// once each whenever a job is open. Failures up to the reading are reported here and keep what
// was stored; later ones pass to the caller.
void DownloadOnlineOrders(CTheDocument &document, const COnlineOrderRequest &request);

// Downloads the poses of the job's images and sets those of images the job has; every pose read
// is acknowledged (ReportPosesProcessed) once the job is saved.
void DownloadOnlinePoses(CTheDocument &document, const COnlineOrderRequest &request);

// Tells the service which orders the job holds: a POST of "text/xml" to `jobPath` +
// "?setProcessed", one element per key in list order. An empty list sends nothing (status 200).
OnlineOrderReply ReportOrdersProcessed(const COnlineOrderRequest &request, const CString &jobPath,
                                       const QList<CString> &orderKeys);

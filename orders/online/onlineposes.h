#pragma once
// The poses the ordering service holds for images of a job, and the acknowledgement of those taken.
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"

#include <QByteArray>
#include <QList>

// One pose of one image, as the service names them.
struct OnlinePose {
    CString imageKey;
    CString pose;
};

// The "pose" elements of the "vzfimageposes" root in document order, a missing attribute giving an
// empty text; none without that root. Raises rapidxml::parse_error for a reply that is not well
// formed (see ReplyDocument).
QList<OnlinePose> ReadOnlinePoses(const QByteArray &reply);

// Tells the service which poses were taken: one POST of "text/xml" to `path` + "?setProcessed". An
// empty list sends nothing and answers status 200.
OnlineOrderReply ReportPosesProcessed(const COnlineOrderRequest &request, const CString &path,
                                      const QList<OnlinePose> &poses);

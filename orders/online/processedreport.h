#pragma once
// The acknowledgements of downloads: one XML document without line breaks, posted as "text/xml".
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"

#include <QStringList>

// Posts the UTF-8 bytes of the XML declaration, `<root>`, the `elements` (already escaped) and
// `</root>` to `path` + "?setProcessed". With no elements nothing is sent and the answer is a reply
// with status 200 and nothing else.
OnlineOrderReply PostProcessed(const COnlineOrderRequest &request, const CString &path, const QString &root,
                               const QStringList &elements);

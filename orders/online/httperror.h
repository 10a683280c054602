#pragma once
// The texts of an unsuccessful reply of the ordering service, and the box that shows one.
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

// "HTTP <code> - <reason>"; when the Content-Type is exactly "text/plain" (any case, no parameter)
// and the body is not empty, a blank line and the body follow. Reason and body are read as UTF-8.
CString FormatHttpError(const OnlineOrderReply &reply);

// Shows `message`, a blank line and FormatHttpError(reply) in a message box with the icon of
// `icon` (an MB_ICON* value); answers the box's result.
int ShowHttpError(const CString &message, const OnlineOrderReply &reply, UINT icon);

#pragma once
// Fetching one background picture of an offer from the ordering service.
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"

#include <QByteArray>

// GETs "vzf/offers/<offer>/backgrounds/<key>", the key as its Windows-1252 bytes percent-encoded.
// True with the picture's bytes in `bytes` when the status is exactly 200. Another status shows
// "Unable to read background from the server." with the reply (ShowHttpError, error icon); a key
// with a character Windows-1252 lacks is not sent (it would reach another key's picture) and the
// same message names it. A network failure is swallowed. False in those cases; `bytes` is then
// untouched. Raises what the request raises for an unusable address.
bool FetchOnlineBackground(const COnlineOrderRequest &request, const CString &offerKey, const CString &backgroundKey,
                           QByteArray &bytes);

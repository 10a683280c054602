#pragma once
// One retouch request of a job, as the stores hand it to the retouch page, with the date-time value
// (an OLE date with a state) its times are kept in.
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/text/datetime.h"
#include "platform/types.h"

// A date and time that may also be invalid or not set.
struct OrderDateTime {
    enum Status : LONG { Valid = 0, Invalid = 1, Null = 2 };

    DATE date = 0;
    Status status = Valid;
};

// Both null, or both valid and b strictly within half a second of a; invalid ones are never the same.
bool IsSameDateTime(const OrderDateTime &a, const OrderDateTime &b);

struct CRetouchRequest {
    CString key;
    OrderDateTime requestDate;
    CString orderKey;
    CString productKey;
    LONG status = 0;
    CObjectID target; // the image, subject, family or folder
    OrderDateTime lockedAt;
    CString lockedBy;
    OrderDateTime completedAt;
    CString completedBy;

    // All fields equal, the times by IsSameDateTime.
    friend bool operator==(const CRetouchRequest &a, const CRetouchRequest &b);
    friend bool operator!=(const CRetouchRequest &a, const CRetouchRequest &b) { return !(a == b); }
};

/*
 * Compares retouch requests field by field, allowing their times a small tolerance.
 */
#include "model/orders/retouchrequest.h"

bool IsSameDateTime(const OrderDateTime &a, const OrderDateTime &b)
{
    // Half a second in days.
    constexpr double halfSecond = 5.787037037037037e-6;
    if (a.status != b.status)
        return false;
    if (a.status == OrderDateTime::Null)
        return true;
    // Not transitive: of three times 0.4 seconds apart, the first matches the second and the
    // second the third, but the first and third, 0.8 seconds apart, differ.
    return a.status == OrderDateTime::Valid && b.date > a.date - halfSecond && b.date < a.date + halfSecond;
}

bool operator==(const CRetouchRequest &a, const CRetouchRequest &b)
{
    return a.key == b.key && IsSameDateTime(a.requestDate, b.requestDate) && a.orderKey == b.orderKey &&
           a.productKey == b.productKey && a.status == b.status && a.target == b.target &&
           IsSameDateTime(a.lockedAt, b.lockedAt) && a.lockedBy == b.lockedBy &&
           IsSameDateTime(a.completedAt, b.completedAt) && a.completedBy == b.completedBy;
}

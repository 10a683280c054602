/*
 * Checks when two retouch requests, and the times inside them, count as equal. One table fixes the
 * rule for times and applies each row twice: to IsSameDateTime directly and to two requests that
 * differ only in completedAt. A second table changes one other field at a time in a copy of a base
 * request and expects the copy to differ.
 */
#include "model/orders/retouchrequest.h"

#include <gtest/gtest.h>

namespace {

// Dates count in days, so one second is 1/86400 of a day and 45000.5 is a noon.
constexpr double kSecond = 1.0 / 86400;

TEST(RetouchRequest, TimesWithinHalfASecondAreTheSame)
{
    using S = OrderDateTime::Status;
    // The date matters only between valid times: two nulls match with dates 1 and 2, while two
    // invalid times differ even with the same date.
    struct Case {
        const char *what;
        OrderDateTime a, b;
        bool same;
    } cases[] = {
        {"0.4 s apart", {45000.5, S::Valid}, {45000.5 + 0.4 * kSecond, S::Valid}, true},
        {"0.4 s before", {45000.5, S::Valid}, {45000.5 - 0.4 * kSecond, S::Valid}, true},
        {"0.6 s apart", {45000.5, S::Valid}, {45000.5 + 0.6 * kSecond, S::Valid}, false},
        {"both null, dates differ", {1, S::Null}, {2, S::Null}, true},
        {"both invalid", {1, S::Invalid}, {1, S::Invalid}, false},
        {"null and valid", {1, S::Null}, {1, S::Valid}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsSameDateTime(c.a, c.b), c.same);
        CRetouchRequest x, y;
        x.completedAt = c.a;
        y.completedAt = c.b;
        EXPECT_EQ(x == y, c.same);
    }
}

TEST(RetouchRequest, EveryFieldTakesPart)
{
    CRetouchRequest base;
    base.key = "R1";
    base.target = CObjectID(6, "IMG_1");
    struct Case {
        const char *what;
        void (*change)(CRetouchRequest &);
    } cases[] = {
        {"key", [](CRetouchRequest &r) { r.key = "R2"; }},
        {"order key", [](CRetouchRequest &r) { r.orderKey = "O"; }},
        {"product key", [](CRetouchRequest &r) { r.productKey = "P"; }},
        {"status", [](CRetouchRequest &r) { r.status = 1; }},
        {"target type", [](CRetouchRequest &r) { r.target.type = 2; }},
        {"target id", [](CRetouchRequest &r) { r.target.id = "IMG_2"; }},
        {"request date", [](CRetouchRequest &r) { r.requestDate.date = 1; }},
        {"locked at", [](CRetouchRequest &r) { r.lockedAt.status = OrderDateTime::Null; }},
        {"locked by", [](CRetouchRequest &r) { r.lockedBy = "me"; }},
        {"completed by", [](CRetouchRequest &r) { r.completedBy = "me"; }},
    };
    // If a request were unequal to itself, for example through an invalid default time, every row
    // below would pass without testing its field.
    EXPECT_EQ(base, base);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CRetouchRequest changed = base;
        c.change(changed);
        EXPECT_NE(changed, base);
    }
}

} // namespace

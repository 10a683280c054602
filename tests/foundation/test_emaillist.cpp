/*
 * Checks IsValidEmailList with a table of texts: addresses are divided by a semicolon or a comma
 * without blanks, and an empty part makes the whole list invalid.
 */
#include "foundation/text/emaillist.h"

#include <gtest/gtest.h>

TEST(EmailList, Validity)
{
    // The text ending in a line break matters because some patterns accept one before their end.
    struct Case {
        const char *text;
        bool valid;
    } cases[] = {
        {"anna@example.com", true},
        {"anna@example.com;bo.b+x@mail.example.org", true},
        {"anna@example.com,bob@example.org", true},
        {"anna@example.com, bob@example.org", false}, // a blank after the separator
        {"anna@localhost", false},                    // no dot in the domain
        {"", false},
        {"anna@example.com;", false}, // an empty part
        {"anna@example.com\n", false},
        {"anna@-example.com", false},
        {"Anna.O'Neil@Example.COM", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEmailList(c.text), c.valid) << c.text;
}

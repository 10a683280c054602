#include "model/objectgid.h"

#include <gtest/gtest.h>

namespace {

struct GidRecord {
    CString id;
    std::string gid;
};

} // namespace

TEST(ObjectGid, MadeFromTheId)
{
    // Digests as Python's hashlib and urlsafe_b64encode give them.
    struct Case {
        CString id;
        std::string gid;
    } cases[] = {
        {"123", "ICy5YqxZB1uWSwcVLSNLcA"},
        {u"\u00E9", "NAaHdpRpHd0d-wrKVGgUBw"}, // digested from its ANSI byte E9
        {"A-21-characters-id-xx", "e0Oyowps_hS7BcJeh6kLfg"},
        {"ICy5YqxZB1uWSwcVLSNLcA", "ICy5YqxZB1uWSwcVLSNLcA"}, // 22 characters: already a key
        {u"\u00E9Cy5YqxZB1uWSwcVLSNLcA", "\xE9" "Cy5YqxZB1uWSwcVLSNLcA"}, // taken as its ANSI bytes
        {u"\u20ACCy5YqxZB1uWSwcVLSNLcA", "\x80" "Cy5YqxZB1uWSwcVLSNLcA"}, // the euro sign's code-page byte
        {u"ICy5YqxZB1uWSwcVLSNLc\u20AC", "ICy5YqxZB1uWSwcVLSNLc" "\x80"}, // the last unit counts as well
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeObjectGid(c.id), c.gid) << c.id.toUtf8();
}

TEST(ObjectGid, KeptInTheRecord)
{
    GidRecord made{"123", ""};
    EXPECT_EQ(GetObjectGid(made), "ICy5YqxZB1uWSwcVLSNLcA");
    EXPECT_EQ(made.gid, "ICy5YqxZB1uWSwcVLSNLcA");

    GidRecord given{"123", "given"};
    EXPECT_EQ(GetObjectGid(given), "given");
}

// The program-wide default copies rule in the profile, read back by python's json reader.
#include "model/groups/pagedefaults.h"

#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

namespace {

class PageDefaultsProfile : public SettingsTest {
protected:
    // The copies are one object for the whole program, so they are cleared here or a test's values
    // would reach the next one.
    void TearDown() override
    {
        PageDefaultsCopies().Clear();
        SettingsTest::TearDown();
    }
};

TEST_F(PageDefaultsProfile, ZeroAtStartAndTheHeldValuesWhenMissing)
{
    EXPECT_TRUE(PageDefaultsCopies().IsEmpty());
    LoadPageDefaults();
    EXPECT_TRUE(PageDefaultsCopies().IsEmpty());

    PageDefaultsCopies() = {2, 5, 1, 0};
    // Only one entry is stored: loading replaces the extra copies, 1 by 3, and leaves the held 2
    // and 5 alone.
    WriteProfileInt(u"Page Defaults", u"CopiesExtra", 3);
    LoadPageDefaults();
    EXPECT_EQ(PageDefaultsCopies().CopiesFrom, 2);
    EXPECT_EQ(PageDefaultsCopies().ExplicitCopies, 5);
    EXPECT_EQ(PageDefaultsCopies().ExtraCopies, 3);
}

TEST_F(PageDefaultsProfile, SavedEntriesWithoutTheReservedValue)
{
    // The -1 checks the sign: it is stored as the DWORD 0xFFFFFFFF and must come back as -1. The
    // 99 is the reserved value, which gets no entry.
    PageDefaultsCopies() = {3, 12, -1, 99};
    SavePageDefaults();
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Page Defaults']['values']
assert sorted(values) == ['CopiesCount', 'CopiesExtra', 'CopiesFrom'], values
assert values['CopiesFrom'] == {'type': 'REG_DWORD', 'data': 3}, values
assert values['CopiesCount'] == {'type': 'REG_DWORD', 'data': 12}, values
assert values['CopiesExtra'] == {'type': 'REG_DWORD', 'data': 0xFFFFFFFF}, values
)")));

    // Cleared first, so that the values compared below can come only from the profile and the
    // reserved value shows as 0.
    PageDefaultsCopies().Clear();
    LoadPageDefaults();
    EXPECT_EQ(PageDefaultsCopies().CopiesFrom, 3);
    EXPECT_EQ(PageDefaultsCopies().ExplicitCopies, 12);
    EXPECT_EQ(PageDefaultsCopies().ExtraCopies, -1);
    EXPECT_EQ(PageDefaultsCopies().Reserved, 0);
}

} // namespace

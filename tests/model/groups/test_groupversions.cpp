// The group versions: ids never reused, look-ups by id, position and code, and removal.
#include "foundation/errors/myexception.h"
#include "model/groups/group.h"

#include <gtest/gtest.h>

namespace {

CGroupVersion Coded(const char *code)
{
    CGroupVersion version;
    version.Code = code;
    return version;
}

// Ids are handed out from 1 in the order of the codes: {"A", "B", "C"} gives A id 1, B id 2 and C
// id 3, which the tests below count on.
CGroupVersions Versions(std::initializer_list<const char *> codes)
{
    CGroupVersions versions;
    for (const char *code : codes)
        versions.AddVersion(Coded(code));
    return versions;
}

} // namespace

TEST(GroupVersions, IdsAreNeverReused)
{
    CGroupVersions versions = Versions({"A", "B", "C"});
    versions.RemoveVersion(2);
    EXPECT_EQ(versions.AddVersion(Coded("D")), 4);
    EXPECT_EQ(versions.GetOrder(), (std::vector<LONG>{1, 3, 4}));
    // Positions count from 0 and close up after a removal: in the order {1, 3, 4}, id 4 stands at
    // position 2.
    EXPECT_EQ(versions.GetVersionAt(2).Code, "D");
    // A look-up by a removed id answers an empty version instead of raising an error, unlike a
    // look-up by position.
    EXPECT_EQ(versions.GetVersion(2).Code, "");

    // Clearing drops the versions but not the id counter: after ids 1 to 4 the next one is 5.
    versions.ClearVersions();
    EXPECT_EQ(versions.AddVersion(Coded("E")), 5);
}

TEST(GroupVersions, RemovalTakesEveryEntryAndPlace)
{
    CGroupVersions versions = Versions({"A", "B"});
    versions.RemoveVersion(9); // in neither: nothing changes
    EXPECT_EQ(versions.GetOrder(), (std::vector<LONG>{1, 2}));
    versions.RemoveVersion(1);
    EXPECT_EQ(versions.GetOrder(), (std::vector<LONG>{2}));
    EXPECT_EQ(versions.FindVersion("A"), 0);
}

TEST(GroupVersions, LookUpsById)
{
    CGroupVersions versions = Versions({"A"});
    versions.base.Description = "base";
    versions.SetVersion(0, Coded("zero")); // a map entry under 0 never hides the base
    EXPECT_EQ(versions.GetVersionById(0).Description, "base");
    EXPECT_EQ(versions.GetVersion(0).Code, "zero");
    EXPECT_EQ(versions.GetVersionById(1).Code, "A");
    EXPECT_EQ(versions.GetVersionById(7).Code, "");

    // A reference to a missing id enters the map only.
    versions.GetVersionRef(7).Code = "G";
    EXPECT_EQ(versions.GetVersion(7).Code, "G");
    EXPECT_EQ(versions.GetOrder(), (std::vector<LONG>{1}));
    versions.SetVersion(1, Coded("B"));
    EXPECT_EQ(versions.GetVersionAt(0).Code, "B");
}

TEST(GroupVersions, AnIndexOutsideTheOrderIsRefused)
{
    const CGroupVersions versions = Versions({"A", "B"});
    // 2 is the first index past two entries; size_t(-1) wraps to the largest size_t, which a check
    // made on index + 1 would let through.
    for (size_t index : {size_t(2), size_t(-1)}) {
        try {
            versions.GetVersionAt(index);
            ADD_FAILURE() << index;
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
}

TEST(GroupVersions, FindByCode)
{
    // Ids 1 to 4. "AB" and "ab" differ only in case, so each spelling must find id 2, the earlier
    // one.
    CGroupVersions versions = Versions({"", "AB", "x", "ab"});
    versions.base.Description = "base";
    versions.GetVersionRef(9).Code = "lost"; // in the map, not in the order
    versions.GetVersionRef(3);               // stays in the order with its code
    struct Case {
        const char *code;
        // 0 means not found. The empty code gives 0 although id 1 has one, and "lost" gives 0
        // because id 9 is not in the order.
        LONG id;
    } cases[] = {{"", 0}, {"ab", 2}, {"AB", 2}, {"aB", 2}, {"X", 3}, {"lost", 0}, {"none", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(versions.FindVersion(c.code), c.id) << c.code;
        const CGroupVersion found = versions.GetVersionByCode(c.code);
        // Id 0 falls back to the base, told apart by its description; the added versions have
        // none.
        EXPECT_EQ(found.Description, c.id == 0 ? "base" : "") << c.code;
        if (c.id != 0) {
            EXPECT_EQ(found.Code.CompareNoCase(c.code), 0) << c.code;
        }
    }
}

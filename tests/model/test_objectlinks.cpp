/*
 * Exercises three tables of links between ids, many-to-many, one-to-many and one-to-one, each of
 * which can be asked from either side. Most tests run a few edits on an empty table and then look
 * from both sides, since an edit that reaches one index but not the other shows only there. Others
 * fix the stored bytes, what reading does with repeated pairs and short or refused input, and how
 * member links are turned the right way round. The random tests compare a table with a plain list
 * of pairs, or a table that was read with one built by adding.
 */
#include "model/objectlinks.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/idstesting.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Lets an exception from the reader pass through, so it can stand inside EXPECT_THROW. The table
// belongs to the caller and can still be looked at after a failed read.
template <class Table, class Read> void ReadFrom(const std::string &hex, Table &table, Read read)
{
    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    read(ar, table);
}

// "00 01 01 31" for the bare id "1".
std::string Id(const std::string &text)
{
    return Written([&](Archive &ar) { WriteId(ar, CString(text.c_str())); });
}

} // namespace

TEST(ObjectLinksManyMany, InsertRemoveAndReverseLookUp)
{
    // Expected lists are joined with commas in the order the table returns them, and "" means no
    // partners. The list of all A names an A once for each of its links: two links of a1 and one
    // of a2 give "a1,a1,a2".
    struct Case {
        const char *what;
        std::function<void(CObjectLinksManyMany &)> steps;
        const char *bOfA1, *bOfA2, *aOfB1, *aOfB2, *allA;
    } cases[] = {
        {"links in the order of adding",
         [](auto &t) {
             // b2 goes in before b1, so the expected "b2,b1" tells the order of adding from a
             // sorted one.
             t.AddLink("a1", "b2");
             t.AddLink("a1", "b1");
             t.AddLink("a2", "b1");
         },
         "b2,b1", "b1", "a1,a2", "a1", "a1,a1,a2"},
        {"AddLink twice keeps one link",
         [](auto &t) {
             t.AddLink("a1", "b1");
             t.AddLink("a1", "b1");
         },
         "b1", "", "a1", "", "a1"},
        {"AddLinkUnchecked twice keeps two; RemoveLink removes one",
         [](auto &t) {
             // The unchecked form does not look for an existing link, so the pair is held twice;
             // one removal takes one entry from each index and the other still answers.
             t.AddLinkUnchecked("a1", "b1");
             t.AddLinkUnchecked("a1", "b1");
             t.RemoveLink("a1", "b1");
         },
         "b1", "", "a1", "", "a1"},
        {"RemoveLink leaves the other links of both sides",
         [](auto &t) {
             t.AddLink("a1", "b1");
             t.AddLink("a1", "b2");
             t.AddLink("a2", "b1");
             t.RemoveLink("a1", "b1");
         },
         "b2", "b1", "a2", "a1", "a1,a2"},
        {"a missing link changes nothing",
         [](auto &t) {
             t.AddLink("a1", "b1");
             // Both ids are known here but not linked to each other. In the next call "B1" differs
             // from "b1" in case only, which is enough to make it another link.
             t.RemoveLink("a2", "b1");
             t.RemoveLink("a1", "B1");
         },
         "b1", "", "a1", "", "a1"},
        {"RemoveA takes every link of A from both indexes",
         [](auto &t) {
             t.AddLink("a1", "b1");
             t.AddLink("a1", "b2");
             t.AddLink("a2", "b1");
             t.RemoveA("a1");
         },
         "", "b1", "a2", "", "a2"},
        {"RemoveB takes every link of B from both indexes",
         [](auto &t) {
             t.AddLink("a1", "b1");
             t.AddLink("a1", "b2");
             t.AddLink("a2", "b1");
             t.RemoveB("b1");
         },
         "b2", "", "", "a1", "a1"},
        {"Clear empties both indexes",
         [](auto &t) {
             t.AddLink("a1", "b1");
             t.Clear();
         },
         "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CObjectLinksManyMany table;
        c.steps(table);
        EXPECT_EQ(Joined(table.GetB("a1")), c.bOfA1);
        EXPECT_EQ(Joined(table.GetB("a2")), c.bOfA2);
        EXPECT_EQ(Joined(table.GetA("b1")), c.aOfB1);
        EXPECT_EQ(Joined(table.GetA("b2")), c.aOfB2);
        EXPECT_EQ(Joined(table.GetAllA()), c.allA);
        // The expected answer is taken from the list of a1's partners: the link exists exactly
        // when "b1" stands in that text.
        EXPECT_EQ(table.HasLink("a1", "b1"), std::string(c.bOfA1).find("b1") != std::string::npos);
    }
}

// Ids of equal value ("7", "07") share an index key but stay two texts: look-ups by a key see both,
// links are matched by their exact texts, and removing one of two equal links takes the first added.
TEST(ObjectLinksManyMany, EqualIdsDuplicatesAndCopies)
{
    CObjectLinksManyMany table;
    table.AddLinkUnchecked("1", "7");
    table.AddLinkUnchecked("2", "07");
    table.AddLinkUnchecked("1", "7");
    table.AddLink("3", "7");
    // The links so far are 1>7, 2>07, 1>7 and 3>7. The key "7" covers "07" as well, so all four
    // partners come back in the order of adding, the repeated "1" included.
    EXPECT_EQ(Joined(table.GetA("7")), "1,2,1,3");
    EXPECT_TRUE(table.HasLink("2", "07"));
    EXPECT_FALSE(table.HasLink("2", "7"));

    const CObjectLinksManyMany copy = table;
    // Takes the first 1>7 and leaves 2>07, 1>7, 3>7. Had the later one gone, the next look-up
    // would give "1,2,3" instead of "2,1,3".
    table.RemoveLink("1", "7");
    EXPECT_EQ(Joined(table.GetA("07")), "2,1,3");
    EXPECT_EQ(Joined(table.GetB("1")), "7");
    EXPECT_TRUE(table.HasLink("1", "7"));
    table.RemoveLink("1", "7");
    EXPECT_FALSE(table.HasLink("1", "7"));
    EXPECT_EQ(Joined(table.GetA("7")), "2,3");

    // The copy keeps its own links, in their order, and changes on its own.
    CObjectLinksManyMany other = copy;
    EXPECT_EQ(Joined(other.GetA("7")), "1,2,1,3");
    other.RemoveLink("2", "07");
    EXPECT_EQ(Joined(other.GetA("7")), "1,1,3");
    EXPECT_EQ(Joined(copy.GetA("7")), "1,2,1,3");
    std::vector<std::string> links;
    for (const auto &[a, b] : copy.GetLinks())
        links.push_back(a.qstring().toStdString() + ">" + b.qstring().toStdString());
    // Links are listed by A and keep each B's own spelling. Both 1>7 links now stand before 2>07,
    // though the second of them was added after it.
    EXPECT_EQ(links, (std::vector<std::string>{"1>7", "1>7", "2>07", "3>7"}));

    // A moved table keeps working; RemoveB takes the links of every spelling of the id.
    CObjectLinksManyMany moved = std::move(other);
    // "007" has the value 7, so the three links left in this table, two of 1 and one of 3, all go.
    // The table is then used again to show that its indexes are still in working order.
    moved.RemoveB("007");
    EXPECT_EQ(Joined(moved.GetAllA()), "");
    EXPECT_FALSE(moved.HasLink("1", "7"));
    moved.AddLink("1", "7");
    EXPECT_EQ(Joined(moved.GetA("7")), "1");
}

// Random adds and removals, copies and moves, against a recount of the links in their order of
// adding: every B's partners, under each spelling of equal ids, stay those links' A in that order.
TEST(ObjectLinksManyMany, PartnersOfBAfterRandomEditsEqualARecount)
{
    // "7" and "07" share a key while "x" and "X" do not, so the edits meet both equal ids with
    // different texts and texts that differ in case only. Six ids give 36 pairs, few enough for
    // repeated links to come up often in 3000 steps.
    const std::vector<CString> ids{"7", "07", "x", "X", "12", "a"};
    std::mt19937 random(104);
    const auto pick = [&] { return ids[random() % ids.size()]; };
    CObjectLinksManyMany table;
    std::vector<std::pair<CString, CString>> links; // (A, B) in the order of adding
    const auto equal = [](const CString &x, const CString &y) { return !IdLess()(x, y) && !IdLess()(y, x); };
    for (int step = 0; step < 3000; ++step) {
        const CString a = pick(), b = pick();
        // Of the eight values, two add unchecked, one adds checked, two remove a link, one clears
        // an A, one clears a B and one copies. Each edit is made to `links` as well, by the rule
        // the table is expected to follow.
        switch (random() % 8) {
        case 0:
        case 1:
            table.AddLinkUnchecked(a, b);
            links.emplace_back(a, b);
            break;
        case 2:
            // The search compares exact texts, as AddLink does: with 1>7 present, 1>07 is still a
            // new link.
            if (std::find(links.begin(), links.end(), std::make_pair(a, b)) == links.end())
                links.emplace_back(a, b);
            table.AddLink(a, b);
            break;
        case 3:
        case 4: {
            // The search stops at the first match, which is the link added earliest, the one
            // RemoveLink has to take.
            const auto link = std::find(links.begin(), links.end(), std::make_pair(a, b));
            if (link != links.end())
                links.erase(link);
            table.RemoveLink(a, b);
            break;
        }
        case 5:
            // Removing a whole side goes by key and not by text, so `equal` is used here:
            // RemoveA("7") also takes the links whose A is "07".
            links.erase(std::remove_if(links.begin(), links.end(), [&](const auto &l) { return equal(l.first, a); }),
                        links.end());
            table.RemoveA(a);
            break;
        case 6:
            links.erase(std::remove_if(links.begin(), links.end(), [&](const auto &l) { return equal(l.second, b); }),
                        links.end());
            table.RemoveB(b);
            break;
        default: {
            // Go on with a copy, or with the table moved elsewhere.
            CObjectLinksManyMany copy = table;
            // Odd steps pass on a further copy and even steps move the copy out. Either way the
            // table must go on with the same links in the same order, so `links` stays untouched.
            table = step % 2 ? copy : std::move(copy);
            break;
        }
        }
        // Looking up all six ids after each step reports the very edit that broke the index, and
        // an edit that disturbs the partners of some other B is caught too.
        for (const CString &id : ids) {
            std::vector<CString> expected;
            for (const auto &[linkA, linkB] : links)
                if (equal(linkB, id))
                    expected.push_back(linkA);
            ASSERT_EQ(Joined(table.GetA(id)), Joined(expected)) << "step " << step << ", B " << id.qstring().toStdString();
        }
    }
}

TEST(ObjectLinksOneMany, InsertRemoveAndReverseLookUp)
{
    // `ofM1` and `ofM2` are single partners, with "" for none. `allOne` names each one-side id
    // once, however many links it has: two links to o1 give "o1".
    struct Case {
        const char *what;
        std::function<void(CObjectLinksOneMany &)> steps;
        const char *ofM1, *ofM2, *manyOfO1, *manyOfO2, *allOne;
    } cases[] = {
        {"links and their reverse, in the order of adding",
         [](auto &t) {
             t.Set("m2", "o1");
             t.Set("m1", "o1");
         },
         "o1", "o1", "m2,m1", "", "o1"},
        {"a new partner replaces the old one on both sides",
         [](auto &t) {
             t.Set("m1", "o1");
             t.Set("m2", "o1");
             // m1 has to leave o1's reverse list as it enters that of o2; otherwise o1 would still
             // answer "m1,m2".
             t.Set("m1", "o2");
         },
         "o2", "o1", "m2", "m1", "o1,o2"},
        {"setting the partner it has changes nothing, not even the reverse order",
         [](auto &t) {
             t.Set("m1", "o1");
             t.Set("m2", "o1");
             // Taking the link out and adding it again would give the same partner but move m1
             // behind m2 in the reverse list, "m2,m1".
             t.Set("m1", "o1");
         },
         "o1", "o1", "m1,m2", "", "o1"},
        {"Remove takes the link from both indexes",
         [](auto &t) {
             t.Set("m1", "o1");
             t.Set("m2", "o1");
             t.Remove("m1");
             // m9 was never set; removing an unknown id leaves both indexes alone.
             t.Remove("m9");
         },
         "", "o1", "m2", "", "o1"},
        {"RemoveOne takes every link to that partner",
         [](auto &t) {
             t.Set("m1", "o1");
             t.Set("m2", "o1");
             t.Set("m3", "o2");
             t.RemoveOne("o1");
         },
         "", "", "", "m3", "o2"},
        {"Clear",
         [](auto &t) {
             t.Set("m1", "o1");
             t.Clear();
         },
         "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CObjectLinksOneMany table;
        c.steps(table);
        EXPECT_EQ(table.Get("m1"), c.ofM1);
        EXPECT_EQ(table.Get("m2"), c.ofM2);
        // A stored partner has a non-empty text in these cases, so the first character of the
        // expected text tells whether m1 should be contained.
        EXPECT_EQ(table.Contains("m1"), *c.ofM1 != 0);
        EXPECT_EQ(Joined(table.GetMany("o1")), c.manyOfO1);
        EXPECT_EQ(Joined(table.GetMany("o2")), c.manyOfO2);
        EXPECT_EQ(Joined(table.GetAllOne()), c.allOne);
    }
    CObjectLinksOneMany table;
    EXPECT_TRUE(table.IsEmpty());
    table.Set("m", "o");
    EXPECT_FALSE(table.IsEmpty());
}

TEST(ObjectLinksOneOne, InsertRemoveAndReverseLookUp)
{
    // The four look-ups read the two directions separately: B by a and c, A by b and d. They need
    // not mirror each other after a partner was replaced.
    struct Case {
        const char *what;
        std::function<void(CObjectLinksOneOne &)> steps;
        const char *bOfA, *bOfC, *aOfB, *aOfD;
        bool empty;
    } cases[] = {
        {"both sides", [](auto &t) { t.Set("a", "b"); }, "b", "", "a", "", false},
        {"a former partner's entry stays",
         [](auto &t) {
             t.Set("a", "b");
             // Overwrites a's partner and adds d's entry but does not clean up b, so b and d both
             // answer "a" while a answers "d".
             t.Set("a", "d");
         },
         "d", "", "a", "a", false},
        {"RemoveA takes the partner's entry",
         [](auto &t) {
             t.Set("a", "b");
             t.Set("c", "d");
             // Only a is named, yet b's entry must go as well, while the pair c and d stays.
             t.RemoveA("a");
         },
         "", "d", "", "c", false},
        {"RemoveB takes the partner's entry",
         [](auto &t) {
             t.Set("a", "b");
             t.RemoveB("b");
             // An id without an entry is passed over; the table has been empty since the removal
             // before.
             t.RemoveB("x");
         },
         "", "", "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CObjectLinksOneOne table;
        c.steps(table);
        EXPECT_EQ(table.GetB("a"), c.bOfA);
        EXPECT_EQ(table.GetB("c"), c.bOfC);
        EXPECT_EQ(table.GetA("b"), c.aOfB);
        EXPECT_EQ(table.GetA("d"), c.aOfD);
        EXPECT_EQ(table.IsEmpty(), c.empty);
    }
}

TEST(ObjectLinks, StoredForms)
{
    // An empty table is still written in full: the schema word and a four-byte count of 0, low
    // byte first.
    CObjectLinksManyMany manyMany;
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksManyMany(ar, manyMany); }), "00 01 00 00 00 00");
    manyMany.AddLink("10", "x");
    manyMany.AddLink("9", "y");
    manyMany.AddLink("10", "a");
    const std::string manyManyBytes = "00 01 03 00 00 00 " + Id("9") + " " + Id("y") + " " + Id("10") + " " + Id("x") +
                                      " " + Id("10") + " " + Id("a");
    // The expected text above is built with WriteId, so it would follow a change in how ids are
    // stored. Comparing it with literal bytes keeps such a change from going unnoticed.
    EXPECT_EQ(manyManyBytes,
              "00 01 03 00 00 00 00 01 01 39 00 01 01 79 00 01 02 31 30 00 01 01 78 00 01 02 31 30 00 01 01 61");
    // Pairs go out by A in id order, so 9 comes before 10 although it was added later. The two
    // links of 10 keep their order of adding, x before a.
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksManyMany(ar, manyMany); }), manyManyBytes);

    CObjectLinksOneMany oneMany;
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksOneMany(ar, oneMany); }), "00 01 00 00 00 00");
    // Set in the opposite of the expected order: the number "2" is written before the text "B".
    oneMany.Set("B", "o");
    oneMany.Set("2", "o");
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksOneMany(ar, oneMany); }),
              "00 01 02 00 00 00 " + Id("2") + " " + Id("o") + " " + Id("B") + " " + Id("o"));

    CObjectLinksOneOne oneOne;
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksOneOne(ar, oneOne); }), "00 01 00 00 00 00");
    // Here too the first side decides the order, so f1 goes out before f2 whatever their partners
    // are.
    oneOne.Set("f2", "i1");
    oneOne.Set("f1", "i2");
    EXPECT_EQ(Written([&](Archive &ar) { WriteObjectLinksOneOne(ar, oneOne); }),
              "00 01 02 00 00 00 " + Id("f1") + " " + Id("i2") + " " + Id("f2") + " " + Id("i1"));
}

TEST(ObjectLinks, ReadingRebuildsBothIndexes)
{
    // A pair stored twice is held twice by the many-to-many table.
    CObjectLinksManyMany manyMany;
    // Reading replaces what the table held; this link must be gone afterwards.
    manyMany.AddLink("old", "old");
    ReadFrom("00 01 02 00 00 00 " + Id("a") + " " + Id("b") + " " + Id("a") + " " + Id("b"), manyMany,
             ReadObjectLinksManyMany);
    EXPECT_EQ(Joined(manyMany.GetB("a")), "b,b");
    EXPECT_EQ(Joined(manyMany.GetA("b")), "a,a");
    EXPECT_TRUE(manyMany.GetB("old").empty());

    // A many-side id named twice keeps its last partner; the reverse index holds both pairs.
    CObjectLinksOneMany oneMany;
    // Unlike two calls of Set, reading does not take m out of o1's reverse list when the second
    // pair gives it another partner. Callers of GetMany can therefore meet an id whose Get names
    // someone else.
    ReadFrom("00 01 02 00 00 00 " + Id("m") + " " + Id("o1") + " " + Id("m") + " " + Id("o2"), oneMany,
             ReadObjectLinksOneMany);
    EXPECT_EQ(oneMany.Get("m"), "o2");
    EXPECT_EQ(Joined(oneMany.GetMany("o1")), "m");
    EXPECT_EQ(Joined(oneMany.GetMany("o2")), "m");
    // Taking the stale reverse pair away leaves the link.
    oneMany.RemoveOne("o1");
    // RemoveOne works through o1's reverse list, which still names m, but m's own entry says o2
    // and has to survive.
    EXPECT_EQ(oneMany.Get("m"), "o2");

    // One-to-one: each side created or overwritten.
    CObjectLinksOneOne oneOne;
    // Gives what two calls of Set would: a ends with c, while b's older entry goes on naming a.
    ReadFrom("00 01 02 00 00 00 " + Id("a") + " " + Id("b") + " " + Id("a") + " " + Id("c"), oneOne,
             ReadObjectLinksOneOne);
    EXPECT_EQ(oneOne.GetB("a"), "c");
    EXPECT_EQ(oneOne.GetA("b"), "a");
    EXPECT_EQ(oneOne.GetA("c"), "a");
}

TEST(ObjectLinks, ReadFailures)
{
    // Feeds a schema word of 0x0200 to a reader. A try block is used in place of EXPECT_THROW
    // because the text of the exception is checked as well as its type.
    const auto badSchema = [](const std::function<void(Archive &)> &read, const char *file) {
        QByteArray bytes = Bytes("00 02 00 00 00 00");
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        try {
            read(ar);
            ADD_FAILURE() << "no exception";
        } catch (const Archive::BadSchema &e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    };
    CObjectLinksManyMany manyMany;
    CObjectLinksOneMany oneMany;
    CObjectLinksOneOne oneOne;
    // The message has to contain the file name and the number in brackets exactly as given here,
    // so a reader that reports another place fails this test.
    badSchema([&](Archive &ar) { ReadObjectLinksManyMany(ar, manyMany); }, "objectlinksmanymany.cpp(160)");
    badSchema([&](Archive &ar) { ReadObjectLinksOneMany(ar, oneMany); }, "objectlinksonemany.cpp(167)");
    badSchema([&](Archive &ar) { ReadObjectLinksOneOne(ar, oneOne); }, "objectlinksoneone.cpp(111)");

    // A short count or id ends the read; what was read stays.
    EXPECT_THROW(ReadFrom("00 01 02 00", manyMany, ReadObjectLinksManyMany), Archive::EndOfFile);
    // The count promises two pairs, but the second breaks off after the length 5 of its first id.
    // The complete pair a and b has already entered the table by then.
    EXPECT_THROW(
        ReadFrom("00 01 02 00 00 00 " + Id("a") + " " + Id("b") + " 00 01 05", oneMany, ReadObjectLinksOneMany),
        Archive::EndOfFile);
    EXPECT_EQ(oneMany.Get("a"), "b");
}

TEST(ObjectLinks, MemberLinksAreWrittenMemberFirstAndReadInEitherOrder)
{
    // Groups g1, g2; members m1, m2, m3 (the ids that `isMember` knows).
    const auto isMember = [](const CString &id) { return id.Left(1) == CString("m"); };
    // Both images hold the same three links, m1 and m2 in g1 and m2 in g2, with the two ids of
    // each pair exchanged.
    const std::string memberFirst = "00 01 03 00 00 00 " + Id("m1") + " " + Id("g1") + " " + Id("m2") + " " + Id("g1") +
                                    " " + Id("m2") + " " + Id("g2");
    const std::string groupFirst = "00 01 03 00 00 00 " + Id("g1") + " " + Id("m1") + " " + Id("g1") + " " + Id("m2") +
                                   " " + Id("g2") + " " + Id("m2");
    struct Case {
        // ReadMemberLinks settles one order for the whole table by asking `isMember` about the
        // ids, then keeps groups as A and members as B. In the last case two pairs speak for
        // member first and one for group first. With x and y alone nothing speaks for either, so x
        // is taken as the group and y is its member.
        const char *what;
        std::string stored;
        const char *membersOfG1, *groupsOfM2, *membersOfX;
    } cases[] = {
        {"member first", memberFirst, "m1,m2", "g1,g2", ""},
        {"group first, as files were written before", groupFirst, "m1,m2", "g1,g2", ""},
        {"a pair that cannot be told follows the table",
         "00 01 02 00 00 00 " + Id("m1") + " " + Id("g1") + " " + Id("x") + " " + Id("y"), "m1", "", ""},
        {"no side can be told: read group first", "00 01 01 00 00 00 " + Id("x") + " " + Id("y"), "", "", "y"},
        {"more member-first pairs than group-first ones decide",
         "00 01 03 00 00 00 " + Id("m1") + " " + Id("g1") + " " + Id("m2") + " " + Id("g1") + " " + Id("g2") + " " +
             Id("m3"),
         "m1,m2", "g1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CObjectLinksManyMany links;
        // A link from before the read, which must not be mixed with the stored ones.
        links.AddLink("stale", "m1");
        QByteArray bytes = Bytes(c.stored);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        ReadMemberLinks(ar, links, isMember);
        EXPECT_EQ(Joined(links.GetB("g1")), c.membersOfG1);
        EXPECT_EQ(Joined(links.GetA("m2")), c.groupsOfM2);
        EXPECT_EQ(Joined(links.GetB("x")), c.membersOfX);
        EXPECT_TRUE(links.GetB("stale").empty());
    }

    // Written by member, each member's groups in the order of adding.
    CObjectLinksManyMany links;
    // m2 is added before m1, and to g2 before g1: members are sorted on writing, while the groups
    // of one member are not.
    links.AddLink("g2", "m2");
    links.AddLink("g1", "m1");
    links.AddLink("g1", "m2");
    EXPECT_EQ(Written([&](Archive &ar) { WriteMemberLinks(ar, links); }),
              "00 01 03 00 00 00 " + Id("m1") + " " + Id("g1") + " " + Id("m2") + " " + Id("g2") + " " + Id("m2") +
                  " " + Id("g1"));
    EXPECT_EQ(Written([&](Archive &ar) { WriteMemberLinks(ar, CObjectLinksManyMany()); }), "00 01 00 00 00 00");

    // The many-to-many reader's failures.
    CObjectLinksManyMany failing;
    QByteArray bad = Bytes("00 02 00 00 00 00");
    ArchiveMemory badAr(bad.data(), ULONG(bad.size()));
    EXPECT_THROW(ReadMemberLinks(badAr, failing, isMember), Archive::BadSchema);
    QByteArray shortCount = Bytes("00 01 02 00");
    ArchiveMemory shortAr(shortCount.data(), ULONG(shortCount.size()));
    EXPECT_THROW(ReadMemberLinks(shortAr, failing, isMember), Archive::EndOfFile);
}

// A read table answers as the table its stored pairs make when added in turn: partners in the order
// of adding under every spelling of equal ids, each removal taking the link it took there. Many
// pairs out of order, with runs of equal keys, so that an index sorted without keeping the order of
// equal keys shows.
TEST(ObjectLinks, ReadTablesAnswerAsAddingTheStoredPairsInTurn)
{
    // Nine ids make 81 possible pairs, so 200 draws are bound to repeat some. "7" and "07" add
    // runs of equal keys, and the empty id is linked like the others.
    const std::vector<CString> ids{"7", "07", "x", "X", "12", "a", "g10", "g9", ""};
    std::mt19937 random(82);
    std::vector<std::pair<CString, CString>> pairs;
    for (int i = 0; i < 200; ++i)
        pairs.emplace_back(ids[random() % ids.size()], ids[random() % ids.size()]);
    // Writes the pairs in the order given. WriteObjectLinksManyMany would sort them by A first,
    // and the reader would then not meet input that is out of order.
    const auto storedOf = [](const std::vector<std::pair<CString, CString>> &links) {
        return Written([&](Archive &ar) {
            ar.WriteSchema(0x0100);
            ar.WriteDword(LONG(links.size()));
            for (const auto &[first, second] : links) {
                WriteId(ar, first);
                WriteId(ar, second);
            }
        });
    };
    const std::string stored = storedOf(pairs);
    const auto linksOf = [](const CObjectLinksManyMany &t) {
        std::string text;
        for (const auto &[a, b] : t.GetLinks())
            text += a.qstring().toStdString() + ">" + b.qstring().toStdString() + " ";
        return text;
    };
    // Compares the links as listed by A, the look-ups from both sides, and the bytes written by
    // member, which walk the table in the order of B.
    const auto expectSame = [&](const CObjectLinksManyMany &read, const CObjectLinksManyMany &added) {
        EXPECT_EQ(linksOf(read), linksOf(added));
        for (const CString &id : ids) {
            EXPECT_EQ(Joined(read.GetA(id)), Joined(added.GetA(id))) << "B " << id.qstring().toStdString();
            EXPECT_EQ(Joined(read.GetB(id)), Joined(added.GetB(id))) << "A " << id.qstring().toStdString();
        }
        EXPECT_EQ(Written([&](Archive &ar) { WriteMemberLinks(ar, read); }),
                  Written([&](Archive &ar) { WriteMemberLinks(ar, added); }));
    };

    CObjectLinksManyMany added;
    // The unchecked form is needed because the reader keeps repeated pairs; AddLink would drop
    // them and the tables would differ.
    for (const auto &[a, b] : pairs)
        added.AddLinkUnchecked(a, b);
    CObjectLinksManyMany read;
    ReadFrom(stored, read, ReadObjectLinksManyMany);
    expectSame(read, added);
    // Removals in another order than adding: each takes the same entries from both tables.
    for (size_t i = 0; i < pairs.size(); i += 3) {
        // Steps through the list by 21, wrapping at 200: positions 0, 21, 42 and so on up to 189,
        // then 10. Where a pair is held more than once, both tables must give up the same one of
        // its entries.
        const auto &[a, b] = pairs[(i * 7) % pairs.size()];
        read.RemoveLink(a, b);
        added.RemoveLink(a, b);
    }
    expectSame(read, added);
    // "07" stands for "7" too, so links under either spelling go. "x" below leaves those of "X" in
    // place.
    read.RemoveA("07");
    added.RemoveA("07");
    read.RemoveB("x");
    added.RemoveB("x");
    expectSame(read, added);

    // Stored member first (members are the ids not starting with "g"): the table of the swapped pairs.
    const std::vector<CString> groups{"g10", "g9", "g010"};
    // Takes the ids in front of "g10", which leaves out both groups and the empty id at the end of
    // the list.
    const std::vector<CString> memberIds(ids.begin(), std::find(ids.begin(), ids.end(), CString("g10")));
    std::vector<std::pair<CString, CString>> memberPairs;
    for (int i = 0; i < 200; ++i)
        memberPairs.emplace_back(memberIds[random() % memberIds.size()], groups[random() % groups.size()]);
    // Adding group and member in turn gives the table that reading must arrive at after it has
    // exchanged the two sides.
    CObjectLinksManyMany swapped;
    for (const auto &[member, group] : memberPairs)
        swapped.AddLinkUnchecked(group, member);
    CObjectLinksManyMany members;
    QByteArray bytes = Bytes(storedOf(memberPairs));
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    // The result is false for this table, which is stored member first. The predicate knows
    // members by what they are not, so an id starting with "g" is a group.
    EXPECT_FALSE(ReadMemberLinks(ar, members, [](const CString &id) { return id.Left(1) != CString("g"); }));
    expectSame(members, swapped);

    // One-to-many: the last partner of each many-side id; every pair in the reverse index.
    CObjectLinksOneMany setInTurn;
    // Removing first makes each Set a new link, so the partner of the last pair stands, as it does
    // after reading.
    for (const auto &[many, one] : pairs) {
        setInTurn.Remove(many);
        setInTurn.Set(many, one);
    }
    CObjectLinksOneMany oneMany;
    ReadFrom(stored, oneMany, ReadObjectLinksOneMany);
    for (const CString &id : ids) {
        EXPECT_EQ(oneMany.Get(id), setInTurn.Get(id)) << id.qstring().toStdString();
        // The reverse side is counted from the pairs themselves. `setInTurn` cannot serve here,
        // because it dropped the replaced links that a read table still lists.
        std::vector<CString> everyMany;
        for (const auto &[many, one] : pairs)
            if (!IdLess()(one, id) && !IdLess()(id, one))
                everyMany.push_back(many);
        EXPECT_EQ(Joined(oneMany.GetMany(id)), Joined(everyMany)) << id.qstring().toStdString();
    }
}

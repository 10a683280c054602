// The names view's working copy: place counts, equality, and the placed-subjects map against a
// recount after random edits.
#include "groups/names/groupnamesworkingcopy.h"

#include "foundation/errors/myexception.h"
#include "groups/groupidhash.h"
#include "tests/groups/grouppagetest.h"
#include "tests/groups/placedsubjectstest.h"

#include <QHash>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using POSITION = CGroupNames::POSITION;
using Place = CGroupNamesWorkingCopy::Place;

// A typed-name place; prefix and suffix are empty unless given.
POSITION Text(const char *text, const char *prefix = "", const char *suffix = "")
{
    POSITION p;
    p.Type = POSITION::TypeText;
    p.Text = text;
    p.Prefix = prefix;
    p.Suffix = suffix;
    return p;
}

using groupstest::LookedUpPlaces;
using groupstest::RecountPlaces;

// Row 0: subject s1, empty, text, empty, empty.
CGroupNamesWorkingCopy MixedRow()
{
    CGroupNamesWorkingCopy copy;
    // Setting a place beyond the end of a row lengthens it: the text at 2 leaves place 1 empty,
    // and the count of 5 adds two empty places after it.
    copy.SetPosition(0, 0, SubjectPosition("s1"));
    copy.SetPosition(0, 2, Text("Ann"));
    copy.SetPositionCount(0, 5);
    // Clears the mark left by the set-up, so that a test sees only what its own edit does.
    copy.SetModified(false);
    return copy;
}

TEST(GroupNamesWorkingCopy, PositionCountNeverDropsANonEmptyPlace)
{
    // `asked` is the count requested and `set` the one expected. The result is the larger of
    // `asked` and 3, since the last filled place of MixedRow has index 2: asking for 2 gives 3,
    // and asking for 4 gives 4.
    struct Case {
        const char *what;
        UINT asked;
        UINT set;
    } const cases[] = {
        {"below the text place stops after it", 2, 3},
        {"zero keeps up to the text place", 0, 3},
        {"above the text place drops empties", 4, 4},
        {"the same count", 5, 5},
        {"more places are empty", 8, 8},
        {"the largest count the store keeps", CGroupNamesWorkingCopy::kMaxPositions,
         CGroupNamesWorkingCopy::kMaxPositions},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CGroupNamesWorkingCopy copy = MixedRow();
        EXPECT_EQ(copy.SetPositionCount(0, c.asked), c.set);
        EXPECT_EQ(copy.GetPositionCount(0), c.set);
        // This holds for the case that asks for 5 as well, so setting an unchanged count also
        // marks the copy as modified.
        EXPECT_TRUE(copy.IsModified());
        EXPECT_EQ(copy.GetPosition(0, 0).SubjectKey, CString("s1"));
        EXPECT_EQ(copy.GetPosition(0, 2).Text, CString("Ann"));
        // The row ends in an empty place unless it was cut down to 3, where the text place is the
        // last.
        EXPECT_EQ(copy.GetPosition(0, c.set - 1).Type == POSITION::TypeEmpty, c.set != 3);
    }
}

TEST(GroupNamesWorkingCopy, CountAboveTheStoreLimitIsRefusedAndChangesNothing)
{
    CGroupNamesWorkingCopy copy = MixedRow();
    // The limit itself is accepted in the test above; one more throws. The refusal must come
    // before any change, so the count and the modified mark are as they were.
    EXPECT_THROW(copy.SetPositionCount(0, CGroupNamesWorkingCopy::kMaxPositions + 1), CMyException);
    EXPECT_EQ(copy.GetPositionCount(0), 5u);
    EXPECT_FALSE(copy.IsModified());
}

TEST(GroupNamesWorkingCopy, CountOfANewRowCreatesIt)
{
    CGroupNamesWorkingCopy copy = MixedRow();
    // MixedRow has row 0 alone, so asking for places in row 2 also creates row 1, which gets no
    // places.
    EXPECT_EQ(copy.SetPositionCount(2, 3), 3u);
    EXPECT_EQ(copy.GetRowCount(), 3u);
    EXPECT_EQ(copy.GetPositionCount(1), 0u);
    EXPECT_EQ(copy.GetRowDescription(2), CString());
    EXPECT_EQ(copy.Build().GetRow(2).Type, 0);
}

TEST(GroupNamesWorkingCopy, TypedCounts)
{
    // Spaces around the number and leading zeros are accepted. Signs, exponents, inner spaces,
    // non-ASCII digits and blank input are refused, as is 10000, one above the largest accepted
    // case.
    struct Case {
        const char *text;
        bool read;
        UINT count;
    } const cases[] = {
        {"3", true, 3},
        {" 12 ", true, 12},
        {"0", true, 0},
        {"9999", true, 9999},
        {"0042", true, 42},
        {"10000", false, 0},
        {"-1", false, 0},
        {"+3", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"1e3", false, 0},
        {"99999999999", false, 0},
        {"3 4", false, 0},
        {"\xd9\xa3", false, 0} /* Arabic-Indic three */,
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A marker value none of the cases parse to: after a refusal it must still be 77, so
        // callers can keep their previous count.
        UINT count = 77;
        EXPECT_EQ(ParsePositionCount(c.text, count), c.read);
        EXPECT_EQ(count, c.read ? c.count : 77u);
    }
}

TEST(GroupNamesWorkingCopy, PlaceEquality)
{
    // Which fields count depends on the type: none for an empty place, the text with prefix and
    // suffix for a typed name, and the key with prefix and suffix for a subject.
    POSITION empty;
    POSITION emptyWithText = empty;
    emptyWithText.Text = "left over";
    POSITION subject = SubjectPosition("s1");
    POSITION subjectWithText = subject;
    subjectWithText.Text = "ignored";
    POSITION subjectPrefixed = subject;
    subjectPrefixed.Prefix = "Dr";
    POSITION odd;
    // A type other than empty, text or subject. Two such places compare equal although their
    // subject keys differ.
    odd.Type = 7;
    POSITION oddOther = odd;
    oddOther.SubjectKey = "x";
    struct Case {
        const char *what;
        POSITION a, b;
        bool equal;
    } const cases[] = {
        {"two empties", empty, emptyWithText, true},
        {"empty and text", empty, Text(""), false},
        {"same texts", Text("A", "p", "s"), Text("A", "p", "s"), true},
        {"text differs", Text("A"), Text("B"), false},
        {"prefix differs", Text("A", "p"), Text("A", "q"), false},
        {"suffix differs", Text("A", "", "s"), Text("A", "", "t"), false},
        {"subject text ignored", subject, subjectWithText, true},
        {"other subject", subject, SubjectPosition("s2"), false},
        {"subject prefix", subject, subjectPrefixed, false},
        {"unknown type", odd, oddOther, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PositionsEqual(c.a, c.b), c.equal);
        // Equality has to give the same answer with the operands exchanged.
        EXPECT_EQ(PositionsEqual(c.b, c.a), c.equal);
    }
}

TEST(GroupNamesWorkingCopy, LoadAndBuildKeepRowsInOrder)
{
    CGroupNames names;
    names.Clear();
    names.AddRow("Back", 3);
    names.AddPosition(0, SubjectPosition("s1"));
    names.AddPosition(0, Text("Ann", "Dr", "Jr"));
    names.AddRow("Front", 0);
    names.AddPosition(1, SubjectPosition("s1"));
    CGroupNamesWorkingCopy copy;
    // Marked as modified beforehand, so the check after Load proves that loading clears the mark.
    copy.SetModified(true);
    copy.Load(names);
    EXPECT_FALSE(copy.IsModified());
    // The subject stands once in each row, so being placed twice is judged over the whole group
    // and not row by row.
    EXPECT_TRUE(copy.IsPlacedTwice("s1"));
    EXPECT_EQ(LookedUpPlaces(copy), RecountPlaces(copy));

    const CGroupNames built = copy.Build();
    ASSERT_EQ(built.GetRowCount(), 2u);
    EXPECT_EQ(built.GetRow(0).Description, CString("Back"));
    EXPECT_EQ(built.GetRow(0).Type, 3);
    EXPECT_EQ(built.GetPosition(0, 1).Prefix, CString("Dr"));
    EXPECT_EQ(built.GetPosition(1, 0).SubjectKey, CString("s1"));
}

TEST(GroupNamesWorkingCopy, MovedDownThenEmptiedIsNoLongerPlaced)
{
    CGroupNamesWorkingCopy copy = MixedRow();
    // The swap must move the map's entry along with the subject. An entry left at place 0 would
    // keep s1 placed after place 1 is emptied, and would make it count twice once it is entered at
    // place 3.
    copy.SwapPositions(0, 0, 1);
    EXPECT_EQ(copy.GetPosition(0, 1).SubjectKey, CString("s1"));
    copy.SetPosition(0, 1, POSITION());
    EXPECT_FALSE(copy.IsPlaced("s1"));
    copy.SetPosition(0, 3, SubjectPosition("s1"));
    EXPECT_FALSE(copy.IsPlacedTwice("s1"));
}

TEST(GroupNamesWorkingCopy, RemovingASubjectEmptiesItInEveryRow)
{
    CGroupNamesWorkingCopy copy = MixedRow();
    // Setting place 4 of a new row gives that row five places, four of them empty.
    copy.SetPosition(1, 4, SubjectPosition("s1"));
    copy.SetPosition(1, 0, SubjectPosition("s2"));
    copy.SetModified(false);
    const std::vector<Place> emptied = copy.RemoveSubject("s1");
    // One place in each row was emptied; the places are returned to the caller.
    EXPECT_EQ(emptied.size(), 2u);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_FALSE(copy.IsPlaced("s1"));
    EXPECT_EQ(copy.GetPosition(0, 0).Type, POSITION::TypeEmpty);
    EXPECT_EQ(copy.GetPosition(1, 4).Type, POSITION::TypeEmpty);
    // Removing a subject empties its places without closing the gap, so the row keeps its five
    // places.
    EXPECT_EQ(copy.GetPositionCount(1), 5u);
    EXPECT_TRUE(copy.IsPlaced("s2"));
}

TEST(GroupNamesWorkingCopy, InsertDeleteAndRowMovesCarryTheSubjects)
{
    CGroupNamesWorkingCopy copy = MixedRow();
    copy.SetPosition(1, 1, SubjectPosition("s2"));
    // Row 0 becomes empty, s1, empty, Ann, empty, empty: six places, with the subject shifted to
    // 1.
    copy.InsertPosition(0, 0);
    EXPECT_EQ(copy.GetPosition(0, 1).SubjectKey, CString("s1"));
    // The indexes refer to the row as it was before the call, and 40, past the end, is ignored.
    // Dropping 0 and 2 leaves s1, Ann and two empties, hence the count of 4.
    copy.DeletePositions(0, {0, 2, 40});
    EXPECT_EQ(copy.GetPositionCount(0), 4u);
    EXPECT_EQ(copy.GetPosition(0, 0).SubjectKey, CString("s1"));
    EXPECT_EQ(copy.GetPosition(0, 1).Text, CString("Ann"));
    copy.SwapRows(0, 1);
    EXPECT_EQ(copy.GetPosition(1, 0).SubjectKey, CString("s1"));
    EXPECT_EQ(LookedUpPlaces(copy), RecountPlaces(copy));
    // After the swap row 0 is the one with s2, so removing it drops s2 and moves s1 up from row 1
    // to row 0. The map's row numbers must follow.
    copy.RemoveRow(0);
    EXPECT_EQ(copy.GetRowCount(), 1u);
    EXPECT_FALSE(copy.IsPlaced("s2"));
    EXPECT_EQ(LookedUpPlaces(copy), RecountPlaces(copy));
}

// 2,000 random edits of places and rows, subjects drawn from `ids`; after each the map equals a
// recount.
void RandomEditsKeepTheMapInStep(const std::vector<CString> &ids)
{
    // A fixed seed repeats the same edits on each run, so the edit number in a failure message can
    // be reached again.
    std::mt19937 random(122);
    // Yields 0 to n - 1, so n must be at least 1; the callers add 1 to a count that may be zero.
    const auto pick = [&](UINT n) { return UINT(std::uniform_int_distribution<UINT>(0, n - 1)(random)); };
    CGroupNamesWorkingCopy copy;
    for (int edit = 0; edit < 2000; ++edit) {
        // One of four rows, which may not exist yet or may have been removed, so edits of absent
        // rows are covered as well.
        const UINT row = pick(4);
        // Ranges up to one past the end: a row of five places gives 0 to 5, and an empty one 0 or
        // 1.
        const UINT position = pick(std::max(copy.GetPositionCount(row), 1u) + 1);
        switch (pick(8)) {
        case 0:
        case 1:
            copy.SetPosition(row, position, SubjectPosition(ids[pick(UINT(ids.size()))]));
            break;
        case 2:
            copy.SetPosition(row, position, pick(2) ? Text("T") : POSITION());
            break;
        case 3:
            copy.SetPositionCount(row, pick(8));
            break;
        case 4:
            copy.InsertPosition(row, position);
            break;
        case 5:
            // The two indexes may be equal, unsorted or beyond the end of the row.
            copy.DeletePositions(row, {position, pick(6)});
            break;
        case 6:
            copy.SwapPositions(row, position, pick(copy.GetPositionCount(row) + 1));
            break;
        default:
            // Rows are swapped in two draws out of three and removed in one, so the copy is not
            // emptied too often to build up repeats.
            if (pick(3))
                copy.SwapRows(row, pick(4));
            else
                copy.RemoveRow(row);
        }
        // Comparing after each edit stops at the first one that breaks the map, instead of showing
        // a difference at the end.
        ASSERT_EQ(LookedUpPlaces(copy), RecountPlaces(copy)) << "after edit " << edit;
        for (const CString &id : ids) {
            const auto recount = RecountPlaces(copy);
            const auto counted =
                std::count_if(recount.begin(), recount.end(), [&](const auto &e) { return e.first == id; });
            // The counts are asked for separately because they are calls of their own, which could
            // disagree with the map's listed places.
            ASSERT_EQ(copy.GetPlacedCount(id), size_t(counted)) << "after edit " << edit;
            ASSERT_EQ(copy.IsPlacedTwice(id), counted > 1) << "after edit " << edit;
        }
    }
}

TEST(GroupNamesWorkingCopy, PlacedSubjectsEqualARecountAfterRandomEdits)
{
    std::vector<CString> ids;
    // With just six subjects the same one is soon placed several times, which exercises the
    // repeated entries.
    for (int i = 0; i < 6; ++i)
        ids.push_back(CString(std::to_string(i).c_str()));
    RandomEditsKeepTheMapInStep(ids);
}

// Two subject ids the map hashes alike, found among random ones (a 32-bit hash repeats within
// about 100,000 of them).
std::vector<CString> IdsSharingAHash()
{
    constexpr int kLetters = 12;
    // The fixed seed makes the same ids come up on each run. For an evenly spread 32-bit hash,
    // 100,000 ids form about 5 billion pairs, so roughly one pair is expected to match.
    std::mt19937 random(5);
    QHash<uint, QString> seen;
    for (;;) {
        QString id;
        for (int i = 0; i < kLetters; ++i)
            id += QChar('a' + int(random() % 26));
        const uint hash = GroupIdHash(id);
        const auto found = seen.constFind(hash);
        // Drawing the same id again would also find its hash, so the ids themselves must differ
        // for the pair to count. The loop ends only with such a pair.
        if (found != seen.constEnd() && *found != id)
            return {CString(*found), CString(id)};
        seen.insert(hash, id);
    }
}

// Subjects whose ids share a hash are still told apart: placed, placed twice and their places.
TEST(GroupNamesWorkingCopy, IdsSharingAHashAreToldApart)
{
    const std::vector<CString> ids = IdsSharingAHash();
    ASSERT_NE(ids[0], ids[1]);
    CGroupNamesWorkingCopy copy;
    // ids[1] stands at 0 and 2 with ids[0] between them. Matching by hash alone would report three
    // places for either id.
    copy.SetPosition(0, 0, SubjectPosition(ids[1]));
    copy.SetPosition(0, 1, SubjectPosition(ids[0]));
    copy.SetPosition(0, 2, SubjectPosition(ids[1]));
    EXPECT_TRUE(copy.IsPlacedTwice(ids[1]));
    EXPECT_FALSE(copy.IsPlacedTwice(ids[0]));
    ASSERT_EQ(copy.GetPlacedCount(ids[0]), 1u);
    EXPECT_EQ(*copy.GetPlaces(ids[0]).first, (Place{0, 1}));
    // One place of ids[1] is left. Its count must fall to one without disturbing the entry of
    // ids[0], which has the same hash.
    copy.SetPosition(0, 0, POSITION());
    EXPECT_FALSE(copy.IsPlacedTwice(ids[1]));
    EXPECT_TRUE(copy.IsPlaced(ids[0]));
    RandomEditsKeepTheMapInStep(ids);
}

// A loaded group, whose places are entered all at once, tells "placed twice" apart for ids that share
// a hash, whichever of them is the one placed twice, and for every id when none is.
TEST(GroupNamesWorkingCopy, ALoadedGroupTellsPlacedTwice)
{
    const std::vector<CString> alike = IdsSharingAHash();
    // `places` are the subjects in the order they are entered, `twice` those expected to repeat
    // and `once` the others. `once` must not be empty, as its first id is used for the edit after
    // the load.
    struct Case {
        const char *name;
        std::vector<CString> places;
        std::vector<CString> twice;
        std::vector<CString> once;
    };
    const Case cases[] = {
        {"none twice", {"a", "b", alike[0], "c"}, {}, {"a", "b", alike[0], "c"}},
        {"the first of the pair twice", {alike[0], "a", alike[1], alike[0]}, {alike[0]}, {alike[1], "a"}},
        {"the second of the pair twice", {alike[1], alike[0], "a", alike[1]}, {alike[1]}, {alike[0], "a"}},
        {"both twice", {alike[1], alike[0], alike[0], alike[1], "a"}, {alike[0], alike[1]}, {"a"}},
        {"one three times among others", {"a", "b", "a", "c", "a"}, {"a"}, {"b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CGroupNames names;
        names.Clear();
        // The places over two rows, a typed name between them.
        for (size_t i = 0; i < c.places.size(); ++i) {
            // Even indexes go to row 0 and odd ones to row 1. For the first id of the pair at
            // indexes 0 and 3, this puts its two places in different rows.
            const UINT row = UINT(i % 2);
            if (names.GetRowCount() <= row)
                names.AddRow(CString("Row"), 0);
            names.AddPosition(row, SubjectPosition(c.places[i]));
            names.AddPosition(row, Text("T"));
        }
        CGroupNamesWorkingCopy copy;
        copy.Load(names);
        for (const CString &id : c.twice)
            EXPECT_TRUE(copy.IsPlacedTwice(id)) << id.qstring().toStdString();
        for (const CString &id : c.once)
            EXPECT_FALSE(copy.IsPlacedTwice(id)) << id.qstring().toStdString();
        EXPECT_FALSE(copy.IsPlacedTwice("not placed"));
        // A change after the load is answered as well.
        copy.SetPosition(0, copy.GetPositionCount(0), SubjectPosition(c.once.front()));
        // Writing at the row's count appends a place, so an id that was placed once now has two
        // places, and the answer from the load must not be kept.
        EXPECT_TRUE(copy.IsPlacedTwice(c.once.front()));
    }
}

// A loaded group, whose places are entered all at once: two subjects that share a hash, placed
// alternately a few or many times among others, are found at their own places in row order.
TEST(GroupNamesWorkingCopy, ALoadedGroupFindsEachSubjectsPlacesInOrder)
{
    const std::vector<CString> alike = IdsSharingAHash();
    // In the mixed rows below, each id of the pair ends up with exactly this many places.
    for (const UINT each : {2u, 3u, 40u}) {
        SCOPED_TRACE(each);
        CGroupNames names;
        names.Clear();
        for (UINT r = 0; r < 2; ++r) {
            const UINT row = names.AddRow(CString("Row"), 0);
            for (UINT p = 0; p < each; ++p) {
                // Row 1 starts with the other id of the pair. With 3 per row, row 0 holds the
                // first, second and first, and row 1 the second, first and second: three of each.
                names.AddPosition(row, SubjectPosition(alike[(p + r) % 2]));
                names.AddPosition(row, SubjectPosition(CString(std::to_string(p).c_str())));
                names.AddPosition(row, Text("T"));
            }
        }
        CGroupNamesWorkingCopy copy;
        copy.Load(names);
        EXPECT_EQ(LookedUpPlaces(copy), RecountPlaces(copy));
        for (const CString &id : alike) {
            const auto places = copy.GetPlaces(id);
            ASSERT_EQ(size_t(places.second - places.first), size_t(each));
            EXPECT_TRUE(copy.IsPlacedTwice(id));
            // Sorted by row and then by position within the row.
            EXPECT_TRUE(std::is_sorted(places.first, places.second, [](const Place &a, const Place &b) {
                return a.row != b.row ? a.row < b.row : a.position < b.position;
            })) << "in the order they came in";
        }
    }
}

// A loaded group is put in the order of its ids' hashes only at its first look-up: whichever call
// comes first after a load (a second load over the first's working space included), the places
// found and "placed twice" match a recount. Many subjects, some placed two or three times, the
// pair of ids sharing a hash among them.
TEST(GroupNamesWorkingCopy, AnyFirstCallAfterALoadSeesEveryPlace)
{
    const std::vector<CString> alike = IdsSharingAHash();
    std::vector<CString> ids;
    CGroupNames names;
    names.Clear();
    constexpr UINT kRows = 6;
    constexpr int kSubjects = 400;
    for (UINT r = 0; r < kRows; ++r)
        names.AddRow(CString("Row"), 0);
    for (int i = 0; i < kSubjects; ++i) {
        const CString id(std::to_string(i).c_str());
        ids.push_back(id);
        // Ids 7, 57, 107 and so on are placed three times, ids 4, 13, 22 and so on twice, and the
        // rest once; the first rule wins where both apply. The cases below rely on 13, 7 and 1
        // falling in these classes.
        const int times = i % 50 == 7 ? 3 : i % 9 == 4 ? 2 : 1;
        // Repeats of an id go to rows three apart: "13" is put in rows 1 and 4, and "7" in rows 1,
        // 4 and 1 again.
        for (int t = 0; t < times; ++t)
            names.AddPosition(UINT(i * 7 + t * 3) % kRows, SubjectPosition(id));
    }
    names.AddPosition(1, SubjectPosition(alike[0]));
    // The second id of the pair enters row 4 before row 2, so the order of adding is not the order
    // of the rows.
    names.AddPosition(4, SubjectPosition(alike[1]));
    names.AddPosition(2, SubjectPosition(alike[1]));
    ids.insert(ids.end(), alike.begin(), alike.end());
    // A group whose ids other than "0" and the pair are placed once: loaded first, its repeats
    // must not be seen in the group loaded after it.
    CGroupNames before;
    before.Clear();
    before.AddRow(CString("Row"), 0);
    // Here the first id of the pair is placed twice and the second once, the reverse of `names`,
    // and "7" is placed once instead of three times. Answers left over from this group would
    // therefore be wrong for the next.
    for (const CString &id : {CString("4"), CString("7"), CString("4"), alike[0], alike[1], alike[0]})
        before.AddPosition(0, SubjectPosition(id));

    // `first` is the call made straight after the load, before anything else has looked up a
    // place.
    struct Case {
        const char *name;
        std::function<void(CGroupNamesWorkingCopy &)> first;
    };
    const Case cases[] = {
        {"places of a subject placed twice",
         [](CGroupNamesWorkingCopy &c) { EXPECT_EQ(c.GetPlacedCount("13"), 2u); }},
        {"placed twice, for one placed three times",
         [](CGroupNamesWorkingCopy &c) { EXPECT_TRUE(c.IsPlacedTwice("7")); }},
        {"placed twice, for one placed once", [](CGroupNamesWorkingCopy &c) { EXPECT_FALSE(c.IsPlacedTwice("1")); }},
        {"placed twice, for the one of the pair placed once",
         [&alike](CGroupNamesWorkingCopy &c) { EXPECT_FALSE(c.IsPlacedTwice(alike[0])); }},
        {"a subject entered", [](CGroupNamesWorkingCopy &c) { c.SetPosition(3, 0, SubjectPosition("5")); }},
        {"a subject emptied", [](CGroupNamesWorkingCopy &c) { c.SetPosition(0, 1, POSITION()); }},
        {"a subject removed", [](CGroupNamesWorkingCopy &c) { c.RemoveSubject("57"); }},
        {"a place inserted", [](CGroupNamesWorkingCopy &c) { c.InsertPosition(2, 0); }},
        {"rows swapped", [](CGroupNamesWorkingCopy &c) { c.SwapRows(0, 5); }},
    };
    for (const bool reloaded : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reloaded ? ", after another group" : ""));
            CGroupNamesWorkingCopy copy;
            if (reloaded) {
                copy.Load(before);
                // This look-up makes the first group go through its own ordering, so the second
                // load starts from a copy that has already been used.
                EXPECT_TRUE(copy.IsPlacedTwice("4"));
            }
            copy.Load(names);
            c.first(copy);
            // LookedUpPlaces does look-ups itself, so it must come after the case's own call or
            // that call would no longer be the first.
            ASSERT_EQ(LookedUpPlaces(copy), RecountPlaces(copy));
            const auto recount = RecountPlaces(copy);
            for (const CString &id : ids) {
                const auto counted =
                    std::count_if(recount.begin(), recount.end(), [&](const auto &e) { return e.first == id; });
                ASSERT_EQ(copy.IsPlacedTwice(id), counted > 1) << id.qstring().toStdString();
            }
        }
}

} // namespace

namespace {

class StoreGroupNamesTest : public grouppagetest::GroupPageTest {};

TEST_F(StoreGroupNamesTest, AutoCopyLinksSubjectsFromElsewhere)
{
    // The subjects cover four situations: at home in the group's room, at home in another folder,
    // at home there but already linked into the room, and made without a folder.
    const CString other = folder("Room 2");
    const CString home = subject("Ann", "Home", room);
    const CString away = subject("Ben", "Away", other);
    const CString linked = subject("Cid", "Linked", other);
    document->AddItemToFolder(linked, room);
    const CString loose = subject("Dee", "Loose");
    // The pass without copying comes first and shows that storing names alone adds no links to the
    // room.
    for (const bool autoCopy : {false, true}) {
        SCOPED_TRACE(autoCopy ? "auto copy" : "no copy");
        const CString key = group(room, "Class", base(""));
        CGroupNamesWorkingCopy copy;
        copy.SetRowDescription(0, "Back");
        UINT place = 0;
        // `away` is listed twice, so linking also meets a subject it has already handled.
        for (const CString &id : {home, away, linked, loose, away})
            copy.SetPosition(0, place++, SubjectPosition(id));
        copy.SetPosition(1, 1, Text("Eve", "Mrs"));
        StoreGroupNames(*document, key, copy, autoCopy);

        EXPECT_EQ(document->GetItemFolders(away, room), autoCopy);
        EXPECT_EQ(document->GetItemFolders(loose, room), autoCopy);
        // Copying adds a link in the room; the subject's home folder stays the other one.
        EXPECT_EQ(document->GetItemHomeFolder(away), other);
        EXPECT_TRUE(document->GetItemFolders(linked, room));
        // A subject that is already in the room is still listed there once, not linked a second
        // time.
        EXPECT_EQ(document->GetFolderItems(room).count(home), 1);
        CGroupNamesWorkingCopy stored;
        // Loading into a fresh copy checks what the document holds and not the copy that was
        // handed over.
        stored.Load(document->GetGroupPageNames(key));
        ASSERT_EQ(stored.GetRowCount(), 2u);
        EXPECT_EQ(stored.GetRowDescription(0), CString("Back"));
        EXPECT_TRUE(stored.IsPlacedTwice(away));
        EXPECT_EQ(stored.GetPosition(0, 3).SubjectKey, loose);
        // Only place 1 of this row was set, so the empty place before it must survive storing for
        // the count to be 2.
        EXPECT_EQ(stored.GetPositionCount(1), 2u);
        EXPECT_EQ(stored.GetPosition(1, 1).Prefix, CString("Mrs"));
        // Takes both subjects out of the room before the second pass, so links found there can
        // only come from the copying.
        if (!autoCopy)
            for (const CString &id : {away, loose})
                document->RemoveItemFromFolder(id, room);
    }
}

} // namespace

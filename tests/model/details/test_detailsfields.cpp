/*
 * Checks a set of field definitions that keeps its order and is searched by id, by name without
 * regard to case, and by special number. Copies share their definitions until one of them changes,
 * so several tests compare addresses as well as values to see when a copy has parted from its
 * original and whether its look-ups lead to its own definitions. Other tests cover merging,
 * equality and the stored form, including streams that break off or do not fit. The sets are
 * mostly built by the Fields helper through Add, so they have passed its checks for duplicate
 * names and specials.
 */
#include "detailstesting.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Passes only if the action throws a CMyException carrying E_INVALIDARG. An exception of another
// type is not caught here and fails the calling test.
void ExpectInvalidArgument(const std::function<void()> &action)
{
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
}

// Lists the names by position, so that one comparison checks both the contents and the order.
std::vector<std::string> Names(const CDetailsFields &fields)
{
    std::vector<std::string> names;
    for (int i = 0; i < fields.GetCount(); ++i)
        names.push_back(fields.GetAt(i).name.toUtf8());
    return names;
}

} // namespace

TEST(DetailsFields, LookUpByIdNameWithoutCaseAndSpecial)
{
    const CDetailsFields fields = Fields({Field("a", "Email", SpecialEmail), Field("b", "Notes")});
    EXPECT_EQ(fields.GetCount(), 2);
    EXPECT_EQ(fields.Lookup("b").name, "Notes");
    EXPECT_EQ(fields.LookupKey("EMAIL").id, "a");
    EXPECT_EQ(fields.LookupNumber(SpecialEmail).id, "a");
    EXPECT_TRUE(fields.ContainsKey("notes"));
    // FindKey gives a pointer to the definition held in the set, or null for an unknown name,
    // where LookupKey throws.
    EXPECT_EQ(fields.FindKey("nOTES"), &fields.GetAt(1));
    EXPECT_EQ(fields.FindKey("Phone"), nullptr);
    EXPECT_FALSE(fields.Contains("c"));
    // "Notes" carries SpecialNone, yet that number cannot be looked up: it marks the lack of a
    // special and may occur many times.
    EXPECT_FALSE(fields.ContainsNumber(SpecialNone));
    ExpectInvalidArgument([&] { fields.Lookup("c"); });
    ExpectInvalidArgument([&] { fields.LookupKey("Phone"); });
    ExpectInvalidArgument([&] { fields.LookupNumber(SpecialHeight); });
    // A bad position is a std::out_of_range, unlike an unknown id, name or special, which is an
    // invalid argument.
    EXPECT_THROW(fields.GetAt(2), std::out_of_range);
    EXPECT_THROW(fields.GetAt(-1), std::out_of_range);
}

TEST(DetailsFields, DuplicateNamesAndSpecialsAreRejected)
{
    CDetailsFields fields = Fields({Field("a", "email", SpecialEmail), Field("b", "x")});
    // The id is new in both calls, so the first is refused for its name alone, which differs from
    // "email" just in case, and the second for its special alone.
    ExpectInvalidArgument([&] { fields.Add(Field("c", "Email")); });
    ExpectInvalidArgument([&] { fields.Add(Field("c", "Mail", SpecialEmail)); });
    // A refused Add leaves nothing behind, neither a definition nor an id that could be looked up.
    EXPECT_EQ(fields.GetCount(), 2);
    EXPECT_FALSE(fields.Contains("c"));
    fields.Add(Field("c", "y")); // a second special 0 is fine
    EXPECT_EQ(fields.GetCount(), 3);
}

TEST(DetailsFields, NamesDifferingBeyondSimpleCaseAreDistinct)
{
    // Upper-casing keeps one unit per unit, so "ß" does not become "SS".
    CDetailsFields fields = Fields({Field("a", u"Straße")});
    fields.Add(Field("b", "STRASSE"));
    EXPECT_EQ(fields.GetCount(), 2);
    // Upper-casing turns "Straße" into "STRAßE" with the ß kept, so this spelling finds "a" and
    // not "b".
    EXPECT_EQ(fields.LookupKey(u"STRAßE").id, "a");
    EXPECT_EQ(fields.LookupKey("strasse").id, "b");
}

// Look-ups one after another, longer and shorter, so that one name's upper-casing cannot leave
// anything behind for the next.
TEST(DetailsFields, NameLookUpsInTurnFindOnlyTheirOwnName)
{
    const CDetailsFields fields =
        Fields({Field("a", "Notes"), Field("b", "Note"), Field("c", "first name_2"), Field("d", u"Straße")});
    const struct {
        const char16_t *name;
        const char *id; // null: none
    } cases[] = {
        {u"notes", "a"}, {u"nOTE", "b"},   {u"not", nullptr}, {u"First Name_2", "c"}, {u"FIRST NAME_", nullptr},
        {u"", nullptr},  {u"straße", "d"}, {u"NOTE", "b"},    {u"notes ", nullptr},   {u"Notes", "a"},
    };
    for (const auto &c : cases) {
        const CDetailsField *found = fields.FindKey(CString(c.name));
        // A case without an id expects no definition at all; the others check the id too, so that
        // a hit on a neighbouring name does not pass.
        if (c.id)
            EXPECT_TRUE(found && found->id == c.id) << QString::fromUtf16(c.name).toStdString();
        else
            EXPECT_EQ(found, nullptr) << QString::fromUtf16(c.name).toStdString();
    }
}

// A set of names of many lengths, several of one length differing only in their last or first
// unit (one beyond ASCII): every name is found under each letter case, and no name one unit off.
TEST(DetailsFields, EachOfManyNamesIsFoundAndNoNeighbour)
{
    // Six stems with five endings give 30 names, and the one added below makes 31.
    std::vector<CString> names;
    for (const char16_t *stem : {u"A", u"Note", u"Notes", u"Field", u"\u00C9t\u00E9", u"Birthday place"})
        for (const char16_t last : {u'0', u'9', u'Z', u'_', u'\u00E9'})
            names.push_back(CString(stem) + CString(std::u16string(1, last).c_str()));
    // This has the length of "Note0" and shares its middle, but starts with another letter.
    names.push_back(CString(u"Zote5"));
    CDetailsFields fields;
    // The position in the list serves as the id, so a found definition can be tied to the name it
    // was stored under.
    for (size_t i = 0; i < names.size(); ++i)
        fields.Add(Field(CString(std::to_string(i).c_str()), names[i]));
    ASSERT_EQ(size_t(fields.GetCount()), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toUtf8());
        const CString id(std::to_string(i).c_str());
        // The lower and upper spellings are made on temporary copies, so names[i] stays as stored
        // for the checks that follow.
        for (const CString &spelling : {names[i], CString(names[i]).MakeLower(), CString(names[i]).MakeUpper()}) {
            const CDetailsField *found = fields.FindKey(spelling);
            EXPECT_TRUE(found && found->id == id);
        }
        // Three near misses for each name: one unit too many, another last unit and another first
        // unit. "Note0" gives "Note0x", "Note1" and "Qote0"; no stored name ends in 1 or begins
        // with Q, so none of them may be found.
        EXPECT_EQ(fields.FindKey(names[i] + CString(u"x")), nullptr);
        EXPECT_EQ(fields.FindKey(names[i].Left(names[i].GetLength() - 1) + CString(u"1")), nullptr);
        EXPECT_EQ(fields.FindKey(CString(u"Q") + names[i].Mid(1)), nullptr);
    }
}

TEST(DetailsFields, ChangingACopyLeavesTheOriginalAndItsIndexes)
{
    const CDetailsFields original = Fields({Field("1", "Name", SpecialWholeName), Field("2", "Notes")});
    // The address is kept to tell later whether two sets still use the same definition.
    const CDetailsField *before = &original.Lookup("1");

    CDetailsFields copy = original;
    EXPECT_EQ(&copy.Lookup("1"), before); // shared until changed
    // The first change gives the copy definitions of its own. From here on, pointers taken from
    // the original must stay valid and unchanged.
    copy.Add(Field("3", "Height", SpecialHeight));
    copy.Remove("2");

    EXPECT_EQ(Names(original), (std::vector<std::string>{"Name", "Notes"}));
    EXPECT_EQ(&original.Lookup("1"), before);
    EXPECT_EQ(&original.LookupKey("notes"), &original.GetAt(1));
    EXPECT_FALSE(original.ContainsNumber(SpecialHeight));

    // The copy's indexes point at its own definitions.
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"Name", "Height"}));
    EXPECT_NE(&copy.Lookup("1"), before);
    EXPECT_EQ(&copy.Lookup("1"), &copy.GetAt(0));
    EXPECT_EQ(&copy.LookupKey("NAME"), &copy.GetAt(0));
    EXPECT_EQ(&copy.LookupNumber(SpecialWholeName), &copy.GetAt(0));
    // "Height" was added at position 2 and moved to 1 when "Notes" was removed, so the index has
    // to follow the move.
    EXPECT_EQ(&copy.LookupNumber(SpecialHeight), &copy.GetAt(1));
    EXPECT_FALSE(copy.Contains("2"));
    EXPECT_FALSE(copy.ContainsKey("Notes"));
}

TEST(DetailsFields, EmptySetsChangeApart)
{
    // Neither set has been touched yet, so a change to the first must not show through in the
    // second, nor in a default set made later.
    CDetailsFields first, second;
    first.Add(Field("1", "Name"));
    EXPECT_EQ(second.GetCount(), 0);
    EXPECT_FALSE(second.ContainsKey("name"));
    second.Add(Field("2", "Notes"));
    EXPECT_EQ(Names(first), (std::vector<std::string>{"Name"}));
    EXPECT_EQ(Names(second), (std::vector<std::string>{"Notes"}));
    EXPECT_EQ(CDetailsFields().GetCount(), 0);
}

// A cleared set starts as a new one does; what is merged into or added to a cleared set reaches no
// other.
TEST(DetailsFields, ClearedAndMergedEmptySetsChangeApart)
{
    CDetailsFields merged, cleared = Fields({Field("1", "Email", SpecialEmail)}), other;
    cleared.Clear();
    EXPECT_EQ(cleared, CDetailsFields());
    // Merging into a set that has never held anything must give it definitions of its own, just as
    // Add does.
    merged.Merge(Fields({Field("3", "Height", SpecialHeight)}));
    cleared.Add(Field("4", "Room"));
    EXPECT_EQ(Names(merged), std::vector<std::string>{"Height"});
    EXPECT_EQ(Names(cleared), std::vector<std::string>{"Room"});
    other.Clear();
    EXPECT_EQ(other.GetCount(), 0);
    // A default set made after all these changes must know nothing of what went into the others.
    EXPECT_FALSE(CDetailsFields().ContainsNumber(SpecialHeight) || CDetailsFields().Contains("4"));
}

TEST(DetailsFields, WithAddsToACopyOnly)
{
    const CDetailsFields original = Fields({Field("1", "Email", SpecialEmail)});
    const CDetailsFields added = original.With(Field("2", "Notes"));
    EXPECT_EQ(original.GetCount(), 1);
    EXPECT_EQ(added.GetCount(), 2);
    // With does not throw for a clash of name or special as Add does; it returns a copy without
    // the new field, so the count stays at 1.
    EXPECT_EQ(original.With(Field("3", "email")).GetCount(), 1);
    EXPECT_EQ(original.With(Field("3", "Mail", SpecialEmail)).GetCount(), 1);
}

TEST(DetailsFields, RemoveAtMovesLaterDefinitionsUp)
{
    CDetailsFields fields = Fields({Field("1", "A", SpecialSort), Field("2", "B"), Field("3", "C")});
    // "B" moves from position 1 to 0 and "C" from 2 to 1, and the name and special of "A" leave
    // the indexes with it.
    fields.RemoveAt(0);
    EXPECT_EQ(Names(fields), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(fields.ContainsNumber(SpecialSort));
    EXPECT_FALSE(fields.ContainsKey("a"));
    // Two definitions are left, so position 2 is one past the end.
    EXPECT_THROW(fields.RemoveAt(2), std::out_of_range);
    ExpectInvalidArgument([&] { fields.Remove("1"); });
}

TEST(DetailsFields, ARepeatedIdIsIndexedOnceAndTakesOverWhenTheFirstGoes)
{
    // Unlike names and specials, a repeated id is accepted, and looking it up gives the first
    // definition that has it.
    CDetailsFields fields = Fields({Field("1", "A"), Field("1", "B")});
    EXPECT_EQ(fields.GetCount(), 2);
    EXPECT_EQ(fields.Lookup("1").name, "A");
    // Each Remove takes one definition. Once "A" is gone the id must lead to "B"; dropping the id
    // from the index altogether would make "B" unreachable.
    fields.Remove("1");
    EXPECT_EQ(fields.Lookup("1").name, "B");
    fields.Remove("1");
    EXPECT_EQ(fields.GetCount(), 0);
}

TEST(DetailsFields, MergeReplacesByIdAndByNameAndAppends)
{
    CDetailsFields fields = Fields({Field("h", "height"), Field("n", "Notes"), Field("e", "Email")});
    const CDetailsFields other = Fields({Field("h2", "Height", SpecialHeight), Field("e", "E-mail")});
    fields.Merge(other);
    // "Height" pushes out "height" by name although the ids differ, and "E-mail" pushes out
    // "Email" by id although the names differ. The newcomers go to the end instead of taking the
    // old places, so "Notes" moves to the front.
    EXPECT_EQ(Names(fields), (std::vector<std::string>{"Notes", "Height", "E-mail"}));
    EXPECT_EQ(fields.LookupKey("HEIGHT").id, "h2");
    EXPECT_FALSE(fields.Contains("h"));
    EXPECT_EQ(other.GetCount(), 2);

    // Here each definition matches itself by id and by name, so a merge that removed matches while
    // still reading from the same set would lose them.
    fields.Merge(fields); // merging a set into itself keeps its definitions
    EXPECT_EQ(Names(fields), (std::vector<std::string>{"Notes", "Height", "E-mail"}));
}

TEST(DetailsFields, EqualityComparesAllButTheValueText)
{
    const CDetailsFields a = Fields({Field("1", "Name")});
    CDetailsField same = Field("1", "Name");
    // The value text is left out of the comparison, so the two sets still count as equal.
    same.value = "other";
    EXPECT_EQ(a, Fields({same}));
    // Equality minds the case of a name, although looking names up does not.
    EXPECT_NE(a, Fields({Field("1", "NAME")}));
    CDetailsField scoped = Field("1", "Name");
    scoped.scope = 1;
    EXPECT_NE(a, Fields({scoped}));
    CDetailsField extra = Field("1", "Name");
    extra.extra2 = "x";
    EXPECT_NE(a, Fields({extra}));
    EXPECT_NE(a, CDetailsFields());
}

TEST(DetailsFields, StoredForm)
{
    CDetailsField field = Field("k", "Name", SpecialWholeName, DetailDate);
    field.extra1 = "x";
    // Scope and value are set to something that does not survive storing, so that the read below
    // can show what becomes of them.
    field.scope = 0;
    field.value = "dropped";
    const CDetailsFields fields = Fields({field});
    ArchiveMemory ar(4000);
    WriteDetailsFields(ar, fields);
    // Texts are stored as a length and their bytes: 01 6B is "k", 04 4E 61 6D 65 is "Name" and 01
    // 78 is the "x" of extra1. The text "dropped" does not appear.
    EXPECT_EQ(Hex(ar), "00 01 01 00 00 00 "
                       "00 01 00 01 01 6B 04 4E 61 6D 65 03 00 00 00 01 78 00 01 00 00 00");

    ar.Seek(0, STREAM_SEEK_SET);
    // The set starts with another definition to show that reading replaces the contents instead of
    // adding to them.
    CDetailsFields read = Fields({Field("old", "Old")});
    ReadDetailsFields(ar, read);
    ASSERT_EQ(read.GetCount(), 1);
    // The definition was written with scope 0 and comes back with 2, so scope does not make the
    // round trip.
    EXPECT_EQ(read.GetAt(0).scope, 2);
    EXPECT_TRUE(read.GetAt(0).value.IsEmpty());
    // The expected definition is brought in line with what a read gives before the two are
    // compared.
    field.scope = 2;
    field.value.Empty();
    EXPECT_EQ(read, Fields({field}));
    EXPECT_FALSE(read.Contains("old"));
}

TEST(DetailsFields, BrokenStoredForms)
{
    // Two definitions named "Name" and "NAME": the first stays.
    QByteArray twice = Bytes("00 01 02 00 00 00 "
                             "00 01 00 01 01 61 04 4E 61 6D 65 00 00 00 00 00 00 00 00 00 00 "
                             "00 01 00 01 01 62 04 4E 41 4D 45 00 00 00 00 00 00 00 00 00 00");
    ArchiveMemory a(twice.data(), ULONG(twice.size()));
    CDetailsFields fields;
    ExpectInvalidArgument([&] { ReadDetailsFields(a, fields); });
    // The definitions read before the refused one stay in the set, so a caller that catches the
    // exception holds a partial result.
    EXPECT_EQ(fields.GetCount(), 1);
    EXPECT_TRUE(fields.Contains("a"));

    // The first stream has the wrong schema for the list itself; the second has a good list header
    // with a count of one, followed by a wrong schema for the definition.
    for (const char *hex : {"00 02 00 00 00 00", "00 01 01 00 00 00 00 02"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory b(bytes.data(), ULONG(bytes.size()));
        EXPECT_THROW(ReadDetailsFields(b, fields), Archive::BadSchema) << hex;
    }
    // The schemas, the id "a" and the name "A" are all good, but the number after them has two of
    // its four bytes, so the read fails for want of data and not because of a schema.
    QByteArray cut = Bytes("00 01 01 00 00 00 00 01 00 01 01 61 01 41 03 00");
    ArchiveMemory c(cut.data(), ULONG(cut.size()));
    EXPECT_THROW(ReadDetailsFields(c, fields), Archive::EndOfFile);
}

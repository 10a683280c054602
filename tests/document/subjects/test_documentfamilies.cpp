// The document's families made from subjects, the family texts, the family sort with the caller's
// keys, and family details set from "field%value" texts.
#include "subjectstest.h"

namespace {

using namespace subjectstest;

class DocumentFamilies : public SubjectsTest {
protected:
    static CFamiliesSort sortBy(LONG type, const char *field, bool ascending = true)
    {
        // Only the first key is set; the others keep their defaults. In the tests below type 1
        // compares a value of the family itself, type 2 one of its home folder, and types from 256
        // go to the caller's comparison.
        CFamiliesSort sort;
        sort.keys[0] = {type, 0, CString(field), ascending};
        return sort;
    }
    CIdSet all() const
    {
        const IdList ids = document->GetFamilies();
        return CIdSet(ids.begin(), ids.end());
    }
};

TEST_F(DocumentFamilies, CreatedFromMembersIsNamedAfterTheirLastNames)
{
    const CString home = folder("Home");
    const IdList members = {subject("Ann", "Smith"), subject("Bob", "Smith"), subject("Carl", "Jones"),
                            subject("Dee", "")};
    // The name is made of the distinct last names in sorted order. Smith occurs twice but is
    // written once, Jones moves ahead of it, and Dee's empty last name adds nothing. The member
    // list itself keeps the order given.
    const CString family = document->CreateFamilyFromMembers(CString(), home, members, CDetailsValues());
    EXPECT_EQ(u8(document->GetFamilyName(family)), "Jones, Smith");
    EXPECT_EQ(document->GetFamilyHomeFolder(family), home);
    EXPECT_EQ(document->GetFamilyMembers(family), members);

    // Thirty different surnames of 13 or 14 characters come to 410 characters before any
    // separator, so the joined name must be cut to the limit of 255.
    QList<CString> many;
    for (int i = 0; i < 30; ++i)
        many.append(subject("X", ("Surname" + std::to_string(i) + "xxxxx").c_str()));
    EXPECT_EQ(
        document->GetFamilyName(document->CreateFamilyFromMembers(CString(), home, many, CDetailsValues())).GetLength(),
        255);
}

TEST_F(DocumentFamilies, TextsFollowTheTemplates)
{
    const CString f = family("Smith", CString(), {{"Colour", Variant(CString("Red"))}, {"Size", Variant(int32_t(4))}});
    const CString key = document->GetFamilyKey(f);
    EXPECT_EQ(u8(document->GetFamilyDisplayName(f)), "Smith, Red, 4");
    EXPECT_EQ(document->GetFamilyMatchingText(f), document->GetFamilyDisplayName(f));
    // The tags are changed in a copy and take effect only when set back. Entry 1 is the template
    // of the display name, entry 3 that of the sort text.
    CDetailsTags tags = *document->GetFamilyDetailTags();
    tags.entries[1].text = CString("The @famcolour family");
    document->SetFamilyDetailTags(tags);
    // Until rendering registers the family source the document answers, which knows no family field.
    EXPECT_EQ(u8(document->GetFamilyDisplayName(f)), "The  family");
    tags.entries[1].text = CString();
    tags.entries[3].text = CString("3 @@");
    document->SetFamilyDetailTags(tags);
    // The sort text has four parts parted by slashes: the leading number padded to ten places, the
    // text, the display name and the key. The template "3 @@" gives "3 @", as a doubled @ stands
    // for one. With false the last two parts stay empty.
    EXPECT_EQ(u8(document->GetFamilySortText(f, false)), "         3/3 @//");
    EXPECT_EQ(u8(document->GetFamilySortText(f, true)),
              "         3/3 @/" + u8(document->GetFamilyDisplayName(f)) + "/" + u8(key));
    EXPECT_EQ(u8(document->GetFamilySortText(CString("gone"), true)), "");
}

TEST_F(DocumentFamilies, MissingFamiliesCompareFirst)
{
    const CString f = family("F");
    const CFamiliesSort none;
    const ResolvedSort resolved = document->ResolveFamilySort(none);
    // With the fifth argument false, a missing family comes before an existing one. Two missing
    // ones are ordered by their ids as numbers, so "2" precedes "10", which plain text order would
    // reverse.
    EXPECT_EQ(document->CompareFamilies(CString("gone"), f, none, {}, false, resolved), -1);
    EXPECT_EQ(document->CompareFamilies(f, CString("gone"), none, {}, false, resolved), 1);
    EXPECT_EQ(document->CompareFamilies(CString("gone"), CString("gone"), none, {}, false, resolved), 0);
    EXPECT_EQ(document->CompareFamilies(CString("2"), CString("10"), none, {}, false, resolved), -1);
    EXPECT_EQ(document->CompareFamilies(CString("10"), CString("2"), none, {}, false, resolved), 1);
    // With the argument true only the sort's own keys count. This sort has none, so even a missing
    // and an existing family compare equal.
    EXPECT_EQ(document->CompareFamilies(CString("gone"), f, none, {}, true, resolved), 0);
}

TEST_F(DocumentFamilies, KeysCompareByTheirKind)
{
    const CString alpha = folder("Alpha", CString(), {{"Grade", Variant(int32_t(5))}});
    const CString beta = folder("beta", CString(), {{"Grade", Variant(int32_t(3))}});
    // The values are chosen so that a wrong comparison shows. Sizes 9, 10 and 11 would put 9 last
    // as texts, and the labels z, Y and x would put Y first if case counted.
    const CString a = family("Adams", beta, {{"Size", Variant(int32_t(10))}});
    const CString b = family("Brown", alpha, {{"Size", Variant(int32_t(9))}});
    const CString c = family("Clark", CString(), {{"Size", Variant(int32_t(11))}});
    document->SetFamilyLabel(a, CString("z"));
    document->SetFamilyLabel(b, CString("Y"));
    document->SetFamilyLabel(c, CString("x"));
    image(7);
    image(3);
    document->GetImplementation()->MatchImageToFamily(7, a);
    document->GetImplementation()->MatchImageToFamily(3, b);

    // Clark has neither an image nor a home folder and comes last in ascending order. Descending
    // turns the whole order round, so the family without an image then comes first. Keys that find
    // no difference, such as "{height}", leave the order to the names.
    struct Case {
        const char *what;
        CFamiliesSort sort;
        Names expected;
    } const cases[] = {
        {"integer field", sortBy(1, "Size"), {"Brown", "Adams", "Clark"}},
        {"names descending", sortBy(1, "", false), {"Clark", "Brown", "Adams"}},
        {"labels without case", sortBy(1, "{label}"), {"Clark", "Brown", "Adams"}},
        {"image numbers: without image last", sortBy(1, "{image:no}"), {"Brown", "Adams", "Clark"}},
        {"image numbers descending: without image first", sortBy(1, "{image:no}", false), {"Clark", "Adams", "Brown"}},
        {"subject-only pseudo-fields compare equal", sortBy(1, "{height}"), {"Adams", "Brown", "Clark"}},
        {"home folder names: none last", sortBy(2, ""), {"Brown", "Adams", "Clark"}},
        {"home folder field", sortBy(2, "Grade"), {"Adams", "Brown", "Clark"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(named(document->SortFamilies(all(), c.sort)), c.expected);
    }

    // Keys from 256 go to the caller's comparison with the type less 256 and the field.
    std::set<std::string> asked;
    const IdList sorted = document->SortFamilies(
        all(), sortBy(256, "tok"), [&](const CString &x, const CString &y, int type, const CString &field) {
            // A set is used because the number of calls depends on the sorting algorithm. Type 256
            // less 256 is 0, so each call must record "0:tok".
            asked.insert(std::to_string(type) + ":" + u8(field));
            return names[y].compare(names[x]);
        });
    EXPECT_EQ(named(sorted), (Names{"Clark", "Brown", "Adams"}));
    EXPECT_EQ(asked, std::set<std::string>{"0:tok"});
}

TEST_F(DocumentFamilies, FieldAssignments)
{
    const CString f = family("F");
    // A number before the percent sign is a position counted from 1, so 2 is Size, while 0 and 3
    // fall outside the two fields. Names match without regard to case, and only the first percent
    // sign splits: "colour%a%b" gives the value "a%b".
    struct Case {
        const char *text;
        const char *field;
        const char *value;
    } const cases[] = {
        {"2%Blue", "Size", "Blue"},      {"%Blue", "", ""}, {"Colour", "Colour", ""},
        {"colour%a%b", "Colour", "a%b"}, {"0%x", "", ""},   {"3%x", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CTheDocument::FieldValueText parsed = document->ParseFamilyFieldAssignment(CString(c.text));
        EXPECT_EQ(u8(parsed.field), c.field);
        EXPECT_EQ(parsed.value.isEmpty() ? "" : u8(parsed.value.toText()), c.value);
    }
    document->SetFamilyFieldFromText(f, CString("Colour%Green"));
    // A text that names no field changes nothing, so the family ends with the single detail set
    // above.
    document->SetFamilyFieldFromText(f, CString("%nothing"));
    EXPECT_EQ(u8(document->GetFamilyDetailValue(f, CString("id-Colour")).toText()), "Green");
    EXPECT_EQ(document->GetFamilyDetails(f).GetCount(), 1);
}

} // namespace

// Populating a subject field: sequential numbers past the values in use, random values by kind,
// fixed texts into empty values only, the failure when no free value is left, and the values kept
// through saving and reopening the job.
#include "subjectstest.h"

#include "document/subjects/populate.h"

namespace {

using namespace subjectstest;

class Populate : public SubjectsTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the document has to exist before the counter can be
        // attached to it.
        SubjectsTest::SetUp();
        document->Attach(&multiple);
    }
    // The counter is a member of this derived fixture and is destroyed before the members of the
    // base class, so it is detached while both still exist.
    void TearDown() override { document->Detach(&multiple); }

    // Subjects whose field holds the values (empty Variant: none).
    IdList subjects(const char *field, std::initializer_list<Variant> values)
    {
        IdList ids;
        for (const Variant &value : values) {
            // One new subject per value, so the returned ids are in the order of the values and
            // results can be compared by position.
            ids.append(subject("S", "T"));
            if (!value.isEmpty())
                document->SetItemDetailValue(ids.back(), CString("id-") + CString(field), value);
        }
        return ids;
    }
    std::vector<std::string> texts(const IdList &ids, const char *field)
    {
        std::vector<std::string> out;
        for (const CString &id : ids)
            out.push_back(u8(document->GetItemDetailValue(id, CString("id-") + CString(field)).toText()));
        return out;
    }
    // Only the field and the mode are set here; whatever a test does not set keeps the default of
    // PopulateSettings.
    static PopulateSettings settings(const char *field, int mode)
    {
        PopulateSettings s;
        s.fieldName = CString(field);
        s.mode = mode;
        return s;
    }

    MultipleEvents multiple;
};

TEST_F(Populate, SequentialNumbersSkipValuesInUse)
{
    // The field is called "Colour": names are matched without regard to case, as with "number"
    // below.
    PopulateSettings text = settings("COLOUR", PopulateSettings::Sequential);
    text.start = 7;
    text.length = 4;
    text.prefix = CString("A");
    // A0007 is free and goes to the first subject. A0008 is held by the third, so the second gets
    // A0009. The fourth has an empty text, which counts as no value, and gets A0010. The length of
    // 4 counts the digits without the prefix.
    const IdList colours = subjects("Colour", {Variant(), Variant(), Variant(CString("A0008")), Variant(CString(""))});
    document->PopulateItemDetailField(colours, text);
    EXPECT_EQ(texts(colours, "Colour"), (std::vector<std::string>{"A0007", "A0009", "A0008", "A0010"}));

    PopulateSettings integer = settings("number", PopulateSettings::Sequential);
    integer.start = 1;
    // With 2 and 3 in use the empty subjects get 1, 4 and 5. The stored 0 counts as a value and is
    // kept.
    const IdList numbers = subjects(
        "Number", {Variant(), Variant(int32_t(2)), Variant(), Variant(int32_t(3)), Variant(), Variant(int32_t(0))});
    document->PopulateItemDetailField(numbers, integer);
    EXPECT_EQ(texts(numbers, "Number"), (std::vector<std::string>{"1", "2", "4", "3", "5", "0"}));
    EXPECT_EQ(document->GetItemDetailValue(numbers[0], CString("id-Number")).vt, VT_I4);

    // Without leading zeros, and with every value replaced.
    text.leadingZeros = false;
    // Now all four subjects are numbered anew from 7, the one holding A0008 included. Without
    // padding the last value, A10, is longer than the others.
    text.overwriteAll = true;
    document->PopulateItemDetailField(colours, text);
    EXPECT_EQ(texts(colours, "Colour"), (std::vector<std::string>{"A7", "A8", "A9", "A10"}));
    // One begin and one end for each of the three calls above; creating the subjects adds none.
    EXPECT_EQ(multiple.begins, 3);
    EXPECT_EQ(multiple.ends, 3);
}

TEST_F(Populate, RandomValuesKeepToTheirKind)
{
    struct Case {
        const char *what;
        int kind;
        bool bothCases;
        int length;
        const char *allowed;
    } const cases[] = {
        {"numbers never start with zero", PopulateSettings::Numbers, false, 6, "0123456789"},
        {"capitals and digits without vowels or zero", PopulateSettings::Mixture, false, 8,
         "123456789BCDFGHJKLMNPQRSTVWXYZ"},
        {"both cases also without l and one", PopulateSettings::Mixture, true, 8,
         "23456789BCDFGHJKLMNPQRSTVWXYZbcdfghjkmnpqrstvwxyz"},
        {"letters only", PopulateSettings::Letters, true, 5, "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PopulateSettings random = settings("Colour", PopulateSettings::Random);
        random.randomKind = c.kind;
        random.bothCases = c.bothCases;
        random.length = c.length;
        random.prefix = CString("P-");
        random.overwriteAll = true;
        // Twelve new subjects in each round; those of earlier rounds stay in the document with
        // their values.
        const IdList ids = subjects("Colour", {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                                               Variant(), Variant(), Variant(), Variant(), Variant(), Variant()});
        document->PopulateItemDetailField(ids, random);
        std::set<std::string> seen;
        for (const std::string &value : texts(ids, "Colour")) {
            // The length counts the random characters alone, and the 2 added is the prefix "P-". A
            // wrong size ends the test here, before the substrings and index 2 are read.
            ASSERT_EQ(value.size(), size_t(c.length + 2)) << value;
            EXPECT_EQ(value.substr(0, 2), "P-");
            EXPECT_EQ(value.substr(2).find_first_not_of(c.allowed), std::string::npos) << value;
            EXPECT_NE(value[2], '0') << value;
            seen.insert(value);
        }
        // The set drops duplicates, so equal sizes mean that no two of these subjects share a
        // value.
        EXPECT_EQ(seen.size(), size_t(ids.size()));
    }

    // An integer field gets the number of the digits, without the prefix.
    PopulateSettings integer = settings("Number", PopulateSettings::Random);
    integer.randomKind = PopulateSettings::Numbers;
    integer.length = 6;
    integer.prefix = CString("P-");
    const IdList ids = subjects("Number", {Variant(), Variant()});
    document->PopulateItemDetailField(ids, integer);
    for (const CString &id : ids) {
        const Variant value = document->GetItemDetailValue(id, CString("id-Number"));
        EXPECT_EQ(value.vt, VT_I4);
        // Six digits without a leading zero make at least 100000; a smaller number would mean a
        // leading zero or too few digits.
        EXPECT_GE(value.lVal, 100000);
    }
}

TEST_F(Populate, FixedTextFillsOnlyEmptyValues)
{
    PopulateSettings fixed = settings("Colour", PopulateSettings::FixedText);
    fixed.fixedText = CString("Blue");
    // A missing value and an empty text are both filled, while "Red" stays.
    const IdList ids = subjects("Colour", {Variant(), Variant(CString("Red")), Variant(CString("")), Variant()});
    document->PopulateItemDetailField(ids, fixed);
    EXPECT_EQ(texts(ids, "Colour"), (std::vector<std::string>{"Blue", "Red", "Blue", "Blue"}));

    // References are expanded per subject through its info source.
    const ObjectSourceScope sources;
    fixed.fixedText = CString("<@what>");
    fixed.overwriteAll = true;
    // Only the second subject is passed, and its "Red" is replaced because overwriteAll is set.
    // The angle brackets stand outside the reference: the first comes before the at sign, the
    // second ends the name, and both are copied.
    document->PopulateItemDetailField({ids[1]}, fixed);
    EXPECT_EQ(texts({ids[1]}, "Colour").front(), "<2/" + u8(ids[1]) + "/own>");

    // An integer field takes the text's leading number.
    PopulateSettings integer = settings("Number", PopulateSettings::FixedText);
    integer.fixedText = CString("42 pupils");
    const IdList numbers = subjects("Number", {Variant()});
    document->PopulateItemDetailField(numbers, integer);
    EXPECT_EQ(document->GetItemDetailValue(numbers[0], CString("id-Number")).lVal, 42);
}

TEST_F(Populate, FailuresLeaveWhatWasDone)
{
    const IdList ids = subjects("Colour", {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                                           Variant(), Variant(), Variant()});
    try {
        document->PopulateItemDetailField(ids, settings("Shoe size", PopulateSettings::Sequential));
        FAIL() << "an unknown field was accepted";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
    // The unknown field is refused before the begin event is sent, so no end is owed.
    EXPECT_EQ(multiple.begins, 0);

    // One digit that never starts with zero has nine values: the tenth subject finds none.
    PopulateSettings digit = settings("Colour", PopulateSettings::Random);
    digit.randomKind = PopulateSettings::Numbers;
    digit.length = 1;
    try {
        document->PopulateItemDetailField(ids, digit);
        FAIL() << "no failure without a free value";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
        EXPECT_NE(std::string(e.what()).find("Colour"), std::string::npos) << e.what();
    }
    const std::vector<std::string> values = texts(ids, "Colour");
    // Leaves out the last subject, which got nothing. The other nine keep distinct values, so the
    // failure undoes none of the work done before it.
    EXPECT_EQ(std::set<std::string>(values.begin(), values.end() - 1).size(), 9u);
    EXPECT_EQ(values.back(), "");
    EXPECT_EQ(multiple.begins, 1);
    // The end event is sent although the call leaves by an exception; begin and end stay paired.
    EXPECT_EQ(multiple.ends, 1);
}

TEST_F(Populate, ChangedValuesSurviveSavingAndReopening)
{
    const CString home = folder("Home");
    const IdList ids = {subject("Ann", "Smith", home), subject("Bob", "Jones", home)};
    PopulateSettings sequential = settings("Colour", PopulateSettings::Sequential);
    // No start is set and the numbers begin at 0, so three digits give "000" and "001".
    sequential.length = 3;
    document->PopulateItemDetailField(ids, sequential);
    // The part before the percent sign picks the field and the rest is the value. Here 4 picks
    // Number, which reads "12" after reopening, while Colour keeps "001"; the folder and family
    // calls below pick their fields by name.
    document->SetItemDetailText(ids[1], CString("4%12"));
    document->SetFolderDetailText(home, CString("Room%B2"));
    // No name is given for the family. The one read back, "Jones, Smith", is made of the members'
    // last names, with Jones first although Smith leads in ids.
    const CString family = document->CreateFamilyFromMembers(CString(), home, ids, CDetailsValues());
    document->SetFamilyFieldFromText(family, CString("Size%3"));

    // Each step needs the one before it, so a failure stops the test. The ids taken before closing
    // are used again afterwards, so they have to survive the round trip as well.
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(path("subjects.gqv"), 0));
    EXPECT_EQ(texts(ids, "Colour"), (std::vector<std::string>{"000", "001"}));
    EXPECT_EQ(texts(ids, "Number"), (std::vector<std::string>{"", "12"}));
    EXPECT_EQ(u8(document->GetFolderDetailValue(home, CString("id-Room")).toText()), "B2");
    EXPECT_EQ(u8(document->GetFamilyName(family)), "Jones, Smith");
    // The stored links are member first, so the members come back in id order: compared as a set.
    IdList members = document->GetFamilyMembers(family);
    IdList expected = ids;
    std::sort(members.begin(), members.end(), IdLess());
    std::sort(expected.begin(), expected.end(), IdLess());
    EXPECT_EQ(members, expected);
    EXPECT_EQ(u8(document->GetFamilyDetailValue(family, CString("id-Size")).toText()), "3");
}

} // namespace

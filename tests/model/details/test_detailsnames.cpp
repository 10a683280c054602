/*
 * Tests how a person's first, middle and last name are read from a details object, and how fields
 * with a special use, such as e-mail or id, are found. A field list says where to look, and a
 * value set tied to it by field id holds the texts. A name part comes from the field with its
 * role, else from splitting the whole name, else from fields with customary names. Splitting and
 * casing of plain texts are checked first, because the later tests build on the splitting.
 */
#include "detailstesting.h"
#include "model/details/detailsnames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The last word is the last name, and a prefix such as "Van" or "van der" before it joins it if a
// word is still left for the first name. "Anna Maria de la Cruz" joins only "la", so "de" goes to
// the middle name.
TEST(DetailsNames, SplitFullName)
{
    struct Case {
        const char *full;
        bool split;
        const char *first;
        const char *middle;
        const char *last;
    } cases[] = {
        {"John Smith", true, "John", "", "Smith"},
        {"  John   Smith  ", true, "John", "", "Smith"},
        {"John Van Dyke", true, "John", "", "Van Dyke"},
        {"Anna Maria de la Cruz", true, "Anna", "Maria de", "la Cruz"},
        {"Mary Ann Lee", true, "Mary", "Ann", "Lee"},
        {"Jan van der Berg", true, "Jan", "", "van der Berg"},
        {"Ian Mac Leod", true, "Ian", "", "Mac Leod"},
        {"Van Dyke", true, "Van", "", "Dyke"}, // two words never join
        {"Cher", false, "-", "-", "-"},
        {"   ", false, "-", "-", "-"},
    };
    for (const Case &c : cases) {
        // The "-" marks show which outputs were written: a text of fewer than two words returns
        // false and must leave all three alone. The middle name starts empty where a split is
        // expected, because the split adds to it.
        CString first = "-", middle = c.split ? "" : "-", last = "-";
        EXPECT_EQ(SplitFullName(c.full, first, middle, last), c.split) << c.full;
        EXPECT_EQ(first.toUtf8(), c.first) << c.full;
        EXPECT_EQ(middle.toUtf8(), c.middle) << c.full;
        EXPECT_EQ(last.toUtf8(), c.last) << c.full;
    }
    // Middle names are appended; two words leave the middle name as it was.
    CString first, middle = "Kept", last;
    SplitFullName("A B", first, middle, last);
    EXPECT_EQ(middle, "Kept");
    // The call starts from the "Kept" left by the one before and adds "B" after a space, so a
    // caller reusing the variable for another person has to clear it first.
    SplitFullName("A B C", first, middle, last);
    EXPECT_EQ(middle, "Kept B");
}

// A letter following a non-letter becomes a capital and the others small, which is why "3rd" gives
// "3Rd". The letter after a leading "Mc" is raised too, while "mc" alone has none to raise. Spaces
// are kept as they are, and letters outside ASCII change case as well.
TEST(DetailsNames, ToProperCase)
{
    struct Case {
        const char16_t *text;
        const char16_t *proper;
    } cases[] = {
        {u"MCDONALD jr", u"McDonald Jr"},
        {u"3rd", u"3Rd"},
        {u"o'neil-SMITH", u"O'Neil-Smith"},
        {u"mc", u"Mc"},
        {u"\u00C9LODIE \u00E5SA", u"\u00C9lodie \u00C5sa"},
        {u"", u""},
        {u"  a  b ", u"  A  B "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToProperCase(c.text), CString(c.proper)) << CString(c.text).toUtf8();
}

TEST(DetailsNames, NamePartsByRoleThenWholeNameThenCustomaryNames)
{
    // The role field gives "Ann" although the whole name begins with "Mary"; the other two parts
    // have no role field and come from splitting "Mary Jane Jones". The values of "n" and "l" play
    // no part, since this list has no such fields.
    const CDetailsFields byRole = Fields({Field("f", "Given", SpecialFirstName), Field("w", "Full", SpecialWholeName)});
    const CDetailsValues values = TextValues({{"f", "Ann"}, {"w", "Mary Jane Jones"}, {"n", "Bob Lee"}, {"l", "Last"}});
    EXPECT_EQ(GetFirstName(byRole, values), "Ann");
    EXPECT_EQ(GetLastName(byRole, values), "Jones");
    EXPECT_EQ(GetMiddleName(byRole, values), "Jane");

    // Without roles the names of the fields decide: "Surname" gives "Last" ahead of the "Lee" in
    // NAME, and the first name is split from "Bob Lee", which has no middle name.
    const CDetailsFields byName = Fields({Field("n", "NAME"), Field("l", "Surname")});
    EXPECT_EQ(GetLastName(byName, values), "Last");
    EXPECT_EQ(GetFirstName(byName, values), "Bob");
    EXPECT_EQ(GetMiddleName(byName, values), "");
    EXPECT_EQ(GetFirstName(CDetailsFields(), values), "");
}

// One reader of the name parts, made for the fields, reads each object's values as the functions do.
TEST(DetailsNames, NamePartsReadEachObjectsValues)
{
    // In the second object of the first case "Cher" can't be split, so the middle name falls back
    // to NAME and the last name to "Surname". The first name stays empty although NAME holds
    // "Bob", because the list has a field with that role, even if it has no value here.
    struct Case {
        const char *what;
        CDetailsFields fields;
        std::vector<std::vector<std::pair<const char *, const char *>>> values;
        std::vector<std::vector<CString>> parts; // first, middle, last of each values
    } const cases[] = {
        {"roles, the whole name, customary names",
         Fields({Field("f", "Given", SpecialFirstName), Field("w", "Full", SpecialWholeName), Field("l", "Surname"),
                 Field("n", "NAME")}),
         {{{"f", "Ann"}, {"w", "Mary Jane Jones"}, {"l", "Last"}, {"n", "Bob Lee"}},
          {{"w", "Cher"}, {"l", "Last"}, {"n", "Bob Q Lee"}}},
         {{"Ann", "Jane", "Jones"}, {"", "Q", "Last"}}},
        {"the name field",
         Fields({Field("n", "NAME")}),
         {{{"n", "Bob Q Lee"}}, {{"n", "Cher"}}},
         {{"Bob", "Q", "Lee"}, {"", "", ""}}},
        {"none", Fields({Field("x", "Other")}), {{{"x", "Bob Lee"}}}, {{"", "", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built once per field list and used for all its objects, so nothing read from one object
        // may show up in the next.
        const NameParts names(c.fields);
        for (size_t v = 0; v < c.values.size(); ++v) {
            CDetailsValues values;
            for (const auto &[id, text] : c.values[v])
                values.Set(id, Variant(CString(text)));
            // The extra parentheses keep the commas of the braced list from being taken as
            // separators of macro arguments.
            EXPECT_EQ((std::vector<CString>{names.First(values), names.Middle(values), names.Last(values)}),
                      c.parts[v]);
            EXPECT_EQ((std::vector<CString>{GetFirstName(c.fields, values), GetMiddleName(c.fields, values),
                                            GetLastName(c.fields, values)}),
                      c.parts[v]);
        }
    }
}

TEST(DetailsNames, SpecialFields)
{
    // The getters answer field ids, not field names. "Code" is found by its role, "E-Mail" and
    // "height" by their names, while "Sort" without its role is not found.
    const CDetailsFields fields =
        Fields({Field("m", "E-Mail"), Field("u", "Code", SpecialUnique), Field("h", "height"), Field("s", "Sort")});
    const CDetailsValues values = TextValues({{"m", "a@b.c"}, {"u", "17"}});
    EXPECT_EQ(GetEmailField(fields), "m");
    EXPECT_EQ(GetIdField(fields), "u");
    EXPECT_EQ(GetHeightField(fields), "h");
    EXPECT_EQ(GetSortField(fields), ""); // by role only
    EXPECT_EQ(GetEmailText(fields, values), "a@b.c");
    EXPECT_EQ(GetIdText(fields, values), "17");
    EXPECT_EQ(GetIdText(Fields({Field("i", "ID")}), TextValues({{"i", "9"}})), "9");
    EXPECT_EQ(GetEmailText(CDetailsFields(), values), "");
}

TEST(DetailsNames, NameSourceFieldsAreTheFieldsNamesAreReadFrom)
{
    struct Case {
        const char *what;
        CDetailsFields fields;
        // Expected in the order first, middle, last, whatever the order of the fields: "l", "m",
        // "f" in the list come back as "f", "m", "l".
        std::vector<CString> sources;
    } cases[] = {
        {"roles",
         Fields({Field("f", "Given", SpecialFirstName), Field("w", "Full", SpecialWholeName), Field("x", "Other")}),
         {"f", "w"}},
        {"customary names",
         Fields({Field("x", "Other"), Field("l", "Surname"), Field("m", "middle name"), Field("f", "FirstName")}),
         {"f", "m", "l"}},
        {"the name field", Fields({Field("n", "NAME"), Field("x", "Other")}), {"n"}},
        {"none", Fields({Field("x", "Other"), Field("y", "Class")}), {}},
    };
    const auto names = [](const CDetailsFields &fields, const CDetailsValues &values) {
        return std::vector<CString>{GetFirstName(fields, values), GetMiddleName(fields, values),
                                    GetLastName(fields, values)};
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CString> sources = GetNameSourceFields(c.fields);
        EXPECT_EQ(sources, c.sources);
        // A field left out never changes a name part when its value changes.
        CDetailsValues values;
        // Three words in each field let any of them supply all three parts if it is read as a
        // whole name. The replacement "Bob Q Smith" differs in each part, so a source missing from
        // the list would show.
        for (int i = 0; i < c.fields.GetCount(); ++i)
            values.Set(c.fields.GetAt(i).id, Variant(CString("Ann Marie Lee")));
        for (int i = 0; i < c.fields.GetCount(); ++i) {
            const CString id = c.fields.GetAt(i).id;
            if (std::find(sources.begin(), sources.end(), id) != sources.end())
                continue;
            CDetailsValues changed = values;
            changed.Set(id, Variant(CString("Bob Q Smith")));
            EXPECT_EQ(names(c.fields, changed), names(c.fields, values)) << id.toUtf8();
        }
    }
}

#include "detailstesting.h"
#include "model/details/detailstext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A subject level with the usual fields.
struct Subject {
    CDetailsFields fields = Fields({
        Field("l", "Lastname", SpecialLastName),
        Field("f", "Firstname", SpecialFirstName),
        Field("e", "Email", SpecialEmail),
        Field("g", "Grade"),
        Field("s", "Team name"),
        Field("p", "Photo", SpecialNone, DetailGraphic),
        Field("a", "Age", SpecialNone, DetailInteger),
    });
    CDetailsValues values =
        TextValues({{"l", "Jones"}, {"f", "Mary"}, {"g", "5"}, {"s", "Blue \"A\""}, {"p", "x.jpg"}});
};

} // namespace

TEST(DetailsText, Expansion)
{
    Subject subject;
    subject.values.Set("a", Variant(CString("12")));
    struct Case {
        const char *text;
        const char *expanded;
    } cases[] = {
        {"@firstname @lastname", "Mary Jones"},
        {"@Lastname, @FIRSTNAME!", "Jones, Mary!"},
        {"{@email|Mail: @email|no mail}", "no mail"},
        {"{@grade|Grade @grade|}", "Grade 5"},
        {"{@grade|\"a|b\"|c}", "a|b"},
        {"{@email|x|\"q\"}", "\"q\""}, // the rest is taken as it stands
        {"{\"@grade\"|\"say \"\"hi\"\"\"|c}", "say \"hi\""},
        {"{@email|x|@grade}{@grade|y}", "5y"},
        {"{{@grade}", "{5}"},
        {"a { b", "a { b"},
        {"@@home @", "@home "},
        {"@\"Team name\"/@<Team name>", "Blue \"A\"/Blue \"A\""},
        {"@\"firstname\"", "Mary"}, // a quoted name is looked up as a field name
        {"@firstinitial.@lastinitial.", "M.J."},
        {"@nosuchfield|", "|"},
        {"@photo", ""},
        {"@age+1", "12+1"},
        {"@ alone", " alone"},
        {"@name @key", " "}, // no name or key texts here
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDetailsText(c.text, subject.fields, subject.values), c.expanded) << c.text;
}

// A template read once gives each object its own text: nothing of one expansion stays for the next.
TEST(DetailsText, ATemplateReadOnceServesManyObjects)
{
    Subject subject;
    const CDetailsValues other =
        TextValues({{"l", "Ode"}, {"f", "Tom"}, {"e", "tom@example.org"}, {"s", "Red"}, {"p", "y.jpg"}});
    struct Case {
        const char *text;
        const char *mary, *tom; // each object's text, Tom's with the name and key texts
    } cases[] = {
        {"@firstname @lastname", "Mary Jones", "Tom Ode"},
        {"{@email|Mail: @email|no mail}", "no mail", "Mail: tom@example.org"},
        {"{@grade|Grade @grade|}/@<Team name>", "Grade 5/Blue \"A\"", "/Red"},
        {"@firstinitial.@lastinitial.", "M.J.", "T.O."},
        {"@name (@key) @photo", " () ", "Team (k) "},
        {"@<>[, ]", "Jones, Mary, , 5, Blue \"A\", , ", "Team, Ode, Tom, tom@example.org, , Red, , "},
    };
    const CString name("Team"), key("k");
    for (const Case &c : cases) {
        const DetailsTextTemplate text(c.text, subject.fields);
        EXPECT_EQ(text.Expand(subject.values), c.mary) << c.text;
        EXPECT_EQ(text.Expand(other, &name, &key), c.tom) << c.text;
        EXPECT_EQ(text.Expand(subject.values), c.mary) << c.text << ", again";
    }
}

// A template finds each field's value however the object holds its values: ids in another order
// than the fields, earlier values missing, an id spelled otherwise ("01" for "1"), a stray value.
TEST(DetailsText, ATemplateFindsValuesWhereverTheObjectHoldsThem)
{
    const CDetailsFields fields = Fields({Field("2", "B"), Field("1", "A"), Field("3", "C"), Field("x", "X")});
    const DetailsTextTemplate text("@A/@B/@C/@X", fields);
    struct Case {
        CDetailsValues values;
        const char *expanded;
    } cases[] = {
        {TextValues({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"x", "d"}}), "a/b/c/d"},
        {TextValues({{"2", "b"}, {"3", "c"}, {"x", "d"}}), "/b/c/d"},
        {TextValues({{"01", "a"}, {"3", "c"}}), "a//c/"},
        {TextValues({{"0", "stray"}, {"1", "a"}, {"2", "b"}, {"3", "c"}}), "a/b/c/"},
        {TextValues({{"x", "d"}}), "///d"},
        {CDetailsValues(), "///"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text.Expand(c.values), CString(c.expanded)) << c.expanded;
}

// Appended to a text, a template adds what it expands to and leaves the text before it alone.
TEST(DetailsText, AppendingAddsTheExpansion)
{
    Subject subject;
    const CString name("Team");
    for (const char *templateText : {"@firstname @lastname", "{@email|x|none}", "{@grade|G@grade|}", "@<>[, ]",
                                     "@email", "@name"}) {
        const DetailsTextTemplate text(templateText, subject.fields);
        for (const QString &before : {QString(), QString("Row 1: ")}) {
            QString out = before;
            text.AppendTo(out, subject.values, &name);
            EXPECT_EQ(out, before + text.Expand(subject.values, &name).qstring()) << templateText;
        }
    }
}

TEST(DetailsText, ATemplateTellsTheFieldsItRefersTo)
{
    Subject subject;
    const struct {
        const char *text;
        const char *id;
        bool refers;
    } cases[] = {
        {"@grade", "g", true},
        {"Grade @GRADE.", "g", true},
        {"@firstname", "f", true}, // a pseudo-field by the field of its role
        {"@\"Team name\"", "s", true},
        {"{@grade|x|y}", "g", true},
        {"{@email|@grade|}", "g", true},
        {"{@email|x|@grade}", "g", true},
        {"{@email|{{@grade}|y}", "g", true},
        {"@<>[, ]", "a", true},
        {"@@grade", "g", false},
        {"grade", "g", false},
        {"@grade", "a", false},
        {"@nosuchfield", "g", false},
        {"{@email|x|y}", "g", false},
        {"", "g", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetailsTextTemplate(c.text, subject.fields).RefersTo(c.id), c.refers) << c.text << " " << c.id;
}

TEST(DetailsText, NameAndKeyTextsAreTheLastResort)
{
    Subject subject;
    EXPECT_EQ(FormatDetailsTextEx("@name (@key)", subject.fields, subject.values, "Team 1", "k1"), "Team 1 (k1)");
    // Their names and those of the initials are compared without regard to case, as field names are.
    EXPECT_EQ(FormatDetailsTextEx("@NAME (@Key) @LastInitial@FIRSTINITIAL", subject.fields, subject.values, "Team 1",
                                  "k1"),
              "Team 1 (k1) JM");
    EXPECT_EQ(FormatDetailsTextEx("@names @keys", subject.fields, subject.values, "Team 1", "k1"), " ");
    EXPECT_EQ(FormatDetailsTextEx("{@grade|@name|x}", subject.fields, subject.values, "Team 1", "k1"), "");

    const CDetailsFields withName = Fields({Field("n", "Name", SpecialWholeName)});
    EXPECT_EQ(FormatDetailsTextEx("@name", withName, TextValues({{"n", "Ann Lee"}}), "Team", "k"), "Ann Lee");
}

TEST(DetailsText, ListAllValues)
{
    const CDetailsFields fields = Fields({Field("a", "A"), Field("b", "B", SpecialNone, DetailReal), Field("c", "C")});
    CDetailsValues values = TextValues({{"a", "x"}, {"b", "2.5"}});
    EXPECT_EQ(FormatDetailsTextEx("@<>[, ]", fields, values, "Sam", "k"), "Sam, x, 2.50, ");
    // ", " goes only after a text that is not empty.
    EXPECT_EQ(FormatDetailsText("@<>[, ]", fields, CDetailsValues()), "");
    values.Set("a", Variant());
    EXPECT_EQ(FormatDetailsText("@<>[, ]", fields, values), "2.50, ");
    // Values are held in id order: fields in another order, and a value of no field among them,
    // still give each field its own value.
    const CDetailsFields reordered =
        Fields({Field("c", "C"), Field("a", "A"), Field("b", "B", SpecialNone, DetailReal)});
    const CDetailsValues stray = TextValues({{"a", "x"}, {"aa", "stray"}, {"b", "2.5"}, {"c", "y"}});
    EXPECT_EQ(FormatDetailsText("@<>[, ]", reordered, stray), "y, x, 2.50");
}

TEST(DetailsText, InitialsFromTheWholeName)
{
    const CDetailsFields fields = Fields({Field("w", "Full", SpecialWholeName)});
    EXPECT_EQ(FormatDetailsText("@firstinitial", fields, TextValues({{"w", "Mary Jones"}})), "M");
    EXPECT_EQ(FormatDetailsText("@firstinitial", fields, TextValues({{"w", "Cher"}})), "");
}

TEST(DetailsText, FieldTextOfAReference)
{
    Subject subject;
    EXPECT_EQ(GetFieldText("nosuch", false, subject.fields, subject.values, nullptr, nullptr),
              Variant::fromError(E_INVALIDARG));
    EXPECT_EQ(GetFieldText("email", false, subject.fields, subject.values, nullptr, nullptr).vt, VT_EMPTY);
    EXPECT_EQ(GetFieldText("age", false, subject.fields, subject.values, nullptr, nullptr).vt, VT_EMPTY);
    EXPECT_EQ(GetFieldText("grade", false, subject.fields, subject.values, nullptr, nullptr), Variant(CString("5")));

    const DetailFieldRef surname = ResolveDetailField("surname", false, subject.fields);
    EXPECT_EQ(surname.id, "l");
    EXPECT_EQ(surname.special, SpecialLastName);
    const DetailFieldRef quoted = ResolveDetailField("surname", true, subject.fields);
    EXPECT_EQ(quoted.field, nullptr);
    EXPECT_EQ(quoted.special, SpecialNone);
    const DetailFieldRef height = ResolveDetailField("Height", false, subject.fields);
    EXPECT_EQ(height.field, nullptr);
    EXPECT_EQ(height.special, SpecialHeight);
}

TEST(DetailsText, NamesAreComparedCaseFolded)
{
    // A name matches as the string comparison folds it, first unit included: the long s and the
    // Kelvin sign fold to ASCII letters although neither is the other case of one.
    struct Case {
        const char16_t *name;
        const char *candidate;
        bool same;
    } cases[] = {
        {u"SURNAME", "surname", true}, {u"surnamE", "surname", true}, {u"\u017Furname", "surname", true},
        {u"\u212Aey", "key", true},    {u"order", "email", false},    {u"emaiL", "email", true},
        {u"emai", "email", false},      {u"emailx", "email", false},   {u"", "", true},
        {u"pa\u017F\u017Fword", "password", true}, {u"pa\u017Fsworx", "password", false},
        {u"FirstInitiaL", "firstinitial", true},   {u"firstinitiak", "firstinitial", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(SameLengthNameIs(CString(c.name), c.candidate), c.same);
    }
    EXPECT_EQ(ResolveDetailField(u"\u017Furname", false, CDetailsFields()).special, SpecialLastName);
}

// A text field's stored text is answered unit for unit, a zero unit inside it too; a null string
// comes out as an empty one.
TEST(DetailsText, ATextFieldsTextIsAnsweredAsStored)
{
    const CDetailsFields fields = Fields({Field("t", "Note"), Field("n", "Count", SpecialNone, DetailInteger)});
    const char16_t units[] = {u'a', 0, u'b'};
    VARIANT withZero;
    withZero.vt = VT_BSTR;
    withZero.bstrVal = SysAllocStringLen(units, 3);
    CDetailsValues values;
    values.Set("t", withZero);
    values.Set("n", Variant(int32_t(7)));
    VariantClear(&withZero);
    const Variant text = GetFieldText("note", false, fields, values, nullptr, nullptr);
    ASSERT_EQ(text.vt, VT_BSTR);
    ASSERT_EQ(SysStringLen(text.bstrVal), 3u);
    EXPECT_EQ(std::u16string(text.bstrVal, 3), std::u16string(units, 3));
    EXPECT_EQ(GetFieldText("count", false, fields, values, nullptr, nullptr), Variant(CString("7")));

    VARIANT null;
    null.vt = VT_BSTR;
    null.bstrVal = nullptr;
    values.Set("t", null);
    const Variant empty = GetFieldText("note", false, fields, values, nullptr, nullptr);
    ASSERT_EQ(empty.vt, VT_BSTR);
    EXPECT_NE(empty.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(empty.bstrVal), 0u);
}

TEST(DetailsText, ValuesAndTextsByName)
{
    Subject subject;
    const CDetails details{subject.fields, subject.values};
    Variant value(CString("untouched"));
    EXPECT_FALSE(GetDetailValueByName(details, "nosuch", false, value));
    EXPECT_TRUE(GetDetailValueByName(details, "email", false, value)); // a field without a value
    EXPECT_EQ(value, Variant(CString("untouched")));
    EXPECT_TRUE(GetDetailValueByName(details, "lastname", false, value));
    EXPECT_EQ(value, Variant(CString("Jones")));

    Variant text;
    EXPECT_FALSE(GetDetailTextByName(details, "key", false, text));
    EXPECT_TRUE(GetDetailTextByName(details, "firstinitial", false, text));
    EXPECT_EQ(text, Variant(CString("M")));
}

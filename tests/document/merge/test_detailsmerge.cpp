// The four merge rules for detail values, texts and id sets.
#include "document/merge/detailsmerge.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The ids "a" and "b" are the ones Values and Text use. A different id here would turn the values
// into ones without a definition.
CDetailsFields TwoFields()
{
    CDetailsFields fields;
    CDetailsField a;
    a.id = CString("a");
    a.name = CString("A");
    fields.Add(a);
    CDetailsField b = a;
    b.id = CString("b");
    b.name = CString("B");
    fields.Add(b);
    return fields;
}

// "a=x,b=" style: an empty text leaves the field out.
CDetailsValues Values(const char *a, const char *b)
{
    CDetailsValues v;
    if (*a)
        v.Set(CString("a"), Variant(CString(a)));
    if (*b)
        v.Set(CString("b"), Variant(CString(b)));
    return v;
}

// Anything but a string reads as empty, so "" in the expected columns means that the field has no
// text, whether it is unset or blank.
CString Text(const CDetailsValues &v, const char *id)
{
    const VARIANT &value = v.Get(CString(id));
    return value.vt == VT_BSTR ? CString(value.bstrVal) : CString();
}

TEST(MergeDetailValues, RulesTable)
{
    // Rule 0 looks at the values as a whole: x in one field is enough to keep all incoming ones
    // out. Rule 1 replaces everything, so x/y with 1/blank loses y. Rule 2 fills field by field:
    // x/blank with 1/2 gives x/2. Rule 3 lets filled incoming values win: x/y with blank/2 gives
    // x/2. Numbers outside 0 to 3 change nothing.
    const struct {
        int rule;
        const char *ea, *eb, *ia, *ib; // existing and incoming
        const char *ra, *rb;
        bool changed;
    } cases[] = {
        {0, "", "", "1", "2", "1", "2", true},  {0, "x", "", "1", "2", "x", "", false},
        {1, "x", "y", "1", "", "1", "", true},  {1, "x", "", "x", "", "x", "", false},
        {2, "x", "", "1", "2", "x", "2", true}, {2, "x", "y", "1", "2", "x", "y", false},
        {3, "x", "y", "", "2", "x", "2", true}, {3, "x", "y", "x", "", "x", "y", false},
        {4, "x", "", "1", "2", "x", "", false}, {-1, "", "", "1", "", "", "", false},
    };
    const CDetailsFields fields = TwoFields();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " " << c.ea << "/" << c.eb << " + " << c.ia << "/"
                                        << c.ib);
        CDetailsValues existing = Values(c.ea, c.eb);
        // The merge works in place on existing, so the two checks after it read the result. The
        // return value tells whether anything really differs: rule 1 with equal values answers
        // false.
        EXPECT_EQ(MergeDetailValues(c.rule, fields, existing, Values(c.ia, c.ib)), c.changed);
        EXPECT_EQ(Text(existing, "a"), CString(c.ra));
        EXPECT_EQ(Text(existing, "b"), CString(c.rb));
    }
}

TEST(MergeDetailValues, FieldRulesLeaveValuesWithoutDefinitionAlone)
{
    CDetailsValues existing;
    CDetailsValues incoming;
    incoming.Set(CString("gone"), Variant(CString("v")));
    // Rule 3 would take any filled incoming value, but "gone" is not among the two definitions and
    // is passed over.
    EXPECT_FALSE(MergeDetailValues(3, TwoFields(), existing, incoming));
    EXPECT_TRUE(existing.IsEmpty());
}

TEST(MergeDetailText, RulesTable)
{
    // With a single text rules 0 and 2 agree. An empty incoming text separates the others: rule 1
    // wipes "old" with it, rule 3 keeps "old". Upper and lower case count as different, so "OLD"
    // over "old" is a change.
    const struct {
        int rule;
        const char *existing, *incoming, *result;
        bool changed;
    } cases[] = {
        {0, "", "in", "in", true},       {0, "old", "in", "old", false}, {1, "old", "", "", true},
        {1, "old", "old", "old", false}, {2, "", "in", "in", true},      {2, "", "", "", false},
        {2, "old", "in", "old", false},  {3, "old", "in", "in", true},   {3, "old", "", "old", false},
        {3, "old", "OLD", "OLD", true},  {7, "old", "in", "old", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " '" << c.existing << "' + '" << c.incoming << "'");
        CString existing(c.existing);
        EXPECT_EQ(MergeDetailText(c.rule, existing, CString(c.incoming)), c.changed);
        EXPECT_EQ(existing, CString(c.result));
    }
}

TEST(MergeIdSets, RulesTable)
{
    using Set = std::set<int>;
    // Rule 2 treats the set as one value and fills it only when it is empty: {2} with {1} stays
    // {2}. Rule 3 forms the union: {2} with {1, 2} gives {1, 2}, while {1, 2} with {2} is no
    // change.
    const struct {
        int rule;
        Set existing, incoming, result;
        bool changed;
    } cases[] = {
        {0, {}, {1}, {1}, true},        {0, {2}, {1}, {2}, false},       {1, {2}, {1}, {1}, true},
        {2, {}, {}, {}, false},         {2, {2}, {1}, {2}, false},       {2, {}, {1, 3}, {1, 3}, true},
        {3, {2}, {1, 2}, {1, 2}, true}, {3, {1, 2}, {2}, {1, 2}, false}, {5, {2}, {1}, {2}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        Set existing = c.existing;
        EXPECT_EQ(MergeIdSets(c.rule, existing, c.incoming), c.changed);
        EXPECT_EQ(existing, c.result);
    }
}

} // namespace

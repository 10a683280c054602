// The order-code text: package segments and selections in both forms, the "$" defaults, the "+/"
// modifier and the "%" percent code.
#include "model/orders/preordercodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "CODE.copies" then per selection " T:key.copies" and the options text: one line per item.
std::string show(const PreOrderItemList &items)
{
    std::string text;
    for (const PreOrderItem &item : items) {
        // The text is still empty only before the first item, because every item adds at least a
        // dot and its copies; an item without a code shows as ".1".
        if (!text.empty())
            text += " | ";
        text += item.PackageCode.toUtf8() + "." + std::to_string(item.Copies);
        for (const PreOrderSelection &s : item.Selections)
            text += " " + std::to_string(s.Type) + ":" + s.Key.toUtf8() + "." + std::to_string(s.Copies);
        // The two forms differ here: list-form items show their selections and have no options
        // text, while options-form items show the tags and no selections.
        const std::string options = FormatPreOrderItem(item).toUtf8();
        if (!options.empty())
            text += " " + options;
    }
    return text;
}

// One code text with its expected outcome in both forms. When valid is false neither form may
// accept it and the list contents are not compared.
struct Case {
    const char *what;
    const char *code;
    bool valid;
    const char *listForm;    // the items after a valid parse in the list form
    const char *optionsForm; // in the options form; nullptr: the options form refuses the text
};

// Defaults set by a "$" code outlive the list they were parsed with, so they are cleared before
// and after each test; otherwise a pose default would show up in the items of the next test.
class PreOrderCodes : public ::testing::Test {
protected:
    void SetUp() override { ClearPreOrderDefaults(); }
    void TearDown() override { ClearPreOrderDefaults(); }

    // Parses the same text into two fresh lists, with the last argument false for the list form
    // and true for the options form. Defaults are left alone, so a test can set them first and see
    // their effect here.
    void expectParses(const Case &c)
    {
        SCOPED_TRACE(c.what);
        PreOrderItemList list, options;
        EXPECT_EQ(ParsePreOrderCodes(list, CString(c.code), false), c.valid);
        if (c.valid) {
            EXPECT_EQ(show(list), c.listForm);
        }
        EXPECT_EQ(ParsePreOrderCodes(options, CString(c.code), true), c.valid && c.optionsForm != nullptr);
        if (c.valid && c.optionsForm) {
            EXPECT_EQ(show(options), c.optionsForm);
        }
    }
};

TEST_F(PreOrderCodes, SegmentsAndSelections)
{
    // "//" starts a new package and "/" a selection, whose letter gives type 1 (P), 2 (C) or 3
    // (G). In "B.3/P%12%2/C%1//A" the ".3" belongs to package B, and "%12%2" has an empty part 0,
    // item key 12 and pose 2. Copies of 0 or none become 1 for a package but -2 is kept; for a
    // selection, 0 is refused. When portraits repeat, the list form keeps both and the options
    // form keeps the first value.
    const Case cases[] = {
        {"empty text", "", true, "", ""},
        {"one package", "A", true, "A.1", "A.1"},
        {"the worked example", "B.3/P%12%2/C%1//A", true, "B.3 1:%12%2.1 2:%1.1 | A.1",
         "B.3 <composite>version=1</composite><portrait>item-key=12,pose=2</portrait> | A.1"},
        {"a single slash at the end", "A/", false, "", nullptr},
        {"a double slash at the end", "A//", true, "A.1", "A.1"},
        {"an unknown selection letter", "A/X1", false, "", nullptr},
        {"a lower-case letter", "A/p1", true, "A.1 1:1.1", "A.1"},
        {"group subtype and version", "A/g2%4", true, "A.1 3:2%4.1", "A.1 <group>subtype=2,version=4</group>"},
        {"selection copies", "A/P%1.3/C", true, "A.1 1:%1.3 2:.1", "A.1 <portrait>item-key=1</portrait>"},
        {"selection copies below one", "A/P1.0", false, "", nullptr},
        {"selection copies without digits", "A/P1.x", false, "", nullptr},
        {"copies zero", "A.0", true, "A.1", "A.1"},
        {"a dot without copies", "A.", true, "A.1", "A.1"},
        {"negative copies", "A.-2", true, "A.-2", "A.-2"},
        {"copies with trailing text", "A. 4x", true, "A.4", "A.4"},
        {"copies beyond 16 bits", "A.70000", false, "", nullptr},
        {"a quoted code keeps its dot", "\"A.B\".2", true, "A.B.2", "A.B.2"},
        {"no package code", "/P1", true, ".1 1:1.1", nullptr},
        {"first option value wins", "A/P%1/P%2", true, "A.1 1:%1.1 1:%2.1", "A.1 <portrait>item-key=1</portrait>"},
    };
    for (const Case &c : cases)
        expectParses(c);
}

TEST_F(PreOrderCodes, ModifiersChangeTheLastItem)
{
    // Each row parses items into a list and then applies code to that same list, so after shows
    // the list as the modifier left it.
    struct Modifier {
        const char *what;
        const char *items; // parsed first, in the form of the row
        const char *code;
        bool optionsForm;
        bool result;
        // The digit counts key parts from 1: "+/P2x" sets part 1. On the last item of
        // "A//B/P1/C/P%%3" this turns key "1" into "1%x" and "%%3" into "%x%3", and leaves C and
        // package A alone. "+/P3" has no value, so part 2 of "%1%2" is emptied and the trailing
        // "%" goes too. In the options form digit 1 names no portrait key, so "+/P1x" succeeds
        // without changing the item.
        const char *after;
    } cases[] = {
        {"empty list", "", "+/P2x", false, false, ""},
        {"part digit 0", "A", "+/P0x", false, false, "A.1"},
        {"unknown letter", "A", "+/X2x", false, false, "A.1"},
        {"every portrait of the last item", "A//B/P1/C/P%%3", "+/P2x", false, true, "A.1 | B.1 1:1%x.1 2:.1 1:%x%3.1"},
        {"a selection is added", "A", "+/c2v", false, true, "A.1 2:%v.1"},
        {"no package code, no selection", "/C", "+/P2x", false, false, ".1 2:.1"},
        {"an empty value with nothing after it", "A/P%1%2", "+/P3", false, true, "A.1 1:%1.1"},
        {"options: set", "A/P%1", "+/P3x", true, true, "A.1 <portrait>item-key=1,pose=x</portrait>"},
        {"options: replace", "A/P%1", "+/P2x", true, true, "A.1 <portrait>item-key=x</portrait>"},
        {"options: an empty value", "A/P%1", "+/P2", true, true, "A.1 <portrait>item-key=1</portrait>"},
        {"options: a part without a name", "A", "+/P1x", true, true, "A.1"},
    };
    for (const Modifier &c : cases) {
        SCOPED_TRACE(c.what);
        PreOrderItemList items;
        ASSERT_TRUE(ParsePreOrderCodes(items, CString(c.items), c.optionsForm));
        EXPECT_EQ(ParsePreOrderCodes(items, CString(c.code), c.optionsForm), c.result);
        // Checked for refused codes as well: they must leave the list as it was.
        EXPECT_EQ(show(items), c.after);
    }
}

TEST_F(PreOrderCodes, PercentCodesSetTheSecondKeyPart)
{
    // The letters between the first two "%" choose the types and the rest is the value for part 1.
    // The list form goes through all items, the options form changes the last one.
    struct Percent {
        const char *what;
        const char *items;
        const char *code;
        bool optionsForm;
        bool result;
        const char *after;
    } cases[] = {
        {"fills empty parts only", "A/P//B/P%9", "%p%7", false, true, "A.1 1:%7.1 | B.1 1:%9.1"},
        {"clears with an empty value", "A/P%9%2", "%P%", false, true, "A.1 1:%%2.1"},
        {"adds selections when none has the type", "A//B", "%G%4", false, true, "A.1 3:%4.1 | B.1 3:%4.1"},
        {"no matching letter", "A/P", "%X%4", false, false, "A.1 1:.1"},
        {"two letters", "A/P/C%1", "%CP%5", false, true, "A.1 1:%5.1 2:%1.1"},
        {"options: last item, each letter", "A//B", "%PG%3", true, true,
         "A.1 | B.1 <group>version=3</group><portrait>item-key=3</portrait>"},
        {"options: no matching letter", "A", "%Q%3", true, false, "A.1"},
        {"options: nothing to change", "", "%P%3", true, false, ""},
    };
    // A value fills only empty parts, so "%p%7" leaves "%9" alone, but an empty value clears:
    // "%P%" makes "%%2" of "%9%2". With "%CP%5" the portrait gets 5 and the composite keeps its 1,
    // and that still counts as a change.
    for (const Percent &c : cases) {
        SCOPED_TRACE(c.what);
        PreOrderItemList items;
        ASSERT_TRUE(ParsePreOrderCodes(items, CString(c.items), c.optionsForm));
        EXPECT_EQ(ParsePreOrderCodes(items, CString(c.code), c.optionsForm), c.result);
        EXPECT_EQ(show(items), c.after);
    }
}

TEST_F(PreOrderCodes, DefaultsApplyToEveryLaterItem)
{
    PreOrderItemList items;
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("$/P32"), false));
    // A "$" code stores defaults and adds no item. "$/P32" reads as portrait, digit 3, value 2,
    // which is pose=2.
    EXPECT_TRUE(items.isEmpty());
    const Case withPose[] = {
        {"a typed key gains the pose", "A/P%12", true, "A.1 1:%12%2.1", "A.1 <portrait>item-key=12,pose=2</portrait>"},
        {"the default replaces a typed pose", "A/P%12%5", true, "A.1 1:%12%2.1",
         "A.1 <portrait>item-key=12,pose=2</portrait>"},
        {"an item without a portrait gets one", "A", true, "A.1 1:%%2.1", "A.1 <portrait>pose=2</portrait>"},
    };
    for (const Case &c : withPose)
        expectParses(c);

    // Adds to the stored defaults instead of replacing them, so the pose from "$/P32" still
    // applies in the next check.
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("$/G2v"), false));
    expectParses(
        {"two defaults", "A", true, "A.1 1:%%2.1 3:%v.1", "A.1 <group>version=v</group><portrait>pose=2</portrait>"});
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("$/P3"), false)); // removes the pose only
    expectParses({"the pose removed", "A", true, "A.1 3:%v.1", "A.1 <group>version=v</group>"});
    // A bare "$" drops the defaults of every type.
    ASSERT_TRUE(ParsePreOrderCodes(items, CString("$"), false));
    expectParses({"all removed", "A", true, "A.1", "A.1"});

    // Refused in turn for a missing slash, nothing after the slash, part digit 0 and an unknown
    // letter.
    for (const char *bad : {"$x", "$/", "$/P0x", "$/Z2x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SetPreOrderDefaults(CString(bad)));
    }
    EXPECT_TRUE(items.isEmpty());
}

TEST(PreOrderCodeKinds, DollarAndModifierCodes)
{
    // Only the start of the text decides the kind: "+" needs its slash, and a "%" further on, as
    // in "A%", does not make a modifier.
    struct Kind {
        const char *code;
        bool dollar;
        bool modifier;
    } cases[] = {{"", false, false},   {"$", true, false},    {"$/P32", true, false}, {"+/P2x", false, true},
                 {"+x", false, false}, {"%P%1", false, true}, {"A%", false, false},   {"/+", false, false}};
    for (const Kind &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PreOrderCodeStartsWithDollar(CString(c.code)), c.dollar);
        EXPECT_EQ(IsPreOrderModifierCode(CString(c.code)), c.modifier);
    }
}

} // namespace

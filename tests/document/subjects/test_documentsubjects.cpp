// The document's subject texts, the subject sort with its keys and tie-breaks, unique initials, and
// subject details (and heights) set from "reference%value" texts.
#include "subjectstest.h"

namespace {

using namespace subjectstest;

class DocumentSubjects : public SubjectsTest {
protected:
    // A sort with one key.
    static CItemsSort sortBy(LONG type, const char *field, bool ascending = true)
    {
        // Only the first key is filled. Type 1 reads a value of the subject itself, type 2 one of
        // its home folder, types 3 to 255 are passed over, and types from 256 go to the caller's
        // comparison.
        CItemsSort sort;
        sort.keys[0] = {type, 0, CString(field), ascending};
        return sort;
    }
    void addField(const CDetailsField &field)
    {
        // Setting the fields replaces the whole list, so the new one is added to a copy of the
        // current list. It lands at the end, and the positions of the existing fields do not move.
        CDetailsFields fields = *document->GetItemDetailFields();
        fields.Add(field);
        document->SetItemDetailFields(fields);
    }
    CIdSet all() const
    {
        const IdList ids = document->GetItems();
        return CIdSet(ids.begin(), ids.end());
    }
};

TEST_F(DocumentSubjects, InitialsAreNumberedWhereShared)
{
    const CString john = subject("John", "Smith"), jane = subject("Jane", "Smith"), anna = subject("Anna", "brown");
    const CString nameless = subject("", ""), surname = subject("", "Ng");
    // Shared initials are numbered by name and not by age: Jane gets JS1 although John was added
    // first. A lower-case "brown" still gives a capital B, a subject with one name gets one
    // letter, and one with no name has no entry at all.
    const std::map<CString, CString> initials = document->MakeUniqueInitials(all());
    EXPECT_EQ(u8(initials.at(jane)), "JS1");
    EXPECT_EQ(u8(initials.at(john)), "JS2");
    EXPECT_EQ(u8(initials.at(anna)), "AB");
    EXPECT_EQ(u8(initials.at(surname)), "N");
    EXPECT_EQ(initials.count(nameless), 0u);
}

TEST_F(DocumentSubjects, UnusedKeysOrderBySortTextThenNamesThenKeys)
{
    addField(Field("Order", DetailText, SpecialSort));
    subject("Ten", "A", CString(), {{"Order", Variant(CString("10"))}});
    subject("Two", "Z", CString(), {{"Order", Variant(CString("2"))}});
    const CString twin0 = subject("Ann", "Smith");
    subject("Zoe", "Brown");
    const CString twin1 = subject("Ann", "Smith");
    // The sort texts 2 and 10 compare as numbers and come before subjects that have none. Among
    // the rest the last name decides first, so Zoe Brown precedes Ann Smith.
    EXPECT_EQ(named(document->SortItemIds(all(), CItemsSort())),
              (Names{"Two Z", "Ten A", "Zoe Brown", "Ann Smith", "Ann Smith"}));

    // The twins differ only by their keys.
    const CItemsSort none;
    const ResolvedSort resolved = document->ResolveItemSort(none);
    // The store chooses the keys, so the expected direction is worked out from their collation
    // instead of being written down.
    const int byKey = CollationKey(document->GetItemKey(twin0)).compare(CollationKey(document->GetItemKey(twin1)));
    EXPECT_EQ(document->CompareItems(twin0, twin1, none, resolved, {}, false) > 0, byKey > 0);
    // With the last argument true the tie-break by key is left out, and two different subjects
    // with the same texts compare equal.
    EXPECT_EQ(document->CompareItems(twin0, twin1, none, resolved, {}, true), 0);
    EXPECT_EQ(document->CompareItems(twin0, twin0, none, resolved, {}, false), 0);
    // A subject that does not exist comes first.
    EXPECT_LT(document->CompareItems(CString("gone"), twin1, none, resolved, {}, false), 0);
    EXPECT_GT(document->CompareItems(twin1, CString("gone"), none, resolved, {}, false), 0);
}

// Subjects alike in sort text and name are ordered by their labels, each its own, however many
// others differ earlier; with no key, and behind keys that compare equal.
TEST_F(DocumentSubjects, TwinsOrderByTheirOwnLabels)
{
    addField(Field("Order", DetailText, SpecialSort));
    const auto twin = [this](const char *colour, const char *order) {
        const CString id = subject("Ann", "Smith", CString(),
                                   {{"Colour", Variant(CString(colour))}, {"Order", Variant(CString(order))}});
        // Each of these subjects is called Ann Smith, so the recorded name is replaced by one with
        // the colour, which makes them distinguishable in the result.
        names[id] = std::string("Ann ") + colour;
    };
    twin("red", "5");
    subject("Zoe", "Brown", CString(), {{"Colour", Variant(CString("zz"))}, {"Order", Variant(CString("5"))}});
    twin("pink", "5");
    twin("green", "1");
    twin("Blue", "5");
    subject("Ann", "Adams", CString(), {{"Colour", Variant(CString("aa"))}, {"Order", Variant(CString("5"))}});
    // Green leads by its sort text 1. Among those with 5, Adams and Brown come before the Smiths
    // by last name, even though Brown's colour "zz" would put a label comparison the other way
    // round. The Smiths then follow their colours without regard to case: Blue, pink, red.
    const Names expected{"Ann green", "Ann Adams", "Zoe Brown", "Ann Blue", "Ann pink", "Ann red"};
    // No subject here has a Number or a home folder, so those keys find no difference and must
    // lead to the same tie-breaks as no key. The "{sort}" key compares what the first tie-break
    // would compare anyway.
    struct Case {
        const char *what;
        CItemsSort sort;
    } const cases[] = {
        {"no key", CItemsSort()},
        {"a field all share", sortBy(1, "Number")},
        {"the home folder all share", sortBy(2, "")},
        {"the sort text", sortBy(1, "{sort}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(named(document->SortItemIds(all(), c.sort)), expected);
    }
}

// Sort texts and names equal but for case tie as one: their subjects order by their labels, not
// by how the texts are written.
TEST_F(DocumentSubjects, TextsEqualButForCaseTie)
{
    addField(Field("Order", DetailText, SpecialSort));
    const auto twin = [this](const char *first, const char *last, const char *order, const char *colour) {
        const CString id =
            subject(first, last, CString(), {{"Colour", Variant(CString(colour))}, {"Order", Variant(CString(order))}});
        // The colour stands in for the name in the results, since the names differ only in case.
        names[id] = colour;
    };
    twin("ann", "SMITH", "Mid", "red");
    twin("ANN", "smith", "mid", "green");
    twin("Ann", "Smith", "MID", "blue");
    twin("Ann", "Smith", "mid", "amber");
    twin("Ann", "Adams", "mid", "zinc");
    twin("Zoe", "Brown", "a", "white");
    // White leads by its sort text "a" and zinc by the last name Adams. The other four tie on
    // "mid" and on "ann smith" in any case, so their colours decide. If case counted, "MID" would
    // part blue from the rest.
    EXPECT_EQ(named(document->SortItemIds(all(), CItemsSort())),
              (Names{"white", "zinc", "amber", "blue", "green", "red"}));
    // Nobody has a Number, so this key decides nothing and the order must match the one above.
    EXPECT_EQ(named(document->SortItemIds(all(), sortBy(1, "Number"))),
              (Names{"white", "zinc", "amber", "blue", "green", "red"}));
}

// Sorting again after each change follows the texts as they are now: a change of case leaves the
// order, a changed label or name moves its subject, whatever an earlier sort kept.
TEST_F(DocumentSubjects, EachSortFollowsTheChangesSinceTheLast)
{
    addField(Field("Order", DetailText, SpecialSort));
    const auto twin = [this](const char *last, const char *colour) {
        return subject("Ann", last, CString(),
                       {{"Colour", Variant(CString(colour))}, {"Order", Variant(CString("5"))}});
    };
    const CString red = twin("Smith", "red"), pink = twin("Smith", "pink"), brown = twin("Brown", "blue");
    // The third subject is listed as "brown" after its last name, although its colour is "blue".
    names = {{red, "red"}, {pink, "pink"}, {brown, "brown"}};
    // The steps build on one another, so their order matters. Each sets one value and lists the
    // order that follows. For example, once pink's colour is "r" it precedes "red", and when red's
    // colour then becomes "Pa" the two change places again.
    struct Step {
        const char *what;
        CString subject;
        const char *field, *value;
        Names order;
    } const steps[] = {
        {"as added", CString(), nullptr, nullptr, {"brown", "pink", "red"}},
        {"a label's case", pink, "Colour", "PINK", {"brown", "pink", "red"}},
        {"a label's text", pink, "Colour", "ruby", {"brown", "red", "pink"}},
        {"a label's text shortened", pink, "Colour", "r", {"brown", "pink", "red"}},
        {"the other label", red, "Colour", "Pa", {"brown", "red", "pink"}},
        {"a name", brown, "Last", "Taylor", {"red", "pink", "brown"}},
        {"a name's case", red, "Last", "SMITH", {"red", "pink", "brown"}},
        {"a name back before the others", brown, "Last", "Adams", {"brown", "red", "pink"}},
        {"a value that is no name", pink, "Number", "1", {"brown", "red", "pink"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The first step has no field and only sorts, which gives later sorts an earlier result
        // that must not mislead them.
        if (step.field)
            document->SetItemDetailValue(step.subject, CString("id-") + CString(step.field),
                                         Variant(CString(step.value)));
        // Both sorts run after every change, so a text kept from an earlier sort would show up as
        // a wrong order in either of them.
        for (const CItemsSort &sort : {CItemsSort(), sortBy(1, "{sort}")})
            EXPECT_EQ(named(document->SortItemIds(all(), sort)), step.order);
    }
}

TEST_F(DocumentSubjects, KeysCompareByTheirKind)
{
    addField(Field("Stature", DetailText, SpecialHeight));
    const CString alpha = folder("Alpha", CString(), {{"Grade", Variant(int32_t(5))}});
    const CString beta = folder("beta", CString(), {{"Grade", Variant(int32_t(3))}});
    const CString doomed = folder("Doomed");
    // The height 5'6" is about 168 cm, between 150 and 200. As plain text it would come after
    // "200", so the expected order holds only if heights are converted before they are compared.
    subject("Ann", "Low", beta, {{"Number", Variant(int32_t(10))}, {"Stature", Variant(CString("5'6\""))}});
    subject("Bob", "High", alpha, {{"Number", Variant(int32_t(9))}, {"Stature", Variant(CString("150"))}});
    subject("Cid", "Gone", doomed, {{"Number", Variant(int32_t(11))}, {"Stature", Variant(CString("200"))}});
    // Cid outlives his folder and from here on sorts like a subject without one: last in ascending
    // order and first in descending.
    document->DeleteFolder(doomed);

    // The tie-break by name goes by last name (Gone, High, Low), while labels begin with the first
    // name, so the two give opposite orders. An unknown field name sorts by names as well. Type 3
    // is skipped even though Number is a real field, which leaves the name order.
    struct Case {
        const char *what;
        CItemsSort sort;
        Names expected;
    } const cases[] = {
        {"integer field by value", sortBy(1, "Number"), {"Bob High", "Ann Low", "Cid Gone"}},
        {"names", sortBy(1, "no such field"), {"Cid Gone", "Bob High", "Ann Low"}},
        {"names descending", sortBy(1, "", false), {"Ann Low", "Bob High", "Cid Gone"}},
        {"labels", sortBy(1, "{label}"), {"Ann Low", "Bob High", "Cid Gone"}},
        {"heights from their texts", sortBy(1, "{height}"), {"Bob High", "Ann Low", "Cid Gone"}},
        {"home folder without field: deleted folder last", sortBy(2, ""), {"Bob High", "Ann Low", "Cid Gone"}},
        {"home folder descending: deleted folder first", sortBy(2, "", false), {"Cid Gone", "Ann Low", "Bob High"}},
        {"home folder's field", sortBy(2, "Grade"), {"Ann Low", "Bob High", "Cid Gone"}},
        {"types 3 to 255 are skipped", sortBy(3, "Number"), {"Cid Gone", "Bob High", "Ann Low"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(named(document->SortItemIds(all(), c.sort)), c.expected);
    }
}

TEST_F(DocumentSubjects, ImageKeysPutSubjectsWithoutImageLast)
{
    const CString a = subject("A", "A"), b = subject("B", "B"), c = subject("C", "C");
    // Image 7 goes to A and image 3 to B, so ascending numbers put B first. C has no image and
    // counts as the highest: last when ascending, first when descending.
    image(7);
    image(3);
    document->GetImplementation()->MatchImageToItem(7, a);
    document->GetImplementation()->MatchImageToItem(3, b);
    EXPECT_EQ(named(document->SortItemIds(all(), sortBy(1, "{image:no}"))), (Names{"B B", "A A", "C C"}));
    EXPECT_EQ(named(document->SortItemIds(all(), sortBy(1, "{image:no}", false))), (Names{"C C", "A A", "B B"}));
}

TEST_F(DocumentSubjects, CallerComparesKeysFrom256)
{
    const CString a = subject("A", "A"), b = subject("B", "B");
    std::vector<std::string> asked;
    const ObjectComparison reverse = [&](const CString &x, const CString &y, int type, const CString &field) {
        // The type arrives less 256, so the key type 257 is recorded as "1:pack".
        asked.push_back(std::to_string(type) + ":" + u8(field));
        return -x.Compare(y);
    };
    const CItemsSort sort = sortBy(257, "pack");
    const IdList sorted = document->SortItemIds(all(), sort, reverse);
    // The reversed comparison puts the greater id first. Which of the two that is depends on the
    // ids the store gave out, so the test works it out here.
    EXPECT_EQ(sorted.front(), a < b ? b : a);
    // This has to stop the test on an empty list, because front() below needs at least one
    // element.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "1:pack");
    // Without a comparison the key compares equal and the tie-breaks decide.
    EXPECT_EQ(named(document->SortItemIds(all(), sort)), (Names{"A A", "B B"}));
}

TEST_F(DocumentSubjects, TextsFollowTheTemplates)
{
    addField(Field("Order", DetailText, SpecialSort));
    const CString ann = subject("Ann", "Smith", CString(), {{"Order", Variant(CString("12b"))}});
    const CString key = document->GetItemKey(ann);
    // Without a template the label joins the fields in their defined order. Colour and Number are
    // unset but keep their places, which leaves the two gaps before "12b".
    EXPECT_EQ(u8(document->GetItemLabelText(ann)), "Ann, Smith, , , 12b");
    CDetailsTags tags = *document->GetItemDetailTags();
    tags.entries[1].text = CString("[@Last, @what]");
    document->SetItemDetailTags(tags);
    // Until rendering registers the subject source the document answers, which knows no subject field.
    EXPECT_EQ(u8(document->GetItemLabelText(ann)), "[, ]");

    const ObjectSourceScope sources;
    // The registered source knows only "what", so @Last still gives nothing. Type 2 marks a
    // subject, and "own" shows that no image was passed.
    const std::string label = "[, 2/" + u8(ann) + "/own]";
    EXPECT_EQ(u8(document->GetItemLabelText(ann)), label);
    // There is no caption template yet, so the caption is the label itself, and the image passed
    // in leaves no trace in it.
    EXPECT_EQ(u8(document->GetItemCaption(ann, CString("img"))), label);
    // The parts are the leading number of "12b" padded to ten places, the sort text, the label and
    // the key. Passing 0 leaves the last two empty, and 256 fills both.
    EXPECT_EQ(u8(document->GetItemSortText(ann, 0)), "        12/12b//");
    EXPECT_EQ(u8(document->GetItemSortText(ann, 256)), "        12/12b/" + label + "/" + u8(key));
    document->SetItemDetailValue(ann, CString("id-Order"), Variant());
    // Without a sort text, 0 gives an underscore and empty parts. Passing 1 gives a question mark
    // and puts the label where the sort text would stand.
    EXPECT_EQ(u8(document->GetItemSortText(ann, 0)), "_///");
    EXPECT_EQ(u8(document->GetItemSortText(ann, 1)), "?/" + label + "//");
    EXPECT_EQ(u8(document->GetItemLabelText(CString("gone"))), "");

    // A template marked use-default is no template.
    tags.entries[1].useDefault = true;
    // The caption now has a template of its own and is made for the image passed in, so it shows
    // "img", while the label is back to the joined fields.
    tags.entries[2].text = CString("<@what>");
    document->SetItemDetailTags(tags);
    EXPECT_EQ(u8(document->GetItemLabelText(ann)), "Ann, Smith, , , ");
    EXPECT_EQ(u8(document->GetItemCaption(ann, CString("img"))), "<2/" + u8(ann) + "/img>");
}

TEST_F(DocumentSubjects, HeightTextGoesToTheHeightFieldUnlessAFieldIsNamedHeight)
{
    const CString ann = subject("Ann", "Smith");
    // No field is called Height yet, so the name falls through to the height pseudo-field,
    // whatever its case.
    EXPECT_EQ(u8(document->ParseItemFieldValueText(CString("HEIGHT%150")).field), "{height}");
    addField(Field("Stature", DetailText, SpecialHeight));
    // The pseudo-field leads to the field marked as height, here Stature, although the text never
    // mentions that name.
    document->SetItemDetailText(ann, CString("HEIGHT%150"));
    EXPECT_EQ(u8(document->GetItemHeight(ann)), "150");

    // From now on a real field carries the name and takes precedence. The new height must go there
    // and leave Stature at 150.
    addField(Field("Height"));
    EXPECT_EQ(u8(document->ParseItemFieldValueText(CString("height%1")).field), "id-Height");
    document->SetItemDetailText(ann, CString("height%160"));
    EXPECT_EQ(u8(document->GetItemDetailValue(ann, CString("id-Height")).toText()), "160");
    EXPECT_EQ(u8(document->GetItemDetailValue(ann, CString("id-Stature")).toText()), "150");

    // Positions count from 1 in the defined order, First, Last, Colour, so 3 is Colour.
    document->SetItemDetailText(ann, CString("3%Red"));
    EXPECT_EQ(u8(document->GetItemDetailValue(ann, CString("id-Colour")).toText()), "Red");
}

} // namespace

// Applying row names to a group's stored rows over a job file store: captions replaced back to
// front, every place with its prefix, suffix and type kept; rules that are off and a group without
// rows leave the group as it was.
#include "groups/names/groupnamesrownames.h"

#include "tests/groups/grouppagetest.h"

#include <gtest/gtest.h>

namespace {

// Supplies a sample group and a comparison of two groups for the tests below, which store the
// sample in the document, apply the rules to it and read it back.
class ApplyRowNamesTest : public grouppagetest::GroupPageTest {
protected:
    // Three rows: a subject with a prefix and a typed name; an empty place; a subject, another
    // subject twice.
    CGroupNames threeRows()
    {
        CGroupNames rows;
        rows.Clear();
        // Each row gets the type 7, so a row type that was reset while captions were replaced
        // would show up.
        for (const char *caption : {"a", "b", "c"})
            rows.AddRow(caption, 7);
        CGroupNames::POSITION p;
        p.Type = CGroupNames::POSITION::TypeSubject;
        p.SubjectKey = subject("Ann", "Cole", room);
        p.Prefix = "Dr";
        rows.AddPosition(0, p);
        CGroupNames::POSITION typed;
        typed.Type = CGroupNames::POSITION::TypeText;
        typed.Text = "Eve";
        typed.Suffix = "Jr";
        rows.AddPosition(0, typed);
        rows.AddPosition(1, CGroupNames::POSITION());
        // `p` still holds Ann's key, so she stands in rows 0 and 2, with a prefix in the first and
        // none in the second. That shows a prefix belongs to the place and not to the subject.
        p.Prefix = CString();
        rows.AddPosition(2, p);
        p.SubjectKey = subject("Ben", "Dunn", room);
        rows.AddPosition(2, p);
        rows.AddPosition(2, p);
        return rows;
    }

    // Compares row types and the contents of places but leaves descriptions out, because those are
    // what applying the names changes; each test checks captions itself.
    static void expectSamePlaces(const CGroupNames &a, const CGroupNames &b)
    {
        // The counts are asserted before the loops index both groups. A failed ASSERT leaves this
        // helper only, so the calling test carries on.
        ASSERT_EQ(a.GetRowCount(), b.GetRowCount());
        for (UINT r = 0; r < a.GetRowCount(); ++r) {
            EXPECT_EQ(a.GetRow(r).Type, b.GetRow(r).Type);
            ASSERT_EQ(a.GetPositionCount(r), b.GetPositionCount(r));
            for (UINT i = 0; i < a.GetPositionCount(r); ++i) {
                const CGroupNames::POSITION &x = a.GetPosition(r, i), &y = b.GetPosition(r, i);
                EXPECT_EQ(x.Type, y.Type);
                EXPECT_EQ(x.SubjectKey, y.SubjectKey);
                EXPECT_EQ(x.Text, y.Text);
                EXPECT_EQ(x.Prefix, y.Prefix);
                EXPECT_EQ(x.Suffix, y.Suffix);
            }
        }
    }
};

TEST_F(ApplyRowNamesTest, CaptionsReplacedAndEveryPlaceKept)
{
    const CGroupNames before = threeRows();
    const CString key = group(room, "Class", base(""), {}, before);
    RowNames rules;
    // Starting from the current rules means that only the fields set below change.
    RowNamesSettings settings = rules.Read();
    settings.On = true;
    settings.BackNameOn = true;
    settings.BackName = "Back";
    rules.Write(settings);
    // The expected captions come from the same rules object, so the test checks how they are
    // applied and not how they are worded. Index 0 is the back row.
    const QStringList captions = rules.MakeRowNames(3);
    ASSERT_EQ(captions.size(), 3);
    ASSERT_EQ(captions[0], "Back");

    EXPECT_TRUE(ApplyRowNames(*document, key, rules));
    const CGroupNames after = document->GetGroupPageNames(key);
    expectSamePlaces(after, before);
    for (UINT r = 0; r < 3; ++r)
        EXPECT_EQ(after.GetRow(r).Description, CString(captions[int(r)]));
}

TEST_F(ApplyRowNamesTest, RulesOffOrNoRowsChangeNothing)
{
    RowNames rules;
    RowNamesSettings off = rules.Read();
    off.On = false;
    rules.Write(off);
    const CGroupNames before = threeRows();
    const CString key = group(room, "Class", base(""), {}, before);
    // False reports that nothing was applied.
    EXPECT_FALSE(ApplyRowNames(*document, key, rules));
    const CGroupNames after = document->GetGroupPageNames(key);
    expectSamePlaces(after, before);
    EXPECT_EQ(after.GetRow(0).Description, CString("a"));

    RowNames on;
    // This group is made without names, so there is no row to caption; the call must return false
    // and must not create rows.
    const CString empty = group(room, "Empty", base(""));
    EXPECT_FALSE(ApplyRowNames(*document, empty, on));
    EXPECT_TRUE(document->GetGroupPageNames(empty).IsEmpty());
}

} // namespace

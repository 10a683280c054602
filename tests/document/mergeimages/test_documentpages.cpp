// Group pages of the document: who receives copies, the comparison of name rows, and the copies of
// group pages, composite pages and item sheets from another job.
#include "tests/document/mergeimages/mergetest.h"

#include "model/orders/preorderitems.h"

namespace {

using mergetest::u8;
using Place = CGroupNames::POSITION;
using Copies = std::map<std::string, std::map<std::string, int>>;

Place subjectPlace(const CString &subject) { return Place{Place::TypeSubject, CString(), subject, CString(), CString()}; }
Place namePlace(const char *name) { return Place{Place::TypeText, CString(name), CString(), CString(), CString()}; }

CGroupCopies copiesFrom(LONG from, SHORT explicitCopies = 0, SHORT extra = 0)
{
    CGroupCopies copies;
    copies.CopiesFrom = from;
    copies.ExplicitCopies = explicitCopies;
    copies.ExtraCopies = extra;
    return copies;
}

class GroupPages : public mergetest::TwoJobs {
protected:
    void SetUp() override
    {
        TwoJobs::SetUp();
        folder = target().AddFolder(CString(), CString("Class 1"), CDetailsValues());
        for (const char *label : {"Ann", "Ben", "Cat"})
            subjects.push_back(target().AddItem(folder, CString(label), CDetailsValues()));
    }

    CString page(const char *subType, const CGroupCopies &copies = {})
    {
        return document->CreateGroupPage(folder, {CString("Class photo"), CString(subType)}, CGroupVersions(), copies,
                                         CGroupImages());
    }
    void orderGroup(int subject, const char *product, LONG copies)
    {
        PreOrderItem entry;
        entry.Selections = {PreOrderSelection{PreOrderSelection::Group, CString(product), copies}};
        document->AddPreOrder(CObjectID(2, subjects[subject]), {entry}, CString(), CString());
    }
    Copies bySubject(const CTheDocument::GroupPageRecipients &r)
    {
        Copies out;
        for (const auto &[subject, counts] : r.bySubject)
            for (const auto &[text, n] : counts)
                out[labelOf(subject)][u8(text)] = n;
        return out;
    }
    std::string labelOf(const CString &subject) { return u8(target().GetItemLabel(subject)); }
    static std::map<std::string, int> nameless(const CTheDocument::GroupPageRecipients &r)
    {
        std::map<std::string, int> out;
        for (const auto &[text, n] : r.nameless)
            out[u8(text)] = n;
        return out;
    }

    CString folder;
    std::vector<CString> subjects;
};

TEST_F(GroupPages, RecipientsByNameRowsCountSubjectPlacesAndOtherPlaces)
{
    const CString id = page("");
    CGroupNames rows;
    rows.AddRow(CString("Back"), 0);
    rows.AddPosition(0, subjectPlace(subjects[0]));
    rows.AddPosition(0, namePlace("Mr Teacher"));
    rows.AddRow(CString("Front"), 0);
    rows.AddPosition(1, subjectPlace(subjects[1]));
    rows.AddPosition(1, subjectPlace(subjects[0]));
    rows.AddPosition(1, Place());
    document->SetGroupPageRow(id, rows);

    const auto r = document->GetGroupPageRecipients(id, 0);
    EXPECT_EQ(bySubject(r), (Copies{{"Ann", {{"", 2}}}, {"Ben", {{"", 1}}}}));
    EXPECT_EQ(nameless(r), (std::map<std::string, int>{{"", 2}}));
}

TEST_F(GroupPages, RecipientsByFolderGiveEverySubjectOneCopy)
{
    const CString id = page("", copiesFrom(3, 9));
    const auto r = document->GetGroupPageRecipients(id, 1);
    EXPECT_EQ(bySubject(r), (Copies{{"Ann", {{"", 1}}}, {"Ben", {{"", 1}}}, {"Cat", {{"", 1}}}}));
    EXPECT_TRUE(r.nameless.empty());
}

TEST_F(GroupPages, RecipientsByOrdersCountTheOrdersOfThePagesSubType)
{
    orderGroup(0, "class", 3);
    orderGroup(0, "Team", 1);
    orderGroup(1, "Team", 2);
    struct Case {
        const char *what;
        const char *subType;
        Copies expected;
    };
    const Case cases[] = {
        {"sub type without regard to case", "Class", {{"Ann", {{"", 3}}}}},
        {"another sub type", "Team", {{"Ann", {{"", 1}}}, {"Ben", {{"", 2}}}}},
        {"no sub type takes every group order", "", {{"Ann", {{"", 4}}}, {"Ben", {{"", 2}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = document->GetGroupPageRecipients(page(c.subType), 2);
        EXPECT_EQ(bySubject(r), c.expected);
        EXPECT_TRUE(r.nameless.empty());
        document->DeleteGroupPage(document->GetFolderGroupPage(folder));
    }
}

TEST_F(GroupPages, RecipientsByThePagesOwnSetting)
{
    struct Case {
        const char *what;
        CGroupCopies copies;
        int mode;
        size_t subjectsWithCopies;
        std::map<std::string, int> nameless;
    };
    const Case cases[] = {
        {"explicit copies", copiesFrom(3, 5, 2), -1, 0, {{"", 5}}},
        {"setting -1 adds the extra copies", copiesFrom(-1, 5, 2), 7, 0, {{"", 7}}},
        {"setting by folder", copiesFrom(1, 5, 2), 3, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString id = page("", c.copies);
        const auto r = document->GetGroupPageRecipients(id, c.mode);
        EXPECT_EQ(r.bySubject.size(), c.subjectsWithCopies);
        EXPECT_EQ(nameless(r), c.nameless);
        document->DeleteGroupPage(id);
    }
}

TEST(GroupRowsEqual, ComparesWhatEachPlaceTypeHolds)
{
    const auto rowsWith = [](const Place &place, const char *caption = "Front") {
        CGroupNames rows;
        rows.AddRow(CString(caption), 0);
        rows.AddPosition(0, place);
        return rows;
    };
    Place withPrefix = namePlace("Ann");
    withPrefix.Prefix = CString("Dr");
    Place textWithSubject = namePlace("Ann");
    textWithSubject.SubjectKey = CString("S9");
    Place subjectWithText = subjectPlace(CString("S1"));
    subjectWithText.Text = CString("Ann");
    struct Case {
        const char *what;
        CGroupNames a, b;
        bool equal;
    };
    CGroupNames twoRows = rowsWith(namePlace("Ann"));
    twoRows.AddRow(CString("Back"), 0);
    const Case cases[] = {
        {"same typed name", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ann")), true},
        {"other typed name", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ben")), false},
        {"a typed place ignores its subject", rowsWith(namePlace("Ann")), rowsWith(textWithSubject), true},
        {"a subject place ignores its text", rowsWith(subjectPlace(CString("S1"))), rowsWith(subjectWithText), true},
        {"other subject", rowsWith(subjectPlace(CString("S1"))), rowsWith(subjectPlace(CString("S2"))), false},
        {"other prefix", rowsWith(namePlace("Ann")), rowsWith(withPrefix), false},
        {"other caption", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ann"), "Back"), false},
        {"other place type", rowsWith(namePlace("")), rowsWith(Place()), false},
        {"other row count", rowsWith(namePlace("Ann")), twoRows, false},
        {"no rows", CGroupNames(), CGroupNames(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CTheDocument::GroupRowsEqual(c.a, c.b), c.equal);
        EXPECT_EQ(CTheDocument::GroupRowsEqual(c.b, c.a), c.equal);
    }
}

} // namespace

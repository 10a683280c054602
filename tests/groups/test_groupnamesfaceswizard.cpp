// Naming a group's rows with the face wizard, a fake registered in its place: the arrangement
// replaces the rows, an unnamed or unknown face gives an empty place, Cancel and a missing factory
// change nothing.
#include "groups/names/groupnamesfaceswizard.h"

#include "tests/groups/grouppagetest.h"

#include <gtest/gtest.h>

namespace {

using Row = GroupNamesFacesWizard::Row;

// Answers only from what it was built with: DoModal returns the given result at once, with no
// window and no face detection, and GetArrangement hands back the given rows.
class FakeWizard : public GroupNamesFacesWizard {
public:
    FakeWizard(bool accept, std::vector<Row> rows) : m_accept(accept), m_rows(std::move(rows)) {}
    bool DoModal() override { return m_accept; }
    std::vector<Row> GetArrangement() const override { return m_rows; }

private:
    bool m_accept;
    std::vector<Row> m_rows;
};

class GroupNamesFacesWizardTest : public grouppagetest::GroupPageTest {
protected:
    // Stores one group whose single row holds a typed name with the prefix Mrs. That prefix is a
    // marker: it has to vanish when an arrangement is accepted and survive when nothing is
    // changed.
    void SetUp() override
    {
        GroupPageTest::SetUp();
        // Registering returns the factory it displaces, which is kept for TearDown. The null
        // leaves no factory in place, so a test has no wizard until it calls registerFake.
        m_previous = RegisterGroupNamesFacesWizard(nullptr);
        ann = subject("Ann", "Cole", room);
        ben = subject("Ben", "Dunn", room);
        CGroupNames rows;
        rows.Clear();
        rows.AddRow("Old", 5);
        CGroupNames::POSITION typed;
        typed.Type = CGroupNames::POSITION::TypeText;
        typed.Text = "Eve";
        typed.Prefix = "Mrs";
        rows.AddPosition(0, typed);
        key = group(room, "Class", base(""), {}, rows);
    }
    void TearDown() override
    {
        // The factory made by registerFake holds a pointer to this fixture, so it must not stay
        // registered after the test object is gone.
        RegisterGroupNamesFacesWizard(m_previous);
        GroupPageTest::TearDown();
    }

    // Registers a fake that accepts or cancels with the arrangement and notes what it was made for.
    void registerFake(bool accept, const std::vector<Row> &rows)
    {
        RegisterGroupNamesFacesWizard(
            [this, accept, rows](CTheDocument &, const CString &groupId, const CString &imageId, QWidget *) {
                madeFor = {groupId, imageId};
                return std::make_unique<FakeWizard>(accept, rows);
            });
    }

    // The group's rows as "caption: name, name" with "-" for an empty place.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        const CGroupNames stored = document->GetGroupPageNames(key);
        for (UINT r = 0; r < stored.GetRowCount(); ++r) {
            std::string line = grouppagetest::u8(stored.GetRow(r).Description) + ":";
            for (const CGroupNames::POSITION &p : stored.GetRow(r).Positions)
                line += " " + (p.Type == CGroupNames::POSITION::TypeSubject ? names.at(p.SubjectKey)
                               : p.Type == CGroupNames::POSITION::TypeText  ? grouppagetest::u8(p.Text)
                                                                            : std::string("-"));
            out.push_back(line);
        }
        return out;
    }

    CString ann, ben, key;
    std::pair<CString, CString> madeFor;

private:
    GroupNamesFacesWizardFactory m_previous;
};

TEST_F(GroupNamesFacesWizardTest, AcceptedArrangementReplacesTheRows)
{
    // The arrangement refers to subjects by GetItemKey, while the stored positions hold the ids
    // that subject() returned, so NameRowsFromFaces has to translate. The Back row covers a known
    // key, an empty key and an unknown one.
    registerFake(true, {{"Back", {document->GetItemKey(ann), CString(), CString("no such key")}},
                        {"Front", {document->GetItemKey(ben)}}});
    ASSERT_TRUE(HasGroupNamesFacesWizard());
    EXPECT_TRUE(NameRowsFromFaces(*document, key, "image 1", nullptr));
    EXPECT_EQ(madeFor, std::make_pair(key, CString("image 1")));
    // The empty and the unknown key both keep their place as "-", so Back still has three places
    // and its order matches the faces.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Back: Ann Cole - -", "Front: Ben Dunn"}));
    const CGroupNames names = document->GetGroupPageNames(key);
    EXPECT_EQ(names.GetRow(0).Type, 0);
    // The place is built afresh: Mrs, which stood at the same row and position before, is not
    // inherited.
    EXPECT_EQ(names.GetPosition(0, 0).Prefix, CString());
}

TEST_F(GroupNamesFacesWizardTest, CancelOrNoWizardChangesNothing)
{
    const std::vector<std::string> before = rows();
    ASSERT_EQ(before, std::vector<std::string>{"Old: Eve"});
    EXPECT_FALSE(HasGroupNamesFacesWizard());
    EXPECT_FALSE(NameRowsFromFaces(*document, key, CString(), nullptr));
    // This fake cancels but carries a different arrangement, so storing it in spite of the cancel
    // would show up in rows().
    registerFake(false, {{"Back", {document->GetItemKey(ann)}}});
    EXPECT_FALSE(NameRowsFromFaces(*document, key, CString(), nullptr));
    EXPECT_EQ(rows(), before);
    // rows() does not print prefixes, so a rewrite that lost one would pass the comparison above.
    EXPECT_EQ(document->GetGroupPageNames(key).GetPosition(0, 0).Prefix, CString("Mrs"));
}

} // namespace

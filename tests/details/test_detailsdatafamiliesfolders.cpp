// The families and folders pages' own rules, as one table of edge cases over a job file: a family
// listed alone without a new-entry row, the folder images and texts, families joining and leaving a
// listed folder, the label and tags columns, folder descendants with their parent images, folders
// added, moved and deleted around the listed folder.
#include "tests/details/detailspagestest.h"

#include <algorithm>
#include <functional>

namespace {

using namespace detailspagestest;
using Source = CDetailsDataView::CPage::Source;

// Builds a tree three levels deep, School over C1 and C2 with G1 and G2 below them, next to a
// top-level Other. The families differ in their home: Home has School, Member has Other and Loose
// has none, so one listing of School can tell the three apart.
class FamiliesAndFolders : public PagesTest {
protected:
    void SetUp() override
    {
        // Folder (Parent), label, sort order and tags.
        GetOptions().DetailsColumns = {{1, true}, {12, true}, {13, true}, {20, true}};
        makeView();
        school = folder("School");
        c1 = folder("C1", school);
        c2 = folder("C2", school);
        g1 = folder("G1", c1);
        g2 = folder("G2", c2);
        other = folder("Other");
        home = family("Home", school);
        member = family("Member", other);
        loose = family("Loose");
        // Must come last: the job as it stands here is what restoreJob brings back after each
        // case.
        keepJob();
    }

    CString school, c1, c2, g1, g2, other, home, member, loose;
};

TEST_F(FamiliesAndFolders, EdgeCases)
{
    // Pairs the folder cell's text with its image number, so one comparison covers both. In the
    // cases below 0 is the diamond, 1 the cross and 7 the dot. The const_cast lets a page taken by
    // const reference be searched with FindRow.
    const auto folderCell = [&](const CDetailsDataPage &p, const CString &id) {
        const int row = const_cast<CDetailsDataPage &>(p).FindRow(id);
        return std::make_pair(cell(p, row, u"\tfolder"), image(p, row, u"\tfolder"));
    };
    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The rows with each span [first, last) sorted: a reopened job lists siblings in its own order.
    const auto rowsSorted = [&](const CDetailsDataPage &p, std::vector<std::pair<int, int>> spans) {
        Rows r = rows(p);
        // Spans reaching past the last row are skipped, so a list that is too short fails in the
        // comparison instead of being sorted beyond its end. With {0, 2} and {2, 4} on five rows,
        // rows 0-1 and 2-3 are sorted separately and row 4 stays put, which still checks the order
        // of the levels and the place of an appended row.
        for (const auto &[first, last] : spans)
            if (last <= int(r.size()))
                std::sort(r.begin() + first, r.begin() + last);
        return r;
    };
    const Case cases[] = {
        {"a family listed alone: one row, no new-entry row, others added elsewhere not listed",
         [&] {
             families().ShowFamily(home);
             // Elsewhere gets the same home folder as the listed family, so a page that went by
             // the folder alone would take it in.
             family("Elsewhere", school);
         },
         [&] {
             EXPECT_EQ(rows(families()), (Rows{"Home"}));
             EXPECT_FALSE(families().Grid().IsNewRowShown());
         }},
        {"folder images: the home diamond, the member cross with its own home's name or nothing",
         [&] {
             // The folder is listed before the two families join, because a reload would leave
             // them out, as the next case shows.
             families().ShowFolder(school);
             document->AddFamilyToFolder(member, school);
             document->AddFamilyToFolder(loose, school);
         },
         [&] {
             EXPECT_EQ(folderCell(families(), home), std::make_pair(std::string("School"), 0));
             EXPECT_EQ(folderCell(families(), member), std::make_pair(std::string("Other"), 1));
             EXPECT_EQ(folderCell(families(), loose), std::make_pair(std::string(), 1));
         }},
        {"a member-only family is not listed by a reload: the folder lists its home families",
         [&] {
             document->AddFamilyToFolder(member, school);
             families().ShowFolder(school);
         },
         [&] { EXPECT_EQ(rows(families()), (Rows{"Home"})); }},
        {"a family made elsewhere with the listed folder as home gets its row at once",
         [&] {
             families().ShowFolder(school);
             family("New", school);
         },
         [&] { EXPECT_EQ(rows(families()).back(), "New"); }},
        {"one joining as a member gets its row through the membership",
         [&] {
             families().ShowFolder(school);
             // Joiner's home is Other, so the row cannot come from its creation; it comes from the
             // membership added afterwards.
             document->AddFamilyToFolder(family("Joiner", other), school);
         },
         [&] { EXPECT_EQ(rows(families()).back(), "Joiner"); }},
        {"taking a family out of the folder removes its row",
         [&] {
             families().ShowFolder(school);
             document->RemoveFamilyFromFolder(home, school);
         },
         [&] { EXPECT_EQ(families().FindRow(home), -1); }},
        {"the label column shows the family's label; no Sort/family column",
         [&] {
             document->SetFamilyLabel(home, CString("The Homes"));
             families().ShowAll();
         },
         [&] {
             EXPECT_EQ(cell(families(), families().FindRow(home), u"\tlabel"), "The Homes");
             EXPECT_EQ(families().GetColumn(CString(u"\tsort-order")), -1);
         }},
        {"tags b and a show as a;b",
         [&] {
             document->SetFamilyTags(home, TagSet{CString("b"), CString("a")});
             families().ShowAll();
         },
         [&] { EXPECT_EQ(cell(families(), families().FindRow(home), u"\ttags"), "a;b"); }},
        {"a folder's descendants, children first; the children's parent is the diamond, the grandchildren's the dot",
         [&] { folders().ShowFolder(school); },
         [&] {
             EXPECT_EQ(rowsSorted(folders(), {{0, 2}, {2, 4}}), (Rows{"C1", "C2", "G1", "G2"}));
             EXPECT_EQ(folderCell(folders(), c1), std::make_pair(std::string("School"), 0));
             EXPECT_EQ(folderCell(folders(), g1), std::make_pair(std::string("C1"), 7));
         }},
        {"all folders: top-level ones show an empty parent and the diamond, the others the dot",
         [&] { folders().ShowAll(); },
         [&] {
             EXPECT_EQ(folderCell(folders(), school), std::make_pair(std::string(), 0));
             EXPECT_EQ(folderCell(folders(), other), std::make_pair(std::string(), 0));
             EXPECT_EQ(folderCell(folders(), c2), std::make_pair(std::string("School"), 7));
         }},
        {"top-level folders: the same images",
         [&] { folders().ShowUnallocated(); },
         [&] {
             EXPECT_EQ(rows(folders()).size(), 2u);
             EXPECT_EQ(folderCell(folders(), other).second, 0);
         }},
        {"a grandchild added elsewhere waits for a reload; a child comes at once",
         [&] {
             folders().ShowFolder(school);
             // Deep lies three levels down, under C1 and G1, while Child is directly under School.
             // The page therefore goes from four rows to five at once and to six after ReloadRows.
             folder("Deep", g1);
             folder("Child", school);
         },
         [&] {
             EXPECT_EQ(rowsSorted(folders(), {{0, 2}, {2, 4}}), (Rows{"C1", "C2", "G1", "G2", "Child"}));
             folders().ReloadRows();
             EXPECT_EQ(rows(folders()).size(), 6u);
         }},
        {"moving a folder away removes its row (its own children wait for a reload); moving it back appends it",
         [&] {
             folders().ShowFolder(school);
             // G2 goes along with its parent and is no longer below School, yet its row stays
             // until the next reload.
             document->SetFolderParent(c2, other);
         },
         [&] {
             EXPECT_EQ(rowsSorted(folders(), {{1, 3}}), (Rows{"C1", "G1", "G2"}));
             // C2 comes back at the end, behind the grandchildren, so the sorted span covers rows
             // 1 and 2 and leaves row 3 to be checked in place.
             document->SetFolderParent(c2, school);
             EXPECT_EQ(rowsSorted(folders(), {{1, 3}}), (Rows{"C1", "G1", "G2", "C2"}));
         }},
        {"deleting the listed folder empties the page",
         [&] {
             folders().ShowFolder(c1);
             document->DeleteFolder(c1);
         },
         [&] {
             EXPECT_EQ(folders().GetSource(), Source::SourceNothing);
             EXPECT_TRUE(rows(folders()).empty());
         }},
    };
    // The cases share one fixture and change its job, some of them in check as well, so the
    // restore has to follow each one. The ids taken in SetUp are used again afterwards, so the
    // restored job must keep them. A failed EXPECT does not leave the loop, and the restore still
    // runs.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        c.check();
        // Each case starts from the job as set up.
        restoreJob();
    }
}

} // namespace

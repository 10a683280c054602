// The groups list over a job file store: rows from the document, refresh keeping rows and their
// expanders, the hidden versions, the notices and the order of groups with equal names.
#include "groups/groupslistctl.h"

#include "tests/groups/grouplisttest.h"

#include <gtest/gtest.h>

namespace {

using grouplisttest::GroupListTest;
using grouplisttest::RecordingOwner;
using subjectstest::u8;

// Drives the groups list as its grid and owner do, and checks what the rows show and what the
// owner hears. The tests put folders, groups and versions in the document, build a list over it in
// single or multiple mode, and then move the grid's focus or selection, or send its notices by
// hand. The list answers through a RecordingOwner, which keeps the reports in order, so some tests
// compare its count before and after a step. Changes to the document reach the rows through
// Refresh, which can shift row numbers, so helpers find rows by id.
class GroupsListCtl : public GroupListTest {
protected:
    // The texts of column 1 below the heading, "*" before a hidden row.
    std::vector<std::string> shown(CGroupsListCtl &list)
    {
        std::vector<std::string> texts;
        CGridCtrl &grid = list.Grid();
        // Row 0 is the heading. Hidden rows keep their index and are counted here with height 0,
        // which is how a collapsed version comes out as "*Z2" instead of dropping out.
        for (int row = 1; row < grid.GetRowCount(false); ++row)
            texts.push_back((grid.GetRowHeight(row) == 0 ? "*" : "") + u8(grid.GetItemText(row, 1)));
        return texts;
    }
    // Version 0 stands for the group's own row. The result is -1 when no row has the pair, and it
    // holds only until rows are added or removed.
    int rowOf(CGroupsListCtl &list, const CString &group, LONG version = 0)
    {
        for (int row = 1; row < list.Grid().GetRowCount(false); ++row) {
            const CGroupsListCtl::ROWDATA *record = list.RowData(row);
            if (record->groupId == group && record->versionId == version)
                return row;
        }
        return -1;
    }
    void toggle(CGroupsListCtl &list, int row, bool expanded)
    {
        // The value goes in before the end-of-edit notice, so that whoever handles the notice
        // finds the new state in the cell.
        list.Grid().SetItemValue(row, 0, Variant(expanded));
        list.Grid().SendMessageToParent(row, 0, GVN_ENDLABELEDIT);
    }
};

TEST_F(GroupsListCtl, NoGroupsLeavesTheHeadingAndSingleModeReportsNothing)
{
    RecordingOwner owner;
    for (int mode : {0, 1}) {
        auto list = makeList(&owner, mode);
        EXPECT_EQ(list->Grid().GetRowCount(), 1);
        EXPECT_EQ(u8(list->Grid().GetItemText(0, 1)), "Group/Version");
    }
    auto single = makeList(&owner, CGroupsListCtl::Single);
    single->Grid().SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
    EXPECT_TRUE(owner.singles.empty());
    auto multiple = makeList(&owner, CGroupsListCtl::Multiple);
    // Rows 1 to 5 do not exist in a list with nothing but its heading. This call and the notice
    // after it must together give one report, and an empty one.
    multiple->Grid().SetSelectedRows(1, 5);
    multiple->Grid().SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
    ASSERT_EQ(owner.multiples.size(), 1u) << "multiple mode reports an empty list";
    EXPECT_TRUE(owner.multiples[0].empty());
}

TEST_F(GroupsListCtl, RowsShowNamesSubtypesAndCodesInListOrder)
{
    const CString upper = folder("Upper");
    const CString inner = folder("Class B", upper);
    CGroupVersions versions = base("");
    // Z2 is added before A1 so that the order of adding and the alphabetical order differ. The
    // rows must follow the order of adding.
    versions.AddVersion({CString("Z2"), CString(), CString(), CString(), false});
    versions.AddVersion({CString("A1"), CString(), CString(), CString(), false});
    const CString a = group(inner, "", versions);
    const CString b = group(room, "", base(""));
    document->SetGroupPageDescription(b, {CString(), CString("Staff")});

    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Multiple);
    // "Room 1" comes first although its group was made second: groups stand by name. A nested
    // folder is shown with its parent in front, the subtype follows in brackets, and the versions
    // start hidden.
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1 - [Staff]", "Upper, Class B", "*Z2", "*A1"}));
    const CGridCtrl &grid = list->Grid();
    const int groupRow = rowOf(*list, a);
    EXPECT_EQ(grid.GetItemFont(groupRow, 1).lfWeight, FW_BOLD);
    EXPECT_TRUE(grid.IsItemReadOnly(groupRow, 1));
    EXPECT_EQ(grid.GetCell(groupRow, 0)->bkColour, COLORREF(0xE0E0E0));
    // Positions count from 0 in the versions' own order, so the second id belongs to A1 at
    // position 1. A group row has -1 instead, which sets it apart from its versions.
    const CGroupsListCtl::ROWDATA *second = list->RowData(rowOf(*list, a, versions.GetOrder()[1]));
    EXPECT_EQ(u8(second->Code), "A1");
    EXPECT_EQ(second->position, 1);
    EXPECT_EQ(list->RowData(groupRow)->position, -1);
}

TEST_F(GroupsListCtl, ExpanderIsLostGainedAndKeptAcrossRefreshes)
{
    CGroupVersions versions = base("");
    const LONG only = versions.AddVersion({CString("V1"), CString(), CString(), CString(), false});
    const CString a = group(room, "", versions);
    const CString b = group(folder("Room 2"), "", base(""));
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Multiple);
    CGridCtrl &grid = list->Grid();
    // The expander cell has three states: true for expanded, false for collapsed and empty for a
    // group without versions. Empty and false must not be mixed up, as the checks below tell them
    // apart.
    EXPECT_EQ(Variant(grid.GetItemValue(rowOf(*list, a), 0)), Variant(false)) << "a new group starts collapsed";
    EXPECT_TRUE(grid.GetItemValue(rowOf(*list, b), 0).isEmpty()) << "no versions, no expander";

    toggle(*list, rowOf(*list, a), true);
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "V1", "Room 2"}));

    // b gains a version: collapsed; a stays expanded through the refresh.
    CGroupVersions more = document->GetGroupPageVersion(b);
    more.AddVersion({CString("W1"), CString(), CString(), CString(), false});
    document->SetGroupPageVersion(b, more);
    CGroupVersions grown = document->GetGroupPageVersion(a);
    grown.AddVersion({CString("V2"), CString(), CString(), CString(), false});
    document->SetGroupPageVersion(a, grown);
    list->Refresh(*document);
    // V2 joins a group that is already expanded and so shows at once. W1 belongs to a group that
    // had no expander until this refresh, and so starts hidden.
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "V1", "V2", "Room 2", "*W1"}));
    EXPECT_EQ(Variant(grid.GetItemValue(rowOf(*list, b), 0)), Variant(false));

    // a loses its versions: the expander goes, and so do the rows.
    CGroupVersions none = document->GetGroupPageVersion(a);
    none.ClearVersions();
    document->SetGroupPageVersion(a, none);
    list->Refresh(*document);
    EXPECT_TRUE(grid.GetItemValue(rowOf(*list, a), 0).isEmpty());
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "Room 2", "*W1"}));
    // The row is looked up by the id the version had, which shows that it was removed and not
    // merely hidden.
    EXPECT_EQ(rowOf(*list, a, only), -1);

    // Collapsing hides the versions down to the next group only.
    toggle(*list, rowOf(*list, b), true);
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "Room 2", "W1"}));
    toggle(*list, rowOf(*list, b), false);
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "Room 2", "*W1"}));
}

TEST_F(GroupsListCtl, CollapsedVersionsAreNeverReported)
{
    CGroupVersions versions = base("");
    const LONG v1 = versions.AddVersion({CString("V1"), CString(), CString(), CString(), false});
    versions.AddVersion({CString("V2"), CString(), CString(), CString(), false});
    const CString a = group(room, "", versions);
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Multiple);
    CGridCtrl &grid = list->Grid();
    // Hidden rows cannot be selected by the grid; a selection kept from when they showed is passed over.
    toggle(*list, 1, true);
    grid.SetSelectedRows(1, 3);
    // The three rows are the group, reported with version 0, and its two versions. The second id
    // is written as v1 + 1 because the document numbers them one after the other.
    ASSERT_EQ(owner.multiples.back(), (GroupVersionIDs{{a, 0}, {a, v1}, {a, v1 + 1}}));
    toggle(*list, 1, false);
    // The notice is sent by hand to make the list report again. The grid may still hold rows 2 and
    // 3 as selected, so the list has to leave out the hidden ones itself.
    grid.SendMessageToParent(-1, -1, GVN_SELECTIONCHANGED);
    EXPECT_EQ(owner.multiples.back(), (GroupVersionIDs{{a, 0}}));
    EXPECT_TRUE(owner.singles.empty()) << "multiple mode reports no focus rows";

    // Select-all (Ctrl+A) marks cells, hidden ones too: the rows they stand in are reported.
    grid.SetAllRowsSelected(false);
    // The row selection is cleared first, so this report comes from marked cells. Cells of all
    // three rows are marked, but two rows are collapsed versions and one pair remains.
    grid.SelectAllCells();
    EXPECT_EQ(owner.multiples.back(), (GroupVersionIDs{{a, 0}}));
}

TEST_F(GroupsListCtl, DeletedSelectedGroupIsReportedAfterRefresh)
{
    CGroupVersions versions = base("");
    versions.AddVersion({CString("V1"), CString(), CString(), CString(), false});
    const CString a = group(room, "", versions);
    const CString b = group(folder("Room 2"), "", base(""));
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Multiple);
    list->Grid().SetSelectedRows(1, 3);
    // Taken after the selection is made, so that the reports it caused do not count. The refresh
    // must then add exactly one, holding the group that is still there.
    const size_t before = owner.multiples.size();
    document->DeleteGroupPage(a);
    list->Refresh(*document);
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 2"}));
    ASSERT_EQ(owner.multiples.size(), before + 1);
    EXPECT_EQ(owner.multiples.back(), (GroupVersionIDs{{b, 0}}));

    // Nothing selected went: no notice.
    list->Refresh(*document);
    EXPECT_EQ(owner.multiples.size(), before + 1);
}

TEST_F(GroupsListCtl, SingleModeShowsGroupsOnlyAndReportsTheFocusRow)
{
    CGroupVersions versions = base("L");
    versions.AddVersion({CString("V1"), CString(), CString(), CString(), false});
    const CString a = group(room, "", versions);
    const CString b = group(folder("Room 2"), "", base(""));
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Single);
    CGridCtrl &grid = list->Grid();
    EXPECT_EQ(shown(*list), (std::vector<std::string>{"Room 1", "Room 2"}));
    // Single mode hides the heading and the expander column by giving them no size. Their indexes
    // stay, so the first group is still row 1 and its text is still in column 1.
    EXPECT_EQ(grid.GetRowHeight(0), 0);
    EXPECT_EQ(grid.GetColumnWidth(0), 0);
    EXPECT_NE(grid.GetItemFont(1, 1).lfWeight, FW_BOLD);
    EXPECT_EQ(u8(list->RowData(1)->PageLayout), "L");

    grid.SetFocusRow(2);
    ASSERT_FALSE(owner.singles.empty());
    EXPECT_EQ(owner.singles.back(), (GroupVersionID{b, 0}));

    const size_t heard = owner.singles.size();
    // The focus moves from row 2 to row 1, a move that SetFocusRow would report. The count taken
    // just before shows that SelectGroup keeps it quiet.
    EXPECT_TRUE(list->SelectGroup(a));
    EXPECT_EQ(grid.GetFocusRow(), 1);
    EXPECT_EQ(grid.GetFocusColumn(), 0);
    EXPECT_EQ(owner.singles.size(), heard) << "SelectGroup tells the owner nothing";

    // The focus stays on the group selected before, so the report names that group and not the id
    // asked for.
    EXPECT_FALSE(list->SelectGroup(CString("404")));
    ASSERT_EQ(owner.singles.size(), heard + 1) << "an unknown id reports the current selection";
    EXPECT_EQ(owner.singles.back(), (GroupVersionID{a, 0}));

    // Of the three double clicks one counts: row 2, column 1 is text of a data row, column 0 holds
    // the expander and row 0 is the heading.
    grid.SendMessageToParent(2, 1, GVN_DBLCLICK);
    grid.SendMessageToParent(2, 0, GVN_DBLCLICK);
    grid.SendMessageToParent(0, 1, GVN_DBLCLICK);
    EXPECT_EQ(owner.activations, 1) << "only the text of a data row activates";

    list->Clear();
    EXPECT_EQ(grid.GetRowCount(), 1);
}

TEST_F(GroupsListCtl, EqualNamesKeepOneOrderFromRefreshToRefresh)
{
    // Ten groups in folders of one name: their rows stand in IdLess order of the ids, every time.
    std::vector<std::string> expected;
    {
        std::vector<CString> ids;
        // With one name for all ten, comparing names never settles the order, and the ids have to.
        for (int i = 0; i < 10; ++i)
            ids.push_back(group(folder("Same"), "", base("")));
        std::sort(ids.begin(), ids.end(), IdLess());
        for (const CString &id : ids)
            expected.push_back(u8(id));
    }
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Multiple);
    auto order = [&] {
        std::vector<std::string> out;
        for (int row = 1; row < list->Grid().GetRowCount(false); ++row)
            out.push_back(u8(list->RowData(row)->groupId));
        return out;
    };
    EXPECT_EQ(order(), expected);
    for (int i = 0; i < 3; ++i) {
        list->Refresh(*document);
        EXPECT_EQ(order(), expected);
    }

    // The comparison itself: numeric ids first by value, other ids in case-sensitive text order,
    // the same answer in both directions.
    GroupDisplayNames names(*document);
    // By value 9 stands before 10, though as text "10" would come first. "7" and "07" have the
    // same value and give 0. "B" stands before "a" because capitals have the lower character
    // codes.
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {{"9", "10", -1}, {"10", "9", 1}, {"9", "x", -1}, {"x", "9", 1},
                 {"B", "a", -1},  {"a", "B", 1},  {"7", "07", 0}, {"x", "x", 0}};
    for (const Case &c : cases) {
        CGroupsListCtl::ROWDATA a, b;
        a.groupId = CString(c.a);
        b.groupId = CString(c.b);
        EXPECT_EQ(CGroupsListCtl::CompareRows(a, b, names), c.expected) << c.a << " " << c.b;
    }
    CGroupsListCtl::ROWDATA group1, version1, version2;
    // All three records share a group id, so the position decides. The group's record keeps its
    // default position and must still come before the version at 0, or versions would stand above
    // their group.
    group1.groupId = version1.groupId = version2.groupId = CString("zz");
    version1.position = 0;
    version2.position = 1;
    EXPECT_EQ(CGroupsListCtl::CompareRows(group1, version1, names), -1);
    EXPECT_EQ(CGroupsListCtl::CompareRows(version2, version1, names), 1);
}

TEST_F(GroupsListCtl, NamesCompareWithoutCase)
{
    const CString a = group(folder("beta"), "", base(""));
    const CString b = group(folder("Alpha"), "", base(""));
    const CString c = group(folder("ALPHA"), "", base(""));
    RecordingOwner owner;
    auto list = makeList(&owner, CGroupsListCtl::Single);
    // The two alphas are equal without case: their ids decide.
    const bool bFirst = IdLess()(b, c);
    // The expected order is taken from IdLess and not written down, so the test does not depend on
    // which ids the document gives out. Beta is last although it was made first.
    EXPECT_EQ(list->RowData(1)->groupId, bFirst ? b : c);
    EXPECT_EQ(list->RowData(2)->groupId, bFirst ? c : b);
    EXPECT_EQ(list->RowData(3)->groupId, a);
}

} // namespace

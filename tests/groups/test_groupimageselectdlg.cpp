// The group image select dialog over a job file store: the group given, chosen and activated, the
// image cells and what OK may end with.
#include "groups/images/groupimageselectdlg.h"

#include "tests/groups/grouplisttest.h"

#include <gtest/gtest.h>

namespace {

using subjectstest::u8;

// The dialog opened without its modal loop; result() tells how it ended (0 while it runs).
class SelectDialog : public CGroupImageSelectDlg {
public:
    using CGroupImageSelectDlg::CGroupImageSelectDlg;
    // Builds the controls first and then calls OnInitDialog directly, so control comes back to the
    // test and it can go on driving the open dialog.
    void Open()
    {
        EnsureBuilt();
        OnInitDialog();
    }
    using CGroupImageSelectDlg::OnOK;
    bool OkEnabled() const { return GetDlgItem(IDOK)->isEnabled(); }
};

// Both groups live in one document: withImages holds the three photographs, without holds none.
// The cell counts and the highest image index used below follow from that.
class GroupImageSelectDlg : public grouplisttest::GroupListTest {
protected:
    void SetUp() override
    {
        GroupListTest::SetUp();
        uitest::App();
        photos = {photograph(60, 40, "a"), photograph(40, 60, "b"), photograph(50, 50, "c")};
        withImages = group(room, "", base(""), photos);
        without = group(folder("Room 2"), "", base(""));
    }
    // Calls the dialog's handler directly for the cell at the top index, which is the image being
    // shown. The empty rectangle and point mean the result can't depend on where in the cell the
    // click fell.
    void doubleClickImage(SelectDialog &dialog)
    {
        dialog.OwnerCellLButtonDblClk(&dialog.Images(), dialog.Images().GetTopIndex(), CRect(), 0, CPoint());
    }

    std::vector<CString> photos;
    CString withImages, without;
};

TEST_F(GroupImageSelectDlg, AGivenGroupIsChosenWithItsImages)
{
    SelectDialog dialog(*document, withImages);
    dialog.Open();
    EXPECT_EQ(dialog.List().Grid().GetFocusRow(), 1);
    EXPECT_EQ(dialog.List().GetDlgCtrlID(), CGroupImageSelectDlg::IDC_LIST);
    EXPECT_EQ(dialog.GetGroupId(), withImages);
    EXPECT_EQ(dialog.Images().GetCellCount(), 3);
    EXPECT_TRUE(dialog.Images().IsWindowEnabled());
    EXPECT_TRUE(dialog.OkEnabled());
    // Choosing a group chooses no image: the index stays -1 until an image is activated.
    EXPECT_EQ(dialog.GetImageIndex(), -1);
}

TEST_F(GroupImageSelectDlg, UnknownOrEmptyGroupLeavesOkDisabledUntilAGroupIsChosen)
{
    // An id that matches no group and an empty id must behave alike: no row is selected and there
    // is nothing to accept.
    for (const CString &given : {CString("404"), CString()}) {
        SCOPED_TRACE(u8(given));
        SelectDialog dialog(*document, given);
        dialog.Open();
        EXPECT_TRUE(dialog.List().Grid().GetSelectedRows().empty());
        EXPECT_FALSE(dialog.Images().IsWindowEnabled());
        EXPECT_FALSE(dialog.OkEnabled());
        // Called directly, so the disabled button does not stand in the way and the handler itself
        // must refuse.
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), 0) << "OK does nothing without a group";

        // Moving the focus row is enough to choose a group; no click or double click is needed.
        dialog.List().Grid().SetFocusRow(1);
        EXPECT_EQ(dialog.GetGroupId(), withImages);
        EXPECT_TRUE(dialog.OkEnabled());
        EXPECT_TRUE(dialog.Images().IsWindowEnabled());
    }
}

TEST_F(GroupImageSelectDlg, AGroupWithoutImagesEndsWithNoImage)
{
    SelectDialog dialog(*document, without);
    dialog.Open();
    EXPECT_EQ(dialog.Images().GetCellCount(), 0);
    EXPECT_FALSE(dialog.Images().IsWindowEnabled());
    doubleClickImage(dialog);
    EXPECT_EQ(dialog.result(), 0) << "a double click without images does nothing";
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetGroupId(), without);
    EXPECT_EQ(dialog.GetImageIndex(), -1);
}

TEST_F(GroupImageSelectDlg, DoubleClickingTheShownImageEndsWithItsIndex)
{
    SelectDialog dialog(*document, withImages);
    dialog.Open();
    // Index 2 is the last of the three images, so neither the -1 of no image nor a default of 0
    // could pass.
    dialog.Images().SetTopIndex(2);
    doubleClickImage(dialog);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetImageIndex(), 2);
}

TEST_F(GroupImageSelectDlg, DoubleClickingAGroupEndsWithThatGroup)
{
    SelectDialog dialog(*document, withImages);
    dialog.Open();
    // The row is looked up instead of assumed: with two groups, the wanted one is in row 2 if it
    // is not in row 1.
    const int row = dialog.List().RowData(1)->groupId == without ? 1 : 2;
    dialog.List().Grid().SetFocusRow(row);
    dialog.List().Grid().SendMessageToParent(row, 1, GVN_DBLCLICK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetGroupId(), without);
    EXPECT_EQ(dialog.GetImageIndex(), -1);
}

} // namespace

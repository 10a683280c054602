// The details data view: the form's controls at their dialog-unit places and following the view's
// growth, the minimum-size rule (the form's width, three quarters of its height), the page switch
// (the old page off before the new one on, one page visible), the search text reaching every page,
// and the tree's selections reaching all pages.
#include "controls/widgets/flatbutton.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/details/detailsmodetest.h"

#include <QLineEdit>
#include <cmath>
#include <QTabBar>
#include <QTest>

namespace {

using namespace detailsmodetest;
using V = CDetailsDataView;

// Works on the recording pages, the document and the log of the base fixture; each test gets its
// own window and view.
class DataViewTest : public DetailsModeTest {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        view = new CDetailsDataView(document.get(), window.get());
        window->show();
        // The 259 by 213 dialog-unit form is mapped with the same font as in mapped(), so the
        // expected pixel sizes hold whatever the font's metrics are.
        form = ui::DialogUnits::For(CString("MS Shell Dlg"), 8).Map(0, 0, 259, 213).toQRect().size();
    }
    // Events are processed after the resize, so that queued layout and visibility changes are done
    // before a test looks at them.
    void sizeTo(int width, int height)
    {
        view->resize(width, height);
        QCoreApplication::processEvents();
    }
    // One flag per page in tab order. isVisible() also needs every ancestor shown, which is why
    // SetUp shows the window.
    std::vector<bool> shown() const
    {
        std::vector<bool> visible;
        for (RecordingPage *page : pages)
            visible.push_back(page->isVisible());
        return visible;
    }
    QRect mapped(int x, int y, int cx, int cy) const
    {
        return ui::DialogUnits::For(CString("MS Shell Dlg"), 8).Map(x, y, cx, cy).toQRect();
    }

    std::unique_ptr<QWidget> window;
    CDetailsDataView *view = nullptr;
    QSize form;
};

TEST_F(DataViewTest, MinimumSizeTable)
{
    EXPECT_EQ(view->GetFormSize(), form);
    struct Case {
        int width, height;
        bool below;
    };
    const int h = form.height(), w = form.width();
    // Rounded up because heights are whole pixels: for a form 350 high the limit is 262.5, so 263
    // still passes and 262 is below the minimum.
    const int threeQuarters = int(std::ceil(0.75 * h));
    // Each limit is tried exactly and one pixel short, with the other dimension held at an allowed
    // size, so a failure names the dimension at fault.
    const Case cases[] = {
        {w, h, false},
        {w - 1, h, true},
        {w, threeQuarters, false},
        {w, threeQuarters - 1, true},
        {w + 200, h + 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        sizeTo(c.width, c.height);
        EXPECT_EQ(view->IsBelowMinimumSize(), c.below);
        // Below the minimum even the current page is hidden; otherwise only the first one shows.
        EXPECT_EQ(shown(), (std::vector<bool>{!c.below, false, false}));
        EXPECT_EQ(view->SearchEdit().isVisible(), !c.below) << "enabled controls hide";
        EXPECT_TRUE(view->GetDlgItem(V::IDC_CUSTOMER_EDIT)->isVisible()) << "disabled controls keep theirs";
        // Hidden at every size: it only marks the rectangle that the pages take.
        EXPECT_FALSE(view->GetDlgItem(V::IDC_PAGE_PLACE)->isVisible());
    }
}

TEST_F(DataViewTest, ControlsFollowTheGrowthFromTheirDialogUnitPlaces)
{
    sizeTo(form.width() + 40, form.height() + 30);
    const int dx = 40, dy = 30;
    struct Case {
        UINT id;
        QRect expected;
    };
    // Here translated() means the control moves with the growth and adjusted() means it stretches.
    // The customer group does both: it moves down by 30 and widens by 40, its height unchanged.
    const Case cases[] = {
        {V::IDC_SEARCH, mapped(32, 4, 115, 13)},
        {V::IDC_SEARCH_CLEAR, mapped(149, 4, 13, 12)},
        {V::IDC_TABS, mapped(3, 22, 252, 155).adjusted(0, 0, dx, dy)},
        {V::IDC_PAGE_PLACE, mapped(8, 40, 241, 132).adjusted(0, 0, dx, dy)},
        {V::IDC_CUSTOMER_GROUP, mapped(3, 179, 250, 29).translated(0, dy).adjusted(0, 0, dx, 0)},
        {V::IDC_CUSTOMER, mapped(61, 190, 82, 15).translated(0, dy).adjusted(0, 0, dx, 0)},
        {V::IDC_CUSTOMER_EDIT, mapped(147, 190, 50, 14).translated(dx, dy)},
        {V::IDC_CUSTOMER_CLEAR, mapped(199, 190, 50, 14).translated(dx, dy)},
        {V::IDC_CUSTOMER_NEW, mapped(8, 190, 50, 14).translated(0, dy)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(view->GetDlgItem(c.id)->geometry(), c.expected);
    }
    // The hidden pages are laid out too, so a page already has the right size when its tab is
    // chosen.
    for (RecordingPage *page : pages)
        EXPECT_EQ(page->geometry(), mapped(8, 40, 241, 132).adjusted(0, 0, dx, dy));
    EXPECT_EQ(view->Tabs().count(), 3);
    EXPECT_EQ(view->Tabs().tabText(0), " Subjects ");
    EXPECT_EQ(view->Tabs().tabText(2), " Folders ");
    EXPECT_FALSE(view->SearchClear().GetNormalImage().isNull());
}

TEST_F(DataViewTest, TheOldPageGoesOffBeforeTheNewOneComesOn)
{
    sizeTo(form.width(), form.height());
    EXPECT_TRUE(pages[0]->IsActive()) << "the first switch, at creation";
    // Drops what creation and sizing logged, leaving only the calls made by the click.
    log.clear();
    QTest::mouseClick(&view->Tabs(), Qt::LeftButton, {}, view->Tabs().tabRect(2).center());
    EXPECT_EQ(log, (Log{"0:off", "2:on"}));
    EXPECT_EQ(view->GetCurrentPage(), pages[2]);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    // Deactivating the view turns the page off; activating turns the current page on again.
    view->SetActive(true);
    // Cleared after the activation, so the test does not depend on what that call logs for a page
    // already on.
    log.clear();
    view->SetActive(false);
    EXPECT_EQ(log, (Log{"2:off"}));
    view->SetActive(true);
    // The log was not cleared in between, so the earlier "2:off" is still its first entry.
    EXPECT_EQ(log, (Log{"2:off", "2:on"}));
}

TEST_F(DataViewTest, SearchTextReachesEveryPage)
{
    sizeTo(form.width(), form.height());
    log.clear();
    // The keys arrive one at a time and each changes the text, so two letters give two rounds over
    // the three pages.
    QTest::keyClicks(&view->SearchEdit(), "ab");
    EXPECT_EQ(log, (Log{"0:search a", "1:search a", "2:search a", "0:search ab", "1:search ab", "2:search ab"}));
    for (RecordingPage *page : pages)
        EXPECT_EQ(page->GetSearchText(), CString("ab"));
    QTest::mouseClick(&view->SearchClear(), Qt::LeftButton);
    EXPECT_TRUE(view->SearchEdit().text().isEmpty());
    for (RecordingPage *page : pages)
        EXPECT_TRUE(page->GetSearchText().IsEmpty());
}

TEST_F(DataViewTest, SelectionsReachEveryPage)
{
    log.clear();
    view->ShowFolder(CString("F1"));
    view->ShowFamily(CString("M1"));
    view->SelectObject(CString("S1"));
    EXPECT_EQ(log, (Log{"0:folder F1", "1:folder F1", "2:folder F1", "0:family M1", "1:family M1", "2:family M1",
                        "0:select S1", "1:select S1", "2:select S1"}));
    // The family was shown after the folder, so it is the source, yet the folder id stays;
    // selecting an object changes neither.
    EXPECT_EQ(pages[1]->GetSource(), V::CPage::SourceFamily);
    EXPECT_EQ(pages[1]->GetFolderId(), CString("F1"));
    view->ShowAll();
    EXPECT_TRUE(pages[2]->GetFolderId().IsEmpty());
}

} // namespace

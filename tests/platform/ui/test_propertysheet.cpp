/*
 * Tests property sheets through real pages with one integer field each. Every LogPage writes to a
 * shared log when it is set up and when it stores, so the tests can tell which pages were made and
 * in what order they saved. They cover leaving a page, OK, Apply and Escape, the keyboard, and the
 * variant that shows its pages in a tree. A number outside 0 to 10 is the usual way to make a page
 * refuse to be left.
 */
#include "platform/ui/dialogs/propertysheet.h"

#include "tests/platform/ui/uitest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace uitest;

constexpr UINT IDC_VALUE = 100;

ui::DialogTemplate PageTemplate(const char *caption)
{
    return ui::DialogTemplate{0,
                              CString(caption),
                              200,
                              80,
                              CString("MS Shell Dlg 2"),
                              8,
                              true,
                              false,
                              {{101, ui::ControlKind::Static, CString("&Value:"), 7, 9, 40, 8, SS_LEFT},
                               {IDC_VALUE, ui::ControlKind::Edit, CString(), 50, 7, 60, 12, WS_TABSTOP | WS_BORDER}}};
}

// A page with one integer, noting what ran in a shared log.
class LogPage : private TemplateHolder, public ui::PropertyPage {
public:
    // The template holder is the first base class so that m_tpl exists before PropertyPage is
    // given its address.
    LogPage(const char *caption, std::vector<std::string> &log)
        : TemplateHolder{PageTemplate(caption)}, ui::PropertyPage(&m_tpl), m_log(log), m_name(caption)
    {
    }
    int value = 7;
    // -1 lies outside the allowed range, so it can only mean that this page never stored.
    int stored = -1;

protected:
    bool OnInitDialog() override
    {
        m_log.push_back("init " + m_name);
        return ui::PropertyPage::OnInitDialog();
    }
    void DoDataExchange(ui::DataExchange &dx) override
    {
        ui::DDX_Text(dx, IDC_VALUE, value);
        // The check follows the transfer, so it sees the number just read from the field: 10
        // passes and 11 is refused with a box.
        ui::DDV_MinMaxInt(dx, value, 0, 10);
    }
    void OnOK() override
    {
        m_log.push_back("store " + m_name);
        // The exchange alone changes only `value`. The copy in `stored` proves that OnOK ran as
        // well.
        stored = value;
    }

private:
    std::vector<std::string> &m_log;
    std::string m_name;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        for (LogPage *page : {&first, &second, &third})
            sheet.AddPage(page);
    }
    // Use it only for a page that has been made, since the edit field comes with the page's
    // window.
    QLineEdit *value(LogPage &page) { return static_cast<QLineEdit *>(page.GetDlgItem(IDC_VALUE)); }
    AppReady app;
    ScriptedPrompter prompter;
    // The log precedes the pages because they keep a reference to it, and the sheet follows them
    // because it works with their addresses. Destruction runs the other way round, so the sheet
    // goes first.
    std::vector<std::string> log;
    LogPage first{"General", log}, second{"Paths", log}, third{"Colours", log};
    ui::PropertySheet sheet{"Options"};
};

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndOnlyMadePagesStore)
{

    // Queued before DoModal, which blocks: the steps run from the modal loop once the sheet is
    // open, and the OK press at their end lets DoModal return.
    QMetaObject::invokeMethod(
        &sheet,
        [&] {
            EXPECT_TRUE(first.IsCreated());
            EXPECT_FALSE(second.IsCreated());
            EXPECT_EQ(sheet.findChild<QTabBar *>()->count(), 3);
            // The user picks the third tab.
            sheet.findChild<QTabBar *>()->setCurrentIndex(2);
            EXPECT_EQ(sheet.GetActiveIndex(), 2);
            value(third)->setText("9");
            sheet.PressButton(PSBTN_OK);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Pages are set up in the order they are shown, then the ones that were made store. "Paths"
    // was never shown and so appears in neither part.
    EXPECT_EQ(log, (std::vector<std::string>{"init General", "init Colours", "store General", "store Colours"}));
    EXPECT_FALSE(second.IsCreated());
    EXPECT_EQ(second.stored, -1);
    EXPECT_EQ(third.stored, 9);
}

TEST_F(SheetTest, KillActiveVetoKeepsThePage)
{
    sheet.Create();
    sheet.show();
    value(first)->setText("11"); // out of range
    auto *tabs = sheet.findChild<QTabBar *>();
    // Moves the tab bar as a click would. The refusal has to put the bar back too, or the tab and
    // the visible page would disagree, so both indexes are checked.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(second.IsCreated());
    // The range check reported the bad number in one box. Stopping here keeps later steps from
    // building on a wrong state.
    ASSERT_EQ(prompter.boxes.size(), 1u);

    // OK is refused the same way: nothing stores, the sheet stays open.
    sheet.PressButton(PSBTN_OK);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(first.stored, -1);

    // Back in range, the same page may be left, and only now is the second page made.
    value(first)->setText("3");
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(second.IsCreated());
    sheet.hide();
}

TEST_F(SheetTest, ApplyFollowsSetModifiedAndCancelStoresNothing)
{
    sheet.Create();
    sheet.show();
    QWidget *apply = sheet.GetDlgItem(ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    first.SetModified(true);
    EXPECT_TRUE(apply->isEnabled());
    value(first)->setText("4");
    // Apply stores like OK but leaves the sheet open, and turns itself off until a page reports a
    // new change.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(first.stored, 4);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(sheet.isVisible());

    value(first)->setText("5");
    QTest::keyClick(value(first), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), IDCANCEL);
    // The 5 typed after Apply is dropped, while the 4 that Apply stored stays.
    EXPECT_EQ(first.stored, 4);
}

TEST_F(SheetTest, EnterInAPagePressesOk)
{
    sheet.Create();
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    value(first)->setFocus();
    value(first)->setText("6");
    // The key goes to the edit field inside the page, not to the sheet, and must still reach the
    // sheet's OK button.
    QTest::keyClick(value(first), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), IDOK);
    EXPECT_EQ(first.stored, 6);
}

TEST_F(SheetTest, CtrlTabGoesRoundThePagesFromAPageOrTheTabs)
{
    sheet.Create();
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    auto *tabs = sheet.findChild<QTabBar *>();
    // The control that has the focus is looked up when the step runs: a page is made when first shown.
    struct Step {
        std::function<QWidget *()> focus;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // Starting at page 0 the steps visit 1, 2, 0, 2, 1, so both directions wrap round the ends.
    // Each step begins on the page where the one before stopped, so their order matters.
    const Step steps[] = {
        {[this] { return value(first); }, Qt::ControlModifier, 1},
        {[this] { return value(second); }, Qt::ControlModifier, 2},
        {[tabs] { return tabs; }, Qt::ControlModifier, 0},
        {[this] { return value(first); }, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {[this] { return value(third); }, Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    for (const Step &step : steps) {
        QWidget *focus = step.focus();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Tab, step.modifiers);
        EXPECT_EQ(sheet.GetActiveIndex(), step.page);
        EXPECT_EQ(tabs->currentIndex(), step.page);
    }
    // A page that refuses to be left keeps Ctrl+Tab from leaving it too.
    value(second)->setText("11");
    // The steps ended on page 1, which is why the bad number was put into the second page.
    QTest::keyClick(value(second), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(prompter.boxes.size(), 1u);
    sheet.hide();
}

TEST(TreePropertySheet, CaptionsNestAtDoubleColons)
{
    App();
    std::vector<std::string> log;
    LogPage shadow("Effects::Shadow", log), glow("Effects::Glow", log), text("Text", log);
    ui::TreePropertySheet sheet("Effects");
    // The order of adding sets the page indexes: text is 0, shadow 1 and glow 2.
    for (LogPage *page : {&text, &shadow, &glow})
        sheet.AddPage(page);
    sheet.Create();
    QTreeWidget *tree = sheet.Tree();
    ASSERT_NE(tree, nullptr);
    // Three pages give two top entries, because both captions that begin with "Effects::" share
    // one node.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Text");
    QTreeWidgetItem *effects = tree->topLevelItem(1);
    EXPECT_EQ(effects->text(0), "Effects");
    ASSERT_EQ(effects->childCount(), 2);
    EXPECT_EQ(effects->child(1)->text(0), "Glow");
    EXPECT_TRUE(effects->icon(0).isNull());

    // Choosing the node shows its first page; the title bar names it.
    tree->setCurrentItem(effects);
    // The index counts pages in the order they were added, not rows of the tree, so the first page
    // under the node is 1.
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // The node has no page of its own, so the selection moves on to its first child.
    EXPECT_EQ(tree->currentItem(), effects->child(0));
    EXPECT_TRUE(shadow.IsCreated());
    EXPECT_FALSE(glow.IsCreated());
    EXPECT_NE(sheet.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly), nullptr);
}

} // namespace

// The merge setup dialog: its four radio groups and the set-name edit, today's date for an empty
// set name, the edit enabled only for the named set, and what OK stores and Cancel leaves.
#include "document/dialogs/filemergesetupdlg.h"

#include "dialogstest.h"
#include "document/merge/mergedata.h"
#include "foundation/text/localetext.h"
#include "platform/text/datetime.h"

namespace {

using namespace dialogtest;
using MergeDlg = CFileMergeSetupDlg;

// Runs the merge setup dialog on the shared MergeOptions::Current(): a test sets the options,
// builds the dialog, works its controls while it is modal, and reads the options again after it
// closes. The fixture starts each test from default options and puts the earlier ones back. The
// function here formats the local date as short text, which is what the dialog should show when no
// set name is stored.
CString todayText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return FormatShortDateText(date);
}

class MergeSetup : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The options are shared beyond this test, so they are copied before being replaced;
        // TearDown writes the copy back.
        m_saved = MergeOptions::Current();
        MergeOptions::Current() = MergeOptions();
    }
    void TearDown() override { MergeOptions::Current() = m_saved; }
    static MergeOptions &options() { return MergeOptions::Current(); }
    static QString setName(MergeDlg &d)
    {
        return qobject_cast<QLineEdit *>(d.GetDlgItem(MergeDlg::IDC_SET_NAME))->text();
    }

private:
    MergeOptions m_saved;
};

TEST_F(MergeSetup, ControlsOfTheTemplate)
{
    MergeDlg dlg;
    run<MergeDlg>(dlg, [](MergeDlg &d) {
        // The captions of the radio buttons are not checked, only their kind and place.
        ExpectControls(d, MergeDlg::Template(),
                       {{3129, is<QRadioButton>(), nullptr},
                        {3132, is<QRadioButton>(), nullptr},
                        {3395, is<QRadioButton>(), nullptr},
                        {3397, is<QRadioButton>(), nullptr},
                        {3398, is<QRadioButton>(), nullptr},
                        {3399, is<QRadioButton>(), nullptr},
                        {3400, is<QRadioButton>(), nullptr},
                        {3410, is<QRadioButton>(), nullptr},
                        {3412, is<QRadioButton>(), nullptr},
                        {3413, is<QRadioButton>(), nullptr},
                        {3411, is<QLineEdit>(), nullptr},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        // Four groups, each headed by its control and holding its values.
        struct Group {
            // The ids of the first and last button in the group, and how many it holds.
            UINT head, last;
            int size;
        };
        // The ids of a group need not be consecutive: the third runs 3398, 3399, 3400, 3410, with
        // the set-name edit at 3411 after it.
        for (const Group &g :
             {Group{3129, 3132, 4}, Group{3395, 3397, 3}, Group{3398, 3410, 4}, Group{3412, 3413, 2}}) {
            SCOPED_TRACE(g.head);
            QButtonGroup *group = ui::RadioGroupOf(d.GetDlgItem(g.head));
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->buttons().size(), g.size);
            // The head has to come first, since a button's place in its group is the value that OK
            // stores.
            EXPECT_EQ(group->buttons().first(), d.GetDlgItem(g.head));
            EXPECT_EQ(ui::RadioGroupOf(d.GetDlgItem(g.last)), group);
        }
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(MergeSetup, EmptySetNameShowsTodayAndOkStoresIt)
{
    // The same date is shown either way, but only OK stores it. After Cancel the stored name is
    // still empty.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        options() = MergeOptions();
        MergeDlg dlg;
        QString shown;
        const int result = run<MergeDlg>(dlg, [&](MergeDlg &d) {
            shown = setName(d);
            click(d.GetDlgItem(ok ? IDOK : IDCANCEL));
        });
        EXPECT_EQ(result, ok ? IDOK : IDCANCEL);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown, todayText().qstring());
        EXPECT_EQ(options().preOrderSetName.qstring(), ok ? shown : QString());
    }
}

// Checks both the state in which the dialog opens, for each stored choice, and the changes made by
// clicks while it is open.
TEST_F(MergeSetup, SetNameEditFollowsTheNamedSetChoice)
{
    options().preOrderSetName = u"Autumn";
    options().usePreOrderSet = true;
    MergeDlg dlg;
    run<MergeDlg>(dlg, [](MergeDlg &d) {
        QWidget *edit = d.GetDlgItem(MergeDlg::IDC_SET_NAME);
        EXPECT_EQ(setName(d), "Autumn");
        EXPECT_TRUE(edit->isEnabled());
        click(d.GetDlgItem(MergeDlg::IDC_DEFAULT_SET));
        EXPECT_FALSE(edit->isEnabled());
        click(d.GetDlgItem(3400)); // another group leaves the choice as it is
        EXPECT_FALSE(edit->isEnabled());
        click(d.GetDlgItem(MergeDlg::IDC_NAMED_SET));
        EXPECT_TRUE(edit->isEnabled());
        d.EndDialog(IDCANCEL);
    });
    // Opens a second dialog with the other choice stored: the edit must be disabled from the
    // start, without a click.
    options().usePreOrderSet = false;
    MergeDlg closed;
    run<MergeDlg>(closed, [](MergeDlg &d) {
        EXPECT_FALSE(d.GetDlgItem(MergeDlg::IDC_SET_NAME)->isEnabled());
        d.EndDialog(IDCANCEL);
    });
}

// The stored number is the place of the chosen button in its group, counted from 0. A case gives
// the details mode held before, the clicks and typing, and then the values expected after OK.
TEST_F(MergeSetup, OkStoresTheGroups)
{
    struct Case {
        const char *what;
        int detailsMode; // stored before
        std::vector<UINT> clicks;
        const char *typed; // null: not typed
        int details, primary, preOrders;
        bool named;
        const char *name;
    };
    // In the third case 3132 is the fourth button from 3129 and stores 3, 3397 is the third from
    // 3395 and stores 2, and 3410 is the fourth of its group and stores 3. The name Spring
    // survives OK even where the named set is not chosen.
    const Case cases[] = {
        {"as shown", 2, {}, nullptr, 2, 0, 0, false, "Spring"},
        {"a details mode outside 0 to 3 is stored as 0", 9, {}, nullptr, 0, 0, 0, false, "Spring"},
        {"every group changed", 1, {3132, 3397, 3410, MergeDlg::IDC_NAMED_SET}, "Winter", 3, 2, 3, true, "Winter"},
        {"replace and keep primaries", 0, {3130, 3396, 3399}, nullptr, 1, 1, 1, false, "Spring"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        options() = MergeOptions();
        options().detailsMode = c.detailsMode;
        options().preOrderSetName = u"Spring";
        MergeDlg dlg;
        const int result = run<MergeDlg>(dlg, [&](MergeDlg &d) {
            // The clicks come before the typing because the edit takes keys only once the named
            // set is chosen.
            for (UINT id : c.clicks)
                click(d.GetDlgItem(id));
            if (c.typed) {
                auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(MergeDlg::IDC_SET_NAME));
                // Selects the Spring already there, so that the typed text replaces it instead of
                // being added to it.
                edit->selectAll();
                QTest::keyClicks(edit, c.typed);
            }
            click(d.GetDlgItem(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(options().detailsMode, c.details);
        EXPECT_EQ(options().primaryImageMode, c.primary);
        EXPECT_EQ(options().preOrderSetMode, c.preOrders);
        EXPECT_EQ(options().usePreOrderSet, c.named);
        EXPECT_EQ(options().preOrderSetName, CString(c.name));
    }
}

TEST_F(MergeSetup, CancelChangesNothing)
{
    options().detailsMode = 1;
    MergeDlg dlg;
    run<MergeDlg>(dlg, [](MergeDlg &d) {
        // Moves all four groups off their initial choice, so that a value stored in spite of the
        // cancel would show in one of the checks.
        for (UINT id : {3132u, 3397u, 3400u, UINT(MergeDlg::IDC_NAMED_SET)})
            click(d.GetDlgItem(id));
        // Escape closes a QDialog as a rejection, the same way out as Cancel.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Still the 1 set before the dialog opened; the click on 3132 would have made it 3.
    EXPECT_EQ(options().detailsMode, 1);
    EXPECT_EQ(options().primaryImageMode, 0);
    EXPECT_EQ(options().preOrderSetMode, 0);
    EXPECT_FALSE(options().usePreOrderSet);
    EXPECT_TRUE(options().preOrderSetName.IsEmpty());
}

} // namespace

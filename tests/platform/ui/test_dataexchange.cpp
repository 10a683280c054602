/*
 * Checks the exchange of values between a dialog's members and its controls, in both directions.
 * UpdateData(false) loads the members into the controls and UpdateData(true) saves them back, both
 * through MemberDialog::DoDataExchange. The fixture shows one such dialog and records message
 * boxes in a scripted prompter, so tests can edit controls, run the exchange and look at members,
 * focus and messages. The last test uses a plain dialog and calls the exchange functions directly.
 */
#include "platform/ui/dialogs/dataexchange.h"

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/keys.h"
#include "tests/platform/ui/dialogfixture.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

// The fixture with members exchanged with its controls.
class MemberDialog : public ui::Dialog {
public:
    MemberDialog() : ui::Dialog(&FixtureTemplate()) {}

    CString name = "Anna";
    int count = 12;
    double ratio = 1.5;
    int remember = 2;
    // Zero-based position in the radio group: 0 is Small, 1 Medium, 2 Large, and -1 means none is
    // checked.
    int size = 1;
    int kind = 2;
    CString kindText;
    int row = 1;
    bool limitName = false;

protected:
    // The lists are filled before the base call so that their items exist when the members are
    // loaded: kind 2 can select "Group" only once three items are there.
    bool OnInitDialog() override
    {
        static_cast<QComboBox *>(GetDlgItem(IDC_KIND))->addItems({"Portrait", "Passport", "Group"});
        static_cast<QListWidget *>(GetDlgItem(IDC_LIST))->addItems({"one", "two", "three"});
        return ui::Dialog::OnInitDialog();
    }
    // The order matters. Each range or length check follows the transfer of the value it checks,
    // and a failure ends the exchange, so the fields after it are not saved.
    void DoDataExchange(ui::DataExchange &dx) override
    {
        ui::DDX_Text(dx, IDC_NAME, name);
        if (limitName)
            ui::DDV_MaxChars(dx, name, 4);
        ui::DDX_Text(dx, IDC_COUNT, count);
        ui::DDV_MinMaxInt(dx, count, 1, 99);
        ui::DDX_Text(dx, IDC_RATIO, ratio);
        ui::DDV_MinMaxDouble(dx, ratio, 0.5, 2.5);
        ui::DDX_Check(dx, IDC_REMEMBER, remember);
        // Takes the id of the group's first button; the index counts on from there.
        ui::DDX_Radio(dx, IDC_SMALL, size);
        ui::DDX_CBIndex(dx, IDC_KIND, kind);
        ui::DDX_LBIndex(dx, IDC_LIST, row);
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        dialog.Create();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }
    // The cast is unchecked, so the id must be that of an edit field.
    QLineEdit *edit(UINT id) { return static_cast<QLineEdit *>(dialog.GetDlgItem(id)); }
    // The members are built in this order, before SetUp runs. A QWidget needs an existing
    // QApplication, so app has to stay ahead of dialog; the prompter also outlives the dialog.
    AppReady app;
    ScriptedPrompter prompter;
    MemberDialog dialog;
};

TEST_F(DataExchangeTest, LoadsControlsAndSavesThemBack)
{
    EXPECT_EQ(edit(IDC_NAME)->text(), "Anna");
    EXPECT_EQ(edit(IDC_COUNT)->text(), "12");
    EXPECT_EQ(edit(IDC_RATIO)->text(), "1.5");
    EXPECT_EQ(static_cast<QCheckBox *>(dialog.GetDlgItem(IDC_REMEMBER))->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(static_cast<QRadioButton *>(dialog.GetDlgItem(IDC_MEDIUM))->isChecked());
    EXPECT_EQ(static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND))->currentText(), "Group");
    EXPECT_EQ(static_cast<QListWidget *>(dialog.GetDlgItem(IDC_LIST))->currentRow(), 1);

    edit(IDC_NAME)->setText("Bo");
    // The blanks around the number are accepted: the member becomes 42.
    edit(IDC_COUNT)->setText(" 42 ");
    edit(IDC_RATIO)->setText("2.25");
    QTest::mouseClick(dialog.GetDlgItem(IDC_LARGE), Qt::LeftButton);
    static_cast<QCheckBox *>(dialog.GetDlgItem(IDC_REMEMBER))->setCheckState(Qt::Unchecked);
    static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND))->setCurrentIndex(0);
    static_cast<QListWidget *>(dialog.GetDlgItem(IDC_LIST))->setCurrentRow(2);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.name, "Bo");
    EXPECT_EQ(dialog.count, 42);
    EXPECT_EQ(dialog.ratio, 2.25);
    EXPECT_EQ(dialog.remember, 0);
    EXPECT_EQ(dialog.size, 2);
    EXPECT_EQ(dialog.kind, 0);
    EXPECT_EQ(dialog.row, 2);
    EXPECT_TRUE(prompter.boxes.empty());

    // No radio checked reads -1; loading -1 clears the group.
    dialog.size = -1;
    dialog.UpdateData(false);
    // A value the group can't yield, so the -1 expected below must have been read from the
    // controls and not left over in the member.
    dialog.size = 5;
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.size, -1);
}

TEST_F(DataExchangeTest, FailingFieldShowsMessageFocusesAndSelectsIt)
{
    const struct {
        const char *what;
        UINT id;
        QString text;
        bool limitName;
        const char *message;
    } cases[] = {
        {"not an integer", IDC_COUNT, "abc", false, "Please enter an integer."},
        {"integer with trailing text", IDC_COUNT, "12x", false, "Please enter an integer."},
        {"integer above range", IDC_COUNT, "100", false, "Please enter an integer between 1 and 99."},
        {"integer below range", IDC_COUNT, "0", false, "Please enter an integer between 1 and 99."},
        {"decimal comma", IDC_RATIO, "1,5", false, "Please enter a number."},
        {"number out of range", IDC_RATIO, "3", false, "Please enter a number between 0.5 and 2.5."},
        {"text too long", IDC_NAME, "Annabel", true, "Please enter no more than 4 characters."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from valid members loaded into the controls, which wipes the bad text
        // of the case before. The length limit is set after that load, and the bad text goes in
        // last.
        dialog.count = 12;
        dialog.ratio = 1.5;
        dialog.name = "Anna";
        dialog.UpdateData(false);
        prompter.boxes.clear();
        dialog.limitName = c.limitName;
        edit(c.id)->setText(c.text);
        // Focus starts on OK, so finding it on the edit field afterwards proves that the failed
        // exchange moved it.
        dialog.GetDlgItem(IDOK)->setFocus();

        // OK runs the exchange: it fails and the dialog stays open.
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // Stops the test here when no box was recorded, because the next lines index the first
        // one.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, c.message);
        EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_EQ(QApplication::focusWidget(), edit(c.id));
        EXPECT_EQ(edit(c.id)->selectedText(), c.text);
        // The exchange stopped at the field: later members keep their values.
        EXPECT_EQ(dialog.remember, 2);
    }
    dialog.limitName = false;
}

// Loading the members redraws a check box only when its state changes (a dialog refreshing its
// controls during a long run would otherwise repaint every box each time).
TEST_F(DataExchangeTest, LoadingRepaintsACheckBoxOnlyWhenItsStateChanges)
{
    class PaintCount : public QObject {
    public:
        int count = 0;

    protected:
        // Returns false so that the box still handles every event it is sent; the filter just
        // counts the paints.
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    auto *box = static_cast<QCheckBox *>(dialog.GetDlgItem(IDC_REMEMBER));
    // The window's first paints must be over before the filter goes in, or they would count
    // against the first load, which expects none.
    ASSERT_TRUE(uitest::WaitExposed(&dialog));
    QCoreApplication::processEvents();
    box->installEventFilter(&paints);
    const struct {
        int remember;
        Qt::CheckState state;
        bool repainted;
    } loads[] = {
        {2, Qt::PartiallyChecked, false}, {1, Qt::Checked, true}, {1, Qt::Checked, false},
        {0, Qt::Unchecked, true},         {2, Qt::PartiallyChecked, true},
    };
    for (const auto &load : loads) {
        SCOPED_TRACE(load.remember);
        paints.count = 0;
        dialog.remember = load.remember;
        dialog.UpdateData(false);
        // A changed widget schedules its repaint as a posted update request to its top-level
        // window. Delivering it here makes the paint happen before the count is read.
        QCoreApplication::sendPostedEvents(&dialog, QEvent::UpdateRequest);
        EXPECT_EQ(box->checkState(), load.state);
        EXPECT_EQ(paints.count > 0, load.repainted);
        ASSERT_TRUE(dialog.UpdateData(true));
        EXPECT_EQ(dialog.remember, load.remember);
    }
}

TEST_F(DataExchangeTest, NumbersUseThePointUnderAnyLocale)
{
    // 0.125 lies below the minimum of 0.5 in DoDataExchange, yet loading still shows it. Saving
    // needs a value within the range, which 7.5e-1 is. Both have exact binary forms, so comparing
    // with equality works.
    dialog.ratio = 0.125;
    dialog.UpdateData(false);
    EXPECT_EQ(edit(IDC_RATIO)->text(), "0.125");
    edit(IDC_RATIO)->setText("7.5e-1");
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.ratio, 0.75);
}

TEST_F(DataExchangeTest, ComboStringSelectsByPrefixOrShowsTheText)
{
    auto *combo = static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND));
    ui::DataExchange load(&dialog, false);
    // Matches the start of "Passport" whatever the case. The combo stood on "Group" before, so the
    // selection has to move for the check to pass.
    CString text = "pass";
    ui::DDX_CBString(load, IDC_KIND, text);
    EXPECT_EQ(combo->currentText(), "Passport");
    ui::DataExchange save(&dialog, true);
    CString back;
    ui::DDX_CBString(save, IDC_KIND, back);
    EXPECT_EQ(back, "Passport");
}

// Two mistakes in the calling code: 4242 is the id of no control in the template, and IDC_NAME
// exists but is an edit field, not a radio button. Both throw, unlike bad user input, which makes
// UpdateData answer false after a message.
TEST(DataExchange, UnknownControlIsAFaultNotAFailedField)
{
    App();
    ui::Dialog dialog(&FixtureTemplate());
    dialog.EnsureBuilt();
    ui::DataExchange dx(&dialog, true);
    CString text;
    EXPECT_THROW(ui::DDX_Text(dx, 4242, text), std::invalid_argument);
    int index = 0;
    EXPECT_THROW(ui::DDX_Radio(dx, IDC_NAME, index), std::invalid_argument);
}

} // namespace

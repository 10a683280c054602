// The index-line settings in the profile and their dialog with the field menu.
#include "print/indexline.h"

#include "platform/settings/profile.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace printdlgtest;

namespace {

using IndexLineDlg = CIndexLineSetupDlg;
// Every direct profile read and write in these tests goes through this section, so it has to match
// the one that LoadIndexLineSettings and SaveIndexLineSettings use.
const char16_t kSection[] = u"Index Line";

// The settings are reached through one shared reference that outlives a test, so the fixture puts
// the defaults back before each one; otherwise a saved or edited value would leak into the next
// test's expectations.
class IndexLineTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        GetIndexLineSettings() = IndexLineSettings();
    }
};

QLineEdit *textEdit(const IndexLineDlg &d)
{
    // The cast gives null when the control is missing or is not a line edit, and callers use the
    // result unchecked.
    return qobject_cast<QLineEdit *>(d.GetDlgItem(IndexLineDlg::IDC_TEXT));
}

// Opens the field menu and chooses the entry whose label starts with `label` (or dismisses it).
QStringList chooseField(IndexLineDlg &d, const QString &label)
{
    QStringList texts;
    // The timer has to be armed before the click below. The open menu runs its own event loop
    // inside mouseClick, and the callback fires there, so `texts` is still alive when it is filled
    // and is complete once the click returns.
    QTimer::singleShot(0, [&texts, label] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions()) {
            texts << action->text();
            // The tab ends the label in the entry text, so only a whole label matches: "&Date"
            // finds "&Date\t@D", while "&Da" would find nothing.
            if (!label.isEmpty() && action->text().startsWith(label + '\t'))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, label.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    QTest::mouseClick(d.GetDlgItem(IndexLineDlg::IDC_FIELD_MENU), Qt::LeftButton);
    return texts;
}

} // namespace

TEST_F(IndexLineTest, LoadingTakesTheDefaultsAndHoldsTheChoicesInRange)
{
    LoadIndexLineSettings();
    const IndexLineSettings &s = GetIndexLineSettings();
    EXPECT_EQ(s.Height, 12);
    EXPECT_EQ(s.Gap, 50);
    EXPECT_EQ(s.Position, 0);
    EXPECT_EQ(s.Align, 0);
    EXPECT_EQ(s.Text, "@f @D @T @n @q @p");
    // A value out of range falls back to 0 rather than to the nearest limit, and each field is
    // judged alone: -1 and 1 load as 0 and 1.
    const struct {
        int position, align;
        int readPosition, readAlign;
    } cases[] = {{3, 5, 0, 0}, {2, 2, 2, 2}, {-1, 1, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.align);
        WriteProfileInt(kSection, u"Position", c.position);
        WriteProfileInt(kSection, u"Align", c.align);
        LoadIndexLineSettings();
        EXPECT_EQ(GetIndexLineSettings().Position, c.readPosition);
        EXPECT_EQ(GetIndexLineSettings().Align, c.readAlign);
    }
}

TEST_F(IndexLineTest, SavingWritesTheFiveValuesThatLoadingReads)
{
    // `s` refers to the live settings, so the load further down shows through it without fetching
    // it again.
    IndexLineSettings &s = GetIndexLineSettings();
    s = {9, 25, 1, 2, CString("@F @t")};
    SaveIndexLineSettings();
    // The fallback 0 differs from each number saved here, so a key that was never written fails
    // the check.
    EXPECT_EQ(GetProfileInt(kSection, u"Height", 0), 9u);
    EXPECT_EQ(GetProfileInt(kSection, u"Gap", 0), 25u);
    EXPECT_EQ(GetProfileInt(kSection, u"Position", 0), 1u);
    EXPECT_EQ(GetProfileInt(kSection, u"Align", 0), 2u);
    EXPECT_EQ(GetProfileString(kSection, u"Text"), "@F @t");
    // Back to the defaults first, so that the values checked after the load can only have come
    // from the profile.
    s = IndexLineSettings();
    LoadIndexLineSettings();
    EXPECT_EQ(s.Text, "@F @t");
    EXPECT_EQ(s.Gap, 25);
}

// "&Date" over the whole text gives "@D"; Ctrl+Z brings the text back; Escape changes nothing.
TEST_F(IndexLineTest, TheFieldMenuReplacesTheSelectionAsOneUndoableEdit)
{
    IndexLineDlg dialog;
    RunModal<IndexLineDlg>(dialog, [&](IndexLineDlg &d) {
        QLineEdit *edit = textEdit(d);
        EXPECT_EQ(edit->text(), "@f @D @T @n @q @p");
        edit->selectAll();
        // An empty label dismisses the menu but still returns the entries, each a label, a tab and
        // the code it inserts.
        EXPECT_EQ(chooseField(d, ""),
                  (QStringList{"&Path+Filename\t@F", "&Filename\t@f", "&Date\t@D", "&Time\t@T", "Image &number\t@n",
                               "Image ta&g\t@t", "Image &corrections\t@c", "Pac&k\t@p", "&Queue\t@q"}));
        EXPECT_EQ(edit->text(), "@f @D @T @n @q @p") << "dismissed";
        edit->selectAll();
        chooseField(d, "&Date");
        EXPECT_EQ(edit->text(), "@D");
        edit->setFocus();
        // A single undo has to restore the whole text, which shows that removing the selection and
        // inserting the code count as one step.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "@f @D @T @n @q @p");
        // Moving the caret also drops any selection, so the code is inserted before the first
        // character instead of replacing something.
        edit->setCursorPosition(0);
        chooseField(d, "Image ta&g");
        EXPECT_EQ(edit->text(), "@t@f @D @T @n @q @p") << "inserted at the caret";
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(IndexLineTest, OkTakesTheValuesAndCancelLeavesThem)
{
    // Cancel has to come first: both passes expect the dialog to open with 12 and 50, and OK
    // changes the shared settings.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        IndexLineDlg dialog;
        RunModal<IndexLineDlg>(dialog, [&](IndexLineDlg &d) {
            EXPECT_EQ(d.GetDlgItemText(IndexLineDlg::IDC_HEIGHT), "12");
            EXPECT_EQ(d.GetDlgItemText(IndexLineDlg::IDC_GAP), "50");
            d.SetDlgItemText(IndexLineDlg::IDC_HEIGHT, CString("14"));
            // A gap of 0 is a real choice and must be taken over, not read as a missing value.
            d.SetDlgItemText(IndexLineDlg::IDC_GAP, CString("0"));
            qobject_cast<QComboBox *>(d.GetDlgItem(IndexLineDlg::IDC_POSITION))->setCurrentIndex(2);
            qobject_cast<QComboBox *>(d.GetDlgItem(IndexLineDlg::IDC_ALIGN))->setCurrentIndex(1);
            textEdit(d)->setText("@n");
            // The answer doubles as the id of the button to click.
            QTest::mouseClick(d.GetDlgItem(UINT(answer)), Qt::LeftButton);
        });
        const IndexLineSettings &s = GetIndexLineSettings();
        const bool taken = answer == IDOK;
        EXPECT_EQ(s.Height, taken ? 14 : 12);
        EXPECT_EQ(s.Gap, taken ? 0 : 50);
        EXPECT_EQ(s.Position, taken ? 2 : 0);
        EXPECT_EQ(s.Align, taken ? 1 : 0);
        EXPECT_EQ(s.Text, taken ? "@n" : "@f @D @T @n @q @p");
    }
}

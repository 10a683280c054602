// The group copies and details dialogs over a group of a job file store: what they show, the
// count edit's enabling, "Save as Default" at once, counts outside 16 bits refused with the
// exchange's range message, and the values written back and read through the document.
#include "groups/form/groupcopiesdlg.h"
#include "groups/form/groupdetailsdlg.h"
#include "model/groups/pagedefaults.h"

#include "tests/groups/grouppagetest.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Dlg = CGroupCopiesDlg;

// The reserved value defaults to 0, so a test that cares whether it survives passes a number of
// its own, such as 9 or 4, and looks for that number afterwards.
CGroupCopies Copies(LONG from, SHORT count, SHORT extra, LONG reserved = 0)
{
    CGroupCopies copies;
    copies.CopiesFrom = from;
    copies.ExplicitCopies = count;
    copies.ExtraCopies = extra;
    copies.Reserved = reserved;
    return copies;
}

// Each field is checked with EXPECT, so one mismatch doesn't hide the others. The reserved value
// has no default here, so every caller must say what should have become of it.
void ExpectCopies(const CGroupCopies &copies, LONG from, SHORT count, SHORT extra, LONG reserved)
{
    EXPECT_EQ(copies.CopiesFrom, from);
    EXPECT_EQ(copies.ExplicitCopies, count);
    EXPECT_EQ(copies.ExtraCopies, extra);
    EXPECT_EQ(copies.Reserved, reserved);
}

QLineEdit *Edit(ui::Dialog &d, UINT id)
{
    // The cast gives null for a control that isn't a line edit, and callers dereference the result
    // at once, so the id must name a line edit.
    return qobject_cast<QLineEdit *>(d.GetDlgItem(id));
}

void Click(ui::Dialog &d, UINT id)
{
    QWidget *control = d.GetDlgItem(id);
    // The click lands 4 pixels in from the left edge at mid-height, for example at (4, 10) on a
    // control 20 high. Qt's radio buttons react only over the indicator and label, so the default
    // click at the centre could miss on a control much wider than its text.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
}

class GroupCopiesDlgTest : public grouppagetest::GroupPageTest {
protected:
    void SetUp() override
    {
        GroupPageTest::SetUp();
        uitest::App();
        // The defaults are shared beyond one test and are handed out by reference, so they are
        // saved here before a test can overwrite them.
        m_defaults = PageDefaultsCopies();
        key = group(room, "Class", base(""));
    }
    void TearDown() override
    {
        // Without this, the defaults written by one test would be the starting point of the next.
        PageDefaultsCopies() = m_defaults;
        GroupPageTest::TearDown();
    }

    // Runs the dialog modally; `act` works it once it shows and should end it.
    template <class D> int run(D &dialog, const std::function<void(D &)> &act)
    {
        // The call is queued because DoModal blocks: the event waits until the modal loop runs it,
        // while a direct call would act before the dialog is up. Capturing by reference is fine,
        // since `run` stays on the stack until DoModal returns.
        QMetaObject::invokeMethod(
            &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
        return dialog.DoModal();
    }

    // Id of the group made in SetUp, under which the document stores its copies and its
    // description.
    CString key;
    // Collects the message boxes that come up, so a test can check their text or that there were
    // none.
    uitest::ScriptedPrompter prompter;

private:
    CGroupCopies m_defaults;
};

TEST_F(GroupCopiesDlgTest, AnotherChoiceGreysTheCountButOkKeepsIt)
{
    // Choice 3 is the explicit count, so the count edit starts enabled. The 9 has no control in
    // this test and must come back unchanged.
    document->SetGroupPageCopies(key, Copies(3, 3, 1, 9));
    Dlg dialog(document->GetGroupPageCopies(key));
    EXPECT_EQ(run<Dlg>(dialog,
                       [](Dlg &d) {
                           EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_COPIES)->isEnabled());
                           EXPECT_EQ(Edit(d, Dlg::IDC_COPIES)->text(), "3");
                           EXPECT_TRUE(qobject_cast<QAbstractButton *>(d.GetDlgItem(Dlg::IDC_EXPLICIT))->isChecked());
                           Click(d, Dlg::IDC_FOLDER);
                           EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_COPIES)->isEnabled());
                           EXPECT_EQ(Edit(d, Dlg::IDC_COPIES)->text(), "3");
                           Click(d, Dlg::IDC_EXPLICIT);
                           EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_COPIES)->isEnabled());
                           // Folder is chosen a second time so that OK is pressed while the count
                           // is greyed. The result must then hold choice 1 together with the old
                           // count 3.
                           Click(d, Dlg::IDC_FOLDER);
                           Click(d, IDOK);
                       }),
              IDOK);
    // The dialog works on the copies it was given, so the test itself stores the result before
    // reading it back through the document.
    document->SetGroupPageCopies(key, dialog.GetCopies());
    ExpectCopies(document->GetGroupPageCopies(key), 1, 3, 1, 9);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(GroupCopiesDlgTest, SaveAsDefaultThenCancelChangesOnlyTheDefaults)
{
    // The reserved values differ on purpose, 5 in the defaults and 4 in the dialog. The saved
    // defaults must end with 0, so neither number may leak into them.
    PageDefaultsCopies() = Copies(0, 0, 0, 5);
    Dlg dialog(Copies(0, 0, 0, 4));
    EXPECT_EQ(run<Dlg>(dialog,
                       [](Dlg &d) {
                           Click(d, Dlg::IDC_EXPLICIT);
                           Edit(d, Dlg::IDC_COPIES)->setText("12");
                           Edit(d, Dlg::IDC_EXTRA)->setText("2");
                           Click(d, Dlg::IDC_DEFAULT);
                           EXPECT_TRUE(d.isVisible());
                           // Checked while the dialog is still open, which shows that saving
                           // doesn't wait for OK.
                           ExpectCopies(PageDefaultsCopies(), 3, 12, 2, 0);
                           d.EndDialog(IDCANCEL);
                       }),
              IDCANCEL);
    // Cancel gives back the copies passed in, with 4 still in place, although 12 and 2 were typed
    // and saved as defaults.
    ExpectCopies(dialog.GetCopies(), 0, 0, 0, 4);
}

TEST_F(GroupCopiesDlgTest, CountsOutsideSixteenBitsAreRefused)
{
    // 70000 is a telling value: cut to 16 bits it becomes 70000 - 65536 = 4464, a believable
    // count, so only a check made before narrowing catches it. Text that is no number gets a
    // different message from a number out of range.
    struct Case {
        const char *what;
        UINT edit;
        const char *text;
        const char *message;
    } const cases[] = {
        {"70,000 copies", Dlg::IDC_COPIES, "70000", "Please enter an integer between 0 and 32767."},
        {"70,000 extra", Dlg::IDC_EXTRA, "70000", "Please enter an integer between 0 and 32767."},
        {"negative extra", Dlg::IDC_EXTRA, "-1", "Please enter an integer between 0 and 32767."},
        {"not a number", Dlg::IDC_EXTRA, "two", "Please enter an integer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter serves the whole test, so boxes from the previous case would upset the
        // count of one below.
        prompter.boxes.clear();
        Dlg dialog(Copies(3, 5, 1));
        EXPECT_EQ(run<Dlg>(dialog,
                           [&](Dlg &d) {
                               Edit(d, c.edit)->setText(c.text);
                               Click(d, IDOK);
                               EXPECT_TRUE(d.isVisible());
                               // ASSERT leaves the lambda at once, so the first box is never read
                               // from an empty list.
                               ASSERT_EQ(prompter.boxes.size(), 1u);
                               EXPECT_EQ(prompter.boxes[0].text, CString(c.message));
                               // The same dialog must recover after the refusal, and 32767 is the
                               // largest count it accepts.
                               Edit(d, c.edit)->setText("32767");
                               Click(d, IDOK);
                           }),
                  IDOK);
        EXPECT_EQ(c.edit == Dlg::IDC_COPIES ? dialog.GetCopies().ExplicitCopies : dialog.GetCopies().ExtraCopies,
                  32767);
    }
}

TEST_F(GroupCopiesDlgTest, AStoredChoiceOutsideTheButtonsIsKeptAsNone)
{
    // 7 belongs to none of the four buttons. After OK the choice reads -1, while the counts 2 and
    // 0 and the reserved 3 are kept.
    Dlg dialog(Copies(7, 2, 0, 3));
    EXPECT_EQ(run<Dlg>(dialog,
                       [](Dlg &d) {
                           for (UINT id : {Dlg::IDC_PHOTO, Dlg::IDC_FOLDER, Dlg::IDC_ORDER, Dlg::IDC_EXPLICIT})
                               EXPECT_FALSE(qobject_cast<QAbstractButton *>(d.GetDlgItem(id))->isChecked());
                           EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_COPIES)->isEnabled());
                           Click(d, IDOK);
                       }),
              IDOK);
    ExpectCopies(dialog.GetCopies(), -1, 2, 0, 3);
}

TEST_F(GroupCopiesDlgTest, DetailsShownAndWrittenBack)
{
    // The first string of the pair is the description and the second the subtype.
    document->SetGroupPageDescription(key, {CString("Class"), CString("Staff")});
    // Both cases work on the same group and expect the edits to open with "Class" and "Staff". The
    // cancel case must therefore come first, as the OK case replaces both texts.
    struct Case {
        const char *what;
        const char *description;
        int result;
        DescriptionPair stored;
        CString name;
    } const cases[] = {
        {"cancel keeps both", "Changed", IDCANCEL, {CString("Class"), CString("Staff")}, CString("Class")},
        {"an empty description names the group after its folder",
         "",
         IDOK,
         {CString(), CString("Sub")},
         CString("Room 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CGroupDetailsDlg dialog(document->GetGroupPageDescription(key));
        EXPECT_EQ(run<CGroupDetailsDlg>(dialog,
                                        [&](CGroupDetailsDlg &d) {
                                            EXPECT_EQ(Edit(d, CGroupDetailsDlg::IDC_DESCRIPTION)->text(), "Class");
                                            EXPECT_EQ(Edit(d, CGroupDetailsDlg::IDC_SUBTYPE)->text(), "Staff");
                                            Edit(d, CGroupDetailsDlg::IDC_DESCRIPTION)->setText(c.description);
                                            Edit(d, CGroupDetailsDlg::IDC_SUBTYPE)->setText("Sub");
                                            // The edits are changed before cancelling too, so the
                                            // cancel case shows that typed text is dropped.
                                            if (c.result == IDOK)
                                                Click(d, IDOK);
                                            else
                                                d.EndDialog(IDCANCEL);
                                        }),
                  c.result);
        if (c.result == IDOK)
            document->SetGroupPageDescription(key, dialog.GetDescription());
        EXPECT_EQ(document->GetGroupPageDescription(key), c.stored);
        // With the description emptied, the name falls back to the folder's, "Room 1", while the
        // subtype "Sub" is stored all the same.
        EXPECT_EQ(document->GetGroupPageName(key), c.name);
    }
}

} // namespace

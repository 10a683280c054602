// The order-code dialog by keys typed into its input, as tables: free mode's pack, copies and
// composite steps; package mode with "CheckPreOrders" set and cleared and the package copies; the
// help lines and the preview after each key of one run; Ctrl+= and the customer dialog.
#include "orders/ordercodedlg.h"

#include "controls/options/options.h"
#include "orders/customerdlg.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A test opens a dialog with open(), sends it a line of keys with type() and then reads the step,
// the codes or the label texts. The prompter counts the beeps, and the option the tests change is
// put back when the fixture is destroyed.
class OrderCodeDlgTest : public ::testing::Test {
protected:
    // The option is global to the process. Saving it here and restoring it in the destructor keeps
    // later tests unaffected, even when a test ends early on a failed ASSERT_.
    OrderCodeDlgTest() : m_check(GetOptions().CheckPreOrders) {}
    ~OrderCodeDlgTest() override { GetOptions().CheckPreOrders = m_check; }

    // The offer has one package only, "K", so any other code, such as "Z", is unknown to it.
    static COffer offer()
    {
        COffer offer;
        offer.Present = true;
        offer.Packages.push_back({CString("pk"), CString("K"), CString("Kids pack"), {}});
        return offer;
    }

    // The dialog, started and shown.
    template <class... Args> std::unique_ptr<COrderCodeDlg> open(Args... args)
    {
        // The argument picks the constructor and with it the mode: open(false) gives a dialog in
        // free mode starting at step 4, open(offer()) one in package mode starting at step 1.
        auto dialog = std::make_unique<COrderCodeDlg>(args...);
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        dialog->activateWindow();
        // EXPECT_ is used because a fatal ASSERT_ needs a function returning void, and this one
        // returns the dialog.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    static QLineEdit *input(COrderCodeDlg &dialog)
    {
        return static_cast<QLineEdit *>(dialog.GetDlgItem(COrderCodeDlg::IDC_INPUT));
    }

    // Keys separated by blanks: "Tab", "Enter", "Ctrl+C" (G, P) or one character.
    static void type(COrderCodeDlg &dialog, const std::string &keys)
    {
        // For "A Tab" the first round finds the blank at 1, takes "A" and continues at 2; the
        // second finds none, takes "Tab" up to the size 5 and sets `start` to 6, which ends the
        // loop. An empty string sends no key.
        size_t start = 0;
        while (start < keys.size()) {
            size_t end = keys.find(' ', start);
            if (end == std::string::npos)
                end = keys.size();
            const std::string key = keys.substr(start, end - start);
            start = end + 1;
            QWidget *edit = input(dialog);
            if (key == "Tab")
                QTest::keyClick(edit, Qt::Key_Tab);
            else if (key == "Enter")
                QTest::keyClick(edit, Qt::Key_Return);
            else if (key.rfind("Ctrl+", 0) == 0)
                QTest::keyClick(edit, Qt::Key(Qt::Key_A + (key[5] - 'A')), Qt::ControlModifier);
            else
                QTest::keyClick(edit, key[0]);
        }
    }

    // Members are built in the order they are declared, so this one is ready before the prompter
    // and before m_check reads the options.
    uitest::AppReady ready;
    uitest::ScriptedPrompter prompter;

private:
    bool m_check;
};

TEST_F(OrderCodeDlgTest, FreeModeKeys)
{
    struct Case {
        const char *keys;
        int step;
        const char *options;
        const char *input;
    };
    // Each Tab in the first row ends one part of the pack and moves on a step, from 4 up to 8. The
    // second row shows that text still in the input, here the copies "3", is not yet part of the
    // options. In "A . x 5" the refused x leaves the preset "1" alone and the 5 replaces it
    // instead of making "15".
    const Case cases[] = {
        {"A Tab 2 Tab 3 Tab 4 Tab", 8, "/PA%2%3%4", ""},
        {"A Tab 2 Tab 3 Tab 4 Tab 3", 8, "/PA%2%3%4", "3"},
        // An empty layout takes no Tab; a pose left empty is applied all the same.
        {"Tab", 4, "", ""},
        {"A Tab Tab", 6, "/PA%", ""},
        {"A Ctrl+C", 9, "/PA", ""},
        {"A Ctrl+C Tab", 10, "/PA/C", ""},
        {"A Ctrl+G 2 Tab", 12, "/PA/G2", ""},
        // "." leaves the pack for its copies; in the copies step it starts another pack.
        {"A .", 8, "/PA", "1"},
        {"A . 2 .", 4, "/PA.2", "1"},
        // The copies step takes digits only; "%" is never typed.
        {"A . x 5", 8, "/PA", "5"},
        {"A % Tab", 5, "/PA", ""},
        // "/" goes to the package code with the code so far.
        {"A /", 1, "/PA", ""},
        {"A / B Tab", 4, "/PA", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // Each row gets a new dialog, so its keys are counted from step 4 and do not depend on the
        // rows before.
        auto dialog = open(false);
        EXPECT_EQ(dialog->GetStep(), 4);
        type(*dialog, c.keys);
        EXPECT_EQ(dialog->GetStep(), c.step);
        EXPECT_EQ(dialog->GetOptions(), CString(c.options));
        EXPECT_EQ(input(*dialog)->text(), QString(c.input));
    }
    auto dialog = open(false);
    // The table has no column for the package code, so its last row is run again to see that "B"
    // was taken while the options stayed.
    type(*dialog, "A / B Tab");
    EXPECT_EQ(dialog->GetPackageCode(), CString("B"));

    dialog = open(false);
    // Enter applies the text still in the input before it closes the dialog: the pending "3"
    // becomes ".3" at the end of the code. With no package code set, the order code starts
    // directly with the slash of the options.
    type(*dialog, "A Tab 2 Tab 3 Tab 4 Tab 3 Enter");
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(dialog->GetOrderCode(), CString("/PA%2%3%4.3"));
    // The count is never reset in this test, so it covers all the rows above too: free mode
    // refuses keys silently.
    EXPECT_EQ(prompter.beeps, 0);
}

TEST_F(OrderCodeDlgTest, PackageModeKeys)
{
    struct Case {
        bool check;
        const char *keys;
        int step;
        const char *packageCode;
        const char *options;
        int beeps;
    };
    // With the check on, the unknown "Z" keeps the dialog at step 1; Tab and Enter beep, the dot
    // does not. "k" is accepted for "K" and stays as typed. Copies of the package belong to the
    // package code, as "K.2", and not to the options. Tab on an empty group still adds "/G",
    // whereas Ctrl+G on an empty composite drops it.
    const Case cases[] = {
        {true, "Z Tab", 1, "", "", 1},
        {true, "Z .", 1, "", "", 0},
        {true, "Z Enter", 1, "", "", 1},
        {true, "k Tab", 3, "k", "", 0},
        {false, "Z Tab", 3, "Z", "", 0},
        {false, "K . 2 Tab", 3, "K.2", "", 0},
        {false, "Tab", 1, "", "", 0},
        {false, "K Tab 7 Tab 2 Tab", 7, "K", "/P%7%2", 0},
        // The view ends the pack and goes back to the package code.
        {false, "K Tab 7 Tab 2 Tab 1 Tab", 1, "K", "/P%7%2%1", 0},
        {false, "K Ctrl+C 3 Tab", 10, "K", "/C3", 0},
        {false, "K Ctrl+G Tab", 12, "K", "/G", 0},
        // A composite left empty without force adds nothing.
        {false, "K Ctrl+C Ctrl+G", 11, "K", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // The option is set before the dialog is opened, so the row's value holds for the dialog's
        // whole life.
        GetOptions().CheckPreOrders = c.check;
        // The prompter is shared by all rows, so the count has to start from zero for each.
        prompter.beeps = 0;
        auto dialog = open(offer());
        EXPECT_EQ(dialog->GetStep(), 1);
        type(*dialog, c.keys);
        EXPECT_EQ(dialog->GetStep(), c.step);
        EXPECT_EQ(dialog->GetPackageCode(), CString(c.packageCode));
        EXPECT_EQ(dialog->GetOptions(), CString(c.options));
        EXPECT_EQ(prompter.beeps, c.beeps);
        // No row may close the dialog, which matters for "Z Enter": a refused code must leave it
        // open.
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(OrderCodeDlgTest, HelpAndPreviewOfOneRun)
{
    // The keys of a row continue from where the row before left the same dialog, so rows can't be
    // reordered or removed alone.
    struct Case {
        const char *keys;
        const char *prompt;
        const char *help;
        const char *preview;
    };
    const Case cases[] = {
        {"", "Set portrait pack layout",
         "dot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n/ to set package code\nEsc to cancel", ""},
        {"A", "Set portrait pack layout",
         "Tab to set pack item\ndot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n"
         "/ to set package code\nEsc to cancel",
         ""},
        {"Tab", "Set portrait pack item",
         "Tab to set pose\ndot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n"
         "/ to set package code\nEnter to accept\nEsc to cancel",
         "pp(A)"},
        {"2 Tab", "Set portrait pose",
         "Tab to set view\ndot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n"
         "/ to set package code\nEnter to accept\nEsc to cancel",
         "pp(A\u00B72)"},
        {"3 Tab", "Set portrait view",
         "dot to set copies\nCtrl+C to add composite\nCtrl+G to add group\n/ to set package code\n"
         "Enter to accept\nEsc to cancel",
         "pp(A\u00B72\u00B73)"},
        {"4 Tab", "Set copies",
         "Ctrl+P to add another portrait pack\nCtrl+C to add composite\nCtrl+G to add group\n"
         "/ to set package code\nEnter to accept\nEsc to cancel",
         "pp(A\u00B72\u00B73\u00B74)"},
        {"3 Ctrl+C", "Set composite subtype",
         "Tab to set composite version\ndot to set copies\nCtrl+P to add portrait pack\nCtrl+G to add group\n"
         "/ to set package code\nEnter to accept\nEsc to cancel",
         "pp(A\u00B72\u00B73\u00B74).3"},
        {"9 Tab", "Set composite version",
         "dot to set copies\nCtrl+P to add portrait pack\nCtrl+G to add group\n/ to set package code\n"
         "Enter to accept\nEsc to cancel",
         "pp(A\u00B72\u00B73\u00B74).3 cmp(9)"},
        {"/", "Set package code",
         "dot to set copies\nTab to add portrait pack\nCtrl+C to add composite\nCtrl+G to add group\n"
         "Enter to accept\nEsc to cancel",
         "pp(A\u00B72\u00B73\u00B74).3 cmp(9\u00B7)"},
        {"B . 2", "Set copies",
         "Ctrl+P to add another portrait pack\nCtrl+C to add composite\nCtrl+G to add group\nEnter to accept\n"
         "Esc to cancel",
         "[B] pp(A\u00B72\u00B73\u00B74).3 cmp(9\u00B7)"},
    };
    auto dialog = open(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // The first row sends no key and so checks the texts of the dialog as it opens.
        type(*dialog, c.keys);
        EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PROMPT), CString(c.prompt));
        EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_HELP), CString(c.help));
        EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PREVIEW), CString(c.preview));
    }
}

TEST_F(OrderCodeDlgTest, PackageModeHelpAndName)
{
    GetOptions().CheckPreOrders = true;
    auto dialog = open(offer());
    type(*dialog, "Z");
    // With the check on, an unknown package leaves no way on, so the help offers nothing but Esc.
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_HELP), CString("Esc to cancel"));
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PACKAGE), CString());
    // The "Z" must go first, or the next key would make "ZK", which is no package either.
    QTest::keyClick(input(*dialog), Qt::Key_Backspace);
    type(*dialog, "K");
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PACKAGE), CString("Kids pack"));
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_HELP),
              CString("dot to set copies\nTab to set item\nCtrl+C to set composite options\n"
                      "Ctrl+G to set group options\nEnter to accept\nEsc to cancel"));
    EXPECT_TRUE(dialog->GetDlgItem(COrderCodeDlg::IDC_PACKAGE)->font().bold());
    type(*dialog, "Tab");
    // Tab moves on to the item step; the package's name disappears from its label and its code
    // goes to the preview, with a trailing blank before any pack.
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PACKAGE), CString());
    EXPECT_EQ(dialog->GetDlgItemText(COrderCodeDlg::IDC_PREVIEW), CString("[K] "));
}

TEST_F(OrderCodeDlgTest, CtrlEqualsEditsTheCustomer)
{
    auto dialog = open(false);
    CCustomer start;
    start.Lastname = CString("Lee");
    start.Notes = CString("kept");
    dialog->SetCustomer(start);
    bool shown = false;
    // The call is queued before the key is sent because the customer dialog is modal: keyClick()
    // returns only once it closes, so the edit has to run from the dialog's own event loop.
    QMetaObject::invokeMethod(
        dialog.get(),
        [&] {
            auto *customer = dynamic_cast<CCustomerDlg *>(QApplication::activeModalWidget());
            // A failed ASSERT_ here leaves only the lambda, so `shown` stays false and the check
            // after the key reports it too.
            ASSERT_TRUE(customer);
            shown = true;
            // The field is found by its object name, which is the control's number written as
            // text.
            auto *last = customer->findChild<QLineEdit *>(QString::number(CCustomerDlg::IdLastname));
            ASSERT_TRUE(last);
            EXPECT_EQ(last->text(), "Lee");
            last->setText(QStringLiteral("Ross"));
            customer->accept();
        },
        Qt::QueuedConnection);
    QTest::keyClick(input(*dialog), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialog->GetCustomer().Lastname, CString("Ross"));
    // Only the last name was edited, so the notes show that the rest of the customer passes
    // through the dialog unchanged.
    EXPECT_EQ(dialog->GetCustomer().Notes, CString("kept"));
    EXPECT_EQ(input(*dialog)->text(), QString()); // the key typed nothing
}

} // namespace

/*
 * Drives the cutter's setup dialog as a user would and checks what it writes back to the settings
 * it was given. Each test opens the dialog modally through run, whose callback fills in fields,
 * clicks a button and notes what it sees while the dialog is still up. Accepted input must reach
 * the settings, while refused or cancelled input must leave the path as it was. The callback has
 * to see that the dialog ends, or DoModal would not return.
 */
#include "print/cutter/zkrcuttersetupdlg.h"

#include "tests/platform/ui/uitest.h"
#include "tests/print/printtesting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Dlg = CZKRCutterSetupDlg;

// Runs the dialog modally while `act` works it.
int run(Dlg &dialog, const std::function<void(Dlg &)> &act)
{
    // Queued, so that `act` runs from the event loop DoModal starts. A direct call would work the
    // dialog before it is open.
    QMetaObject::invokeMethod(
        &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
    return dialog.DoModal();
}

void type(Dlg &d, UINT id, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(id));
    // A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(edit);
    edit->setText(text);
}

using CutterSetupTest = PrintTest;

} // namespace

TEST_F(CutterSetupTest, OkChecksTheNumbersInOrder)
{
    // The refused rows also show the order of the checks. In the first, 70000 and 5 are out of
    // range too, yet 'from' is reported; in the third, 'next' is wrong as well but comes later.
    // Limits are missed by one, as with 32766 and 65531, and the last row shows that three equal
    // numbers are accepted.
    const struct {
        const char *from, *to, *next;
        const char *message; // null: accepted
        UINT focus;
    } cases[] = {
        {"32766", "70000", "5", "Batch number 'from' must be >= 32767", Dlg::IDC_FROM},
        {"32767", "65531", "5", "Batch number 'to' must be <= 65530", Dlg::IDC_TO},
        {"40001", "40000", "5", "Batch number 'from' must be < 'to'", Dlg::IDC_FROM},
        {"40000", "40010", "40011", "'next' batch number be between 'from' - 'to' range", Dlg::IDC_NEXT},
        {"40000", "40010", "39999", "'next' batch number be between 'from' - 'to' range", Dlg::IDC_NEXT},
        {"40000", "40000", "40000", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + c.next);
        CZKRCutter::Settings settings;
        uitest::ScriptedPrompter prompter;
        Dlg dialog(settings);
        QWidget *focused = nullptr;
        bool open = false;
        const int result = run(dialog, [&](Dlg &d) {
            type(d, Dlg::IDC_PATH, "/srv/cutter");
            type(d, Dlg::IDC_FROM, c.from);
            type(d, Dlg::IDC_TO, c.to);
            type(d, Dlg::IDC_NEXT, c.next);
            // The line fields have consecutive ids, so IDC_LINE1 + 3 fills lines[3].
            type(d, Dlg::IDC_LINE1 + 3, "@name");
            qobject_cast<QCheckBox *>(d.GetDlgItem(Dlg::IDC_OTHER_SIDE))->setChecked(true);
            QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton);
            // Read inside the callback, before the dialog is closed: a refused OK leaves it open
            // with the focus on the field at fault. It then has to be ended here so that run can
            // return.
            open = d.isVisible();
            focused = d.focusWidget();
            if (open)
                d.EndDialog(IDCANCEL);
        });
        if (c.message) {
            EXPECT_TRUE(open);
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text.qstring(), c.message);
            EXPECT_EQ(focused, dialog.GetDlgItem(c.focus));
            EXPECT_EQ(settings.path, CString()) << "nothing taken";
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompter.boxes.empty());
            EXPECT_EQ(settings.path, "/srv/cutter");
            EXPECT_EQ(settings.batchFrom, 40000);
            EXPECT_EQ(settings.batchTo, 40000);
            EXPECT_EQ(settings.batchNext, 40000);
            EXPECT_TRUE(settings.otherSide);
            EXPECT_EQ(settings.lines[3], "@name");
        }
    }
}

TEST_F(CutterSetupTest, OpensWithTheSettingsAndCancelKeepsThem)
{
    CZKRCutter::Settings settings;
    settings.path = "/srv/batches";
    settings.batchNext = 33000;
    settings.lines[0] = "Class @class";
    const CZKRCutter::Settings before = settings;
    Dlg dialog(settings);
    QString shownPath, shownNext, shownLine;
    const int result = run(dialog, [&](Dlg &d) {
        shownPath = d.GetDlgItemText(Dlg::IDC_PATH).qstring();
        shownNext = d.GetDlgItemText(Dlg::IDC_NEXT).qstring();
        shownLine = d.GetDlgItemText(Dlg::IDC_LINE1).qstring();
        // Gives Cancel a change to discard; without it the path would match in any case.
        type(d, Dlg::IDC_PATH, "/elsewhere");
        QTest::mouseClick(d.GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shownPath, "/srv/batches");
    EXPECT_EQ(shownNext, "33000");
    EXPECT_EQ(shownLine, "Class @class");
    EXPECT_EQ(settings.path, before.path);
    EXPECT_EQ(dialog.GetTemplate()->caption, "ZKR Cutter Setup");
    EXPECT_EQ(qobject_cast<QCheckBox *>(dialog.GetDlgItem(Dlg::IDC_OTHER_SIDE))->text(),
              "Print barcode on oppsosite side");
}

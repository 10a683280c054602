// The "Select field" dialog: the list it fills, the preselection without regard to case, the type
// text and OK enabling on every choice, and the upper-case result of OK.
#include "app/selectfielddlg.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives two text fields and two of other types, with the ids F1 to F4. In the dialog's list they
// follow the "[undefined]" entry, so Client Name is entry 1 and Paid entry 4.
CDetailsFields makeFields()
{
    CDetailsFields fields;
    const std::pair<const char *, int> defs[] = {
        {"Client Name", DetailText}, {"Age", DetailInteger}, {"Background", DetailText}, {"Paid", DetailYesNo}};
    int n = 0;
    for (const auto &[name, type] : defs) {
        CDetailsField field;
        field.id = CString(QString("F%1").arg(++n));
        field.name = CString(name);
        field.type = type;
        fields.Add(field);
    }
    return fields;
}

class SelectField : public ::testing::Test {
protected:
    // Runs the dialog; `act` works it while it shows.
    int run(CSelectFieldDlg &dlg, const std::function<void(CSelectFieldDlg &)> &act)
    {
        // DoModal blocks until the dialog ends, so the action is queued beforehand and runs inside
        // the dialog's own event loop. It has to end the dialog, or DoModal does not return.
        // Capturing by reference works because run() is still waiting while the action executes.
        QMetaObject::invokeMethod(
            &dlg, [&] { act(dlg); }, Qt::QueuedConnection);
        return dlg.DoModal();
    }
    static CMenuList *list(CSelectFieldDlg &dlg) { return dynamic_cast<CMenuList *>(dlg.GetDlgItem(IDC_FIELD_LIST)); }
    static QString typeText(CSelectFieldDlg &dlg)
    {
        return qobject_cast<QLabel *>(dlg.GetDlgItem(IDC_FIELD_TYPE))->text();
    }
    static bool okEnabled(CSelectFieldDlg &dlg) { return dlg.GetDlgItem(IDOK)->isEnabled(); }
    // Opens the list's menu with a click and chooses entry `index`; answers the entries' texts.
    static QStringList choose(CSelectFieldDlg &dlg, int index)
    {
        QStringList texts;
        // The timer is local, so it is gone when choose() returns and cannot fire later into the
        // dead texts list.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without an open menu the list of texts stays empty, which fails a caller that
            // compares it.
            if (!menu)
                return;
            // The texts are read before the key press, because choosing an entry closes the menu.
            for (QAction *action : menu->actions())
                texts << action->text();
            // Return triggers the highlighted entry, so the wanted one is made active first; index
            // must lie within the menu's entries.
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Started before the click: if the menu runs its own event loop inside the click, the
        // timer can still fire there. If the click returns at once, processEvents below gives it
        // its turn.
        timer.start(0);
        QTest::mouseClick(list(dlg), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        return texts;
    }

    // Declared before the prompter, so it is set up first and torn down last.
    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
};

TEST_F(SelectField, PreselectionTypeAndOk)
{
    struct Case {
        const char *what;
        CDetailsFields fields;
        const char *given;
        QString shown; // the list's current text
        QString type;
        bool ok;
    };
    // OK needs a match that is also a text field: "age" finds Age, but its type DetailInteger
    // gives "integer no." and leaves OK disabled. Without a match the type text is empty too.
    const Case cases[] = {
        {"a name in other case selects its text field", makeFields(), "client NAME", "Client Name", "text", true},
        {"a field that is not text", makeFields(), "age", "Age", "integer no.", false},
        {"no match leaves [undefined]", makeFields(), "Surname", "[undefined]", "", false},
        {"no field name", makeFields(), "", "[undefined]", "", false},
        {"no definitions", CDetailsFields(), "Client Name", "[undefined]", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CSelectFieldDlg dlg(c.fields, CString(), CString(), CString(c.given));
        run(dlg, [&](CSelectFieldDlg &d) {
            CMenuList *l = list(d);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->GetItemText(l->GetSelectedValue()).qstring(), c.shown);
            // The selected value is an integer even when the list stands on "[undefined]".
            EXPECT_EQ(l->GetSelectedValue().vt, VT_INT);
            EXPECT_EQ(typeText(d), c.type);
            EXPECT_EQ(okEnabled(d), c.ok);
            d.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(SelectField, OkGivesTheNameInUpperCase)
{
    CSelectFieldDlg dlg(makeFields(), CString(), CString(), CString("client name"));
    // The name given in lower case has already preselected Client Name, so OK can be clicked at
    // once.
    EXPECT_EQ(run(dlg, [](CSelectFieldDlg &d) { QTest::mouseClick(d.GetDlgItem(IDOK), Qt::LeftButton); }), IDOK);
    EXPECT_EQ(dlg.m_strFieldName.qstring(), "CLIENT NAME");
}

TEST_F(SelectField, EveryChoiceUpdatesTypeAndOk)
{
    CSelectFieldDlg dlg(makeFields(), CString(), CString(), CString());
    const int result = run(dlg, [](CSelectFieldDlg &d) {
        // Entry 2 is Age: "[undefined]" is 0 and Client Name 1. The entries keep the order of the
        // definitions and are not sorted.
        EXPECT_EQ(choose(d, 2), (QStringList{"[undefined]", "Client Name", "Age", "Background", "Paid"}));
        EXPECT_EQ(typeText(d), "integer no.");
        EXPECT_FALSE(okEnabled(d));
        // Enter and the IDOK command cannot close the dialog on a field that is not text.
        QTest::keyClick(d.GetDlgItem(IDOK), Qt::Key_Return);
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(d.isVisible());

        choose(d, 4);
        EXPECT_EQ(typeText(d), "yes/no");
        // Going back to "[undefined]" must clear the "yes/no" left by the previous choice, and OK
        // must be refused here as well.
        choose(d, 0);
        EXPECT_EQ(typeText(d), "");
        d.SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(d.isVisible());

        choose(d, 3); // Background
        EXPECT_EQ(typeText(d), "text");
        EXPECT_TRUE(okEnabled(d));
        // The same key press that was refused on Age now closes the dialog, since Background is a
        // text field.
        QTest::keyClick(d.GetDlgItem(IDOK), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_strFieldName.qstring(), "BACKGROUND");
}

TEST_F(SelectField, CancelKeepsTheGivenName)
{
    CSelectFieldDlg dlg(makeFields(), CString(), CString(), CString("age"));
    EXPECT_EQ(run(dlg, [](CSelectFieldDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }), IDCANCEL);
    // The name comes back exactly as given, neither as "Age" from the definitions nor in upper
    // case.
    EXPECT_EQ(dlg.m_strFieldName.qstring(), "age");
}

TEST_F(SelectField, CaptionAndLabel)
{
    struct Case {
        const char *caption;
        const char *label;
        QString title;
        QString group;
    };
    // An empty caption or label makes the dialog use its default text; any other text replaces it.
    const Case cases[] = {
        {"", "", "Select field", "Field to use"},
        {"Set Background From Field", "Background from", "Set Background From Field", "Background from"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        CSelectFieldDlg dlg(makeFields(), CString(c.caption), CString(c.label), CString());
        run(dlg, [&](CSelectFieldDlg &d) {
            EXPECT_EQ(d.windowTitle(), c.title);
            EXPECT_EQ(qobject_cast<QGroupBox *>(d.GetDlgItem(IDC_FIELD_GROUP))->title(), c.group);
            d.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(SelectField, TypeTexts)
{
    // The position in the array is the type number, so "date" belongs to 3. Both 7 and -1 must
    // give an empty text.
    const char *const expected[] = {"text", "integer no.", "real no.", "date", "currency", "yes/no", "graphic", ""};
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CSelectFieldDlg::TypeText(type).qstring(), expected[type]);
    }
    EXPECT_EQ(CSelectFieldDlg::TypeText(-1).qstring(), "");
}

// For a person to look at: run under Xvfb (ctest SelectFieldUnderXvfb).
TEST_F(SelectField, Screenshot)
{
    // An unset variable counts as empty, so ordinary test runs skip this.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R SelectFieldUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    CSelectFieldDlg dlg(makeFields(), CString(), CString(), CString("Background"));
    run(dlg, [&](CSelectFieldDlg &d) {
        // The window must be exposed and its pending paint events handled before the picture is
        // taken, or it could show unpainted parts.
        EXPECT_TRUE(uitest::WaitExposed(&d));
        QCoreApplication::processEvents();
        const QImage shot = uitest::ExpectWindowShot(d, folder + "/select-field.png");
        // The chosen field shows in the field list, which draws its current text itself, and its
        // type beside it.
        if (CMenuList *l = list(d)) {
            EXPECT_EQ(l->GetItemText(l->GetSelectedValue()).qstring(), "Background");
            uitest::ExpectAreaShows(shot, l->geometry());
        } else {
            // Not a fatal failure, so the action goes on to EndDialog and DoModal can return.
            ADD_FAILURE() << "no field list";
        }
        uitest::ExpectShowsText(d, "text");
        d.EndDialog(IDCANCEL);
    });
}

} // namespace

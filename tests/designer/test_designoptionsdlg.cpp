// The designer options sheet offscreen: its page's controls, the settings shown and written back on
// OK, the automatic-spacing rule that greys a group's fields yet still writes them, a field that does
// not parse keeping the page open on it, and Cancel leaving the settings as they were.
#include "designer/designoptionsdlg.h"

#include "designer/designersettings.h"
#include "tests/designer/designersettingstest.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

using P = CDesignOptionsGridPpg;

// Each test sets up the shared settings, has run() show a new sheet and work it through a
// callback, and then looks at the result code and the settings. The callback runs inside DoModal,
// so it may capture the test's locals by reference.
class DesignOptions : public DesignerSettingsTest {
protected:
    // Runs the sheet; `act` works it while it shows (Cancel is pressed when it leaves it open).
    int run(const std::function<void(CDesignOptionsDlg &)> &act)
    {
        CDesignOptionsDlg sheet;
        // DoModal blocks until the sheet closes, so the work is queued beforehand and runs once
        // its event loop turns. A direct call would work the sheet before it is shown.
        QMetaObject::invokeMethod(
            &sheet,
            [&] {
                // QApplication::focusWidget() gives null while no window of the application is
                // active, and the focus check in a later test depends on it.
                QApplication::setActiveWindow(&sheet);
                act(sheet);
                // A sheet left open would keep DoModal from returning and hang the test. This also
                // covers an ASSERT failing in `act`, which leaves only the callback. After a
                // successful OK the sheet is hidden, and its result stands.
                if (sheet.isVisible())
                    sheet.PressButton(PSBTN_CANCEL);
            },
            Qt::QueuedConnection);
        return sheet.DoModal();
    }
    // The id has to belong to a line edit: qobject_cast gives null for another class, and the
    // tests use the result without checking it. The same goes for the two helpers below with their
    // own classes.
    static QLineEdit *edit(CDesignOptionsDlg &sheet, UINT id)
    {
        return qobject_cast<QLineEdit *>(sheet.GridPage().GetDlgItem(id));
    }
    static QComboBox *list(CDesignOptionsDlg &sheet, UINT id)
    {
        return qobject_cast<QComboBox *>(sheet.GridPage().GetDlgItem(id));
    }
    static QCheckBox *check(CDesignOptionsDlg &sheet, UINT id)
    {
        return qobject_cast<QCheckBox *>(sheet.GridPage().GetDlgItem(id));
    }

    // Members are built in this order and destroyed in reverse, so m_app outlives m_prompter.
    uitest::AppReady m_app;
    // Keeps the message boxes raised during a test in `boxes`, where their number and text can be
    // checked.
    uitest::ScriptedPrompter m_prompter;
};

// Keeps the order of the list, which matters because the unit constants are used as list
// positions.
QStringList itemsOf(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

TEST_F(DesignOptions, ShowsTheSettingsAndWritesThemOnOk)
{
    // The reference stays good across run(), so the checks after it see what OK wrote into the
    // same object.
    DesignerSettings &s = GetDesignerSettings();
    s.GridAbsoluteAuto = false;
    s.GridAbsoluteSpacing = 2.26f;
    s.GridAbsoluteUnits = kAbsoluteGridCentimetres;
    s.GridAbsoluteSubdivisions = 5;
    s.GridAbstractAuto = false;
    s.GridAbstractSpacing = 0.5f;
    s.GridAbstractUnits = kAbstractGridPercent;
    s.GridAbstractSubdivisions = 3;
    const int result = run([&](CDesignOptionsDlg &sheet) {
        EXPECT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GridPage().GetCaption(), CString("Grid"));
        EXPECT_EQ(itemsOf(list(sheet, P::IDC_ABSOLUTE_UNITS)), (QStringList{"Inche(s)", "Cm", "Percent"}));
        EXPECT_EQ(itemsOf(list(sheet, P::IDC_ABSTRACT_UNITS)), (QStringList{"Units", "Percent"}));
        EXPECT_FALSE(check(sheet, P::IDC_ABSOLUTE_AUTO)->isChecked());
        // The page shows 2.26 in full; rounding to one decimal belongs to the profile text only.
        EXPECT_EQ(edit(sheet, P::IDC_ABSOLUTE_SPACING)->text(), "2.26");
        EXPECT_EQ(list(sheet, P::IDC_ABSOLUTE_UNITS)->currentText(), "Cm");
        EXPECT_EQ(edit(sheet, P::IDC_ABSOLUTE_SUBDIVISIONS)->text(), "5");
        EXPECT_EQ(edit(sheet, P::IDC_ABSTRACT_SPACING)->text(), "0.5");
        EXPECT_EQ(list(sheet, P::IDC_ABSTRACT_UNITS)->currentText(), "Percent");
        EXPECT_EQ(edit(sheet, P::IDC_ABSTRACT_SUBDIVISIONS)->text(), "3");
        EXPECT_TRUE(edit(sheet, P::IDC_ABSOLUTE_SPACING)->isEnabled());

        // Values the page accepts as they are: 0 and negative ones too.
        edit(sheet, P::IDC_ABSOLUTE_SPACING)->setText("0");
        // The constant serves as the list position: Percent is the third entry for layouts but the
        // second for designs.
        list(sheet, P::IDC_ABSOLUTE_UNITS)->setCurrentIndex(kAbsoluteGridPercent);
        edit(sheet, P::IDC_ABSOLUTE_SUBDIVISIONS)->setText("-3");
        edit(sheet, P::IDC_ABSTRACT_SPACING)->setText("-1.5");
        list(sheet, P::IDC_ABSTRACT_UNITS)->setCurrentIndex(kAbstractGridUnits);
        edit(sheet, P::IDC_ABSTRACT_SUBDIVISIONS)->setText("0");
        sheet.PressButton(PSBTN_OK);
    });
    EXPECT_EQ(result, IDOK);
    // No message box came up, so 0, -3 and -1.5 passed the page's checks without complaint.
    EXPECT_TRUE(m_prompter.boxes.empty());
    EXPECT_FALSE(s.GridAbsoluteAuto);
    EXPECT_EQ(s.GridAbsoluteSpacing, 0.0f);
    EXPECT_EQ(s.GridAbsoluteUnits, kAbsoluteGridPercent);
    EXPECT_EQ(s.GridAbsoluteSubdivisions, -3);
    EXPECT_EQ(s.GridAbstractSpacing, -1.5f);
    EXPECT_EQ(s.GridAbstractUnits, kAbstractGridUnits);
    EXPECT_EQ(s.GridAbstractSubdivisions, 0);
}

// The two groups start in opposite states, layouts manual and designs automatic, so each check box
// can be seen to affect its own group.
TEST_F(DesignOptions, AutomaticSpacingGreysItsGroupsFieldsThatAreStillWritten)
{
    GetDesignerSettings().GridAbsoluteAuto = false;
    const int result = run([&](CDesignOptionsDlg &sheet) {
        const UINT absoluteFields[] = {P::IDC_ABSOLUTE_SPACING, P::IDC_ABSOLUTE_UNITS, P::IDC_ABSOLUTE_SUBDIVISIONS};
        const UINT abstractFields[] = {P::IDC_ABSTRACT_SPACING, P::IDC_ABSTRACT_UNITS, P::IDC_ABSTRACT_SUBDIVISIONS};
        // Counts the enabled fields of a group: 3 or 0 is expected, and anything between would
        // mean a group only partly greyed. The parameter takes arrays of exactly three ids.
        const auto enabled = [&](const UINT(&ids)[3]) {
            int count = 0;
            for (const UINT id : ids)
                count += sheet.GridPage().GetDlgItem(id)->isEnabled() ? 1 : 0;
            return count;
        };
        EXPECT_EQ(enabled(absoluteFields), 3);
        EXPECT_EQ(enabled(abstractFields), 0); // automatic by default
        EXPECT_EQ(edit(sheet, P::IDC_ABSTRACT_SPACING)->text(), "1");

        edit(sheet, P::IDC_ABSOLUTE_SPACING)->setText("1.5");
        // A real click, so the page reacts as it does for a user. The 1.5 was typed beforehand and
        // has to survive the greying.
        QTest::mouseClick(check(sheet, P::IDC_ABSOLUTE_AUTO), Qt::LeftButton);
        EXPECT_EQ(enabled(absoluteFields), 0);
        EXPECT_EQ(edit(sheet, P::IDC_ABSOLUTE_SPACING)->text(), "1.5");
        // Two clicks take the designs group from automatic to manual and back, so it ends
        // automatic, as checked after OK.
        QTest::mouseClick(check(sheet, P::IDC_ABSTRACT_AUTO), Qt::LeftButton);
        EXPECT_EQ(enabled(abstractFields), 3);
        QTest::mouseClick(check(sheet, P::IDC_ABSTRACT_AUTO), Qt::LeftButton);
        EXPECT_EQ(enabled(abstractFields), 0);
        sheet.PressButton(PSBTN_OK);
    });
    EXPECT_EQ(result, IDOK);
    const DesignerSettings &s = GetDesignerSettings();
    EXPECT_TRUE(s.GridAbsoluteAuto);
    // 1.5 differs from the default 1, which shows that the greyed field was written and not
    // skipped.
    EXPECT_EQ(s.GridAbsoluteSpacing, 1.5f);
    EXPECT_TRUE(s.GridAbstractAuto);
}

TEST_F(DesignOptions, AFieldThatDoesNotParseKeepsThePageOpenOnIt)
{
    struct Case {
        const char *what;
        UINT id;
        const char *text;
        const char *message;
        bool automatic; // the group's fields greyed: checked all the same, but they take no focus
    };
    const Case cases[] = {
        {"spacing no number", P::IDC_ABSOLUTE_SPACING, "abc", "Please enter a number.", false},
        {"spacing with a comma", P::IDC_ABSTRACT_SPACING, "1,5", "Please enter a number.", false},
        {"subdivisions no integer", P::IDC_ABSOLUTE_SUBDIVISIONS, "2.5", "Please enter an integer.", false},
        {"subdivisions empty", P::IDC_ABSTRACT_SUBDIVISIONS, "", "Please enter an integer.", false},
        {"greyed spacing", P::IDC_ABSTRACT_SPACING, "x", "Please enter a number.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the defaults, so the checks at the end of the loop cannot be met
        // or spoilt by an earlier row.
        GetDesignerSettings() = DesignerSettings();
        // Both groups get the same state, whichever one the row's field is in. The defaults are
        // automatic, and a greyed field could not take the focus that the manual rows check.
        GetDesignerSettings().GridAbsoluteAuto = c.automatic;
        GetDesignerSettings().GridAbstractAuto = c.automatic;
        // Emptied so that the count of one below covers this row's message alone.
        m_prompter.boxes.clear();
        const int result = run([&](CDesignOptionsDlg &sheet) {
            edit(sheet, c.id)->setText(c.text);
            sheet.PressButton(PSBTN_OK);
            EXPECT_TRUE(sheet.isVisible());
            // Guards the access to boxes[0]. On failure it returns from the callback only, and
            // run() then cancels the sheet.
            ASSERT_EQ(m_prompter.boxes.size(), 1u);
            EXPECT_EQ(m_prompter.boxes[0].text, CString(c.message));
            if (!c.automatic)
                EXPECT_EQ(QApplication::focusWidget(), edit(sheet, c.id));
        });
        // The refused OK left the sheet open, so the result comes from the Cancel that run()
        // presses afterwards.
        EXPECT_EQ(result, IDCANCEL);
        // The first row's "abc" or the fourth row's empty text, stored as 0 despite the message,
        // would show up in these two checks.
        EXPECT_EQ(GetDesignerSettings().GridAbsoluteSpacing, 1.0f);
        EXPECT_EQ(GetDesignerSettings().GridAbstractSubdivisions, 2);
    }
}

// A check box, a text and a list are each moved off their defaults, so a page that wrote any of
// these changes before OK would be caught.
TEST_F(DesignOptions, CancelWritesNothing)
{
    const int result = run([&](CDesignOptionsDlg &sheet) {
        QTest::mouseClick(check(sheet, P::IDC_ABSOLUTE_AUTO), Qt::LeftButton);
        edit(sheet, P::IDC_ABSOLUTE_SPACING)->setText("7");
        list(sheet, P::IDC_ABSTRACT_UNITS)->setCurrentIndex(kAbstractGridPercent);
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The test does not touch the settings before run(), so a newly built object holds the values
    // that have to be found afterwards.
    const DesignerSettings fresh;
    const DesignerSettings &s = GetDesignerSettings();
    EXPECT_EQ(s.GridAbsoluteAuto, fresh.GridAbsoluteAuto);
    EXPECT_EQ(s.GridAbsoluteSpacing, fresh.GridAbsoluteSpacing);
    EXPECT_EQ(s.GridAbstractUnits, fresh.GridAbstractUnits);
}

// The group names window's row-naming rules in the program's Qt settings, read back by python's
// json reader, and the setup dialog that edits them and the plain row names dialog under its flags.
#include "groups/names/groupnamesrownames.h"
#include "groups/names/groupnamesrownamesdlg.h"

#include "tests/foundation/widgetapplication.h"
#include "tests/platform/settingsfixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Fixture for tests that build dialogs. Each test gets the settings fixture's set-up first and is
// then skipped, not failed, where no widget application can be had. The skip stands in SetUp, so
// the test body does not run and no widget is built without an application.
class GroupRowNamingTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "no widget application";
    }
};

// Returns the first descendant of type W whose text equals `text` exactly, so mnemonic ampersands
// and markup must be spelled as the dialog has them ("O&rdinal word", "<b>Row</b>"). A miss
// records a test failure and yields null; most callers dereference the result at once.
template <class W> W *Find(QWidget *dialog, const QString &text)
{
    for (W *w : dialog->findChildren<W *>())
        if (w->text() == text)
            return w;
    ADD_FAILURE() << "no control " << text.toStdString();
    return nullptr;
}

// The line edit a label of the dialog names.
QLineEdit *EditOf(QWidget *dialog, const char *label)
{
    // The edit is reached through the label's buddy, so this also relies on the dialog pairing the
    // two. The result is null when the label is missing or its buddy is not a line edit.
    QLabel *caption = Find<QLabel>(dialog, QString::fromUtf8(label));
    return caption ? qobject_cast<QLineEdit *>(caption->buddy()) : nullptr;
}

// Runs the dialog; `act` works on it while it is shown, then OK or Cancel is pressed.
bool RunWith(RowNamesDlg &dialog, const std::function<void(QDialog &)> &act, bool ok)
{
    // The timer has to be set before Run, which blocks: the callback fires from the dialog's own
    // event loop. Capturing by reference holds because this function does not return until Run
    // has.
    QTimer::singleShot(0, [&] {
        act(dialog);
        auto *box = dialog.findChild<QDialogButtonBox *>();
        // Clicking the real button takes the dialog's own accept or reject path, as a user would.
        box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    return dialog.Run();
}

// Values chosen to differ from a fresh profile's. FrontName has text while its switch is left off,
// and Override1Single stays empty, so text and switch can be seen to be kept apart.
RowNamesSettings Filled()
{
    RowNamesSettings s;
    s.On = false;
    s.Naming = 2;
    s.Order = 1;
    s.BackNameOn = true;
    s.BackName = "Back";
    s.FrontName = "Front";
    s.Override3On = true;
    s.Override3Middle = "Mid";
    s.ReplaceRow = "Line";
    s.Prepend = "<";
    s.Append = ">";
    s.Delimiter = ": ";
    return s;
}

} // namespace

// The cache lives as long as the process, so its life is followed in one test.
TEST_F(GroupRowNamingTest, StoredRulesAndTheirCache)
{
    // A fresh profile: on, everything else off or empty.
    GroupNamesRowNames rules;
    RowNamesSettings read = rules.Read();
    EXPECT_TRUE(read.On);
    EXPECT_EQ(read.Naming, 0);
    EXPECT_FALSE(read.BackNameOn || read.FrontNameOn || read.Override1On || read.Override3On);
    EXPECT_EQ(rules.MakeRowNames(3), (QStringList{"Row 1", "Row 2", "Row 3"}));

    RowNamesSettings written = Filled();
    // `written` now has On false and Delimiter "|". Neither may reach the store, and the
    // whole-dictionary comparison below fails on an extra value as well as on a missing one.
    written.Delimiter = "|";
    rules.Write(written);
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['GroupNamesRowNames']['values']
def dword(v): return {'type': 'REG_DWORD', 'data': v}
def text(v): return {'type': 'REG_SZ', 'data': v}
expected = {'Naming': dword(2), 'Order': dword(1), 'BackNameOn': dword(1), 'BackName': text('Back'),
            'FrontNameOn': dword(0), 'FrontName': text('Front'), 'Override1On': dword(0),
            'Override1Single': text(''), 'Override3On': dword(1), 'Override3Middle': text('Mid'),
            'ReplaceRow': text('Line'), 'Prepend': text('<'), 'Append': text('>')}
assert values == expected, values
)")));

    // The cache follows writes: on, without a delimiter, as stored.
    read = GroupNamesRowNames().Read();
    // False and "|" were written, yet On reads true and Delimiter empty, while Naming and Append
    // come back as written.
    EXPECT_TRUE(read.On);
    EXPECT_EQ(read.Delimiter, "");
    EXPECT_EQ(read.Naming, 2);
    EXPECT_EQ(read.Append, ">");

    // A change by other means is not seen while the program runs.
    QSettings().setValue(QStringLiteral("GroupNamesRowNames/Naming"), 3);
    // A new object is made for each read, so the value 2 shows that the cache is shared between
    // objects and not held by one of them.
    EXPECT_EQ(GroupNamesRowNames().Read().Naming, 2);

    // Confirming Naming 3 in the setup dialog changes the next captions; cancelling stores nothing.
    GroupNamesRowNamesDlg cancelled(nullptr);
    EXPECT_FALSE(RunWith(
        cancelled, [](QDialog &d) { Find<QRadioButton>(&d, "O&rdinal word")->setChecked(true); }, false));
    // The store already holds 3 from the direct write above, so the 2 read here is the cached
    // value, which cancelling left alone.
    EXPECT_EQ(GroupNamesRowNames().Read().Naming, 2);

    QWidget owner;
    GroupNamesRowNamesDlg confirmed(&owner);
    EXPECT_TRUE(RunWith(
        confirmed,
        [&](QDialog &d) {
            EXPECT_FALSE(owner.isEnabled()) << "the owner is disabled while the dialog runs";
            // Disabling a Qt widget passes down to its children, so a dialog parented to the owner
            // must be seen to keep its own buttons usable.
            for (QAbstractButton *button : d.findChild<QDialogButtonBox *>()->buttons())
                EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
            Find<QRadioButton>(&d, "O&rdinal word")->setChecked(true);
            Find<QCheckBox>(&d, "&Back row name")->setChecked(false);
            EditOf(&d, "Replace word <b>Row</b> with")->clear();
            EditOf(&d, "Prepend each name with")->setText("The ");
            EditOf(&d, "Append each name with")->clear();
        },
        true));
    EXPECT_TRUE(owner.isEnabled());
    // Order 1 counts from the front, so of two rows the back one, listed first, is "Second". The
    // cleared replacement brings back "Row", the unticked back name no longer stands in for the
    // first caption, and the emptied suffix drops ">".
    EXPECT_EQ(GroupNamesRowNames().MakeRowNames(2), (QStringList{"The Second Row", "The First Row"}));
    EXPECT_EQ(QSettings().value(QStringLiteral("GroupNamesRowNames/Naming")).toInt(), 3);
    // Naming was already 3 in the store before the dialog ran, so Prepend is the value that shows
    // the confirmed settings were written.
    EXPECT_EQ(QSettings().value(QStringLiteral("GroupNamesRowNames/Prepend")).toString(), "The ");
}

TEST_F(GroupRowNamingTest, OptionalRowsByFlags)
{
    const char *const prependAppend[] = {"Prepend each name with", "Append each name with"};
    // Runs through the combinations of three bits: 1 shows the On box, 2 the delimiter, 4 the
    // prepend and append edits together.
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(flags);
        RowNamesDlg dialog(nullptr, Filled(), flags);
        EXPECT_EQ(dialog.windowTitle(), "Row Names Setup");
        EXPECT_EQ(RunWith(
                      dialog,
                      [&](QDialog &d) {
                          EXPECT_EQ(Find<QCheckBox>(&d, "&On")->isVisible(), bool(flags & 1));
                          EXPECT_EQ(EditOf(&d, "Label/names delimiter")->isVisible(), bool(flags & 2));
                          for (const char *label : prependAppend)
                              EXPECT_EQ(EditOf(&d, label)->isVisible(), bool(flags & 4));
                          EXPECT_TRUE(EditOf(&d, "Replace word <b>Row</b> with")->isVisible());
                          // Every control is filled, shown or not, and then changed.
                          EXPECT_TRUE(Find<QRadioButton>(&d, "&Ordinal numbers")->isChecked());
                          EXPECT_TRUE(Find<QRadioButton>(&d, "From the front row back (bottom/&up)")->isChecked());
                          EXPECT_EQ(EditOf(&d, "Middle row name")->text(), "Mid");
                          // Hidden controls are changed too, so that the checks after the run can
                          // tell whether a hidden control's value was taken.
                          Find<QCheckBox>(&d, "&On")->setChecked(true);
                          EditOf(&d, "Label/names delimiter")->setText("#");
                          EditOf(&d, "Prepend each name with")->setText("P");
                          EditOf(&d, "Append each name with")->setText("A");
                          EditOf(&d, "Single row name")->setText("S");
                      },
                      true),
                  true);
        const RowNamesSettings s = dialog.Settings();
        // A value is taken from its control only when its flag showed it; otherwise the one passed
        // in stays. With flags 5, On becomes true, Prepend "P" and Append "A", while Delimiter
        // remains ": ".
        EXPECT_EQ(s.On, bool(flags & 1));
        EXPECT_EQ(s.Delimiter, flags & 2 ? "#" : ": ");
        EXPECT_EQ(s.Prepend, flags & 4 ? "P" : "<");
        EXPECT_EQ(s.Append, flags & 4 ? "A" : ">");
        EXPECT_EQ(s.Override1Single, "S");
        EXPECT_EQ(s.Naming, 2);
        EXPECT_EQ(s.Order, 1);
    }
}

TEST_F(GroupRowNamingTest, NoButtonOfAValueReadsZeroAndCancelKeepsTheCopy)
{
    RowNamesSettings s = Filled();
    // Neither 7 nor -1 belongs to a radio button, so both groups open with nothing checked.
    s.Naming = 7;
    s.Order = -1;
    RowNamesDlg dialog(nullptr, s, 0);
    EXPECT_TRUE(RunWith(
        dialog,
        [](QDialog &d) {
            for (QRadioButton *radio : d.findChildren<QRadioButton *>())
                EXPECT_FALSE(radio->isChecked()) << radio->text().toStdString();
        },
        true));
    // Confirming with no button checked gives 0, not the odd value that was passed in.
    EXPECT_EQ(dialog.Settings().Naming, 0);
    EXPECT_EQ(dialog.Settings().Order, 0);

    RowNamesDlg cancelled(nullptr, Filled(), 7);
    EXPECT_FALSE(RunWith(
        cancelled, [](QDialog &d) { EditOf(&d, "Single row name")->setText("changed"); }, false));
    // Filled leaves this name empty. The edit held "changed" when Cancel was pressed, so the
    // dialog's settings are updated on OK and not while typing.
    EXPECT_EQ(cancelled.Settings().Override1Single, "");
}

TEST_F(GroupRowNamingTest, EscapeCancelsTheDialogOverItsDisabledOwner)
{
    QWidget owner;
    owner.show();
    RowNamesDlg dialog(&owner, Filled(), 7);
    bool usable = false;
    bool escaped = false;
    QTimer::singleShot(0, [&] {
        // Both states hold only while Run is active, so they are recorded here and asserted after
        // it returns.
        usable = dialog.isEnabled() && !owner.isEnabled();
        QTest::keyClick(EditOf(&dialog, "Single row name"), Qt::Key_Escape);
        escaped = !dialog.isVisible();
        // If Escape did not close the dialog, this does; otherwise Run would never return and the
        // test would hang instead of failing.
        if (!escaped)
            dialog.reject();
    });
    EXPECT_FALSE(dialog.Run());
    EXPECT_TRUE(usable);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(owner.isEnabled());
}

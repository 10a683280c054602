/*
 * Builds real Qt widgets from dialog templates and compares them with the template rows: class,
 * text, rectangle, tab order, radio grouping, label buddies and notifications. The fixture makes a
 * fresh dialog for each test and builds it in SetUp, so the test bodies can look controls up by ID
 * straight away. The maker for the custom control has to be registered before that build. Handlers
 * in the dialog's command map append strings to a vector, which lets a test compare what arrived
 * and in what order. The static style test builds a small template of its own.
 */
#include "platform/ui/dialogs/dialogtemplate.h"

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/platform/ui/dialogfixture.h"
#include "tests/platform/ui/uitest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

// The fixture dialog, noting the notifications its command map receives.
class FixtureDialog : public ui::Dialog {
public:
    FixtureDialog() : ui::Dialog(&FixtureTemplate())
    {
        // Each handler leaves a distinct string, so comparing the whole vector catches a missing,
        // a repeated and a misplaced notification alike.
        OnEnChange(IDC_NAME, [this] { notes.push_back("EN_CHANGE name"); });
        OnBnClicked(IDC_REMEMBER, [this] { notes.push_back("BN_CLICKED remember"); });
        OnControl(ui::CBN_SELCHANGE, IDC_KIND, [this] { notes.push_back("CBN_SELCHANGE kind"); });
        OnControl(ui::EN_SETFOCUS, IDC_NAME, [this] { notes.push_back("EN_SETFOCUS name"); });
    }
    std::vector<std::string> notes;
};

// Makes the registered custom control of the fixture and puts the old maker back.
class SwatchFactory {
public:
    // Register hands back the maker that held this name before; it is kept in m_previous for the
    // destructor.
    SwatchFactory()
        : m_previous(ui::ControlFactory::Register("TestSwatch", [](QWidget *parent) {
              auto *swatch = new QLabel(parent);
              // This name does not survive the build: the fixture expects the control's object
              // name to be its ID in decimal, as for the other controls that tests find by name.
              swatch->setObjectName("made by the factory");
              swatch->setAutoFillBackground(true);
              swatch->setStyleSheet("background: rgb(40, 120, 200)");
              return swatch;
          }))
    {
    }
    // Registration outlives the fixture, so without this the test maker would stay in force for
    // later tests in the same process.
    ~SwatchFactory() { ui::ControlFactory::Register("TestSwatch", m_previous); }

private:
    ui::ControlFactory::Maker m_previous;
};

class DialogTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        dialog.EnsureBuilt();
    }
    // The order of these members matters. They are constructed top to bottom, so the maker is
    // registered before the dialog exists, and destroyed bottom to top, so the dialog is gone
    // before the old maker returns.
    AppReady app;
    SwatchFactory factory;
    FixtureDialog dialog;
};

TEST_F(DialogTemplateTest, EveryRowMadeWithItsKindTextAndDluRectangle)
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    EXPECT_EQ(dialog.size(), QSize(units.X(186), units.Y(186)));
    EXPECT_EQ(dialog.windowTitle(), "Fixture");
    for (const ui::ControlRow &row : FixtureTemplate().controls) {
        SCOPED_TRACE(row.id);
        QWidget *control = dialog.GetDlgItem(row.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ui::GetDlgCtrlID(control), row.id);
        QRect expected = units.Map(row.x, row.y, row.cx, row.cy).toQRect();
        // Only the height is replaced by the closed combo box's size hint; left, top and width
        // must still match the template row.
        if (row.kind == ui::ControlKind::ComboList) // the template height includes the list
            expected.setHeight(control->sizeHint().height());
        EXPECT_EQ(control->geometry(), expected);
        // isHidden is used because the dialog is not shown here: isVisible would be false for
        // every child, while isHidden reports only a control hidden in its own right.
        EXPECT_FALSE(control->isHidden());
        EXPECT_TRUE(control->isEnabled());
    }
    const struct {
        UINT id;
        const char *className;
        QString text;
    } kinds[] = {
        {IDC_MESSAGE, "QLabel", "Working..."},
        {IDCANCEL, "QPushButton", "Cancel"},
        {IDC_SIZEBOX, "QGroupBox", "Size"},
        {IDC_SMALL, "QRadioButton", "&Small"},
        {IDC_REMEMBER, "QCheckBox", "&Remember"},
        {IDC_NAME, "QLineEdit", ""},
        {IDC_KIND, "QComboBox", ""},
        {IDC_LIST, "QListWidget", ""},
        {IDC_OTHER, "QWidget", ""},
        {IDOK, "QPushButton", "OK"},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.id);
        QWidget *control = dialog.GetDlgItem(k.id);
        // The class name must match exactly. A qobject_cast would also accept a derived class, and
        // could not tell the plain QWidget placeholder of IDC_OTHER from any other control.
        EXPECT_STREQ(control->metaObject()->className(), k.className);
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            EXPECT_EQ(button->text(), k.text);
        } else if (auto *label = qobject_cast<QLabel *>(control)) {
            EXPECT_EQ(label->text(), k.text);
        }
    }
    EXPECT_TRUE(static_cast<QPushButton *>(dialog.GetDlgItem(IDOK))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton *>(dialog.GetDlgItem(IDCANCEL))->isDefault());
    EXPECT_TRUE(static_cast<QCheckBox *>(dialog.GetDlgItem(IDC_REMEMBER))->isTristate());
    EXPECT_EQ(dialog.GetDlgItem(IDC_SWATCH)->objectName(), QString::number(IDC_SWATCH));
    EXPECT_NE(qobject_cast<QLabel *>(dialog.GetDlgItem(IDC_SWATCH)), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);
}

TEST_F(DialogTemplateTest, TabOrderIsTemplateOrderOfTabStops)
{
    // Qt's focus chain is a ring through all widgets of the window, so the walk starts at IDCANCEL
    // and ends when it comes round again. The policy test drops labels and group boxes; the parent
    // test drops inner widgets, such as those that lists and combo boxes create for themselves.
    std::vector<UINT> order;
    QWidget *first = dialog.GetDlgItem(IDCANCEL);
    QWidget *w = first;
    do {
        if (w->focusPolicy() & Qt::TabFocus && w->parentWidget() == &dialog)
            order.push_back(ui::GetDlgCtrlID(w));
        w = w->nextInFocusChain();
    } while (w != first);
    // IDC_SMALL is the one radio button in the list: Tab enters the group there and then goes on
    // to IDC_REMEMBER. IDC_MEDIUM has click focus only, so the mouse can reach it but Tab cannot.
    const std::vector<UINT> expected = {IDCANCEL, IDC_SMALL, IDC_REMEMBER, IDC_NAME,  IDC_COUNT, IDC_RATIO,
                                        IDC_KIND, IDC_LIST,  IDC_SWATCH,   IDC_OTHER, IDOK};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(dialog.GetDlgItem(IDC_MEDIUM)->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(dialog.GetDlgItem(IDC_NAMELABEL)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.GetDlgItem(IDC_SIZEBOX)->focusPolicy(), Qt::NoFocus);
}

TEST_F(DialogTemplateTest, RadioGroupsFromTheGroupFlag)
{
    // Any member leads to the same QButtonGroup, and a control outside a radio group gives null.
    // The check box after the radio buttons must not be drawn into their group.
    QButtonGroup *group = ui::RadioGroupOf(dialog.GetDlgItem(IDC_SMALL));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons().size(), 3);
    EXPECT_EQ(ui::RadioGroupOf(dialog.GetDlgItem(IDC_LARGE)), group);
    EXPECT_EQ(ui::RadioGroupOf(dialog.GetDlgItem(IDC_REMEMBER)), nullptr);
    // Group boxes are siblings, behind their controls.
    EXPECT_EQ(dialog.GetDlgItem(IDC_SMALL)->parentWidget(), &dialog);
    // Qt keeps children in stacking order, bottom first. A lower index for the box therefore means
    // that it is painted under the radio buttons and does not take their clicks.
    EXPECT_LT(dialog.children().indexOf(dialog.GetDlgItem(IDC_SIZEBOX)),
              dialog.children().indexOf(dialog.GetDlgItem(IDC_SMALL)));

    QTest::mouseClick(dialog.GetDlgItem(IDC_SMALL), Qt::LeftButton);
    QTest::mouseClick(dialog.GetDlgItem(IDC_LARGE), Qt::LeftButton);
    EXPECT_EQ(group->checkedButton(), dialog.GetDlgItem(IDC_LARGE));
    EXPECT_FALSE(static_cast<QRadioButton *>(dialog.GetDlgItem(IDC_SMALL))->isChecked());
}

TEST_F(DialogTemplateTest, MnemonicLabelsTakeTheNextTabStopAsBuddy)
{
    auto *name = static_cast<QLabel *>(dialog.GetDlgItem(IDC_NAMELABEL));
    EXPECT_EQ(name->buddy(), dialog.GetDlgItem(IDC_NAME));
    auto *count = static_cast<QLabel *>(dialog.GetDlgItem(IDC_COUNTLABEL));
    EXPECT_EQ(count->buddy(), dialog.GetDlgItem(IDC_COUNT));
    EXPECT_TRUE(count->wordWrap()); // SS_LEFT wraps

    // Shortcuts work only in the active window and a buddy takes focus only when visible, so the
    // dialog is shown and activated before Alt+N is sent.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_NAME));
    dialog.hide();
}

TEST(TemplateBuilder, StaticStylesAndMnemonicsWithoutBuddy)
{
    App();
    using K = ui::ControlKind;
    // None of the three rows has WS_TABSTOP, so the first label finds no buddy. A QLabel without a
    // buddy would paint its ampersands literally, so the builder has to resolve them: "&&" becomes
    // one ampersand and the "&" before "here" goes. With SS_NOPREFIX the text is left as written.
    const ui::DialogTemplate tpl{1,
                                 CString(),
                                 100,
                                 40,
                                 CString("MS Shell Dlg 2"),
                                 8,
                                 true,
                                 false,
                                 {{10, K::Static, CString("A && B &here"), 0, 0, 100, 8, SS_LEFTNOWORDWRAP},
                                  {11, K::Static, CString("Keep &this"), 0, 10, 100, 8, SS_NOPREFIX},
                                  {12, K::Edit, CString(), 0, 20, 50, 12, ui::TS_HIDDEN | WS_DISABLED}}};
    ui::Dialog dialog(&tpl);
    dialog.EnsureBuilt();
    auto *plain = static_cast<QLabel *>(dialog.GetDlgItem(10));
    EXPECT_EQ(plain->text(), "A & B here"); // no tab stop follows: Windows hides the mnemonic
    EXPECT_FALSE(plain->wordWrap());
    EXPECT_EQ(static_cast<QLabel *>(dialog.GetDlgItem(11))->text(), "Keep &this");
    EXPECT_TRUE(dialog.GetDlgItem(12)->isHidden());
    EXPECT_FALSE(dialog.GetDlgItem(12)->isEnabled());
}

TEST_F(DialogTemplateTest, SubclassTakesThePlaceholdersPlace)
{
    QWidget *placeholder = dialog.GetDlgItem(IDC_OTHER);
    const QRect where = placeholder->geometry();
    QWidget *before = dialog.GetDlgItem(IDC_SWATCH);
    // A QPointer turns null when its widget is deleted, which shows that the placeholder is
    // destroyed before SubclassDlgItem returns. The raw placeholder pointer must not be used after
    // that.
    QPointer<QWidget> gone = placeholder;

    auto *member = new QLineEdit;
    // The new control starts without a parent; on success it belongs to the dialog, which then
    // deletes it.
    ASSERT_TRUE(dialog.SubclassDlgItem(IDC_OTHER, member));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(dialog.GetDlgItem(IDC_OTHER), member);
    EXPECT_EQ(member->geometry(), where);
    EXPECT_EQ(member->parentWidget(), &dialog);
    // The tab chain runs swatch -> member -> OK.
    QWidget *next = before->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, member);
    // No control has this ID, so the call fails. The spare edit already has the dialog as parent
    // and is freed with it whatever the call does.
    EXPECT_FALSE(dialog.SubclassDlgItem(4242, new QLineEdit(&dialog)));
}

TEST_F(DialogTemplateTest, EnChangeOnProgrammaticFillButNoClickOnSetChecked)
{
    static_cast<QLineEdit *>(dialog.GetDlgItem(IDC_NAME))->setText("filled by code");
    static_cast<QCheckBox *>(dialog.GetDlgItem(IDC_REMEMBER))->setChecked(true);
    // Filling the empty combo box selects its first item and the next line moves to the second.
    // Neither change may produce CBN_SELCHANGE, which is kept for the user's choices.
    static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND))->addItems({"a", "b"});
    static_cast<QComboBox *>(dialog.GetDlgItem(IDC_KIND))->setCurrentIndex(1);
    EXPECT_EQ(dialog.notes, std::vector<std::string>{"EN_CHANGE name"});

    dialog.notes.clear();
    QTest::mouseClick(dialog.GetDlgItem(IDC_REMEMBER), Qt::LeftButton);
    EXPECT_EQ(dialog.notes, std::vector<std::string>{"BN_CLICKED remember"});

    dialog.notes.clear();
    dialog.show();
    // Focus events reach a widget only in an active window, so activation comes before setFocus.
    // The single typed character then adds exactly one EN_CHANGE after the focus note.
    QApplication::setActiveWindow(&dialog);
    dialog.GetDlgItem(IDC_NAME)->setFocus();
    QTest::keyClicks(dialog.GetDlgItem(IDC_NAME), "x");
    EXPECT_EQ(dialog.notes, (std::vector<std::string>{"EN_SETFOCUS name", "EN_CHANGE name"}));
    dialog.hide();
}

} // namespace

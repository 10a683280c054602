// The change case dialog: its template, the fields of the page's level, preselection by name without
// regard to case, the type word and OK on every kind of field, and the remembered values that OK
// sets and Cancel keeps.
#include "details/dialogs/detailschangecasedlg.h"

#include "detailstest.h"
#include "document/document.h"

namespace {

using namespace dialogtest;
using namespace detailstest;
using Dlg = CDetailsChangeCaseDlg;

// Entry 0 of the field list is "[undefined]", so the field at position n in SetFields sits at
// entry n: "Client Name" is 1 and "Nickname" 8. The numbers in the tests rely on that order.
class ChangeCase : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The remembered choice is shared by the whole process, so a field or mode left by an
        // earlier test would otherwise be preselected here.
        GetChangeCaseChoice() = ChangeCaseChoice();
        // One field of each type, with text at both ends: a choice of the last entry cannot be
        // mistaken for a fall back to the first text field.
        SetFields(*document->GetItemDetailFields(), {{"Client Name", DetailText},
                                                     {"Age", DetailInteger},
                                                     {"Height", DetailReal},
                                                     {"Shot", DetailDate},
                                                     {"Fee", DetailCurrency},
                                                     {"Paid", DetailYesNo},
                                                     {"Logo", DetailGraphic},
                                                     {"Nickname", DetailText}});
        SetFields(*document->GetFamilyDetailFields(), {{"Family Name", DetailText}});
        SetFields(*document->GetFolderDetailFields(), {{"Teacher", DetailText}, {"Room", DetailInteger}});
    }
    void TearDown() override { GetChangeCaseChoice() = ChangeCaseChoice(); }

    // Gives null when the control is missing or of another class, which Choose reports as a failed
    // assertion.
    static CMenuList *list(Dlg &d) { return dynamic_cast<CMenuList *>(d.GetDlgItem(Dlg::IDC_FIELD)); }
    static bool okEnabled(Dlg &d) { return d.GetDlgItem(IDOK)->isEnabled(); }
};

TEST_F(ChangeCase, TemplateControls)
{
    // The default choice names no field, so the type label is expected to be empty.
    Dlg dlg(*document, DetailsLevel::Subjects);
    run<Dlg>(dlg, [](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Change field case");
        ExpectControls(d, Dlg::Template(),
                       {{Dlg::IDC_FIELD, is<CMenuList>(), nullptr},
                        {Dlg::IDC_TYPE, is<QLabel>(), ""},
                        {Dlg::IDC_UPPER, is<QRadioButton>(), "all &uppercase"},
                        {Dlg::IDC_LOWER, is<QRadioButton>(), "all &lowercase"},
                        {Dlg::IDC_NAME, is<QRadioButton>(), "&name (only first letter uppercase)"},
                        {UINT(IDOK), is<QPushButton>(), "OK"},
                        {UINT(IDCANCEL), is<QPushButton>(), "Cancel"}});
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ChangeCase, TypeWordAndOkForEveryField)
{
    struct Case {
        int entry;
        const char *type;
        bool ok;
    };
    // The "[undefined]" case comes last, straight after a text field, so it also shows that OK
    // goes grey again and the type word is cleared.
    const Case cases[] = {{1, "text", true},     {2, "integer no.", false}, {3, "real no.", false},
                          {4, "date", false},    {5, "currency", false},    {6, "yes/no", false},
                          {7, "graphic", false}, {8, "text", true},         {0, "", false}};
    Dlg dlg(*document, DetailsLevel::Subjects);
    run<Dlg>(dlg, [&](Dlg &d) {
        EXPECT_FALSE(okEnabled(d)); // "[undefined]" at first
        for (const Case &c : cases) {
            Choose(list(d), c.entry);
            EXPECT_EQ(LabelText(d, Dlg::IDC_TYPE), c.type) << c.entry;
            EXPECT_EQ(okEnabled(d), c.ok) << c.entry;
        }
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ChangeCase, OkRemembersAndTheNextOpeningPresets)
{
    Dlg first(*document, DetailsLevel::Subjects);
    // run hands back the code the dialog ended with, here IDOK from the click on the real button.
    EXPECT_EQ(run<Dlg>(first,
                       [](Dlg &d) {
                           Choose(list(d), 8);
                           click(d.GetDlgItem(Dlg::IDC_NAME));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    // The field is called "Nickname" but is remembered in capitals, so the next opening finds it
    // again only by ignoring case.
    EXPECT_EQ(GetChangeCaseChoice().LastChangeCaseField, CString("NICKNAME"));
    EXPECT_EQ(GetChangeCaseChoice().LastChangeCaseMode, ChangeCaseChoice::Name);

    // A new dialog object: what it presets can come only from the shared choice, not from the
    // first dialog's controls.
    Dlg second(*document, DetailsLevel::Subjects);
    run<Dlg>(second, [](Dlg &d) {
        EXPECT_EQ(list(d)->GetSelectedInt(), 8);
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_NAME)));
        EXPECT_FALSE(checked(d.GetDlgItem(Dlg::IDC_UPPER)));
        EXPECT_TRUE(okEnabled(d));
        // Cancel after changes keeps the remembered values.
        Choose(list(d), 1);
        // Field and mode now both differ from the remembered ones, so storing either of them on
        // Cancel would show below.
        click(d.GetDlgItem(Dlg::IDC_LOWER));
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(GetChangeCaseChoice().LastChangeCaseField, CString("NICKNAME"));
    EXPECT_EQ(GetChangeCaseChoice().LastChangeCaseMode, ChangeCaseChoice::Name);
}

TEST_F(ChangeCase, EachLevelOffersOnlyItsOwnFields)
{
    struct Case {
        DetailsLevel level;
        const char *remembered;
        QStringList entries;
        int selected;
    };
    // The remembered names are in other letter case than the fields, as the preselection has to
    // match them regardless of case.
    const Case cases[] = {
        {DetailsLevel::Families, "family name", {"[undefined]", "Family Name"}, 1},
        {DetailsLevel::Folders, "teacher", {"[undefined]", "Teacher", "Room"}, 1},
        // A name of another level matches nothing: "[undefined]" stays, OK disabled.
        {DetailsLevel::Folders, "CLIENT NAME", {"[undefined]", "Teacher", "Room"}, 0},
    };
    for (const Case &c : cases) {
        // Set before the dialog is constructed, so it counts whether the constructor or the
        // opening reads it.
        GetChangeCaseChoice().LastChangeCaseField = CString(c.remembered);
        Dlg dlg(*document, c.level);
        run<Dlg>(dlg, [&](Dlg &d) {
            QStringList shown;
            for (int i = 0; i < c.entries.size(); ++i)
                shown << list(d)->GetItemText(MenuListInt(i)).qstring();
            EXPECT_EQ(shown, c.entries);
            // The entry after the last expected one must be empty, which proves the list has no
            // more. For the folders, entries 0 to 2 are compared and entry 3 is empty.
            EXPECT_TRUE(list(d)->GetItemText(MenuListInt(c.entries.size())).IsEmpty());
            EXPECT_EQ(list(d)->GetSelectedInt(), c.selected) << c.remembered;
            // The preselected fields are all text, so here OK depends on whether something is
            // selected at all.
            EXPECT_EQ(okEnabled(d), c.selected != 0);
            d.EndDialog(IDCANCEL);
        });
    }
}

// A suite name of its own lets a test filter pick or leave out the screenshot tests.
class ScreenshotsChangeCase : public ChangeCase {};

TEST_F(ScreenshotsChangeCase, Dialog)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
    // With a text field remembered, the picture shows a filled type word instead of an empty
    // label.
    GetChangeCaseChoice().LastChangeCaseField = CString("client name");
    Dlg dlg(*document, DetailsLevel::Subjects);
    run<Dlg>(dlg, [](Dlg &d) {
        Screenshot(d, "change-case.png", {"Change case in this field", "text", "To"});
        d.EndDialog(IDCANCEL);
    });
}

} // namespace

// The group names import setup dialog (740): its controls, what it shows of the settings, the
// enabling rules after clicks, what OK stores and what Cancel leaves.
#include "document/dialogs/groupnamesimportsetupdlg.h"

#include "dialogstest.h"

namespace {

using namespace dialogtest;
using GroupNamesDlg = CGroupNamesImportSetupDlg;

// The three edits of each field position, from the subject field to the row name.
constexpr UINT kFirstIds[] = {3626, 3629, 3632, 3635, 4184, 4191};

// Gives each test default settings and a job with two detail fields, "Student ID" and "Grade". The
// dialog reads and writes the shared settings object, so tests prepare that object before opening
// it and look at it again after it closes.
class GroupNamesImportSetup : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Saved before the reset so that TearDown() can put back what was there before the test.
        m_saved = settings();
        settings() = GroupNamesImportSettings();
        CDetailsFields fields;
        int n = 0;
        for (const char *name : {"Student ID", "Grade"}) {
            CDetailsField field;
            // The counter goes up before use, so the ids are F1 and F2; the settings refer to the
            // fields by name, not by these ids.
            field.id = CString(QString("F%1").arg(++n));
            field.name = CString(name);
            fields.Add(field);
        }
        // The fields must be in the document before a test opens the dialog, which offers them in
        // its match list.
        document->SetItemDetailFields(fields);
    }
    void TearDown() override { settings() = m_saved; }
    static GroupNamesImportSettings &settings() { return GetGroupNamesImportSettings(); }
    static QString text(GroupNamesDlg &d, UINT id) { return qobject_cast<QLineEdit *>(d.GetDlgItem(id))->text(); }
    // QLineEdit::setText() bypasses the validator, so tests can put in text that typing might not
    // allow.
    static void setText(GroupNamesDlg &d, UINT id, const char *t)
    {
        qobject_cast<QLineEdit *>(d.GetDlgItem(id))->setText(t);
    }
    static bool enabled(GroupNamesDlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    // Goes through the selected value to the entry's text, so the tests compare what the user sees
    // rather than an index.
    static CString chosen(GroupNamesDlg &d)
    {
        auto *list = dynamic_cast<CMenuList *>(d.GetDlgItem(GroupNamesDlg::IDC_UNIQUE_FIELD));
        return list->GetItemText(list->GetSelectedValue());
    }

private:
    GroupNamesImportSettings m_saved;
};

TEST_F(GroupNamesImportSetup, ControlsOfTheTemplate)
{
    // Rows with the id UINT(-1) are plain labels that can't be looked up by id, so they are left
    // out here and compared by text further down. The list ends with 1 and 2, the values of IDOK
    // and IDCANCEL.
    std::vector<UINT> order;
    for (const ui::ControlRow &row : GroupNamesDlg::Template().controls)
        if (row.id != UINT(-1))
            order.push_back(row.id);
    EXPECT_EQ(order, (std::vector<UINT>{2001, 2002, 2004, 2005, 2003, 2006, 3638, 3639, 4183, 4190, 3626,
                                        3627, 3628, 3629, 3630, 3631, 3632, 3633, 3634, 3635, 3636, 3637,
                                        4184, 4185, 4186, 4191, 4192, 4193, 3150, 1,    2}));
    QStringList labels;
    for (const ui::ControlRow &row : GroupNamesDlg::Template().controls)
        if (row.id == UINT(-1))
            labels << row.text.qstring();
    // "&&" in a label shows a single ampersand, while a single "&" marks the mnemonic letter.
    EXPECT_EQ(labels, (QStringList{"Type", "Format of row && position data", "Field positions", "from", "to", "field#",
                                   "&Subject field", "&Row field", "&Position field", "R&ow/position field",
                                   "Folder name", "Row name", "Subject field to match on"}));

    GroupNamesDlg dlg(*document);
    run<GroupNamesDlg>(dlg, [](GroupNamesDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Setup group names import");
        std::vector<Cited> cited = {{2001, is<QRadioButton>(), "&Fixed"},
                                    {2002, is<QRadioButton>(), "&Delimited"},
                                    {2004, is<QRadioButton>(), "by T&AB"},
                                    {2005, is<QRadioButton>(), "b&y:"},
                                    {2003, is<QLineEdit>(), ","},
                                    {2006, is<QCheckBox>(), "I&gnore first line"},
                                    {3638, is<QRadioButton>(), "in &1 field"},
                                    {3639, is<QRadioButton>(), "in &2 fields"},
                                    {4183, is<QCheckBox>(), "Folder name field (blank = home folder)"},
                                    {4190, is<QCheckBox>(), "Row name"},
                                    {3150, is<CMenuList>(), nullptr},
                                    {IDOK, is<QPushButton>(), "OK"},
                                    {IDCANCEL, is<QPushButton>(), "Cancel"}};
        // Each first id is followed by two more, for from, to and field#: 3626, 3627 and 3628
        // belong to the subject field. Six positions give eighteen edits.
        for (UINT first : kFirstIds)
            for (UINT i = 0; i < 3; ++i)
                cited.push_back({first + i, is<QLineEdit>(), ""});
        ExpectControls(d, GroupNamesDlg::Template(), cited);
        auto *delimiter = qobject_cast<QLineEdit *>(d.GetDlgItem(2003));
        // The setting holds a single character code, so the edit takes no more than one character.
        EXPECT_EQ(delimiter->maxLength(), 1);
        EXPECT_EQ(delimiter->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(delimiter->focusPolicy() & Qt::TabFocus, 0);
        auto *number = qobject_cast<QLineEdit *>(d.GetDlgItem(3627));
        EXPECT_EQ(number->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_NE(number->validator(), nullptr);
        EXPECT_EQ(ui::RadioGroupOf(d.GetDlgItem(2001)), ui::RadioGroupOf(d.GetDlgItem(2002)));
        EXPECT_EQ(ui::RadioGroupOf(d.GetDlgItem(3638)), ui::RadioGroupOf(d.GetDlgItem(3639)));
        // The two choices must be in separate groups; in one group, choosing "by TAB" would
        // uncheck "Delimited".
        EXPECT_NE(ui::RadioGroupOf(d.GetDlgItem(2002)), ui::RadioGroupOf(d.GetDlgItem(2004)));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(GroupNamesImportSetup, AFreshProfileOpensWithTheDefaults)
{
    GroupNamesDlg dlg(*document);
    run<GroupNamesDlg>(dlg, [](GroupNamesDlg &d) {
        EXPECT_TRUE(checked(d.GetDlgItem(2002)));
        EXPECT_TRUE(checked(d.GetDlgItem(2005)));
        EXPECT_EQ(text(d, 2003), ",");
        EXPECT_TRUE(checked(d.GetDlgItem(3639)));
        for (UINT first : kFirstIds)
            for (UINT i = 0; i < 3; ++i)
                EXPECT_EQ(text(d, first + i), "") << first + i;
        EXPECT_EQ(chosen(d), "[key]");
        // Delimited, two fields: field# of subject, row and position only.
        for (UINT first : kFirstIds) {
            // These are the first ids of the subject, row and position fields. The combined
            // row/position field needs "in 1 field", and the folder and row names need their own
            // check boxes.
            const bool used = first == 3626 || first == 3629 || first == 3632;
            // From and to apply to fixed columns only, so with "Delimited" they are greyed for all
            // six positions.
            EXPECT_FALSE(enabled(d, first) || enabled(d, first + 1)) << first;
            EXPECT_EQ(enabled(d, first + 2), used) << first;
        }
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(GroupNamesImportSetup, ShowsTheSettingsAndStoresThemOnOK)
{
    GroupNamesImportSettings &s = settings();
    // FileType 0 is the "Fixed" radio and FormGroup 1 is "in 1 field"; both differ from the
    // defaults, so the checks can't pass on a dialog that ignores the settings.
    s.FileType = 0;
    s.FormGroup = 1;
    s.HaveNamed = true;
    s.FieldItem = {1, 8, 0};
    s.FieldRowAndPosition = {10, 14, 0};
    // Field# 3 has no use in a fixed file, yet it has to be shown in its greyed edit and survive
    // OK.
    s.FieldNamed = {20, 0, 3};
    // Written in lower case: the lookup has to ignore case, and OK then stores the job's own
    // spelling, "Student ID".
    s.UniqueField = u"student id";
    GroupNamesDlg dlg(*document);
    EXPECT_EQ(
        run<GroupNamesDlg>(dlg,
                           [](GroupNamesDlg &d) {
                               EXPECT_TRUE(checked(d.GetDlgItem(2001)));
                               EXPECT_TRUE(checked(d.GetDlgItem(3638)));
                               EXPECT_EQ(text(d, 3626), "1");
                               EXPECT_EQ(text(d, 3627), "8");
                               // 3636 is the second edit of the group starting at 3635, so it
                               // shows the end column 14 of the row/position field.
                               EXPECT_EQ(text(d, 3636), "14");
                               EXPECT_EQ(text(d, 4186), "3");
                               EXPECT_EQ(chosen(d), "Student ID");
                               // Fixed: no field#, no delimiter choice; one field: no separate row/position.
                               for (UINT id : {2004u, 2005u, 2003u, 3628u, 3637u, 4186u, 3629u, 3630u, 3632u, 3633u})
                                   EXPECT_FALSE(enabled(d, id)) << id;
                               for (UINT id : {3626u, 3627u, 3635u, 3636u, 4184u, 4185u})
                                   EXPECT_TRUE(enabled(d, id)) << id;
                               // HaveRowNames is still false, so the row name position stays
                               // greyed until its box is clicked.
                               EXPECT_FALSE(enabled(d, 4191));
                               click(d.GetDlgItem(4190));
                               EXPECT_TRUE(enabled(d, 4191));
                               // The spaces around the number must be ignored: the value stored is
                               // 5.
                               setText(d, 4191, " 5 ");
                               // An emptied number is stored as 0, which turns the subject field's
                               // 8 into 0.
                               setText(d, 3627, "");
                               // Switching to "Delimited" reverses the enabling: field# and the
                               // delimiter controls come on, from and to go off.
                               click(d.GetDlgItem(2002));
                               EXPECT_TRUE(enabled(d, 2004) && enabled(d, 2003));
                               EXPECT_TRUE(enabled(d, 3628));
                               EXPECT_FALSE(enabled(d, 3626));
                               setText(d, 2003, "");
                               click(d.GetDlgItem(IDOK));
                           }),
        IDOK);
    EXPECT_EQ(s.FileType, 1);
    EXPECT_EQ(s.FieldDelimiter, 0) << "an emptied delimiter stores the code 0";
    EXPECT_EQ(s.FormGroup, 1);
    EXPECT_TRUE(s.HaveRowNames && s.HaveNamed);
    // From is still 1 although its edit was greyed when OK was clicked; switching the file type
    // must not lose the column numbers of the other type.
    EXPECT_EQ(s.FieldItem, (ColumnPosition{1, 0, 0}));
    EXPECT_EQ(s.FieldRowName, (ColumnPosition{5, 0, 0}));
    EXPECT_EQ(s.FieldNamed, (ColumnPosition{20, 0, 3}));
    EXPECT_EQ(s.UniqueField, "Student ID");
}

TEST_F(GroupNamesImportSetup, AMissingMatchFieldShowsTheKeyAndCancelStoresNothing)
{
    // No field of the job has this name, so the list falls back to "[key]" while the setting
    // itself stays as it is.
    settings().UniqueField = u"Gone";
    GroupNamesDlg dlg(*document);
    EXPECT_EQ(run<GroupNamesDlg>(dlg,
                                 [](GroupNamesDlg &d) {
                                     EXPECT_EQ(chosen(d), "[key]");
                                     click(d.GetDlgItem(2001));
                                     EXPECT_FALSE(enabled(d, 2004) || enabled(d, 2005));
                                     for (UINT first : kFirstIds)
                                         EXPECT_FALSE(enabled(d, first + 2)) << first;
                                     click(d.GetDlgItem(IDCANCEL));
                                 }),
              IDCANCEL);
    // "Fixed" was clicked, which OK would have stored as 0; after Cancel the default 1 must
    // remain.
    EXPECT_EQ(settings().FileType, 1);
    EXPECT_EQ(settings().UniqueField, "Gone");

    // Opening and pressing OK without a change does store what is shown: "[key]" is kept as an
    // empty name, so "Gone" disappears.
    GroupNamesDlg ok(*document);
    run<GroupNamesDlg>(ok, [](GroupNamesDlg &d) { click(d.GetDlgItem(IDOK)); });
    EXPECT_EQ(settings().UniqueField, "");
}

} // namespace

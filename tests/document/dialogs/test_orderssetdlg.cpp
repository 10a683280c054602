// The two order-set dialogs over a job file: their controls, and one table each of what the user
// does (sets in the job, clicks, the list entry chosen) against what the controls then allow and
// what OK yields (choice, names, move flag, chosen set id).
#include "document/dialogs/ordersmovesetdlg.h"
#include "document/dialogs/orderssetdlg.h"

#include "dialogstest.h"

namespace {

using namespace dialogtest;

// The cast is unchecked: `id` must belong to a combo box that the dialog has already built. Any
// other control under that id would make later calls undefined.
QComboBox *combo(ui::Dialog &d, UINT id)
{
    return static_cast<QComboBox *>(d.GetDlgItem(id));
}

// Copies the texts in list order, so one comparison checks the entries, their order and their
// number. An empty box gives an empty list.
QStringList entries(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Sets go straight into the fixture's job, so a test has to add them before it builds a dialog
// that should list them.
class OrdersSetDialogs : public DialogTest {
protected:
    // Adds sets named `names` to the job; answers their ids in order.
    std::vector<CString> addSets(const std::vector<const char *> &names)
    {
        // Ids stay parallel to `names`: after adding "Spring" and "Autumn", ids[1] is the id of
        // "Autumn". The tables rely on this to name the set they expect.
        std::vector<CString> ids;
        for (const char *name : names)
            ids.push_back(document->AddPreOrderSet(CString(name)));
        return ids;
    }
};

// Both dialogs are built but never run, so the controls are compared in their initial state. The
// inner block destroys the first dialog before the second one is made.
TEST_F(OrdersSetDialogs, ControlsOfTheTemplates)
{
    {
        COrdersSetDlg dlg(document.get(), CString("New"));
        dlg.EnsureBuilt();
        EXPECT_EQ(dlg.windowTitle(), "Order set");
        ExpectControls(dlg, COrdersSetDlg::Template(),
                       {{4097, is<QGroupBox>(), "Put orders in"},
                        {COrdersSetDlg::IDC_NO_SET, is<QRadioButton>(), "&no set"},
                        {COrdersSetDlg::IDC_NEW_SET, is<QRadioButton>(), "new &set"},
                        {COrdersSetDlg::IDC_EXISTING_SET, is<QRadioButton>(), "&existing set"},
                        {COrdersSetDlg::IDC_NAME, is<QLineEdit>(), nullptr},
                        {COrdersSetDlg::IDC_SETS, is<QComboBox>(), nullptr},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
    }
    COrdersMoveSetDlg dlg(document.get(), CString("New"), CString("Old"));
    dlg.EnsureBuilt();
    EXPECT_EQ(dlg.windowTitle(), "Order set");
    ExpectControls(dlg, COrdersMoveSetDlg::Template(),
                   {{COrdersMoveSetDlg::IDC_MOVE, is<QCheckBox>(), "&Move filtered orders into selected set"},
                    {4171, is<QGroupBox>(), "Select set"},
                    {COrdersMoveSetDlg::IDC_CREATE, is<QRadioButton>(), "&create new"},
                    {COrdersMoveSetDlg::IDC_RENAME, is<QRadioButton>(), "&rename to"},
                    {COrdersMoveSetDlg::IDC_EXISTING, is<QRadioButton>(), "into &existing"},
                    {COrdersMoveSetDlg::IDC_NEW_NAME, is<QLineEdit>(), nullptr},
                    {COrdersMoveSetDlg::IDC_RENAME_TEXT, is<QLineEdit>(), nullptr},
                    {COrdersMoveSetDlg::IDC_SETS, is<QComboBox>(), nullptr},
                    {IDOK, is<QPushButton>(), "OK"},
                    {IDCANCEL, is<QPushButton>(), "Cancel"}});
}

// Each row goes through a whole dialog: clicks, an optional list choice, the enabled states, then
// OK and the values read back.
TEST_F(OrdersSetDialogs, SetDialogChoices)
{
    using D = COrdersSetDlg;
    const std::vector<CString> ids = addSets({"Spring", "Autumn"});
    struct Case {
        const char *what;
        std::vector<UINT> clicks;
        // Counted with "[default]" as entry 0, so the added sets start at 1.
        int entry; // list entry chosen before OK; -1 leaves it
        bool nameEnabled, listEnabled;
        // 0 is no set, 1 a new set, 2 an existing set.
        int choice;
        const char *name;
        CString setId;
    };
    // Entry 2 is "Autumn" and so yields ids[1], while leaving the list on "[default]" yields an
    // empty id even though the choice is 2. The last row goes to the existing set and back, which
    // must disable the list again.
    const Case cases[] = {
        {"as it starts", {}, -1, false, false, 0, "Proposed", CString()},
        {"new set", {D::IDC_NEW_SET}, -1, true, false, 1, "Proposed", CString()},
        {"existing, the default", {D::IDC_EXISTING_SET}, -1, false, true, 2, "Proposed", CString()},
        {"existing, the second set", {D::IDC_EXISTING_SET}, 2, false, true, 2, "Proposed", ids[1]},
        {"back to no set", {D::IDC_EXISTING_SET, D::IDC_NO_SET}, -1, false, false, 0, "Proposed", CString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each row keeps the clicks of one case from leaking into the next;
        // only the two sets in the job are shared.
        D dlg(document.get(), CString("Proposed"));
        const int result = run<D>(dlg, [&](D &d) {
            EXPECT_EQ(entries(combo(d, D::IDC_SETS)), QStringList({"[default]", "Spring", "Autumn"}));
            EXPECT_TRUE(checked(d.GetDlgItem(D::IDC_NO_SET)));
            EXPECT_EQ(static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_NAME))->text(), "Proposed");
            // Clicks are replayed in table order, because the last radio button chosen decides
            // what is enabled.
            for (UINT id : c.clicks)
                click(d.GetDlgItem(id));
            if (c.entry >= 0)
                combo(d, D::IDC_SETS)->setCurrentIndex(c.entry);
            // The enabled states are read before OK is clicked, while the dialog is still open and
            // shows the effect of the clicks.
            EXPECT_EQ(d.GetDlgItem(D::IDC_NAME)->isEnabled(), c.nameEnabled);
            EXPECT_EQ(d.GetDlgItem(D::IDC_SETS)->isEnabled(), c.listEnabled);
            click(d.GetDlgItem(IDOK));
        });
        EXPECT_EQ(result, IDOK);
        // The getters are read after the dialog has ended, from the object that is still in scope.
        // The name comes back as "Proposed" in each row, including those where its edit field was
        // disabled.
        EXPECT_EQ(dlg.GetChoice(), c.choice);
        EXPECT_EQ(dlg.GetName(), CString(c.name));
        EXPECT_EQ(dlg.GetSetId(), c.setId);
    }
}

// With no sets in the job the existing-set option can still be chosen. It then gives choice 2 with
// an empty set id, so callers must accept that pair.
TEST_F(OrdersSetDialogs, SetDialogWithoutSetsListsOnlyTheDefault)
{
    using D = COrdersSetDlg;
    D dlg(document.get(), CString());
    const int result = run<D>(dlg, [&](D &d) {
        EXPECT_EQ(entries(combo(d, D::IDC_SETS)), QStringList({"[default]"}));
        click(d.GetDlgItem(D::IDC_EXISTING_SET));
        EXPECT_TRUE(d.GetDlgItem(D::IDC_SETS)->isEnabled());
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetChoice(), 2);
    EXPECT_EQ(dlg.GetSetId(), CString());
}

TEST_F(OrdersSetDialogs, MoveSetDialogChoices)
{
    using D = COrdersMoveSetDlg;
    const std::vector<CString> ids = addSets({"Spring"});
    struct Case {
        const char *what;
        std::vector<UINT> clicks;
        // Index to pick in the set list before the states are checked; -1 leaves the list as it
        // is.
        int entry;
        bool newNameEnabled, renameEnabled, existingEnabled, listEnabled, okEnabled;
        // 0 creates a new set, 1 renames, 2 uses an existing set.
        int choice; // after OK; -1: OK cannot end the dialog
        bool move;
        CString setId;
    };
    // IDC_MOVE comes before IDC_EXISTING because the existing option is disabled until the move
    // flag is set, as the first and third rows show. Clearing the flag afterwards does not fall
    // back to creating a set: both name fields, the list and OK are all disabled, so the row
    // expects no result. In the fourth row, list entry 1 is "Spring" and yields ids[0].
    const Case cases[] = {
        {"as it starts", {}, -1, true, false, false, false, true, 0, false, CString()},
        {"rename", {D::IDC_RENAME}, -1, false, true, false, false, true, 1, false, CString()},
        {"move into a new set", {D::IDC_MOVE}, -1, true, false, true, false, true, 0, true, CString()},
        {"move into an existing set",
         {D::IDC_MOVE, D::IDC_EXISTING},
         1,
         false,
         false,
         true,
         true,
         true,
         2,
         true,
         ids[0]},
        {"existing, then the move flag cleared",
         {D::IDC_MOVE, D::IDC_EXISTING, D::IDC_MOVE},
         -1,
         false,
         false,
         false,
         false,
         false,
         -1,
         false,
         CString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        D dlg(document.get(), CString("New"), CString("Old"));
        const int result = run<D>(dlg, [&](D &d) {
            // The starting state is checked in each row before any click, since the expected
            // results build on it: create is chosen and both names are filled in from the
            // constructor.
            EXPECT_TRUE(checked(d.GetDlgItem(D::IDC_CREATE)));
            EXPECT_EQ(static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_NEW_NAME))->text(), "New");
            EXPECT_EQ(static_cast<QLineEdit *>(d.GetDlgItem(D::IDC_RENAME_TEXT))->text(), "Old");
            for (UINT id : c.clicks)
                click(d.GetDlgItem(id));
            if (c.entry >= 0)
                combo(d, D::IDC_SETS)->setCurrentIndex(c.entry);
            EXPECT_EQ(d.GetDlgItem(D::IDC_NEW_NAME)->isEnabled(), c.newNameEnabled);
            EXPECT_EQ(d.GetDlgItem(D::IDC_RENAME_TEXT)->isEnabled(), c.renameEnabled);
            EXPECT_EQ(d.GetDlgItem(D::IDC_EXISTING)->isEnabled(), c.existingEnabled);
            EXPECT_EQ(d.GetDlgItem(D::IDC_SETS)->isEnabled(), c.listEnabled);
            EXPECT_EQ(d.GetDlgItem(IDOK)->isEnabled(), c.okEnabled);
            // Enter reaches OnOK even with the OK button grey; it must not end the dialog then.
            QTest::keyClick(&d, Qt::Key_Return);
            // If Enter was accepted the dialog is already hidden and its result must be left
            // alone. If it was refused, the dialog is ended here, as otherwise `run` would have
            // nothing to end it.
            if (d.isVisible())
                d.EndDialog(IDCANCEL);
        });
        // IDCANCEL can only come from the EndDialog call above, so in a row with choice -1 it
        // shows that Enter did not close the dialog.
        EXPECT_EQ(result, c.choice < 0 ? IDCANCEL : IDOK);
        // A cancelled dialog has no agreed values to compare, so the getters are skipped.
        if (c.choice < 0)
            continue;
        EXPECT_EQ(dlg.GetChoice(), c.choice);
        EXPECT_EQ(dlg.GetMove(), c.move);
        // Both names are returned whatever the choice: the rename row still gives "New", and the
        // create rows still give "Old".
        EXPECT_EQ(dlg.GetName(), CString("New"));
        EXPECT_EQ(dlg.GetRename(), CString("Old"));
        EXPECT_EQ(dlg.GetSetId(), c.setId);
    }
}

} // namespace

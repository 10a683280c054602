// The two import choice dialogs shown offscreen: their controls, the enabling by their two flags,
// the check boxes that write their options at once (kept when cancelled), the setup buttons and
// the action buttons that end the dialog with their numbers.
#include "document/importexport/importgqvdlgs.h"

#include "document/dialogs/filemergesetupdlg.h"
#include "document/importexport/importoptions.h"
#include "tests/platform/ui/uitest.h"

#include <QCheckBox>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Dlg = CImportGQVDlg;

// Lets every test below run the same checks on both dialogs: make builds the concrete class from
// the two flags and hands it back as the base pointer, and what goes only into SCOPED_TRACE, so
// that a failure names the dialog it came from.
struct DialogKind {
    const char *what;
    std::function<std::unique_ptr<Dlg>(bool mergeAllowed, bool offerAllowed)> make;
    const char *question;
    std::vector<std::pair<UINT, const char *>> buttons; // id, text, in template order
};

// Ids may recur with other texts: 901 is in both rows, once as the merge into the current job and
// once as the plain merge. 1508 is listed for its text too, though it opens a setup dialog and
// does not end the choice.
const DialogKind kKinds[] = {
    {"exists",
     [](bool merge, bool offer) { return std::make_unique<CImportGQVExistsDlg>(merge, offer, nullptr); },
     "This GQV file is associated with an existing SQL job in the database.\n\nWhat would you like to do?",
     {{900, "&Merge - associated job"}, {1508, "Merge &Setup"}, {901, "Merge - &current job"}, {902, "&New Job"}}},
    {"not exists",
     [](bool merge, bool offer) { return std::make_unique<CImportGQVNotExistsDlg>(merge, offer, nullptr); },
     "What would you like to do with the GQV and incoming keys (for subjects, folders etc.) from this GQV file?",
     {{901, "&Merge"}, {1508, "&Setup"}, {903, "New Job - &Preserve keys"}, {904, "New Job - &Reallocate keys"}}},
};

class ImportGQVDialogs : public ::testing::Test {
protected:
    // The options and the registered setup dialog outlive a single test, and the tests here change
    // both, so they are put back even after a failed assertion.
    void TearDown() override
    {
        GetImportOptions() = m_saved;
        RegisterOfferSetupDialog(m_offerSetup);
    }

    // Create shows the dialog without a modal loop, so the test goes on at once, can click a
    // button and then read result(). An argument left out counts as an allowed flag.
    std::unique_ptr<Dlg> shown(const DialogKind &kind, bool merge = true, bool offer = true)
    {
        std::unique_ptr<Dlg> dialog = kind.make(merge, offer);
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    // qobject_cast gives null both for an id that is absent and for a control of another class, so
    // a check box turned into a plain button would not pass unnoticed.
    static QCheckBox *box(Dlg &d, UINT id) { return qobject_cast<QCheckBox *>(d.GetDlgItem(id)); }
    static QPushButton *button(Dlg &d, UINT id) { return qobject_cast<QPushButton *>(d.GetDlgItem(id)); }

    uitest::AppReady app;
    ImportOptions m_saved = GetImportOptions();
    // Registering an empty callable hands back the one registered before. Each test therefore
    // starts with no offer setup dialog, and the former one is kept for TearDown.
    OfferSetupDialog m_offerSetup = RegisterOfferSetupDialog({});
};

TEST_F(ImportGQVDialogs, TemplateHoldsTheQuestionTheActionsAndTheOptions)
{
    for (const DialogKind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        auto dialog = shown(kind);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import GQV File"));
        bool questionShown = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            questionShown |= label->text() == QString::fromUtf8(kind.question);
        EXPECT_TRUE(questionShown);
        for (const auto &[id, text] : kind.buttons) {
            // Fatal on purpose: the next line dereferences the same pointer.
            ASSERT_NE(button(*dialog, id), nullptr) << id;
            EXPECT_EQ(button(*dialog, id)->text(), QString::fromUtf8(text));
        }
        EXPECT_EQ(box(*dialog, 1509)->text(), QStringLiteral("Import the &offer from the GQV file"));
        EXPECT_EQ(box(*dialog, 1511)->text(), QStringLiteral("Import the &aspect ratios from the GQV file"));
        EXPECT_EQ(box(*dialog, 1512)->text(), QStringLiteral("Match &image keys"));
        EXPECT_EQ(button(*dialog, 1510)->text(), QStringLiteral("Setup"));
        EXPECT_NE(button(*dialog, IDCANCEL), nullptr);
    }
}

TEST_F(ImportGQVDialogs, EnablingFollowsTheTwoFlags)
{
    struct Row {
        bool merge, offer;
    };
    for (const DialogKind &kind : kKinds)
        for (const Row row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
            SCOPED_TRACE(std::string(kind.what) + (row.merge ? " merge" : "") + (row.offer ? " offer" : ""));
            auto dialog = shown(kind, row.merge, row.offer);
            // Only the not-exists dialog ties 1508 to the merge flag. With merge false the
            // expectation is disabled there, but still enabled in the exists dialog.
            const bool notExists = dynamic_cast<CImportGQVNotExistsDlg *>(dialog.get()) != nullptr;
            EXPECT_EQ(button(*dialog, 901)->isEnabled(), row.merge);
            EXPECT_EQ(button(*dialog, 1508)->isEnabled(), notExists ? row.merge : true);
            EXPECT_EQ(box(*dialog, 1509)->isEnabled(), row.offer);
            EXPECT_TRUE(box(*dialog, 1511)->isEnabled());
            EXPECT_TRUE(box(*dialog, 1512)->isEnabled());
            EXPECT_TRUE(button(*dialog, 1510)->isEnabled());
        }
}

TEST_F(ImportGQVDialogs, BoxesShowTheOptionsAndWriteThemAtOnceEvenWhenCancelled)
{
    // The pointer to member lets one loop set and read whichever option belongs to a box, so a
    // further box needs only a further row.
    struct Row {
        UINT id;
        bool ImportOptions::*option;
    };
    const Row rows[] = {{1509, &ImportOptions::importOffer},
                        {1511, &ImportOptions::importAspectRatios},
                        {1512, &ImportOptions::matchImageKeys}};
    for (const DialogKind &kind : kKinds)
        for (const Row &row : rows)
            for (const bool before : {false, true}) {
                SCOPED_TRACE(std::string(kind.what) + " box " + std::to_string(row.id) + (before ? " on" : " off"));
                // Starting from default options matters, because the checks on the other boxes
                // expect them to be off. Only the option of the current row is then set to before.
                GetImportOptions() = ImportOptions();
                GetImportOptions().*row.option = before;
                auto dialog = shown(kind);
                // With row 1511 and before true, 1511 must be checked and 1509 and 1512 must not.
                // With before false all three must be clear.
                for (const Row &other : rows)
                    EXPECT_EQ(box(*dialog, other.id)->isChecked(), other.id == row.id && before);
                box(*dialog, row.id)->click();
                // The option has already flipped while the dialog is still open. The same check
                // after the cancel shows that nothing is rolled back.
                EXPECT_EQ(GetImportOptions().*row.option, !before);
                button(*dialog, IDCANCEL)->click();
                EXPECT_EQ(dialog->result(), IDCANCEL);
                EXPECT_EQ(GetImportOptions().*row.option, !before);
                // The first half of the condition lets the clicked row pass. For the two others
                // the option itself must still be off, so a box wired to the wrong option is
                // caught.
                for (const Row &other : rows)
                    EXPECT_TRUE(other.id == row.id || !(GetImportOptions().*other.option));
            }
}

TEST_F(ImportGQVDialogs, ActionButtonsEndWithTheirNumbers)
{
    for (const DialogKind &kind : kKinds)
        for (const auto &[id, text] : kind.buttons) {
            // This button starts a nested modal dialog that nobody would close here, and it leaves
            // the choice open.
            if (id == 1508)
                continue;
            SCOPED_TRACE(std::string(kind.what) + " " + text);
            auto dialog = shown(kind);
            button(*dialog, id)->click();
            EXPECT_EQ(dialog->result(), int(id));
        }
}

TEST_F(ImportGQVDialogs, OfferSetupRunsTheRegisteredDialogOverTheChoice)
{
    for (const DialogKind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        auto dialog = shown(kind);
        button(*dialog, 1510)->click(); // nothing registered: nothing happens
        QWidget *parent = nullptr;
        // The lambda holds a reference to the local parent, so it must be unregistered before the
        // round ends. The next round also relies on this, since its first click expects nothing to
        // be registered.
        RegisterOfferSetupDialog([&parent](QWidget *p) { parent = p; });
        button(*dialog, 1510)->click();
        EXPECT_EQ(parent, dialog.get());
        EXPECT_EQ(dialog->result(), 0); // still open
        RegisterOfferSetupDialog({});
    }
}

TEST_F(ImportGQVDialogs, MergeSetupRunsTheMergeSetupDialogOverTheChoice)
{
    for (const DialogKind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        auto dialog = shown(kind);
        QWidget *setupParent = nullptr;
        // The click further down does not return until the setup dialog is closed, so the closing
        // has to be queued beforehand. The zero timer fires once the nested loop runs, notes the
        // parent and then ends the dialog.
        QTimer::singleShot(0, [&setupParent] {
            auto *setup = dynamic_cast<CFileMergeSetupDlg *>(QApplication::activeModalWidget());
            // Inside the lambda a failed ASSERT leaves only the lambda. setupParent then stays
            // null and the check after the click fails as well.
            ASSERT_NE(setup, nullptr);
            setupParent = setup->parentWidget();
            setup->EndDialog(IDCANCEL);
        });
        button(*dialog, 1508)->click();
        EXPECT_EQ(setupParent, dialog.get());
        EXPECT_EQ(dialog->result(), 0); // the choice is still open
    }
}

} // namespace

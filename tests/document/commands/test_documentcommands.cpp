// The document's message map: the enabling of its commands with no job and with a job file open,
// and the notes and properties commands through the real notes dialog.
#include "tests/document/commands/jobcommandstest.h"

#include "document/commands/documentcommands.h"
#include "document/dialogs/notesdlg.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace doctest;

namespace {

// One row of the enabling table: a command and whether it must be enabled in each of the two
// passes. That the document answers at all is checked apart from this, so a grey command must
// still come back as handled.
struct Enabling {
    UINT id;
    bool withoutJob;
    bool withJobFile;
};

// The answer of the document's update handler for `id`; handled false when it has none.
ui::CmdUI update(CTheDocument &document, UINT id)
{
    // The query carries a pointer to this object, and the handler writes its answer into it. The
    // return value of OnCmdMsg is therefore not looked at; callers read `handled` and `enabled`
    // from the returned copy.
    ui::CmdUI ui(id);
    ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &ui};
    document.OnCmdMsg(id, call);
    return ui;
}

// Runs `act` on the notes dialog once it is up.
void onNotesDialog(std::function<void(CNotesDlg &)> act)
{
    // Call this before the command that opens the dialog: DoModal blocks, and the zero timer fires
    // inside the dialog's own event loop. `act` is captured by value because this function has
    // returned by then. It must end the dialog, or the modal loop goes on and the test hangs.
    QTimer::singleShot(0, [act] {
        auto *dialog = dynamic_cast<CNotesDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

QPlainTextEdit *notesEdit(CNotesDlg &dialog)
{
    return qobject_cast<QPlainTextEdit *>(dialog.GetDlgItem(CNotesDlg::IDC_NOTES));
}

void pressOk(CNotesDlg &dialog)
{
    // Clicks the real button instead of calling EndDialog(IDOK), so the dialog's own handling of
    // OK runs as it does for a user.
    static_cast<QPushButton *>(dialog.GetDlgItem(IDOK))->click();
}

} // namespace

// Asks for every row twice, first on the fresh document and then with an untitled job made by the
// New command. A row such as {kClose, false, true} expects grey in the first pass and enabled in
// the second.
TEST_F(JobCommands, EnablingTableWithoutAJobAndWithAJobFileOpen)
{
    using namespace doccmd;
    const Enabling rows[] = {
        {kNew, true, true},
        {kOpen, true, true},
        {kNewJobFile, true, true},
        {kOpenJobFile, true, true},
        {kNewSqlJob, false, false},
        {kOpenSqlJob, false, false},
        {kClose, false, true},
        {kSave, false, true},
        {kSaveAs, false, true},
        {kCloseAndCompact, false, true},
        {kProperties, false, true},
        {kNotes, false, true},
        {kQueueFromTextFile, false, true},
        {kExportGroupNames, false, false}, // grey: no body registered here
        {kPackages, false, true},
        {kAspectRatioGuides, false, true},
        {kEditQueues, false, true},
        {kPurgeImages, false, true},
        {kDigitalUpload, false, false},
        {kDetailFields, false, false},
        {kLookupSubject, false, false},
        {kLookupImage, false, false},
        {kImagePreviews, false, false},
        {kGroupImagePreviews, false, false},
        {kImagePreviewsToo, false, false},
        {kMerge, false, true},
        {kMergeJobFile, false, true},
        {kImportJobFile, true, true},
        {kNewFromJobFile, true, true},
        {kExportToJobFile, false, false},
        {kDeleteJob, false, false},
    };
    // `open` is both the pass number and the expected answer of IsOpen. The job is made at the
    // start of pass 1 and stays open for the handler checks after the loop.
    for (int open = 0; open < 2; ++open) {
        if (open)
            document->OnFileNewJobFile();
        ASSERT_EQ(document->IsOpen(), open == 1);
        for (const Enabling &r : rows) {
            SCOPED_TRACE(testing::Message() << "command " << r.id << (open ? " with a job file" : " without a job"));
            const ui::CmdUI ui = update(*document, r.id);
            EXPECT_TRUE(ui.handled);
            EXPECT_EQ(ui.enabled, open ? r.withJobFile : r.withoutJob);
        }
    }
    // Packages, aspect ratios, queues and purging are handled elsewhere; the document only enables
    // them.
    for (UINT id : {kPackages, kAspectRatioGuides, kEditQueues, kPurgeImages, kDigitalUpload}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(document->HasCommandHandler(id));
    }
    // The counter-check: a command the document runs itself does have a handler, so the answers
    // above are not simply false for whatever id is asked.
    EXPECT_TRUE(document->HasCommandHandler(kNotes));
}

// Each row adds its set-up to what the rows before it left registered, so their order matters. The
// last row sets just the host's flag, and still expects the SQL commands enabled because the
// chooser of the row before is in place.
TEST_F(JobCommands, SqlAndDetailFieldCommandsAreGreyUntilTheirPartsAreRegistered)
{
    using namespace doccmd;
    document->OnFileNewJobFile();
    struct Row {
        const char *what;
        std::function<void()> setUp;
        bool sqlEnabled, fieldsEnabled;
    };
    // Registering answers the kind that was there before. Registrations belong to the class and
    // outlive the document, so the old one is kept for the end of the test; the empty one makes
    // the first row start with no SQL store.
    const CTheDocument::StoreKind saved = CTheDocument::RegisterStoreKind(1, {});
    // Answers false as a cancelled choice would, but it is not called here: the test sends update
    // queries alone, and for those it is enough that a chooser is registered.
    auto chooser = [](QWidget *, const CString &, bool, CString &, JobParameters &) { return false; };
    auto make = [](CTheDocument *owner) { return std::make_unique<TestStore>(owner); };
    const Row rows[] = {
        {"nothing registered", [] {}, false, false},
        {"a database kind without a chooser",
         [&] {
             // The chooser is the third member of the kind and is left empty here, so a store that
             // can be made is not enough to enable the SQL commands.
             CTheDocument::RegisterStoreKind(1, {make, {}});
         },
         false, false},
        {"a database kind with its chooser",
         [&] {
             CTheDocument::RegisterStoreKind(1, {make, {}, chooser});
         },
         true, false},
        {"a host with the detail-fields sheet", [this] { host.hasDetailFieldsSheet = true; }, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        r.setUp();
        EXPECT_EQ(update(*document, kNewSqlJob).enabled, r.sqlEnabled);
        EXPECT_EQ(update(*document, kOpenSqlJob).enabled, r.sqlEnabled);
        EXPECT_EQ(update(*document, kDetailFields).enabled, r.fieldsEnabled);
    }
    // The fixture puts back kind 2 alone, so a test that touches kind 1 has to restore it itself.
    CTheDocument::RegisterStoreKind(1, saved);
    host.hasDetailFieldsSheet = false;
}

TEST_F(JobCommands, CommandsRunThroughTheMessageMap)
{
    // Without a second argument OnCmdMsg runs the command instead of asking for its state, and
    // answers true when the document has a handler for it.
    EXPECT_TRUE(document->OnCmdMsg(doccmd::kNewJobFile));
    EXPECT_TRUE(document->IsOpen());
    EXPECT_TRUE(document->OnCmdMsg(doccmd::kClose));
    EXPECT_FALSE(document->IsOpen());
}

TEST_F(JobCommands, NotesCommandCancelLeavesTheNotesAndOkStoresEvenUnchangedText)
{
    // The notes are stored with CR LF between lines, while the edit box works with a single LF.
    // The steps below follow the text through both conversions.
    makeSavedJob(path("a.gqv"), CString("line one\r\nline two"));

    onNotesDialog([](CNotesDlg &d) {
        EXPECT_EQ(notesEdit(d)->toPlainText(), "line one\nline two");
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isVisible());
        EXPECT_FALSE(notesEdit(d)->isReadOnly());
        // The cursor starts behind the last character. The box counts one character per line
        // break, so here that is position 17 (8 + 1 + 8), where the stored text has 18 characters.
        EXPECT_EQ(notesEdit(d)->textCursor().position(), notesEdit(d)->toPlainText().size());
        // The text is changed before the cancel; otherwise the unchanged notes afterwards would
        // not show that Cancel discards the edit.
        notesEdit(d)->setPlainText("thrown away");
        d.EndDialog(IDCANCEL);
    });
    document->OnJobNotes();
    EXPECT_EQ(document->GetJobNotes(), CString("line one\r\nline two"));
    EXPECT_FALSE(document->IsModified());

    // OK is pressed with nothing typed. The document stores the text all the same, and storing
    // notes marks the job modified without comparing them with the old ones.
    onNotesDialog([](CNotesDlg &d) { pressOk(d); });
    document->OnJobNotes();
    EXPECT_EQ(document->GetJobNotes(), CString("line one\r\nline two")); // separators as they were
    EXPECT_TRUE(document->IsModified());

    onNotesDialog([](CNotesDlg &d) {
        notesEdit(d)->setPlainText("new\nnotes");
        QTest::keyClick(&d, Qt::Key_Escape); // Escape cancels
    });
    // The OK before this has already marked the job modified, so after Escape the text is the one
    // thing left that can show the cancel.
    document->OnJobNotes();
    EXPECT_EQ(document->GetJobNotes(), CString("line one\r\nline two"));

    onNotesDialog([](CNotesDlg &d) {
        notesEdit(d)->setPlainText("new\nnotes");
        pressOk(d);
    });
    document->OnJobNotes();
    // The LF set in the box has become CR LF in the document, so a new line break gets the same
    // form as one that was loaded.
    EXPECT_EQ(document->GetJobNotes(), CString("new\r\nnotes"));
}

TEST_F(JobCommands, TabInTheNotesBoxMovesTheFocusAndCtrlTabTypesATab)
{
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "read-only");
        // The dialog is built directly, without the document, because the second argument then
        // chooses the read-only form without a read-only job.
        CNotesDlg dialog(CString("notes"), editable, &frame);
        // The lambda may capture by reference: DoModal below blocks in the same scope, so `dialog`
        // and `editable` are still alive when the timer fires.
        QTimer::singleShot(0, [&] {
            // Keyboard focus belongs to the active window, so the dialog is made active before the
            // focus is moved about in it.
            QApplication::setActiveWindow(&dialog);
            QPlainTextEdit *edit = notesEdit(dialog);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(edit->toPlainText(), "notes");
            EXPECT_NE(dialog.focusWidget(), edit);
            // Tab goes to the next control that can take the focus. The read-only form shows no OK
            // button, so there the next one is Cancel.
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(editable ? IDOK : IDCANCEL));
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDCANCEL)); // backwards round to the last
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
            // The tab lands behind "notes" because the cursor starts at the end of the text. In
            // the read-only form the same key changes nothing, yet the focus stays in the box in
            // both forms.
            EXPECT_EQ(edit->toPlainText(), editable ? "notes\t" : "notes");
            EXPECT_EQ(dialog.focusWidget(), edit);
            dialog.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
    }
}

// A picture for a person to look at: the notes box after Tab moved the focus to OK, written to the
// folder TESSALIN_SCREENSHOTS names (ctest -R NotesUnderXvfb); skipped without an X server.
TEST_F(JobCommands, ScreenshotOfTheNotesBoxAfterTab)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R NotesUnderXvfb";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    // mkpath also succeeds when the folder is already there, so repeated runs can write to the
    // same place.
    QDir().mkpath(folder);
    CNotesDlg dialog(CString("Retakes for the Brown family\nBring the blue backdrop"), true, &frame);
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(&dialog);
        // The window must be on the screen before it is captured; a window that is not yet exposed
        // may not have been painted.
        EXPECT_TRUE(uitest::WaitExposed(&dialog));
        QPlainTextEdit *edit = notesEdit(dialog);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        // Lets the pending repaint for the focus change happen, so that the picture shows the
        // focus on OK and not the state before the Tab.
        QApplication::processEvents();
        EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDOK));
        const QImage shot = uitest::ExpectWindowShot(dialog, folder + "/notes-after-tab.png");
        // The notes are drawn in their box, unchanged by the Tab.
        EXPECT_EQ(edit->toPlainText(), "Retakes for the Brown family\nBring the blue backdrop");
        uitest::ExpectAreaShows(shot, edit->geometry());
        uitest::ExpectShowsText(dialog, "OK");
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(JobCommands, AReadOnlyNotesDialogHasNoOkAndIgnoresTyping)
{
    CNotesDlg dialog(CString("seen"), false, &frame);
    QTimer::singleShot(0, [&] {
        // The button exists in the read-only form too and is merely hidden, which is why
        // GetDlgItem can be dereferenced here.
        EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isVisible());
        QPlainTextEdit *edit = notesEdit(dialog);
        EXPECT_TRUE(edit->isReadOnly());
        QTest::keyClicks(edit, "typed");
        EXPECT_EQ(edit->toPlainText(), "seen");
        QTest::keyClick(edit, Qt::Key_Return); // no default button to press
        EXPECT_TRUE(dialog.isVisible());
        // Ends the modal loop by the keyboard; DoModal then answers IDCANCEL, the same as for the
        // Cancel button.
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The member still holds the text given to the constructor, so the typed keys have not reached
    // it by another way.
    EXPECT_EQ(dialog.m_notes, CString("seen"));
}

// Send to lab: grey until the printing layer registers its body and a job with a path is open; a
// changed job is offered for saving, then the warning that the lab gets the last saved file.
TEST_F(JobCommands, SendToLabAsksAboutAChangedJobBeforeRunningTheRegisteredBody)
{
    using doccmd::kSendToLab;
    // The registered body holds a reference to this counter, so the previous body has to be
    // registered again before the test returns.
    int runs = 0;
    EXPECT_FALSE(update(*document, kSendToLab).enabled) << "nothing registered";
    const CTheDocument::SendToLabCommand previous =
        CTheDocument::RegisterSendToLab([&runs](CTheDocument &) { ++runs; });
    // The body is registered now and the command is still grey, which separates the two
    // conditions: the body alone does not enable it.
    EXPECT_FALSE(update(*document, kSendToLab).enabled) << "no job";
    makeSavedJob(path("a.gqv"), CString("notes"));
    EXPECT_TRUE(update(*document, kSendToLab).enabled);
    EXPECT_TRUE(document->OnCmdMsg(kSendToLab));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(prompter.boxes.empty()) << "a saved job is sent without a question";

    document->SetJobNotes(CString("changed"));
    // The answers are used in the order of the boxes: No to saving the changed job, then Cancel in
    // the warning. That makes two boxes, and `runs` stays at 1.
    prompter.answers = {IDNO, IDCANCEL};
    document->OnSendToLab();
    EXPECT_EQ(runs, 1) << "Cancel in the warning ends the command";
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_TRUE(prompter.boxes[1].text.qstring().startsWith("Warning! The lab will receive the job file that was last "
                                                            "saved."));
    // The job is still modified, since the first No did not save it, so the same two questions
    // come again. This time No in the warning lets the body run, and `runs` goes from 1 to 2.
    prompter.answers = {IDNO, IDNO};
    document->OnSendToLab();
    EXPECT_EQ(runs, 2) << "No sends the last saved file";
    CTheDocument::RegisterSendToLab(previous);
}

// A report command is grey until the printing layer registers its body, and then while no job is
// open; it runs the body over the document, and reports what the body throws once.
TEST_F(JobCommands, AReportCommandRunsTheRegisteredBodyWhileAJobIsOpen)
{
    using doccmd::kReportUnphotographed;
    // Puts an empty body in place whatever was registered before, so the first half of the test
    // does not depend on what else is linked into the program.
    const CTheDocument::CommandBody previous = CTheDocument::RegisterCommandBody(kReportUnphotographed, {});
    document->OnFileNewJobFile();
    const ui::CmdUI unregistered = update(*document, kReportUnphotographed);
    EXPECT_TRUE(unregistered.handled);
    EXPECT_FALSE(unregistered.enabled) << "nothing registered";
    // True means that the command was handled, not that a report ran: the document has a handler
    // for it with or without a body.
    EXPECT_TRUE(document->OnCmdMsg(kReportUnphotographed)) << "does nothing";

    std::vector<CTheDocument *> runs;
    bool fail = false;
    CTheDocument::RegisterCommandBody(kReportUnphotographed, [&](CTheDocument &d) {
        runs.push_back(&d);
        // The run is recorded before the throw, so a failing run counts in `runs` as well.
        if (fail)
            throw CMyException(E_FAIL, CString("The report failed."));
    });
    EXPECT_TRUE(update(*document, kReportUnphotographed).enabled);
    EXPECT_TRUE(document->OnCmdMsg(kReportUnphotographed));
    // Compares addresses: the body must receive this very document, and exactly once.
    EXPECT_EQ(runs, std::vector<CTheDocument *>{document.get()});
    EXPECT_TRUE(prompter.boxes.empty());

    fail = true;
    document->OnCmdMsg(kReportUnphotographed);
    // There was no box before the failing run, so a size of 1 shows that the exception was
    // reported once and did not leave OnCmdMsg.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The report failed.");

    ASSERT_TRUE(document->CloseJob());
    // The body is still registered at this point, so the grey state comes from the closed job
    // alone.
    EXPECT_FALSE(update(*document, kReportUnphotographed).enabled) << "no job";
    CTheDocument::RegisterCommandBody(kReportUnphotographed, previous);
}

TEST_F(JobCommands, TheGroupNamesExportRunsTheRegisteredBodyWithTheDocument)
{
    using doccmd::kExportGroupNames;
    std::vector<CTheDocument *> runs;
    bool fail = false;
    const CTheDocument::CommandBody previous =
        CTheDocument::RegisterCommandBody(kExportGroupNames, [&](CTheDocument &d) {
            runs.push_back(&d);
            if (fail)
                throw CMyException(E_FAIL, CString("The export failed."));
        });
    document->OnFileNewJobFile();
    EXPECT_TRUE(update(*document, kExportGroupNames).enabled);
    EXPECT_TRUE(document->OnCmdMsg(kExportGroupNames));
    EXPECT_EQ(runs, std::vector<CTheDocument *>{document.get()});
    fail = true;
    document->OnCmdMsg(kExportGroupNames);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The export failed.");
    // Without a registered body the command is grey and does nothing.
    CTheDocument::RegisterCommandBody(kExportGroupNames, {});
    EXPECT_FALSE(update(*document, kExportGroupNames).enabled);
    document->OnCmdMsg(kExportGroupNames);
    // Two entries: the run that succeeded and the one that threw after recording itself. The call
    // without a body added none.
    EXPECT_EQ(runs.size(), 2u);
    CTheDocument::RegisterCommandBody(kExportGroupNames, previous);
}

// Print is grey without a job; Print setup needs only its registered body. Both run it with the
// document.
TEST_F(JobCommands, PrintNeedsAJobAndPrintSetupOnlyItsBody)
{
    using doccmd::kPrint;
    using doccmd::kPrintSetup;
    std::vector<UINT> runs;
    const CTheDocument::CommandBody previousPrint =
        CTheDocument::RegisterCommandBody(kPrint, [&](CTheDocument &) { runs.push_back(kPrint); });
    const CTheDocument::CommandBody previousSetup =
        CTheDocument::RegisterCommandBody(kPrintSetup, [&](CTheDocument &) { runs.push_back(kPrintSetup); });
    // The expected states for one pass. Print follows `open`, while Print setup is enabled in both
    // because it needs no job.
    struct Case {
        bool open;
        bool print;
        bool setup;
    } cases[] = {{false, false, true}, {true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.open);
        if (c.open)
            document->OnFileNewJobFile();
        EXPECT_EQ(update(*document, kPrint).enabled, c.print);
        EXPECT_EQ(update(*document, kPrintSetup).enabled, c.setup);
    }
    document->OnCmdMsg(kPrint);
    document->OnCmdMsg(kPrintSetup);
    // One vector serves both bodies, so this checks that each ran once, in the order sent, and
    // that neither command reached the other's body.
    EXPECT_EQ(runs, (std::vector<UINT>{kPrint, kPrintSetup}));
    // The job is still open while the bodies are taken away, so the greying that follows cannot
    // come from a missing job.
    CTheDocument::RegisterCommandBody(kPrint, {});
    CTheDocument::RegisterCommandBody(kPrintSetup, {});
    EXPECT_FALSE(update(*document, kPrint).enabled);
    EXPECT_FALSE(update(*document, kPrintSetup).enabled);
    CTheDocument::RegisterCommandBody(kPrint, previousPrint);
    CTheDocument::RegisterCommandBody(kPrintSetup, previousSetup);
}

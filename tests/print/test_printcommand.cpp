// The Print command's run after its dialog: the choice of group pages, their sort by folder path,
// the version of each entry reaching its page, batches, the progress, the report of the first
// failure, "Nothing to print" and the print events; and the document's enabling of the two commands.
#include "print/printcommand.h"

#include "document/commands/documentcommands.h"
#include "document/documentuser.h"
#include "foundation/events/events.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "print/printstart.h"
#include "print/outputs/printto.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace printdlgtest;
using printtest::PatternPage;

namespace {

// Group pages with folder paths of the test's choosing.
class FolderStore : public GroupStore {
public:
    using GroupStore::GroupStore;
    // A key that was given no path answers an empty one: operator[] inserts it into the map on the
    // first look.
    CString GetGroupPageFolderPath(const CString &key) override { return paths[key]; }
    std::map<CString, CString> paths;
};

// Constructed on a document, it notes by name the two print events that reach it, in their order;
// other events pass unnoted, so a test can compare the whole list.
class PrintEvents : public CTheDocumentUser {
public:
    using CTheDocumentUser::CTheDocumentUser;
    int OnEvent(EventSource *, Event &e) override
    {
        if (dynamic_cast<PrePrintEvent *>(&e))
            names.push_back("pre");
        if (dynamic_cast<PostPrintEvent *>(&e))
            names.push_back("post");
        return 0;
    }
    std::vector<std::string> names;
};

// An output that logs its jobs and pages into the test's log; the page whose description is `fail`
// fails, and the page `cancelAt` presses "&Abort".
class LogOutput : public CPrintTo {
public:
    // The log is held by reference, as a batch run makes a new output for each job and the lines
    // of all jobs must end up in the fixture's one list. The other two strings are copies, fixed
    // when the output is made.
    LogOutput(std::vector<std::string> &log, std::string fail, std::string cancelAt)
        : CPrintTo(nullptr), m_log(log), m_fail(std::move(fail)), m_cancelAt(std::move(cancelAt))
    {
    }

protected:
    // The comma operator logs the line and then yields true, which lets the job go on to its
    // pages.
    bool StartDocument(CPrintingDlg *) override { return m_log.push_back("begin"), true; }
    bool PrintPage(CPrintingDlg *dialog, CPage &page, int copies, int) override
    {
        // The description is the "key/version" text that the fixture's makePage wrote, so a log
        // line such as "a/2 x3" shows the group, the version number and the copies that arrived
        // here.
        const std::string name = page.GetDescription().qstring().toStdString();
        m_log.push_back(name + " x" + std::to_string(copies));
        // The click comes after the page is logged and while it is still printing, and PrintPage
        // answers true all the same unless the page is also `fail`. The run has to notice the
        // abort by itself.
        if (name == m_cancelAt)
            ClickControl(dialog->GetDlgItem(CPrintingDlg::IDC_ABORT));
        // For the failing page the result of SetError becomes the answer; its text is what the
        // message box is expected to show later.
        return name != m_fail || SetError(E_FAIL, CString("Page failed"), false);
    }
    bool EndDocument(CPrintingDlg *dialog, bool success) override
    {
        // The progress bar is read while the dialog still exists, so the last line of a job holds
        // both its outcome and how far the bar had come, as in "end 66".
        m_log.push_back(
            std::string(success ? "end" : "end failed") + " " +
            std::to_string(static_cast<QProgressBar *>(dialog->GetDlgItem(CPrintingDlg::IDC_PROGRESS))->value()));
        return true;
    }

private:
    std::vector<std::string> &m_log;
    std::string m_fail;
    std::string m_cancelAt;
};

class PrintCommandTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        // The print settings belong to the CPrint singleton and outlive a test. They are reset
        // here and again in TearDown, so that a BatchPrint of 1 set by one test does not change
        // the next.
        ResetPrintSettings();
    }
    void TearDown() override
    {
        ResetPrintSettings();
        PrintTest::TearDown();
    }

    // Group pages "a" ... with their folder paths and versions "V1", "V2".
    void addPages(std::initializer_list<std::pair<const char *, const char *>> pages)
    {
        // Pages go into the store in the order given, which need not be the order of their paths;
        // a test can thus tell sorted output from stored order.
        for (const auto &[key, path] : pages) {
            GroupPageData data;
            data.key = CString(key);
            data.versions = Versions({"V1", "V2"});
            store.pages.push_back(data);
            store.paths[CString(key)] = CString(path);
        }
    }
    // A run over the selection whose pages are described as "key/version id".
    GroupPrintRun runOf(std::map<CString, std::map<CString, int>> selection)
    {
        GroupPrintRun run;
        // The selection is captured by value, since the run is used after the parameter is gone. A
        // key that is not in it answers an empty map, meaning no version of that group is chosen.
        run.selection = [selection](const CString &key) {
            const auto found = selection.find(key);
            return found == selection.end() ? std::map<CString, int>() : found->second;
        };
        // `unprintable` is looked up when a page is made and not when the run is built, so the set
        // counts as it stands during printing.
        run.makePage = [this](const CString &key, LONG version) {
            auto page = std::make_unique<PatternPage>(1, 1);
            page->description = CString(QString("%1/%2").arg(key.qstring()).arg(version));
            page->valid = unprintable.count(key) == 0;
            return page;
        };
        run.makeOutput = [this] { return std::make_unique<LogOutput>(log, fail, cancelAt); };
        return run;
    }

    // The order of these members matters: the factory has to be in place before the document makes
    // its store, or the static_cast below would name the wrong type. Destruction runs in reverse,
    // so the document goes first.
    ScopedStoreKinds kinds{factoryOf<FolderStore>()};
    std::unique_ptr<CTheDocument> document = std::make_unique<CTheDocument>(2);
    FolderStore &store = static_cast<FolderStore &>(*document->GetImplementation());
    std::vector<std::string> log;
    std::string fail;
    std::string cancelAt;
    std::set<CString> unprintable;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(PrintCommandTest, TheShellSortComparesFolderPathsWithoutCase)
{
    // The sort is not stable, and the expected orders pin that down. In the second case gap 2
    // swaps keys 0 and 2, giving 2 1 0 3, and gap 1 finds nothing to move; a stable sort would
    // give 1 2 0 3. In the fourth, "A" (key 4) likewise ends up before "a" (key 3).
    struct Case {
        std::vector<const char *> paths; // of keys "0", "1", ...
        std::vector<const char *> sorted;
    } cases[] = {
        {{"b", "a", "c"}, {"1", "0", "2"}},
        {{"School, B", "school, a", "SCHOOL, A", "School, b"},
         {"2", "1", "0", "3"}}, // equal paths keep the order the gaps give
        {{"x", "X", "x", "X"}, {"0", "1", "2", "3"}},
        {{"d", "c", "b", "a", "A"}, {"4", "3", "2", "1", "0"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paths.size());
        std::vector<CString> keys;
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            keys.push_back(CString(std::to_string(i).c_str()));
            store.paths[keys.back()] = CString(c.paths[i]);
        }
        SortGroupPages(*document, keys);
        std::vector<std::string> got;
        for (const CString &key : keys)
            got.push_back(key.qstring().toStdString());
        EXPECT_EQ(got, std::vector<std::string>(c.sorted.begin(), c.sorted.end()));
    }
}

TEST_F(PrintCommandTest, EachVersionReachesItsPageWithItsCopies)
{
    addPages({{"a", "F2"}, {"b", "F1"}, {"c", "F3"}});
    PrintEvents events(document.get());
    PrintGroupPages(*document, runOf({{CString("a"), {{CString(), 1}, {CString("V2"), 3}}},
                                      {CString("b"), {{CString("v1"), 2}}},
                                      {CString("c"), {{CString("gone"), 4}}}}));
    // Path F1 puts b first. "v1" finds V1 in spite of its case and becomes 1, the empty id becomes
    // 0, and the unknown "gone" also falls back to 0 but keeps its 4 copies.
    EXPECT_EQ(log, (Log{"begin", "b/1 x2", "a/0 x1", "a/2 x3", "c/0 x4", "end 100"}));
    // PrintGroupPages raises no PrePrint; that event comes from RunPrintCommand, before the
    // dialog.
    EXPECT_EQ(events.names, (std::vector<std::string>{"post"}));
}

TEST_F(PrintCommandTest, BatchesMakeOneJobPerGroupUntilOneFails)
{
    addPages({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    CPrint::GetInstance().BatchPrint = 1;
    const std::map<CString, std::map<CString, int>> all{
        {CString("a"), {{CString(), 1}}}, {CString("b"), {{CString(), 1}}}, {CString("c"), {{CString(), 1}}}};
    PrintGroupPages(*document, runOf(all));
    EXPECT_EQ(log, (Log{"begin", "a/0 x1", "end 100", "begin", "b/0 x1", "end 100", "begin", "c/0 x1", "end 100"}));

    log.clear();
    fail = "b/0";
    uitest::ScriptedPrompter prompter;
    PrintGroupPages(*document, runOf(all));
    // The failed page does not move the bar, hence 0, and the job of c is not begun.
    EXPECT_EQ(log, (Log{"begin", "a/0 x1", "end 100", "begin", "b/0 x1", "end failed 0"}));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Page failed");

    log.clear();
    fail.clear();
    CPrint::GetInstance().BatchPrint = 0;
    unprintable = {CString("b")};
    PrintGroupPages(*document, runOf(all));
    // All three groups count in the total but b does not advance it: 2 of 3 is 66, with the
    // fraction cut off.
    EXPECT_EQ(log, (Log{"begin", "a/0 x1", "c/0 x1", "end 66"})) << "an unprintable page is skipped, uncounted";
}

TEST_F(PrintCommandTest, ACancelledRunStopsWithoutAReport)
{
    addPages({{"a", "1"}, {"b", "2"}});
    CPrint::GetInstance().BatchPrint = 1;
    // The abort falls on the first page of a, so both its second version and the whole job of b
    // must be dropped. PostPrint is still expected, as a job had begun.
    cancelAt = "a/0";
    uitest::ScriptedPrompter prompter;
    PrintEvents events(document.get());
    PrintGroupPages(*document,
                    runOf({{CString("a"), {{CString(), 1}, {CString("V1"), 1}}}, {CString("b"), {{CString(), 1}}}}));
    EXPECT_EQ(log, (Log{"begin", "a/0 x1", "end failed 0"}));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(events.names, (std::vector<std::string>{"post"}));
}

TEST_F(PrintCommandTest, NothingChosenShowsNothingToPrintWithoutPostPrint)
{
    addPages({{"a", "1"}});
    uitest::ScriptedPrompter prompter;
    PrintEvents events(document.get());
    bool made = false;
    // The group is in the selection but with no versions, which must count the same as not being
    // chosen.
    GroupPrintRun run = runOf({{CString("a"), {}}});
    run.makeOutput = [&made]() -> std::unique_ptr<CPrintTo> {
        made = true;
        return nullptr;
    };
    PrintGroupPages(*document, run);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Nothing to print");
    EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_OK));
    EXPECT_FALSE(made);
    EXPECT_TRUE(events.names.empty());
}

// Groups without a template make no printable page: the run makes no output and says so.
TEST_F(PrintCommandTest, NothingPrintableWritesNothingAndSaysSo)
{
    addPages({{"a", "1"}, {"b", "2"}});
    const std::map<CString, std::map<CString, int>> both{{CString("a"), {{CString(), 1}, {CString("V1"), 2}}},
                                                         {CString("b"), {{CString(), 1}}}};
    unprintable = {CString("a"), CString("b")};
    uitest::ScriptedPrompter prompter;
    PrintEvents events(document.get());
    bool made = false;
    GroupPrintRun run = runOf(both);
    // The init-capture copies the old function before the assignment replaces it; calling
    // run.makeOutput inside the lambda instead would call itself without end.
    run.makeOutput = [&made, make = run.makeOutput] {
        made = true;
        return make();
    };
    PrintGroupPages(*document, run);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Nothing to print");
    EXPECT_FALSE(made);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(events.names.empty());

    // In batches a group with nothing printable starts no job of its own; one job counts it still.
    unprintable = {CString("a")};
    CPrint::GetInstance().BatchPrint = 1;
    PrintGroupPages(*document, runOf(both));
    EXPECT_EQ(log, (Log{"begin", "b/0 x1", "end 100"}));
    log.clear();
    CPrint::GetInstance().BatchPrint = 0;
    PrintGroupPages(*document, runOf(both));
    // Progress goes by groups and not by versions: b is 1 of 2, so 50, although three versions
    // were chosen.
    EXPECT_EQ(log, (Log{"begin", "b/0 x1", "end 50"}));
    EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(PrintCommandTest, TheMainWindowIsDisabledWhilePrintingAndEnabledAfter)
{
    addPages({{"a", "1"}});
    QWidget mainWindow;
    ui::AfxGetApp()->SetMainWnd(&mainWindow);
    // Both flags start at the value that fails the test, so a makePage that is not called or a
    // dialog that is not found cannot pass unnoticed.
    bool enabledWhilePrinting = true;
    bool abortEnabled = false;
    GroupPrintRun run = runOf({{CString("a"), {{CString(), 1}}}});
    run.makePage = [&](const CString &, LONG) {
        enabledWhilePrinting = mainWindow.isEnabled();
        // The progress dialog over the disabled window keeps its Abort usable.
        if (auto *dialog = mainWindow.findChild<CPrintingDlg *>())
            abortEnabled = dialog->GetDlgItem(CPrintingDlg::IDC_ABORT)->isEnabled();
        return std::make_unique<PatternPage>(1, 1);
    };
    PrintGroupPages(*document, run);
    EXPECT_FALSE(enabledWhilePrinting);
    EXPECT_TRUE(abortEnabled);
    EXPECT_TRUE(mainWindow.isEnabled());
    // A window that was disabled before stays so; an exception still puts the window back.
    run.makePage = [](const CString &, LONG) -> std::unique_ptr<CPage> { throw std::runtime_error("broken"); };
    // The exception leaves PrintGroupPages, so the window must be enabled again while the stack
    // unwinds.
    EXPECT_THROW(PrintGroupPages(*document, run), std::runtime_error);
    EXPECT_TRUE(mainWindow.isEnabled());
    mainWindow.setEnabled(false);
    run = runOf({{CString("a"), {{CString(), 1}}}});
    PrintGroupPages(*document, run);
    EXPECT_FALSE(mainWindow.isEnabled());
    // mainWindow is a local and is about to be destroyed; the application must not keep a pointer
    // to it.
    ui::AfxGetApp()->SetMainWnd(nullptr);
}

TEST_F(PrintCommandTest, PrintSetupNeedsNoOpenJob)
{
    // Command bodies are registered for the class and not for one document, so those left by an
    // earlier test are replaced with null before the first two checks.
    CTheDocument::RegisterCommandBody(doccmd::kPrint, nullptr);
    CTheDocument::RegisterCommandBody(doccmd::kPrintSetup, nullptr);
    EXPECT_FALSE(document->CanRunRegisteredCommand(doccmd::kPrint));
    EXPECT_FALSE(document->CanRunRegisteredCommand(doccmd::kPrintSetup));
    StartPrint();
    EXPECT_TRUE(document->CanRunRegisteredCommand(doccmd::kPrintSetup)) << "this store has no open job";
}

TEST_F(PrintCommandTest, ACancelledDialogRaisesOnlyPrePrint)
{
    addPages({{"a", "1"}});
    PrintEvents events(document.get());
    uitest::ScriptedPrompter prompter;
    // The timer is set before the command runs, because the modal dialog blocks the call below;
    // its event loop fires the timer, which then rejects the dialog.
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(dialog, "reject");
    });
    RunPrintCommand(*document);
    EXPECT_EQ(events.names, (std::vector<std::string>{"pre"}));
    EXPECT_TRUE(prompter.boxes.empty());
}

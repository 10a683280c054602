// The print output base: the order of an output's steps in a job, the first error and its one
// report, the progress count, the file names, the page names and backprint fields, and the factory's
// choice of output.
#include "print/outputs/printoutput.h"

#include "foundation/errors/errortexts.h"
#include "print/print.h"
#include "print/dialogs/printingdlg.h"
#include "tests/platform/ui/uitest.h"
#include "tests/print/patternpage.h"
#include "tests/print/printdlgtest.h"
#include "tests/print/printtesting.h"

#include <QProgressBar>

#include <string>
#include <vector>

using namespace printdlgtest;
using printtest::PatternPage;

namespace {

// An output that records its steps; the step named in `fail` answers false.
class RecordingOutput : public CPrintTo {
public:
    // The output has no document behind it. The backprint test relies on this for the fields of
    // the job.
    RecordingOutput() : CPrintTo(nullptr) {}
    std::vector<std::string> steps;
    std::string fail;

protected:
    // Records the name before deciding, so a failing step appears in the list as well. On a match
    // SetError() stores E_FAIL and its false becomes the step's answer. An empty `fail` matches no
    // step, as none has an empty name.
    bool step(const std::string &name)
    {
        steps.push_back(name);
        return name != fail || SetError(E_FAIL, CString(), false);
    }
    bool PrepareOutput(const CString &) override { return step("prepare"); }
    bool StartDocument(CPrintingDlg *) override { return step("start"); }
    bool PrintPage(CPrintingDlg *, CPage &page, int copies, int) override
    {
        // Puts the page's description and the copies into the text, for example "page Page x2", so
        // one comparison of the list covers order and arguments.
        return step("page " + page.GetDescription().qstring().toStdString() + " x" + std::to_string(copies));
    }
    bool EndPage(CPrintingDlg *, bool goOn) override { return step(goOn ? "end page" : "end page cancelled"); }
    bool EndDocument(CPrintingDlg *, bool success) override { return step(success ? "end doc" : "end doc failed"); }
    bool Finish(bool success) override { return step(success ? "finish" : "finish failed"); }
};

// The print settings are shared by the process, so they are reset before each test and again after
// it.
class PrintToTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        uitest::App();
        RegisterImagingClasses();
        ResetPrintSettings();
    }
    void TearDown() override
    {
        ResetPrintSettings();
        PrintTest::TearDown();
    }
};

using Steps = std::vector<std::string>;

} // namespace

TEST_F(PrintToTest, AJobCallsTheStepsInOrderAndCountsThePages)
{
    CPrintingDlg dialog;
    ASSERT_TRUE(dialog.Create());
    RecordingOutput output;
    PatternPage page(4, 6);
    // Three pages are announced and four are printed. The bar goes 33, 66, 100 and is then held at
    // 100.
    ASSERT_TRUE(output.BeginJob(&dialog, 3));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(output.Print(page, 2, -1));
    EXPECT_EQ(dialog.Progress().value(), 100) << "4 of 3 passes 100 and the bar stays full";
    ASSERT_TRUE(output.EndJob(true));
    EXPECT_TRUE(output.EndJob(true)) << "a second end does nothing";
    EXPECT_EQ(output.steps, (Steps{"prepare", "start", "page Page x2", "end page", "page Page x2", "end page",
                                   "page Page x2", "end page", "page Page x2", "end page", "end doc", "finish"}));
}

TEST_F(PrintToTest, TheProgressIsAnIntegerDivision)
{
    CPrintingDlg dialog;
    ASSERT_TRUE(dialog.Create());
    RecordingOutput output;
    PatternPage page(4, 6);
    ASSERT_TRUE(output.BeginJob(&dialog, 3));
    ASSERT_TRUE(output.Print(page, 1, -1));
    EXPECT_EQ(dialog.Progress().value(), 33);
    // 2 * 100 / 3 is 66 when cut off; rounding would give 67.
    ASSERT_TRUE(output.Print(page, 1, -1));
    EXPECT_EQ(dialog.Progress().value(), 66);
}

TEST_F(PrintToTest, FailuresStopWhereTheyHappen)
{
    // Where a job fails decides whether Finish() runs. After a failed prepare it does not, after a
    // failed start BeginJob() calls it itself, and after a failed document end EndJob() calls it;
    // in both latter cases it is told of the failure.
    struct Case {
        std::string fail;
        bool begun;
        Steps steps;
    } cases[] = {
        {"prepare", false, {"prepare"}},
        {"start", false, {"prepare", "start", "finish failed"}},
        {"end doc", true, {"prepare", "start", "end doc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        // A new output for each case, as the steps and the first error stay with the object.
        RecordingOutput output;
        output.fail = c.fail;
        EXPECT_EQ(output.BeginJob(nullptr, 1), c.begun);
        // A job that never started ends as a success without a step; a failed end reports false.
        EXPECT_EQ(output.EndJob(true), !c.begun);
        Steps expected = c.steps;
        // Added for the "end doc" case alone, giving prepare, start, end doc, finish failed.
        if (c.begun)
            expected.push_back("finish failed");
        EXPECT_EQ(output.steps, expected);
        EXPECT_TRUE(output.HasError());
    }
}

TEST_F(PrintToTest, TheCuttersHeaderPageIsPrintedFirstAndNotCounted)
{
    CPrint::GetInstance().PrintCutter = true;
    CPrintingDlg dialog;
    ASSERT_TRUE(dialog.Create());
    RecordingOutput output;
    PatternPage page(4, 6);
    ASSERT_TRUE(output.BeginJob(&dialog, 2));
    // Prepare, start, the header page and its end have all happened inside BeginJob(), before the
    // first page of the job. ASSERT guards the indexing below.
    ASSERT_EQ(output.steps.size(), 4u);
    // Only the start of the text is compared, so the header page's description and copies are left
    // open.
    EXPECT_EQ(output.steps[2].substr(0, 5), "page ");
    EXPECT_EQ(output.steps[3], "end page");
    ASSERT_TRUE(output.Print(page, 1, -1));
    // One of two pages gives 50; had the header page counted, the bar would already be full.
    EXPECT_EQ(dialog.Progress().value(), 50);
    // Ends the cutter (with its header page) while the settings it writes are still there.
    CPrint::GetInstance().SaveSettings();
}

TEST_F(PrintToTest, TheFirstErrorIsShownOnce)
{
    // An own text is shown alone. Otherwise the code's system text follows "Print Error: ", and
    // where there is none the box says just "Print Error". An error marked as already shown gives
    // no box.
    struct Case {
        HRESULT code;
        const char *text;
        bool shown;
        QString expected; // empty: no box
    } cases[] = {
        {E_FAIL, "Own text", false, "Own text"},
        {STG_E_PATHNOTFOUND, "", false, "Print Error: "},
        {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "", false, "Print Error: "},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x200), "", false, "Print Error"},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x1FF), "", false, "Print Error"}, // passed on; the system has no text
        {E_OUTOFMEMORY, "", false, "Print Error: "},
        {E_FAIL, "", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        uitest::ScriptedPrompter prompter;
        RecordingOutput output;
        EXPECT_FALSE(output.SetError(c.code, CString(c.text), c.shown));
        // Uses another code and text, so a replaced first error would show up in the box.
        EXPECT_FALSE(output.SetError(E_OUTOFMEMORY, CString("later"), false)) << "the first error wins";
        output.ReportError();
        // The second call must stay silent; the single box expected below depends on it.
        output.ReportError();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(prompter.boxes.empty());
            continue;
        }
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_TRUE(prompter.boxes[0].flags & MB_ICONERROR);
        const QString text = prompter.boxes[0].text.qstring();
        // An expected text ending in ": " is a prefix. The system's wording is not fixed here, but
        // it must not be empty.
        if (c.expected.endsWith(": "))
            EXPECT_TRUE(text.startsWith(c.expected) && text.size() > c.expected.size()) << text.toStdString();
        else
            EXPECT_EQ(text, c.expected);
    }
    // The storage path error shows the system's path-not-found text.
    uitest::ScriptedPrompter prompter;
    RecordingOutput output;
    output.SetError(STG_E_PATHNOTFOUND, CString(), false);
    output.ReportError();
    CString system;
    // STG_E_PATHNOTFOUND is a storage code whose low word is 3, the same number as
    // ERROR_PATH_NOT_FOUND, so the expected text is fetched under the Win32 code.
    ASSERT_TRUE(FormatWin32ErrorTextW(system, ERROR_PATH_NOT_FOUND));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Print Error: ") + system);
}

TEST_F(PrintToTest, FileNamesFollowTheNamingSettings)
{
    // With use 0, copies 2 and index 3 the parts are prefix "pre-", number "N1", "#4" for index +
    // 1, postfix "-post", "(2)" for the copies and ".tif". A section adds "^" and section + 1, so
    // 0 gives "^1". Zero copies, -1 and an empty extension add nothing.
    struct Case {
        int use;
        const char *pre, *post, *ext;
        int copies, index, section;
        const char *expected;
    } cases[] = {
        {2, "", "", "jpg", 0, -1, -1, "7.jpg"},
        {2, "", "", "jpg", 0, 3, -1, "7#2.jpg"}, // the running number takes no index; the second use "#2"
        {0, "pre-", "-post", "tif", 2, 3, -1, "pre-N1#4-post(2).tif"},
        {1, "a/b:", "", "", 0, -1, 0, "a/b:tag_^1"}, // the prefix is kept as it is
        {3, "", "", "png", 0, -1, 1, "Class a_b_c^2.png"},
        {4, "", "", "jpg", 1, -1, -1, "u_q(1).jpg"},
    };
    CPrint &print = CPrint::GetInstance();
    print.FilenameNextNo = 7;
    // The names contain characters unfit for a file name, which come out as "_": "Class a/b:c"
    // becomes "Class a_b_c" and "u?q" becomes "u_q".
    class NamedPage : public PatternPage {
    public:
        NamedPage() : PatternPage(4, 6) { description = CString("Class a/b:c"); }
        CString GetObjectNumber() override { return CString("N1"); }
        CString GetObjectTag() override { return CString("tag|"); }
        CString GetUniqueName() override { return CString("u?q"); }
    } page;
    // One output serves all cases, and their order matters: the second expects "7#2.jpg" because
    // the first has used the name.
    RecordingOutput output;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        print.FilenameUse = c.use;
        print.FilenamePre = CString(c.pre);
        print.FilenamePost = CString(c.post);
        print.FilenameExt = CString(c.ext);
        EXPECT_EQ(output.MakeFileName(page, c.copies, c.index, c.section), c.expected);
    }
    // The third use of a name.
    print.FilenameUse = 2;
    print.FilenamePre = print.FilenamePost = CString();
    print.FilenameExt = CString("jpg");
    EXPECT_EQ(output.MakeFileName(page, 0, -1, -1), "7#3.jpg");
    // The output folder goes before the name.
    print.ToScript = kOutputBitmaps;
    // A separator is added only if the folder does not end in one. The count of uses goes on from
    // "7#3" to "7#4" and "7#5", so setting a folder does not restart it.
    print.FilenamePathBitmap = CString("/srv/out");
    EXPECT_EQ(output.GetOutputPath(page, 0, -1, -1), "/srv/out/7#4.jpg");
    print.FilenamePathBitmap = CString("/srv/out/");
    EXPECT_EQ(output.GetOutputPath(page, 0, -1, -1), "/srv/out/7#5.jpg");
}

TEST_F(PrintToTest, TheFactoryChoosesByTypeFileAndDriver)
{
    // Types 1 to 4 decide alone, even with the file settings on. For the printer, a to-file
    // setting goes before separate pages: type 0, file 1, separate gives PrinterJobToFile. The
    // unknown type 7 falls back to the printer job.
    struct Case {
        int type;
        int toFile;
        bool separate;
        PrintOutputKind kind;
    } cases[] = {
        {1, 0, false, PrintOutputKind::PrintJobFile},
        {2, 2, true, PrintOutputKind::Bitmaps},
        {3, 0, false, PrintOutputKind::Upload},
        {4, 1, false, PrintOutputKind::Pdf},
        {0, 2, false, PrintOutputKind::PrinterPagesToFile},
        {0, 1, true, PrintOutputKind::PrinterJobToFile},
        {0, 0, true, PrintOutputKind::PrinterPages},
        {0, 0, false, PrintOutputKind::PrinterJob},
        {7, 0, false, PrintOutputKind::PrinterJob},
    };
    CPrint &print = CPrint::GetInstance();
    for (const Case &c : cases) {
        // Packs the case into one number for the failure message: type 2, file 2, separate reads
        // 221.
        SCOPED_TRACE(c.type * 100 + c.toFile * 10 + c.separate);
        print.ToScript = c.type;
        print.ToFile = c.toFile;
        print.SendSeparatePages = c.separate;
        EXPECT_EQ(ChoosePrintOutput(print), c.kind);
    }
    print.ToScript = kOutputBitmaps;
    EXPECT_NE(dynamic_cast<CPrintTo *>(CreatePrintOutput(nullptr).get()), nullptr);
}

TEST_F(PrintToTest, BackprintFieldsGoByTheirQualifier)
{
    // Answers "own" to whatever it is asked and notes the question as "object:field", or as the
    // field alone when no object is given. The cases can thus tell a field filled in by the output
    // from one passed on to the page.
    class OwnPage : public PatternPage {
    public:
        OwnPage() : PatternPage(4, 6) {}
        bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int) override
        {
            asked.push_back((object ? object->qstring() + ":" : QString()) + field.qstring());
            // The detach on the next line hands the string over to the caller; otherwise it would
            // be released with this local.
            Variant answer(CString("own"));
            *value = answer.detach();
            return true;
        }
        QStringList asked;
    } page;
    page.description = CString("Desc");
    RecordingOutput output;
    CPrint &print = CPrint::GetInstance();
    // In "@description/@unique" the output fills in "Desc" itself, and only "unique" reaches the
    // page. The qualifier "page" is dropped before asking, while an unknown one such as "other" is
    // passed on as the object.
    struct Case {
        const char *text, *expected, *asked;
    } cases[] = {
        {"@page", "Desc", ""},
        {"@description/@unique", "Desc/own", "unique"},
        {"@page:jobname", "own", "jobname"},
        {"@job:jobname", "", ""}, // the job's fields go to the document, which this output lacks
        {"@other:page", "own", "other:page"},
        {"@unknown", "own", "unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The page is shared by the cases, so the questions of the previous one are removed first.
        page.asked.clear();
        print.BackprintText = CString(c.text);
        EXPECT_EQ(output.GetBackprintText(page), c.expected);
        EXPECT_EQ(page.asked.join(","), c.asked);
    }
    print.BackprintText = CString();
    EXPECT_EQ(output.GetBackprintText(page), "");
}

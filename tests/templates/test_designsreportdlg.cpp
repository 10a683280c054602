// The template report over a listing made up by the test: rows, duplicate groups and the summary,
// the filter with its stepwise run and cancelling, the export checked by Python's csv reader and by
// file(1), and the double click. Under Xvfb (TESSALIN_XVFB) a screenshot for a person.
#include "templatetest.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"
#include "tests/platform/ui/screenshotcheck.h"

#include "templates/designs.h"
#include "foundation/errors/myexception.h"
#include "templates/designsreportdlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

using namespace templatetest;

// One template of a made-up listing. folder is an index into the folder list handed to FakeListing
// and must lie inside it, as it is used directly as an index; type is the number that TypeText
// turns into the report's type column.
struct Item {
    int folder;
    const char *file;
    int type;
    const char *description;
    const char *key;
};

// A listing held in memory. templates runs parallel to folders, so a folder without items still
// has its own empty list and still gets a row in the report; within a folder the templates keep
// the order of the items.
class FakeListing : public CDesignSets {
public:
    FakeListing(std::vector<CString> folderPaths, const std::vector<Item> &items)
        : folders(std::move(folderPaths)), templates(folders.size())
    {
        for (const Item &item : items) {
            CDesignHeader header;
            header.type = item.type;
            header.description = item.description;
            header.key = item.key;
            templates[size_t(item.folder)].push_back(
                {folders[size_t(item.folder)] + u"/" + CString(item.file), header});
        }
    }
    std::vector<CString> GetFolders() const override { return folders; }
    int GetTemplateCount(int f) const override { return int(templates[size_t(f)].size()); }
    CString GetTemplatePath(int f, int i) const override { return templates[size_t(f)][size_t(i)].first; }
    CDesignHeader GetTemplateHeader(int f, int i) const override { return templates[size_t(f)][size_t(i)].second; }

    // Declared before templates, since members are initialised in this order and templates takes
    // its length from it.
    std::vector<CString> folders;
    std::vector<std::vector<std::pair<CString, CDesignHeader>>> templates;
};

// Opens the report over a FakeListing and reads it back as plain text. The grid's row 0 is the
// heading, so the helpers start at row 1, and the filter runs by posted messages, so a test that
// changes a filter calls finishFilter before it looks at the rows.
class DesignsReportTest : public TemplateTest {
protected:
    static void SetUpTestSuite()
    {
        TemplateTest::SetUpTestSuite();
        CGridCtrl::RegisterWindowClass();
    }
    // Only the address of the listing is handed over, so the listing has to outlive the dialog;
    // the tests get this by declaring it first.
    std::unique_ptr<CDesignsReportDlg> open(const CDesignSets &listing)
    {
        auto dlg = std::make_unique<CDesignsReportDlg>(&listing);
        EXPECT_TRUE(dlg->Create());
        return dlg;
    }
    // "row: col1 | col2 | col3 | col4" for every row from 1.
    static std::vector<std::string> rows(CDesignsReportDlg &dlg)
    {
        std::vector<std::string> out;
        CGridCtrl &grid = dlg.GetGrid();
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            QString line = grid.GetItemText(r, 0).qstring();
            for (int c = 1; c <= 4; ++c)
                line += " | " + grid.GetItemText(r, c).qstring();
            out.push_back(line.toStdString());
        }
        return out;
    }
    static COLORREF background(CGridCtrl &grid, int row, int col)
    {
        GRIDITEM item;
        item.row = row;
        item.col = col;
        item.mask = GVIF_BKCLR;
        grid.GetItem(item);
        return item.crBkClr;
    }
    static std::string summary(CDesignsReportDlg &dlg)
    {
        return dlg.GetDlgItemText(IDC_REPORT_SUMMARY).qstring().toStdString();
    }
    // Runs the posted filter steps to the end; answers how many were delivered.
    static int finishFilter(CDesignsReportDlg &dlg)
    {
        int delivered = 0;
        const QEvent::Type type = ui::EventTypeOf(CDesignsReportDlg::WM_FILTER_STEP);
        StepCounter counter(delivered, type);
        dlg.installEventFilter(&counter);
        // One sendPostedEvents call delivers only what was queued when it began, and a step posts
        // the next, so the loop goes once per row with a few rounds to spare. The fixed bound also
        // ends the loop if steps never stopped coming.
        for (int i = 0; i < dlg.GetGrid().GetRowCount() + 2; ++i)
            QCoreApplication::sendPostedEvents(&dlg, type);
        dlg.removeEventFilter(&counter);
        return delivered;
    }
    // The rows from 1 that show, as their column-1 texts.
    static std::vector<std::string> shown(CDesignsReportDlg &dlg)
    {
        std::vector<std::string> out;
        // Hidden rows keep their place in the grid with a height of 0, so row numbers do not shift
        // under a filter.
        for (int r = 1; r < dlg.GetGrid().GetRowCount(); ++r)
            if (dlg.GetGrid().GetRowHeight(r) > 0)
                out.push_back(dlg.GetGrid().GetItemText(r, 1).qstring().toStdString());
        return out;
    }
    static void search(CDesignsReportDlg &dlg, const QString &text)
    {
        static_cast<QLineEdit *>(dlg.GetDlgItem(IDC_REPORT_SEARCH))->setText(text);
    }
    static void click(CDesignsReportDlg &dlg, UINT id) { static_cast<QAbstractButton *>(dlg.GetDlgItem(id))->click(); }

    struct StepCounter : QObject {
        StepCounter(int &count, QEvent::Type type) : count(count), type(type) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == type;
            return false;
        }
        int &count;
        QEvent::Type type;
    };
};

// Two templates are duplicates by id when their file names match without regard to case, and by
// key when their keys do, in both cases only within one kind; an empty key never counts. In the
// third case k and K of type 5 pair up across two folders, while K of type 6 stays alone. The
// summary does not count the templates involved: two equal names make 1 duplicate id.
TEST_F(DesignsReportTest, DuplicateGroupsAndSummary)
{
    const struct {
        const char *what;
        std::vector<Item> items;
        std::vector<std::string> rows;
        std::string summary;
    } cases[] = {
        {"same name in other case, one kind",
         {{0, "Class.tgt", 4, "", "K1"}, {1, "class.tgt", 4, "Second", "K2"}},
         {" | /a |  |  | ", "1 | Class.tgt | G/page | K1 | dup/id", " | /b |  |  | ",
          "2 | class.tgt (Second) | G/page | K2 | dup/id"},
         "Summary: 2 folders, 2 templates, 1 duplicate ids"},
        {"same name, other kinds",
         {{0, "same.tgt", 4, "", ""}, {0, "same.cmp", 0, "", ""}},
         {" | /a |  |  | ", "1 | same.tgt | G/page |  | ", "2 | same.cmp | P/layout |  | ", " | /b |  |  | "},
         "Summary: 2 folders, 2 templates"},
        {"keys: empty never, other kinds not",
         {{0, "a.tgt", 5, "", ""},
          {0, "b.tgt", 5, "", ""},
          {0, "c.tgt", 5, "", "k"},
          {1, "d.tgt", 5, "", "K"},
          {1, "e.tgt", 6, "", "K"}},
         {" | /a |  |  | ", "1 | a.tgt | C/Page |  | ", "2 | b.tgt | C/Page |  | ", "3 | c.tgt | C/Page | k | dup/key",
          " | /b |  |  | ", "4 | d.tgt | C/Page | K | dup/key", "5 | e.tgt | C/block | K | "},
         "Summary: 2 folders, 5 templates, 1 duplicate keys"},
        {"packages counted, not listed; both issues",
         {{0, "p.tgt", 13, "", ""}, {0, "x.tgt", 1, "", "K"}, {1, "X.tgt", 1, "", "k"}, {1, "y.tgt", 2, "", ""}},
         {" | /a |  |  | ", "1 | x.tgt | P/item | K | dup/id/key", " | /b |  |  | ",
          "2 | X.tgt | P/item | k | dup/id/key", "3 | y.tgt | P/item |  | "},
         "Summary: 2 folders, 4 templates, 1 duplicate ids, 1 duplicate keys"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeListing listing({u"/a", u"/b"}, c.items);
        auto dlg = open(listing);
        // A template of type 13 has no row and takes no number, but the summary still counts it:
        // the last case lists 3 and counts 4.
        EXPECT_EQ(rows(*dlg), c.rows);
        EXPECT_EQ(summary(*dlg), c.summary);
        CGridCtrl &grid = dlg->GetGrid();
        for (int r = 1; r < grid.GetRowCount(); ++r) {
            SCOPED_TRACE(r);
            const bool folderRow = grid.GetItemUserValue(r, 0) == 0;
            const CString issue = grid.GetItemText(r, 4);
            if (folderRow) {
                EXPECT_EQ(background(grid, r, 1), COLORREF(0xE6E6E6));
                EXPECT_EQ(grid.GetItemFont(r, 1).lfWeight, 700);
                EXPECT_EQ(grid.GetRowData(r).vt, VT_EMPTY);
                continue;
            }
            EXPECT_EQ(grid.GetItemUserValue(r, 4), issue.IsEmpty() ? 0 : 1);
            // COLORREF is laid out as blue, green, red, so 0xE6E6FF is a pale red. Comparing two
            // truth values checks both ways: the name cell is tinted when the issue names the id
            // and stays plain when it does not, and the key cell goes by the key in the same
            // manner.
            EXPECT_EQ(background(grid, r, 1) == COLORREF(0xE6E6FF), issue.Find(u"/id") >= 0);
            EXPECT_EQ(background(grid, r, 3) == COLORREF(0xE6E6FF), issue.Find(u"/key") >= 0);
            EXPECT_EQ(grid.GetRowData(r).vt, VT_BSTR);
        }
    }
}

TEST_F(DesignsReportTest, AFolderRowHasAnIssueWhenOneOfItsTemplatesHas)
{
    const FakeListing listing({u"/a", u"/b", u"/c"},
                              {{0, "x.tgt", 4, "", ""}, {1, "X.tgt", 4, "", ""}, {2, "z.tgt", 4, "", ""}});
    auto dlg = open(listing);
    CGridCtrl &grid = dlg->GetGrid();
    // Rows run /a 1, x.tgt 2, /b 3, X.tgt 4, /c 5, z.tgt 6. The two x files share a name, so their
    // folder rows are marked, and /c is not.
    EXPECT_EQ(grid.GetItemUserValue(1, 4), 1);
    EXPECT_EQ(grid.GetItemUserValue(3, 4), 1);
    EXPECT_EQ(grid.GetItemUserValue(5, 4), 0);
}

// Gives the tests a listing of two folders and four templates, in rows 1 to 6: /jobs/one,
// Class.tgt, sheet.tgt, /jobs/two, class.tgt, pack.tgt. Class.tgt and class.tgt are its one pair
// of duplicates. As a member it outlives the dialogs, which are locals of the tests.
class DesignsReportFilterTest : public DesignsReportTest {
protected:
    FakeListing listing{{u"/jobs/one", u"/jobs/two"},
                        {{0, "Class.tgt", 4, "Class photo", "CL"},
                         {0, "sheet.tgt", 10, "", "S9"},
                         {1, "class.tgt", 4, "", "AB"},
                         {1, "pack.tgt", 0, "Twelve", ""}}};
};

TEST_F(DesignsReportFilterTest, OptionsAndSearch)
{
    auto dlg = open(listing);
    const std::vector<std::string> all = {"/jobs/one", "Class.tgt (Class photo)", "sheet.tgt", "/jobs/two",
                                          "class.tgt", "pack.tgt (Twelve)"};
    EXPECT_EQ(shown(*dlg), all);

    click(*dlg, IDC_REPORT_FOLDERS_ONLY);
    finishFilter(*dlg);
    EXPECT_EQ(shown(*dlg), (std::vector<std::string>{"/jobs/one", "/jobs/two"}));
    // The second click unticks the box again. No steps are run between this click and the next, so
    // the issues filter also has to replace the run that this one started.
    click(*dlg, IDC_REPORT_FOLDERS_ONLY);
    click(*dlg, IDC_REPORT_ISSUES_ONLY);
    finishFilter(*dlg);
    EXPECT_EQ(shown(*dlg),
              (std::vector<std::string>{"/jobs/one", "Class.tgt (Class photo)", "/jobs/two", "class.tgt"}));
    click(*dlg, IDC_REPORT_ISSUES_ONLY);

    // Each search replaces the one before and ignores case. Folder rows stay in sight whatever the
    // text, which is why jobs, found only in the paths, leaves just the two of them.
    const struct {
        const char *text;
        std::vector<std::string> shown;
    } searches[] = {
        {"sheet", {"/jobs/one", "sheet.tgt", "/jobs/two"}},                           // file name
        {"PHOTO", {"/jobs/one", "Class.tgt (Class photo)", "/jobs/two"}},             // description
        {"p/lay", {"/jobs/one", "/jobs/two", "pack.tgt (Twelve)"}},                   // type text
        {"ab", {"/jobs/one", "/jobs/two", "class.tgt"}},                              // key
        {"dup/", {"/jobs/one", "Class.tgt (Class photo)", "/jobs/two", "class.tgt"}}, // issue
        {"jobs", {"/jobs/one", "/jobs/two"}},                                         // folder rows are not searched
        {"", all},
    };
    for (const auto &s : searches) {
        SCOPED_TRACE(s.text);
        search(*dlg, s.text);
        finishFilter(*dlg);
        EXPECT_EQ(shown(*dlg), s.shown);
    }
}

// Here the folder row goes too, as none of its templates has an issue; the heading in row 0 is
// left out of the filter and keeps its height.
TEST_F(DesignsReportFilterTest, IssuesOnlyWithoutDuplicatesHidesEveryRow)
{
    const FakeListing clean({u"/a"}, {{0, "a.tgt", 4, "", "1"}, {0, "b.tgt", 4, "", "2"}});
    auto dlg = open(clean);
    click(*dlg, IDC_REPORT_ISSUES_ONLY);
    finishFilter(*dlg);
    EXPECT_TRUE(shown(*dlg).empty());
    EXPECT_GT(dlg->GetGrid().GetRowHeight(0), 0);
}

TEST_F(DesignsReportFilterTest, ANewSearchCancelsTheStepsStillPending)
{
    auto dlg = open(listing);
    const int rowsToFilter = dlg->GetGrid().GetRowCount() - 1;
    search(*dlg, "class");
    const QEvent::Type type = ui::EventTypeOf(CDesignsReportDlg::WM_FILTER_STEP);
    QCoreApplication::sendPostedEvents(dlg.get(), type); // row 1 done, row 2 pending
    // The generation goes with each step as its LPARAM and rises with a new run, which is how a
    // late step is told from a current one.
    const unsigned before = dlg->FilterGeneration();
    search(*dlg, "twelve");
    EXPECT_GT(dlg->FilterGeneration(), before);
    // Only the new run is left: one step per row, not two runs side by side.
    EXPECT_EQ(finishFilter(*dlg), rowsToFilter);
    EXPECT_EQ(shown(*dlg), (std::vector<std::string>{"/jobs/one", "/jobs/two", "pack.tgt (Twelve)"}));

    // A step of a run that was cancelled changes nothing, even when it arrives.
    dlg->SendMessage(CDesignsReportDlg::WM_FILTER_STEP, 2, LPARAM(before));
    // Row 2 is Class.tgt, which matches class but not twelve, so a step acting for the old search
    // would bring it back.
    EXPECT_EQ(dlg->GetGrid().GetRowHeight(2), 0);
    EXPECT_EQ(dlg->SendMessage(CDesignsReportDlg::WM_FILTER_STEP, 99, LPARAM(dlg->FilterGeneration())), 1);
}

TEST_F(DesignsReportFilterTest, ExportIsReadBackByPythonsCsvReader)
{
    const FakeListing quotes({u"/jobs/one"},
                             {{0, "q.tgt", 4, "The \"big\" one, 2026", "K,1"}, {0, "Q.tgt", 4, "", ""}});
    auto dlg = open(quotes);
    const QString file = path("report.txt");
    ASSERT_NO_THROW(dlg->ExportTo(CString(file)));

    // newline='' lets the csv module handle the CRLF line ends itself, and utf-8-sig drops the
    // byte order mark, which would otherwise stick to the first heading. The mark is therefore
    // checked apart, from the raw bytes.
    const QByteArray rowsRead = Python(R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f):
        print(repr(row))
)",
                                       {file});
    EXPECT_EQ(rowsRead.toStdString(), "['Folder/Filename (description)', 'Type', 'Key', 'Issue']\n"
                                      "['/jobs/one', '', '', '']\n"
                                      "['q.tgt (The \"big\" one, 2026)', 'G/page', 'K,1', 'dup/id']\n"
                                      "['Q.tgt', 'G/page', '', 'dup/id']\n");
    QProcess head;
    // sh -c takes the first argument after the command as $0, so the file name reaches the shell
    // without being pasted into the command text.
    head.start("sh", {"-c", "head -c3 \"$0\" | xxd -p", file});
    ASSERT_TRUE(head.waitForFinished());
    EXPECT_EQ(head.readAllStandardOutput().trimmed().toStdString(), "efbbbf");
    QProcess kind;
    // Without its CSV guess file(1) names the encoding and the line ends.
    kind.start("file", {"-b", "-e", "csv", file});
    ASSERT_TRUE(kind.waitForFinished());
    EXPECT_EQ(kind.readAllStandardOutput().trimmed().toStdString(),
              "Unicode text, UTF-8 (with BOM) text, with CRLF line terminators");

    EXPECT_THROW(dlg->ExportTo(CString(path("missing/report.txt"))), CMyException);
}

// An export over an earlier file: a full disk at any point of it (the file size limit stands in for
// it) fails it with the system's text in a box and leaves the earlier file whole with nothing beside it.
TEST_F(DesignsReportFilterTest, AFailedExportSaysWhyAndLeavesTheEarlierFileWhole)
{
    auto dlg = open(listing);
    const QString file = path("out/report.txt");
    ASSERT_TRUE(QDir().mkpath(path("out")));
    dlg->ExportTo(CString(file));
    const QByteArray whole = ReadFile(file);
    const QByteArray earlier("earlier report\r\n");
    // Puts the earlier file back, lines up the file to pick and empties the box list, then runs
    // the given step. It answers the box's text only if exactly one came up, so the substitute
    // text is what a successful export gives.
    const auto exportByButton = [&](const std::function<void()> &during) {
        WriteFile(file, earlier);
        PickFile(file);
        prompter.boxes.clear();
        during();
        return prompter.boxes.size() == 1 ? prompter.boxes[0].text.qstring() : QString("<no one box>");
    };
    // Room for nothing, for one byte, for half and for all but the last byte, so the write fails
    // at its start, midway and at its very end.
    for (const int64_t room : {int64_t(0), int64_t(1), int64_t(whole.size() / 2), int64_t(whole.size() - 1)}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(whole.size()));
        const QString said = exportByButton([&] {
            // Set inside the step and not around the helper, which itself writes the earlier file
            // first; with room for 0 bytes that write would fail.
            const FileSizeLimit limit(room);
            click(*dlg, IDC_REPORT_EXPORT);
        });
        EXPECT_EQ(said, file + "\n\nThere is not enough space on the disk.");
        EXPECT_EQ(ReadFile(file), earlier);
        EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
    }
    EXPECT_EQ(exportByButton([&] { click(*dlg, IDC_REPORT_EXPORT); }), QString("<no one box>"));
    EXPECT_EQ(ReadFile(file), whole);
}

// An export killed at any moment leaves the earlier file or the new one whole, never a part; what
// it left beside goes with the next export to the file.
TEST_F(DesignsReportFilterTest, AKilledExportLeavesAWholeFileAndTheNextExportTidiesUp)
{
    auto dlg = open(listing);
    const QString file = path("out/report.txt");
    ASSERT_TRUE(QDir().mkpath(path("out")));
    dlg->ExportTo(CString(file));
    const QByteArray whole = ReadFile(file);
    const QByteArray earlier("earlier report\r\n");
    WriteFile(file, earlier);
    killedruns::KillRuns(
        20, 40, [&](int) { dlg->ExportTo(CString(file)); },
        [&] {
            // A kill can come before or after the new file takes the old one's place, so either
            // content is right and anything else is a part. The earlier file is then put back, so
            // the next run starts from the same state.
            const QByteArray now = ReadFile(file);
            EXPECT_TRUE(now == earlier || now == whole) << now.size();
            WriteFile(file, earlier);
        });
    // The leftovers have names that start with ~kq and are dated back first, before the export
    // that has to clear them away.
    killedruns::DateBack(path("out"), QStringLiteral("~kq*"));
    dlg->ExportTo(CString(file));
    EXPECT_EQ(ReadFile(file), whole);
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
}

TEST_F(DesignsReportFilterTest, AnEmptyReportExportsItsHeader)
{
    const FakeListing none({}, {});
    auto dlg = open(none);
    const QString file = path("empty.txt");
    ASSERT_NO_THROW(dlg->ExportTo(CString(file)));
    EXPECT_EQ(ReadFile(file), QByteArray("\xEF\xBB\xBF\"Folder/Filename (description)\",\"Type\",\"Key\",Issue\r\n"));
}

TEST_F(DesignsReportFilterTest, ExportWritesOnlyTheRowsTheFilterShows)
{
    auto dlg = open(listing);
    search(*dlg, "sheet");
    finishFilter(*dlg);
    const QString file = path("sheet.txt");
    ASSERT_NO_THROW(dlg->ExportTo(CString(file)));
    // The export goes by the rows that show: 3 of the 6, the folder rows among them because a
    // search does not hide those. The issue column is not quoted, so without an issue a line ends
    // in a comma.
    EXPECT_EQ(ReadFile(file), QByteArray("\xEF\xBB\xBF\"Folder/Filename (description)\",\"Type\",\"Key\",Issue\r\n"
                                         "\"/jobs/one\",\"\",\"\",\r\n"
                                         "\"sheet.tgt\",\"S/layout\",\"S9\",\r\n"
                                         "\"/jobs/two\",\"\",\"\",\r\n"));
}

TEST_F(DesignsReportFilterTest, ADoubleClickOnATemplateRowChoosesItsPath)
{
    auto dlg = open(listing);
    dlg->resize(900, 600);
    dlg->show();
    CGridCtrl &grid = dlg->GetGrid();
    auto doubleClick = [&](int row) {
        CRect rect;
        ASSERT_TRUE(grid.GetCellRect(row, 1, rect));
        // Qt sends the mouse events of a scroll area to its viewport, so the click goes there, in
        // the middle of the cell.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                           QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    };
    doubleClick(1); // a folder row
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->m_strChosenPath.IsEmpty());
    doubleClick(3);
    EXPECT_EQ(dlg->m_strChosenPath, CString(u"/jobs/one/sheet.tgt"));
    EXPECT_EQ(dlg->result(), IDOK);
}

TEST_F(DesignsReportFilterTest, TypeTexts)
{
    // Types 1 and 2 both read P/item, so the text alone does not tell the types apart. 13 and -1
    // lie just outside the table and give an empty text.
    const char *const expected[] = {"P/layout", "P/item",  "P/item",   "dummy",    "G/page", "C/Page",  "C/block",
                                    "C/board",  "S/strip", "F/header", "S/layout", "O/item", "O/header"};
    for (int type = 0; type <= 12; ++type)
        EXPECT_EQ(CDesignsReportDlg::TypeText(type).qstring().toStdString(), expected[type]) << type;
    EXPECT_TRUE(CDesignsReportDlg::TypeText(13).IsEmpty());
    EXPECT_TRUE(CDesignsReportDlg::TypeText(-1).IsEmpty());
}

// A picture of the report for a person: two folders, duplicates of both kinds, a search under way.
TEST_F(DesignsReportFilterTest, XvfbScreenshot)
{
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: scripts/xvfb-controls";
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    // Class photo.tgt and class photo.tgt share a name, and Class photo.tgt and Team.tgt share the
    // key CL26, all of type 4, which gives both sorts of duplicate.
    const FakeListing studio({u"/srv/templates/school", u"/srv/templates/school/old", u"/srv/templates/sports"},
                             {{0, "Class photo.tgt", 4, "Class of 2026", "CL26"},
                              {0, "Portrait pack.cmp", 0, "Portrait pack A", "PPA"},
                              {0, "Wallet.tgt", 1, "", "W8"},
                              {1, "class photo.tgt", 4, "Old class photo", "CL25"},
                              {1, "Board.tgt", 7, "Year board", ""},
                              {2, "Team.tgt", 4, "Team photo", "CL26"},
                              {2, "Sheet A4.tgt", 10, "", "S-A4"},
                              {2, "Package.tgt", 13, "", ""}});
    auto dlg = open(studio);
    dlg->show();
    ASSERT_TRUE(uitest::WaitExposed(dlg.get()));
    // The grid draws its rows itself: the texts of the rows that show say what the picture shows.
    const auto gridShows = [&](const char *text) {
        const std::vector<std::string> rows = shown(*dlg);
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    };
    const QImage full = uitest::ExpectGrabbed(*dlg, folder + "/report.png");
    EXPECT_TRUE(gridShows("Class photo.tgt (Class of 2026)"));
    EXPECT_TRUE(gridShows("Sheet A4.tgt"));
    EXPECT_FALSE(gridShows("Package.tgt")) << "a template of no known type is not listed";
    uitest::ExpectAreaShows(full, dlg->GetGrid().geometry());
    search(*dlg, "class");
    finishFilter(*dlg);
    // Lets the repaint after the filter happen before the second picture is taken; the last check
    // needs the two pictures to differ.
    QCoreApplication::processEvents();
    const QImage searched = uitest::ExpectGrabbed(*dlg, folder + "/report-search.png");
    EXPECT_TRUE(gridShows("Class photo.tgt (Class of 2026)"));
    EXPECT_FALSE(gridShows("Sheet A4.tgt")) << "the search keeps only what matches";
    EXPECT_TRUE(full != searched);
}

} // namespace

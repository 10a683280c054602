// The details data pages kept current by the job's events over a job file: one table of (page,
// source, change) against the rows and cells that follow, the rule order of a removed folder, the
// own-change and drag deferrals, the barcodes acting only while view and page are active, selection
// requests, and a property test: after every one of many random changes made through the document
// by another window, each page holds what a fresh reload of the same source holds.
#include "controls/appchannel.h"
#include "document/orders/preordertexts.h"
#include "foundation/events/events.h"
#include "model/packs/packages.h"
#include "tests/details/detailspagestest.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

using namespace detailspagestest;
using Source = CDetailsDataView::CPage::Source;

// Fixture with a job that can be built again at will. Its members are public because the case
// tables hold lambdas that receive the fixture and reach the ids and helpers through it, also
// after populate() has replaced those ids.
class PageEvents : public PagesTest {
public:
    void SetUp() override
    {
        // The columns are chosen before makeView() so that the view is built with them; the tests
        // read the cells of such columns by key.
        GetOptions().DetailsColumns = {{1, true},  {3, true},  {12, true}, {11, true},
                                       {14, true}, {15, true}, {20, true}};
        makeView();
        populate();
    }

    // A new job with the fields, the folders A (B (D), C), subjects sa in A and sb in B, the family
    // fa in A with sa and fb without a folder; every page showing nothing.
    void populate()
    {
        // The map from id to label starts over with each job, so labels from an earlier job cannot
        // be taken for those of the new one.
        names.clear();
        CDetailsFields fields;
        CDetailsField first;
        first.id = CString("F1");
        first.name = CString("First");
        fields.Add(first);
        CDetailsField height;
        height.id = CString("F2");
        height.name = CString("Height");
        height.special = SpecialHeight;
        // The copy is made before the height is added, so subjects have F1 and F2 while families
        // and folders have F1 alone.
        CDetailsFields subjectFields = fields;
        subjectFields.Add(height);
        document->SetItemDetailFields(subjectFields);
        document->SetFamilyDetailFields(fields);
        document->SetFolderDetailFields(fields);
        // As the detail fields command announces them.
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        document->RaiseEvent(DetailFamiliesFieldsChangedEvent());
        document->RaiseEvent(DetailFoldersFieldsChangedEvent());
        // D lies two levels below A. A folders page showing A lists B, C and D, which lets the
        // tests tell a direct child from a deeper one.
        a = folder("A");
        b = folder("B", a);
        c = folder("C", a);
        d = folder("D", b);
        sa = subject("sa", a);
        sb = subject("sb", b);
        fa = family("fa", a);
        // Having no home folder, fb stays off a page that shows A until a test links it there.
        fb = family("fb");
        document->AddFamilyMember(fa, sa);
        view->ShowNothing();
    }

    // Only the folder and family sources use the id. SourceNothing has no branch and leaves the
    // page as it is, which after populate() is already empty.
    void show(int tab, Source source, const CString &id = CString())
    {
        CDetailsDataPage &p = page(tab);
        if (source == Source::SourceAll)
            p.ShowAll();
        else if (source == Source::SourceFolder)
            p.ShowFolder(id);
        else if (source == Source::SourceFamily)
            p.ShowFamily(id);
        else if (source == Source::SourceUnallocated)
            p.ShowUnallocated();
    }

    CString a, b, c, d, sa, sb, fa, fb;
};

// Each case gets its own job, shows one source, makes one change through the document and compares
// the rows. Nothing reloads the page in between, so the rows can only have followed from the
// events.
TEST_F(PageEvents, ChangesThroughTheDocument)
{
    // The source id and the change are functions of the fixture because the ids exist only once
    // populate() has run for that case. The expected rows are labels, compared in the order of the
    // grid.
    struct Case {
        const char *what;
        int tab;
        Source source;
        std::function<CString(PageEvents &)> shown;
        std::function<void(PageEvents &)> change;
        Rows rows;
    };
    using T = PageEvents;
    auto A = [](T &t) { return t.a; };
    auto none = [](T &) { return CString(); };
    // Rows already present keep their order and a row added by an event goes to the end, so the
    // order of the expected labels matters. A family source takes new rows from membership events,
    // not from the adding of a subject.
    const Case cases[] = {
        {"a subject added in the shown folder",
         0,
         Source::SourceFolder,
         A,
         [](T &t) { t.subject("new", t.a); },
         {"sa", "new"}},
        {"a subject added elsewhere", 0, Source::SourceFolder, A, [](T &t) { t.subject("new", t.b); }, {"sa"}},
        {"a subject added to all", 0, Source::SourceAll, none, [](T &t) { t.subject("new"); }, {"sa", "sb", "new"}},
        {"an unallocated subject",
         0,
         Source::SourceUnallocated,
         none,
         [](T &t) { t.subject("new"), t.subject("homed", t.a); },
         {"new"}},
        {"a subject added while a family shows gets no row",
         0,
         Source::SourceFamily,
         [](T &t) { return t.fa; },
         [](T &t) { t.subject("new", t.a); },
         {"sa"}},
        {"a new member of the shown family",
         0,
         Source::SourceFamily,
         [](T &t) { return t.fa; },
         [](T &t) { t.doc().AddFamilyMember(t.fa, t.sb); },
         {"sa", "sb"}},
        {"a member leaves the shown family",
         0,
         Source::SourceFamily,
         [](T &t) { return t.fa; },
         [](T &t) { t.doc().RemoveFamilyMember(t.fa, t.sa); },
         {}},
        {"members of another family",
         0,
         Source::SourceFamily,
         [](T &t) { return t.fa; },
         [](T &t) { t.doc().AddFamilyMember(t.fb, t.sb); },
         {"sa"}},
        {"a second folder, added once",
         0,
         Source::SourceFolder,
         A,
         [](T &t) {
             // The store announces the link itself, and the same event is then raised a second
             // time by hand. The page must find sb already listed and not give it a second row.
             t.doc().AddItemToFolder(t.sb, t.a);
             t.doc().RaiseEvent(ItemAddFolderEvent(t.sb, t.a));
         },
         {"sa", "sb"}},
        {"a subject out of the shown folder, even during the page's own change",
         0,
         Source::SourceFolder,
         A,
         [](T &t) {
             // The own-change flag holds back additions, not removals: sa must go even while it is
             // set. The case after this one shows the other half.
             t.subjects().SetOwnChange(true);
             t.doc().RemoveItemFromFolder(t.sa, t.a);
             t.subjects().SetOwnChange(false);
         },
         {}},
        {"an own addition is left to the command",
         0,
         Source::SourceAll,
         none,
         [](T &t) {
             // With the flag set, the command that makes the subject is the one to add its row. No
             // command does so here, so the page still lists sa and sb although the document has a
             // third subject.
             t.subjects().SetOwnChange(true);
             t.subject("new");
             t.subjects().SetOwnChange(false);
         },
         {"sa", "sb"}},
        {"a subject removed", 0, Source::SourceAll, none, [](T &t) { t.doc().DeleteItem(t.sa); }, {"sb"}},
        {"the shown folder deleted empties the subjects page",
         0,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().DeleteFolder(t.a); },
         {}},
        {"the shown family deleted",
         0,
         Source::SourceFamily,
         [](T &t) { return t.fa; },
         [](T &t) { t.doc().DeleteFamily(t.fa); },
         {}},
        {"a family added in the shown folder",
         1,
         Source::SourceFolder,
         A,
         [](T &t) { t.family("new", t.a); },
         {"fa", "new"}},
        {"a family linked to the shown folder",
         1,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().AddFamilyToFolder(t.fb, t.a); },
         {"fa", "fb"}},
        {"a family unlinked", 1, Source::SourceFolder, A, [](T &t) { t.doc().RemoveFamilyFromFolder(t.fa, t.a); }, {}},
        {"the shown folder deleted empties the families page",
         1,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().DeleteFolder(t.a); },
         {}},
        {"a folder added under the shown folder",
         2,
         Source::SourceFolder,
         A,
         [](T &t) { t.folder("E", t.a); },
         {"B", "C", "D", "E"}},
        {"a top-level folder while unallocated show",
         2,
         Source::SourceUnallocated,
         none,
         [](T &t) { t.folder("E"), t.folder("F", t.b); },
         {"A", "E"}},
        {"a direct child moved away",
         2,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().SetFolderParent(t.b, CString()); },
         {"C", "D"}},
        {"a folder moved in as a direct child",
         2,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().SetFolderParent(t.d, t.a); },
         {"B", "C", "D"}},
        {"a move deeper inside removes the child's row and adds nothing",
         2,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().SetFolderParent(t.c, t.b); },
         {"B", "D"}},
        {"a deleted folder's row goes wherever it is listed",
         2,
         Source::SourceAll,
         none,
         [](T &t) { t.doc().DeleteFolder(t.d); },
         {"A", "B", "C"}},
        {"the shown folder deleted empties the folders page",
         2,
         Source::SourceFolder,
         A,
         [](T &t) { t.doc().DeleteFolder(t.a); },
         {}},
    };
    int job = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The counter gives each case a file of its own, events1.gqv, events2.gqv and so on. The
        // job is created before populate(), which fills whatever job is open.
        ASSERT_TRUE(document->CreateJob(path(("events" + std::to_string(++job) + ".gqv").c_str()), 0, {}, false));
        populate();
        show(k.tab, k.source, k.shown(*this));
        k.change(*this);
        EXPECT_EQ(rows(page(k.tab)), k.rows);
        // No rows could also mean that the page still shows a folder with nothing below it. For
        // this case the source itself must have been dropped.
        if (k.rows.empty() && k.what == std::string_view("the shown folder deleted empties the folders page"))
            EXPECT_EQ(page(k.tab).GetSource(), Source::SourceNothing);
    }
}

// Changes to values and names reach the cells of rows already listed, with no reload. With
// everything shown, sa and fa are in row 1, and sb and folder B are in row 2 of their pages.
TEST_F(PageEvents, CellsFollowChangesAndRenames)
{
    view->ShowAll();
    document->SetItemDetailValue(sa, CString("F1"), Variant(CString("Ann")));
    EXPECT_EQ(cell(subjects(), 1, u"F1"), "Ann");
    document->SetFamilyName(fa, CString("Smiths"));
    EXPECT_EQ(cell(families(), 1, u"\tname"), "Smiths");
    document->SetFolderName(b, CString("Bee"));
    EXPECT_EQ(cell(folders(), 2, u"\tname"), "Bee");
    // The folder cell shows the name of the home folder, so moving sb out of the renamed Bee turns
    // it into C.
    document->SetItemHomeFolder(sb, c);
    EXPECT_EQ(cell(subjects(), 2, u"\tfolder"), "C");
}

// The events are raised by hand while the folders still exist in the document, so what is seen is
// the page's reaction to the event alone and not the result of a deletion.
TEST_F(PageEvents, RemovedFolderRuleOrder)
{
    // Folders page: a listed folder's removal takes its row; the shown folder's empties the page.
    folders().ShowFolder(a);
    document->RaiseEvent(RemoveFolderEvent(b));
    // One event takes one row: D stays listed although its parent B was announced as removed, and
    // A is still the source.
    EXPECT_EQ(rows(folders()), (Rows{"C", "D"}));
    EXPECT_EQ(folders().GetSource(), Source::SourceFolder);
    // Even during the page's own change, losing the folder that is shown must empty the page.
    folders().SetOwnChange(true);
    document->RaiseEvent(RemoveFolderEvent(a));
    folders().SetOwnChange(false);
    EXPECT_EQ(folders().GetSource(), Source::SourceNothing);
    // Subjects page: only the shown folder matters.
    subjects().ShowFolder(a);
    document->RaiseEvent(RemoveFolderEvent(b));
    // Subjects are listed by the folder shown, so the removal of B, which is merely inside A,
    // leaves the row of sa alone.
    EXPECT_EQ(rows(subjects()), (Rows{"sa"}));
    document->RaiseEvent(RemoveFolderEvent(a));
    EXPECT_EQ(subjects().GetSource(), Source::SourceNothing);
}

// The row index kept current through removals above, between and below rows and through rows added
// after removals: every row is found where it is, a removed object nowhere, and the rows below a
// removal carry their new numbers.
TEST_F(PageEvents, TheRowIndexFollowsRemovalsAndAdditions)
{
    // The rows start as sa, sb and s0 to s5, in rows 1 to 8. Removed ids stay in this vector, so
    // an index keeps meaning the same subject in later steps: made[5] is s5 throughout.
    std::vector<CString> made;
    for (const char *label : {"s0", "s1", "s2", "s3", "s4", "s5"})
        made.push_back(subject(label, a));
    subjects().ShowAll();
    CDetailsDataPage &p = subjects();
    ASSERT_EQ(p.FindRow(sa), 1);
    std::vector<CString> removed;
    // Remembering each removed id lets every later step check it again, so an id that came back
    // through a wrong renumbering would be noticed.
    const auto remove = [&](const CString &id) {
        document->DeleteItem(id);
        removed.push_back(id);
    };
    // The steps act on one page in sequence. When the added row is removed, made.back() is n1, the
    // subject of the step before; reordering the steps would change what they remove.
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"a middle row removed", [&] { remove(made[2]); }},
        {"the first row removed", [&] { remove(sa); }},
        {"a row added after removals", [&] { made.push_back(subject("n1")); }},
        {"the added row removed", [&] { remove(made.back()); }},
        {"the last of the first rows removed", [&] { remove(made[5]); }},
        {"another row added", [&] { made.push_back(subject("n2")); }},
        {"a row above the added one removed", [&] { remove(made[0]); }},
    };
    for (const auto &[what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        // Row to object and object to row are compared after each step, so a stale index entry is
        // reported under the step that caused it.
        for (int row = 1; row < p.Grid().GetRowCount(false); ++row)
            EXPECT_EQ(p.FindRow(p.GetRowObject(row)), row) << names[p.GetRowObject(row)];
        for (const CString &id : removed)
            EXPECT_EQ(p.FindRow(id), -1) << names[id];
    }
    // Traced through: s2, sa, n1, s5 and s0 are gone, which leaves sb, s1, s3 and s4 from the
    // start and n2 added behind them.
    EXPECT_EQ(rows(p), (Rows{"sb", "s1", "s3", "s4", "n2"}));
    for (int row = 1; row < p.Grid().GetRowCount(false); ++row)
        EXPECT_EQ(u8(p.Grid().GetItemText(row, 0)), std::to_string(row));
}

// A row added by the job's events (an import adds so) or by Duplicate carries its number at once,
// on each page.
TEST_F(PageEvents, AddedAndDuplicatedRowsAreNumbered)
{
    struct Case {
        const char *what;
        int tab;
        std::function<void(PageEvents &)> add;
    };
    // The cases share one job, but each works on a page and a kind of object of its own, so they
    // do not disturb one another.
    const Case cases[] = {
        {"a subject added", 0, [](PageEvents &t) { t.subject("n1", t.a); }},
        {"a family added", 1, [](PageEvents &t) { t.family("n1"); }},
        {"a folder added", 2, [](PageEvents &t) { t.folder("n1"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CDetailsDataPage &p = page(c.tab);
        p.ShowAll();
        c.add(*this);
        p.Grid().SetSelectedRows(1, 2);
        p.OnDuplicate();
        const int end = p.Grid().GetRowCount(false);
        // Subjects and families each have three data rows after the add, which makes the count 4
        // with the header. More than 4 therefore proves that Duplicate added rows on those pages,
        // and that the loop below covers them.
        ASSERT_GT(end, 4);
        for (int row = 1; row < end; ++row)
            EXPECT_EQ(u8(p.Grid().GetItemText(row, 0)), std::to_string(row)) << u8(p.GetRowObject(row));
    }
}

// A family's members removed by another window leave the rows below numbered again.
TEST_F(PageEvents, RowsLeftInAShownFamilyAreNumberedAgain)
{
    std::vector<CString> made;
    for (const char *label : {"s0", "s1", "s2"}) {
        made.push_back(subject(label, a));
        document->AddFamilyMember(fa, made.back());
    }
    CDetailsDataPage &p = subjects();
    p.ShowFamily(fa);
    // The header, sa and the three new members make 5. The count after the removal is asserted as
    // well, so the numbering check cannot pass on rows that did not change.
    ASSERT_EQ(p.Grid().GetRowCount(false), 5);
    document->RemoveFamilyMember(fa, sa);
    ASSERT_EQ(p.Grid().GetRowCount(false), 4);
    for (int row = 1; row < p.Grid().GetRowCount(false); ++row)
        EXPECT_EQ(u8(p.Grid().GetItemText(row, 0)), std::to_string(row)) << u8(p.GetRowObject(row));
}

// Column 0 fits the last row's number through removals as a reload fits it: a number as long as
// before, a shorter one, and one in a font the grid took since.
TEST_F(PageEvents, TheNumberColumnFitsTheLastNumberThroughRemovals)
{
    std::vector<CString> made;
    for (const char *label : {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"})
        made.push_back(subject(label, a));
    CDetailsDataPage &p = subjects();
    CGridCtrl &grid = p.Grid();
    LOGFONT font = grid.GetFont();
    // A tall font makes the difference between one and two digits large enough to show in the
    // column width.
    font.lfHeight = -40;
    grid.SetFont(font);
    p.ShowAll();
    // sa, sb and the nine added here make 11 rows, so the first removal leads to 10 and the second
    // to 9, where the last number loses a digit.
    ASSERT_EQ(grid.GetRowCount(false) - 1, 11);
    // The width left by the removal is read first and then compared with the width after a full
    // reload, which serves as the measure of what is right.
    const auto widthAfterRemoving = [&](const CString &id) {
        document->DeleteItem(id);
        const int width = grid.GetColumnWidth(0);
        p.ReloadRows();
        EXPECT_EQ(width, grid.GetColumnWidth(0));
        return width;
    };
    const int twoDigits = widthAfterRemoving(made[0]);
    const int oneDigit = widthAfterRemoving(made[1]);
    EXPECT_GT(twoDigits, oneDigit);
    // The third removal goes from 9 rows to 8, so the number of digits stays the same and only the
    // larger font can widen the column. A width remembered for one digit in the old font would
    // fail here.
    font.lfHeight = -60;
    grid.SetFont(font);
    EXPECT_GT(widthAfterRemoving(made[2]), oneDigit);
}

// The subject is gone from the document at once, but its row stays in place during the drag and
// its id waits in the set of deferred removals.
TEST_F(PageEvents, RemovalsDuringADragAreDeferred)
{
    subjects().ShowAll();
    subjects().SetDragging(true);
    document->DeleteItem(sb);
    EXPECT_EQ(rows(subjects()), (Rows{"sa", "sb"}));
    EXPECT_EQ(subjects().GetDeferredRemovals().count(sb), 1u);
    subjects().SetDragging(false);
}

// An order event carries the kind of its object as well as its id: 4 is a family and 2 a subject.
// Only the page of that kind may change its order cell.
TEST_F(PageEvents, OrderEventsOfOtherKindsChangeNothing)
{
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency());
    document->SetPackages(packages);
    view->ShowAll();
    // The order must really have been entered, or the empty subject cells below would prove
    // nothing. The package is entered by its code A, and the cell shows its name, Album.
    ASSERT_FALSE(EnterPreOrderCode(*document, CObjectID(4, fa), CString("A"), CString(), CString()).IsEmpty());
    EXPECT_EQ(cell(families(), 1, u"\torder"), "Album");
    EXPECT_EQ(cell(subjects(), 1, u"\torder"), "");
    // A subject with the family's id text would be another object.
    document->RaiseEvent(ObjectOrderChangeEvent(2, fa, CString()));
    EXPECT_EQ(cell(subjects(), 1, u"\torder"), "");
}

// The scan events go out on a channel for the whole application, so the page must decide for
// itself whether they are meant for it. Three cases cover an inactive view, another tab in front,
// and both conditions met.
TEST_F(PageEvents, BarcodesActOnlyWhileViewAndPageAreActive)
{
    view->ShowAll();
    view->SelectTab(0);
    subjects().SelectObject(sa);
    struct Case {
        bool viewActive;
        int tab;
        bool acts;
    };
    const Case cases[] = {{false, 0, false}, {true, 1, false}, {true, 0, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.viewActive) + " tab " + std::to_string(k.tab));
        view->SelectTab(k.tab);
        view->SetActive(k.viewActive);
        // Each round begins with the mark cleared, and the detail and height are emptied again
        // after their checks. Otherwise a value from one round could pass for the effect of the
        // next.
        document->SetRetouchPending(CObjectID(2, sa), false);
        AppChannel().Broadcast(BCRetouchEvent(CString("R")));
        EXPECT_EQ(document->IsRetouchPending(CObjectID(2, sa)), k.acts);
        // The part before the percent sign picks the field and the rest is the value: First is the
        // name of F1. The family check at the end reaches the same field with 1 instead of the
        // name.
        AppChannel().Broadcast(BCDetailsEvent(CString("First%Zed")));
        EXPECT_EQ(cell(subjects(), 1, u"F1"), k.acts ? "Zed" : "");
        document->SetItemDetailValue(sa, CString("F1"), Variant());
        AppChannel().Broadcast(BCHeightEvent(CString("=152")));
        EXPECT_EQ(u8(document->GetItemHeight(sa)).empty(), !k.acts);
        document->SetItemHeight(sa, CString());
    }
    // Active: "-" and an empty text clear the mark, any other text sets it; a height without "="
    // changes nothing.
    for (const auto &[text, mark] :
         std::vector<std::pair<const char *, bool>>{{"x", true}, {"-", false}, {"y", true}, {"", false}}) {
        // View and page are still active from the last case. Setting and clearing alternate, so
        // each clearing text meets a mark that is really set; two in a row would let the second
        // pass without doing anything.
        AppChannel().Broadcast(BCRetouchEvent(CString(text)));
        EXPECT_EQ(document->IsRetouchPending(CObjectID(2, sa)), mark) << text;
    }
    // The loop above left the height empty after its last round, so an empty height here shows
    // that 152 without the equals sign was ignored.
    AppChannel().Broadcast(BCHeightEvent(CString("152")));
    EXPECT_TRUE(document->GetItemHeight(sa).IsEmpty());
    // Families take their scanned details from the family fields.
    view->SelectTab(1);
    // fb is in row 2 of the families page, so the check below also shows that the scan went to the
    // selected family and not to the first one.
    families().SelectObject(fb);
    AppChannel().Broadcast(BCDetailsEvent(CString("1%Ada")));
    EXPECT_EQ(cell(families(), 2, u"F1"), "Ada");
}

TEST_F(PageEvents, SelectionRequestsAnswered)
{
    subjects().ShowAll();
    // Added after the page was shown, sc gets its row from the event and stands in row 3 behind sa
    // and sb.
    const CString sc = subject("sc");
    struct Case {
        std::vector<int> rows;
        int answer;
    };
    // The answer is 0 for no selection, 1 for a single row and 2 for several. The last case
    // selects row 3 before row 1 and still expects sa before sc, so the ids come in row order and
    // not in order of selection.
    const Case cases[] = {{{}, 0}, {{2}, 1}, {{3, 1}, 2}};
    for (const Case &k : cases) {
        // Clearing first keeps the rows of the previous case out of this one.
        subjects().Grid().SetAllRowsSelected(false);
        for (int row : k.rows)
            subjects().Grid().SetRowSelected(row);
        ItemSelectionRequestEvent request;
        document->Broadcast(request);
        EXPECT_TRUE(request.answered);
        EXPECT_EQ(request.answer, k.answer);
        // A single object is returned in id, several in ids, so the answer tells the asker which
        // of the two to read.
        if (k.answer == 1)
            EXPECT_EQ(request.id, sb);
        if (k.answer == 2)
            EXPECT_EQ(request.ids, (EventKeys{sa, sc}));
    }
}

} // namespace

namespace {

// Every data row of the page as text (object, then each cell's text, image and italic flag),
// sorted: rows added by events go to the end, a reload lists them in the document's order.
Rows snapshot(const CDetailsDataPage &p)
{
    Rows out;
    const CGridCtrl &grid = p.Grid();
    for (int row = 1; row < grid.GetRowCount(false); ++row) {
        std::string line = u8(p.GetRowObject(row));
        // Column 0 is left out because it holds the row number, which depends on the order of the
        // rows, and that order may differ between the two pages.
        for (int col = 1; col < grid.GetColumnCount(); ++col)
            line += "|" + u8(grid.GetItemText(row, col)) + "#" + std::to_string(grid.GetItemImage(row, col)) +
                    (grid.GetItemFont(row, col).lfItalic ? "i" : "");
        out.push_back(line);
    }
    // The sorting also serves the set differences in the test below, which need sorted ranges.
    std::sort(out.begin(), out.end());
    return out;
}

// Each step makes one random change through the document, which the shown pages follow by events
// alone. A second view is then told to show the same sources, which rebuilds its rows, and the two
// are compared as sorted text.
TEST_F(PageEvents, EveryPageEqualsAFreshOneAfterRandomChanges)
{
    // The pages to compare with, reloaded before each comparison; a new job initialises both views.
    auto *fresh = new CDetailsDataView(document.get(), window.get());
    ASSERT_TRUE(document->CreateJob(path("random.gqv"), 0, {}, false));
    populate();
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency());
    document->SetPackages(packages);
    // The fixed seed gives the same numbers on each run, so a reported step can be reached again.
    // Plain remainders are used instead of the standard distributions, whose results may differ
    // between libraries.
    std::mt19937 random(20261215);
    // An empty list gives an empty id and draws no number, so the changes test the id before they
    // use it.
    auto pick = [&](const IdList &ids) { return ids.isEmpty() ? CString() : ids.at(int(random() % ids.size())); };
    // One time in four this gives no folder, which makes a subject or family unallocated or puts a
    // folder at the top level.
    auto anyFolder = [&] { return random() % 4 == 0 ? CString() : pick(document->GetFolders()); };
    // Whether `folder` is `under` or below it.
    std::function<bool(const CString &, const CString &)> within = [&](const CString &folder, const CString &under) {
        // The walk goes up from parent to parent until the empty id above the top level. With the
        // starting tree, D below A is found by way of D, B and A. An empty folder gives false, so
        // a move to the top level is allowed.
        for (CString f = folder; !f.IsEmpty(); f = document->GetFolderParent(f))
            if (f == under)
                return true;
        return false;
    };
    // Linking a family to a folder is left out: the page adds the row of a family linked to the shown
    // folder, while the store lists a folder's families by their home folder only.
    int serial = 0;
    // A running number makes each name new, so each rename or value really changes a cell, and a
    // missed event shows as a difference.
    auto name = [&] { return CString(QString("n%1").arg(++serial)); };
    // A failure names the change by its index in this list, counted from 0: 0 adds a subject and 8
    // moves a folder. Inserting an entry shifts those numbers and also alters the whole random
    // sequence, because the index is drawn as a remainder of the list's size.
    const std::vector<std::function<void()>> changes = {
        [&] { document->AddItem(anyFolder(), name(), CDetailsValues()); },
        [&] {
            if (const CString s = pick(document->GetItems()); !s.IsEmpty())
                document->DeleteItem(s);
        },
        [&] {
            if (const CString s = pick(document->GetItems()); !s.IsEmpty())
                document->SetItemHomeFolder(s, anyFolder());
        },
        [&] {
            if (const CString s = pick(document->GetItems()); !s.IsEmpty())
                document->SetItemLabel(s, name());
        },
        [&] {
            const CString s = pick(document->GetItems()), f = pick(document->GetFolders());
            if (s.IsEmpty() || f.IsEmpty())
                return;
            // Linking and unlinking share one entry, and the present state decides which is done,
            // so links are not just piled up over a long run.
            if (document->GetItemFolders(s, f))
                document->RemoveItemFromFolder(s, f);
            else
                document->AddItemToFolder(s, f);
        },
        [&] {
            if (const CString s = pick(document->GetItems()); !s.IsEmpty())
                document->SetItemDetailValue(s, CString("F1"), Variant(name()));
        },
        [&] { document->AddFolder(anyFolder(), name(), CDetailsValues()); },
        [&] {
            // Folders and families are deleted in only one of three draws but added in each draw
            // of their adding entry, so the job does not soon run empty.
            if (const CString f = pick(document->GetFolders()); !f.IsEmpty() && random() % 3 == 0)
                document->DeleteFolder(f);
        },
        [&] {
            const CString f = pick(document->GetFolders()), to = anyFolder();
            // A folder must not move into itself or below itself, such as B under D. That would
            // close a ring of parents, and a walk up to the top level like the one above would not
            // end.
            if (!f.IsEmpty() && !within(to, f))
                document->SetFolderParent(f, to);
        },
        [&] {
            if (const CString f = pick(document->GetFolders()); !f.IsEmpty())
                document->SetFolderName(f, name());
        },
        [&] { document->AddFamily(CString(), anyFolder(), name(), CDetailsValues()); },
        [&] {
            if (const CString f = pick(document->GetFamilies()); !f.IsEmpty() && random() % 3 == 0)
                document->DeleteFamily(f);
        },
        [&] {
            const CString f = pick(document->GetFamilies()), s = pick(document->GetItems());
            if (f.IsEmpty() || s.IsEmpty())
                return;
            if (document->GetFamilyMembers(f).contains(s))
                document->RemoveFamilyMember(f, s);
            else
                document->AddFamilyMember(f, s);
        },
        [&] {
            if (const CString f = pick(document->GetFamilies()); !f.IsEmpty())
                document->SetFamilyName(f, name());
        },
        [&] {
            if (const CString f = pick(document->GetFamilies()); !f.IsEmpty())
                document->SetFamilyDetailValue(f, CString("F1"), Variant(name()));
        },
        [&] {
            if (const CString f = pick(document->GetFolders()); !f.IsEmpty())
                document->SetFolderDetailValue(f, CString("F1"), Variant(name()));
        },
        [&] {
            const DWORD types[] = {1, 2, 4};
            const DWORD type = types[random() % 3];
            // The id is picked from the list that fits the type: 1 for folders, 2 for subjects and
            // 4 for families.
            const CString id = pick(type == 1   ? document->GetFolders()
                                    : type == 2 ? document->GetItems()
                                                : document->GetFamilies());
            if (!id.IsEmpty())
                EnterPreOrderCode(*document, CObjectID(type, id), CString("A"), CString(), CString());
        },
    };
    // Every page shows a random source, chosen again now and then.
    auto chooseSources = [&] {
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab) {
            switch (random() % 5) {
            case 0:
                page(tab).ShowAll();
                break;
            case 1:
                page(tab).ShowUnallocated();
                break;
            case 2:
                // With no folder left the page simply keeps the source it had; the family case
                // below does the same.
                if (const CString f = pick(document->GetFolders()); !f.IsEmpty())
                    page(tab).ShowFolder(f);
                break;
            case 3:
                if (const CString f = pick(document->GetFamilies()); !f.IsEmpty())
                    page(tab).ShowFamily(f);
                break;
            default:
                page(tab).ShowNothing();
                break;
            }
        }
    };
    constexpr int kChanges = 1000;
    // With 1000 steps the sources are chosen 20 times, at steps 0, 50 and so on. In between the
    // pages are not reloaded unless they fail, so small errors in following the events can add up
    // and become visible.
    constexpr int kSourceEvery = 50;
    std::vector<int> failures(changes.size());
    for (int step = 0; step < kChanges; ++step) {
        if (step % kSourceEvery == 0)
            chooseSources();
        const size_t change = random() % changes.size();
        // The comparison below also runs after a refused change, so rows altered by a change that
        // did not take place would be found.
        try {
            changes[change]();
        } catch (...) {
            // A change the store refuses (a subject that is a member already) changes nothing.
        }
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab) {
            CDetailsDataPage &shown = page(tab);
            auto &other = *static_cast<CDetailsDataPage *>(fresh->GetPage(tab));
            // The page's present source is used and not the one chosen earlier, because a page
            // drops a deleted folder by itself. A deleted family is looked up in the document
            // instead; if it is gone, the fresh page shows nothing and the shown page must be
            // empty too.
            if (shown.GetSource() == Source::SourceFolder)
                other.ShowFolder(shown.GetFolderId());
            else if (shown.GetSource() == Source::SourceFamily && document->GetFamilies().contains(shown.GetFamilyId()))
                other.ShowFamily(shown.GetFamilyId());
            else if (shown.GetSource() == Source::SourceAll)
                other.ShowAll();
            else if (shown.GetSource() == Source::SourceUnallocated)
                other.ShowUnallocated();
            else
                other.ShowNothing();
            const Rows now = snapshot(shown), expected = snapshot(other);
            if (now != expected) {
                ++failures[change];
                // Extra holds lines only the shown page has, missing those only the fresh one has.
                // A cell that was not updated appears in both, once with its old and once with its
                // new text; the message prints the first line of each.
                Rows extra, missing;
                std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(),
                                    std::back_inserter(extra));
                std::set_difference(expected.begin(), expected.end(), now.begin(), now.end(),
                                    std::back_inserter(missing));
                ADD_FAILURE() << "step " << step << " change " << change << " tab " << tab
                              << "\n shown: " << (extra.empty() ? "" : extra.front())
                              << "\n fresh: " << (missing.empty() ? "" : missing.front());
                // Reloading brings the failed page back in line, so one missed event is reported
                // once and not again at each of the following steps.
                shown.ReloadRows();
            }
        }
    }
}

} // namespace

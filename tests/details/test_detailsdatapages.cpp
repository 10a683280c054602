// The details data pages over a job file: which rows each source lists on each page (the new-entry
// row, a family alone, the folders page ignoring a family, descendants children first, a subject
// listed twice found at its later row), the search sweep (case, numbers kept, new rows hidden at
// once, a second text cancelling the first, hidden rows still selectable), selection events for
// one row only, select all, and a document error inside a reload.
#include "foundation/events/events.h"
#include "platform/ui/window/messages.h"
#include "tests/details/detailspagestest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace {

using namespace detailspagestest;
using Source = CDetailsDataView::CPage::Source;

class PageRows : public PagesTest {
protected:
    void SetUp() override
    {
        // Folder and label: texts the searches below can tell apart (keys are random).
        GetOptions().DetailsColumns = {{1, true}, {12, true}};
        makeView();
        a = folder("A");
        b = folder("B", a);
        c = folder("C", a);
        d = folder("D", b);
        e = folder("E");
        s1 = subject("s1", a);
        s2 = subject("s2", b);
        s3 = subject("s3");
        s4 = subject("s4", a);
        s5 = subject("s5", c);
        document->AddItemToFolder(s4, c);
        document->SetItemRelatedFolder(s1, c);
        document->SetItemRelatedFolder(s5, c);
        f1 = family("f1", a);
        f2 = family("f2");
        f3 = family("f3", b);
        document->AddFamilyToFolder(f3, a);
        document->AddFamilyMember(f1, s1);
        document->AddFamilyMember(f1, s2);
        view->ShowNothing();
    }

    void show(CDetailsDataPage &p, Source source, const CString &id)
    {
        switch (source) {
        case Source::SourceNothing:
            return p.ShowNothing();
        case Source::SourceAll:
            return p.ShowAll();
        case Source::SourceUnallocated:
            return p.ShowUnallocated();
        case Source::SourceFolder:
            return p.ShowFolder(id);
        case Source::SourceFamily:
            return p.ShowFamily(id);
        }
    }

    // Runs the posted search steps until none is left.
    static void finishSweep()
    {
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
    }
    static std::vector<int> heights(const CDetailsDataPage &p)
    {
        std::vector<int> out;
        for (int row = 1; row < p.Grid().GetRowCount(false); ++row)
            out.push_back(p.Grid().GetRowHeight(row) > 0 ? 1 : 0);
        return out;
    }

    CString a, b, c, d, e, s1, s2, s3, s4, s5, f1, f2, f3;
};

// The rows in groups: each group in any order (the store orders by its random ids), the groups in
// the order given.
using Groups = std::vector<Rows>;
Groups grouped(Rows rows, const Groups &like)
{
    Groups out;
    size_t at = 0;
    for (const Rows &group : like) {
        Rows part(rows.begin() + long(std::min(at, rows.size())),
                  rows.begin() + long(std::min(at + group.size(), rows.size())));
        std::sort(part.begin(), part.end());
        out.push_back(part);
        at += group.size();
    }
    if (at < rows.size())
        out.push_back(Rows(rows.begin() + long(at), rows.end()));
    return out;
}

TEST_F(PageRows, SourcesOfEveryPage)
{
    struct Case {
        int tab;
        Source source;
        const char *id;
        Groups rows;
        bool newRow;
    };
    const Case cases[] = {
        {0, Source::SourceNothing, "", {}, false},
        {0, Source::SourceAll, "", {{"s1", "s2", "s3", "s4", "s5"}}, true},
        {0, Source::SourceUnallocated, "", {{"s3"}}, true},
        // The folder's subjects, then those related to it: s5 is both and has two rows.
        {0, Source::SourceFolder, "C", {{"s4", "s5"}, {"s1", "s5"}}, true},
        {0, Source::SourceFamily, "f1", {{"s1", "s2"}}, true},
        {1, Source::SourceNothing, "", {}, false},
        {1, Source::SourceAll, "", {{"f1", "f2", "f3"}}, true},
        {1, Source::SourceUnallocated, "", {{"f2"}}, true},
        // The families whose home folder it is.
        {1, Source::SourceFolder, "A", {{"f1"}}, true},
        {1, Source::SourceFamily, "f2", {{"f2"}}, false},
        {2, Source::SourceNothing, "", {}, false},
        {2, Source::SourceAll, "", {{"A", "B", "C", "D", "E"}}, true},
        {2, Source::SourceUnallocated, "", {{"A", "E"}}, true},
        // Children first, then each child's subtree; not the folder itself.
        {2, Source::SourceFolder, "A", {{"B", "C"}, {"D"}}, true},
        {2, Source::SourceFolder, "D", {}, true},
    };
    std::map<std::string, CString> ids;
    for (const auto &[id, name] : names)
        ids[name] = id;
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.tab) + " source " + std::to_string(k.source) + " " + k.id);
        CDetailsDataPage &p = page(k.tab);
        show(p, k.source, ids[k.id]);
        EXPECT_EQ(grouped(rows(p), k.rows), k.rows);
        EXPECT_EQ(p.Grid().IsNewRowShown(), k.newRow);
        // Row numbers 1, 2, 3, ... in column 0.
        for (int row = 1; row < p.Grid().GetRowCount(false); ++row)
            EXPECT_EQ(p.Grid().GetItemText(row, 0), CString(QString::number(row)));
        if (k.newRow) {
            EXPECT_TRUE(p.GetRowObject(p.Grid().GetRowCount() - 1).IsEmpty());
        }
    }
}

TEST_F(PageRows, FoldersPageIgnoresAFamilyAndASubjectListedTwiceIsFoundLater)
{
    folders().ShowAll();
    folders().ShowFamily(f1);
    EXPECT_EQ(folders().GetSource(), Source::SourceAll);
    EXPECT_EQ(rows(folders()), (Rows{"A", "B", "C", "D", "E"}));

    subjects().ShowFolder(c);
    const Rows listed = rows(subjects());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "s5"), 2);
    // The later of its two rows.
    EXPECT_EQ(subjects().FindRow(s5), int(std::find(listed.rbegin(), listed.rend(), "s5").base() - listed.begin()));
    EXPECT_EQ(listed[size_t(subjects().FindRow(s4) - 1)], "s4");
    EXPECT_EQ(subjects().FindRow(s3), -1);
}

TEST_F(PageRows, SearchIgnoresCaseKeepsNumbersAndHidesNewRowsAtOnce)
{
    subjects().ShowAll();
    subjects().SetSearchText(CString("S2"));
    finishSweep();
    EXPECT_EQ(heights(subjects()), (std::vector<int>{0, 1, 0, 0, 0}));
    subjects().SetSearchText(CString("s"));
    finishSweep();
    EXPECT_EQ(heights(subjects()), (std::vector<int>{1, 1, 1, 1, 1}));
    // Column 0 is not searched: "3" matches s3 alone, not the row numbered 3.
    subjects().SetSearchText(CString("3"));
    finishSweep();
    EXPECT_EQ(heights(subjects()), (std::vector<int>{0, 0, 1, 0, 0}));
    // Rows keep their numbers while hidden.
    EXPECT_EQ(subjects().Grid().GetItemText(5, 0), CString("5"));

    const CString s6 = subject("s6");
    const CString s33 = subject("s33");
    EXPECT_EQ(heights(subjects()), (std::vector<int>{0, 0, 1, 0, 0, 0, 1}));

    // A hidden row is still reached by SelectObject.
    subjects().SelectObject(s6);
    EXPECT_EQ(subjects().GetSelectedObjectIds(), IdList{s6});
    (void)s33;

    subjects().SetSearchText(CString());
    EXPECT_EQ(heights(subjects()), (std::vector<int>(7, 1)));
}

TEST_F(PageRows, ASecondTextCancelsTheFirstSweep)
{
    // Enough rows that a sweep needs several steps.
    for (int i = 0; i < 3000; ++i)
        document->AddItem(CString(), CString(QString("n%1").arg(i)), CDetailsValues());
    subjects().ShowAll();
    const int rowsNow = subjects().Grid().GetRowCount(false) - 1;
    subjects().SetSearchText(CString("n1"));
    // One step of the first sweep only.
    QCoreApplication::sendPostedEvents(&subjects());
    subjects().SetSearchText(CString("n2"));
    finishSweep();
    int shown = 0;
    for (int row = 1; row <= rowsNow; ++row) {
        const bool matches = subjects()
                                 .Grid()
                                 .GetItemText(row, subjects().GetColumn(CString(u"\tlabel")))
                                 .qstring()
                                 .contains(QLatin1String("n2"));
        EXPECT_EQ(subjects().Grid().GetRowHeight(row) > 0, matches) << row;
        shown += matches;
    }
    EXPECT_EQ(shown, 1111);
}

// Counts the selection events of each kind.
class SelectionEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *item = EventAs<ItemSelectEvent>(event))
            seen.push_back("item " + u8(item->id));
        else if (auto *family = EventAs<FamilySelectEvent>(event))
            seen.push_back("family " + u8(family->id));
        else if (auto *folder = EventAs<FolderSelectEvent>(event))
            seen.push_back("folder " + u8(folder->id));
        return 0;
    }
    std::vector<std::string> seen;
};

TEST_F(PageRows, SelectionEventsForOneRowOnly)
{
    SelectionEvents events;
    document->Attach(&events);
    view->ShowAll();
    for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab) {
        SCOPED_TRACE(tab);
        CDetailsDataPage &p = page(tab);
        view->SelectTab(tab);
        window->activateWindow();
        QCoreApplication::processEvents();
        events.seen.clear();
        CGridCtrl &grid = p.Grid();
        CRect first, second;
        grid.GetCellRect(1, 1, first);
        grid.GetCellRect(2, 1, second);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(first.left + 3, (first.top + first.bottom) / 2));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(second.left + 3, (second.top + second.bottom) / 2));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(second.left + 3, (second.top + second.bottom) / 2));
        const char *kinds[] = {"item ", "family ", "folder "};
        const std::string one = kinds[tab] + u8(p.GetRowObject(1));
        EXPECT_EQ(events.seen, (std::vector<std::string>{one, one}));
    }
    document->Detach(&events);
}

TEST_F(PageRows, SelectAllOnlyWhileActiveAndListing)
{
    auto update = [](CDetailsDataPage &p) {
        ui::CmdUI cmd(CDetailsDataPage::ID_SELECT_ALL);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        const bool handled = p.OnCmdMsg(CDetailsDataPage::ID_SELECT_ALL, call);
        return std::make_pair(handled, cmd.enabled);
    };
    view->ShowAll();
    view->SelectTab(0);
    EXPECT_EQ(update(subjects()), std::make_pair(true, true));
    // The inactive page passes the update on.
    EXPECT_FALSE(update(families()).first);
    view->OnCmdMsg(CDetailsDataPage::ID_SELECT_ALL);
    EXPECT_EQ(subjects().GetSelectedObjectIds().size(), 5);
    EXPECT_TRUE(families().GetSelectedObjectIds().isEmpty());
    subjects().ShowNothing();
    EXPECT_EQ(update(subjects()), std::make_pair(true, false));
}

TEST_F(PageRows, DocumentErrorsLeaveDrawingOnAndTheCursorBack)
{
    // A reload whose fill fails (the store does not know the family): the rows made so far stay.
    EXPECT_ANY_THROW(families().ShowFamily(CString("no such family")));
    EXPECT_TRUE(families().Grid().IsRedrawOn());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A bracket whose end fails: the event source drops the error, the grid draws again.
    GetOptions().DetailsColumns = {{2, true}};
    families().BuildColumns();
    families().ShowAll();
    families().SetOwnChange(true);
    document->DeleteFamily(f2);
    families().SetOwnChange(false);
    ASSERT_GT(families().FindRow(f2), 0);
    document->RaiseEvent(FamilyMultipleBeginEvent());
    EXPECT_FALSE(families().Grid().IsRedrawOn());
    document->RaiseEvent(FamilyMultipleEndEvent());
    EXPECT_TRUE(families().Grid().IsRedrawOn());

    families().ShowAll();
    EXPECT_EQ(rows(families()), (Rows{"f1", "f3"}));
}

} // namespace

// The data pages' delete and duplicate over a job file: the question of each page and source with
// its answer Yes or No, the commands disabled where a page has nothing to ask, a store error at the
// second of three deletions (the first row gone, the others kept, the own-change flag cleared, one
// report), and duplicates keeping home folder, parent or set and details, selected afterwards.
#include "filestore/documentgqv.h"
#include "foundation/errors/myexception.h"
#include "tests/details/detailspagestest.h"

#include <QTest>

namespace {

using namespace detailspagestest;
using Source = CDetailsDataView::CPage::Source;

// The job file store, failing the n-th subject deletion.
class FailingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // Counts the call before comparing, so the first deletion is number 1 and a failAt of 0
    // matches none. The throw comes before the base call, so the subject whose turn fails is still
    // in the store.
    void DeleteItem(const CString &subjectId) override
    {
        if (++deletions == failAt)
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        CTheDocumentGQV::DeleteItem(subjectId);
    }
    // Static because the registered factory builds the store for the document and the tests hold
    // no pointer to it. Both values outlive a test, which is why SetUp sets them back to 0.
    static inline int deletions = 0;
    static inline int failAt = 0;
};

// Runs the page tests on a document of store kind 2, which is registered for the time of each test
// to build a FailingStore.
class PageCommands : public PagesTest {
protected:
    void SetUp() override
    {
        // The kind is registered before the document that asks for it is made. The value returned
        // is kept so that TearDown can register it again.
        m_kind = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) -> std::unique_ptr<CTheDocumentImpl> {
                    return std::make_unique<FailingStore>(owner);
                },
                {},
                {}});
        // The listener moves from the old document to the new one, detached first because the
        // assignment destroys the old document.
        document->Detach(&events);
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        FailingStore::deletions = 0;
        FailingStore::failAt = 0;
        GetOptions().DetailsColumns = {{12, true}};
        // The view is built only after the document has been replaced, so it does not start out on
        // the one just destroyed.
        makeView();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        room = folder("Room");
        sub = folder("Sub", room);
        ann = subject("Ann", room);
        ben = subject("Ben", room);
        cat = subject("Cat", room);
        cole = family("Cole", room);
        dunn = family("Dunn");
        // Ann and Ben are in both the folder Room and the family Cole, so a removal from one can
        // be told from a deletion out of the job.
        document->AddFamilyMember(cole, ann);
        document->AddFamilyMember(cole, ben);
        // A member of its home folder too, so that removing it from the folder shows.
        document->AddFamilyToFolder(cole, room);
        // Kept last, so that the state restoreJob brings back holds all the objects made above.
        keepJob();
    }
    void TearDown() override
    {
        // The window goes before the document its pages work on, and the store kind is put back
        // once no document of this test is left.
        window.reset();
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_kind);
    }

    static int tabOf(DetailsLevel level)
    {
        // The same tab numbers stand in the case tables below: 0 subjects, 1 families, 2 folders.
        return level == DetailsLevel::Subjects ? 0 : level == DetailsLevel::Families ? 1 : 2;
    }
    // Fills the page first and then brings its tab to the front, since a grid on a hidden tab
    // cannot take the keyboard focus that update() gives it. The id counts only for a folder or a
    // family.
    void show(CDetailsDataPage &p, Source source, const CString &id)
    {
        if (source == Source::SourceAll)
            p.ShowAll();
        else if (source == Source::SourceFolder)
            p.ShowFolder(id);
        else if (source == Source::SourceFamily)
            p.ShowFamily(id);
        else
            p.ShowNothing();
        view->SelectTab(tabOf(p.GetLevel()));
    }
    // The update of `id` on the page with the grid focused: handled and enabled.
    std::pair<bool, bool> update(CDetailsDataPage &p, UINT id)
    {
        // Saving shows a busy window that takes the activation away.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        p.Grid().setFocus();
        // Both halves of the result matter: {true, false} is a command the page knows but
        // disables, while a first value of false would mean that the page does not answer for it.
        ui::CmdUI cmd(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        const bool handled = p.OnCmdMsg(id, call);
        return {handled, cmd.enabled};
    }

    CString room, sub, ann, ben, cat, cole, dunn;

private:
    CTheDocument::StoreKind m_kind;
};

// Each case is answered No and then Yes. The No pass must leave the job as it was, so the Yes pass
// meets the same first row without a restore in between.
TEST_F(PageCommands, DeleteAsksThePagesQuestionAndActsOnYes)
{
    struct Case {
        const char *name;
        int tab;
        Source source;
        CString *shown;
        const char *question;
        // Evaluated after the answer and, for Yes, again after reopening. The lambdas capture by
        // reference and so read the document's state at the time of the call.
        std::function<bool(const CString &)> done; // the object of the first row changed in the job
    };
    const Case cases[] = {
        {"families of all", 1, Source::SourceAll, nullptr, "Are you sure you want to delete these families?",
         [&](const CString &id) { return !document->FamilyExists(id); }},
        {"families of a folder", 1, Source::SourceFolder, &room,
         "Are you sure you want to remove these families from the folder?",
         [&](const CString &id) {
             // Removing is not deleting: the family stays in the job but leaves the folder, and as
             // Room was its home folder too, the home becomes empty.
             return document->FamilyExists(id) && !document->IsFamilyInFolder(id, room) &&
                    document->GetFamilyHomeFolder(id).IsEmpty();
         }},
        {"folders of all", 2, Source::SourceAll, nullptr, "Are you sure you want to delete these folders?",
         [&](const CString &id) { return !document->GetFolders().contains(id); }},
        {"subjects of all", 0, Source::SourceAll, nullptr, "Are you sure you want to delete these subjects?",
         [&](const CString &id) { return !document->ItemExists(id); }},
        {"subjects of a folder", 0, Source::SourceFolder, &room,
         "Are you sure you want to remove these subjects from the folder?",
         [&](const CString &id) {
             return document->ItemExists(id) && !document->GetFolderItems(room).contains(id) &&
                    document->GetItemHomeFolder(id).IsEmpty();
         }},
        {"subjects of a family", 0, Source::SourceFamily, &cole,
         "Are you sure you want to remove these subjects from the family?",
         [&](const CString &id) { return document->ItemExists(id) && !document->GetFamilyMembers(cole).contains(id); }},
    };
    for (const Case &c : cases) {
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.name) + (answer == IDYES ? " yes" : " no"));
            CDetailsDataPage &p = page(c.tab);
            show(p, c.source, c.shown ? *c.shown : CString());
            const size_t before = rows(p).size();
            p.Grid().SetSelectedRows(1, 1);
            // The id is read before the key press, because after a Yes row 1 holds another object
            // or none.
            const CString first = p.GetRowObject(1);
            EXPECT_EQ(update(p, CDetailsDataPage::ID_DELETE), std::make_pair(true, true));
            // Emptied so that the count below covers only the boxes this one key press brings up.
            prompter.boxes.clear();
            prompter.answers = {answer};
            QTest::keyClick(&p.Grid(), Qt::Key_Delete);
            ASSERT_EQ(prompter.boxes.size(), 1u);
            EXPECT_EQ(prompter.boxes[0].text, CString(c.question));
            // The mask leaves only the button set to compare, so an icon or default button flag
            // does not matter.
            EXPECT_EQ(prompter.boxes[0].flags & MB_TYPEMASK, UINT(MB_YESNO));
            EXPECT_EQ(c.done(first), answer == IDYES);
            EXPECT_EQ(rows(p).size(), answer == IDYES ? before - 1 : before);
            // Checked for both answers: the flag must not stay set after a No either.
            EXPECT_FALSE(p.IsOwnChange());
            if (answer == IDYES) {
                EXPECT_TRUE(document->IsModified());
                // The path is taken while the job is open, for use after it has been closed.
                const CString file = document->GetJobPath();
                ASSERT_TRUE(document->SaveJob());
                ASSERT_TRUE(document->CloseJob());
                ASSERT_TRUE(document->OpenJob(file, 0));
                EXPECT_TRUE(c.done(first)) << "after save and reopen";
                // The deletion has been saved by now, so the kept job is brought back for the next
                // case to find its rows.
                restoreJob();
            }
        }
    }
}

TEST_F(PageCommands, DeleteIsDisabledWherePagesHaveNothingToAsk)
{
    struct Case {
        const char *name;
        int tab;
        Source source;
        CString *shown;
    };
    for (const Case &c : {Case{"a family alone", 1, Source::SourceFamily, &cole},
                          Case{"folders of a folder", 2, Source::SourceFolder, &room}}) {
        SCOPED_TRACE(c.name);
        CDetailsDataPage &p = page(c.tab);
        show(p, c.source, *c.shown);
        const Rows before = rows(p);
        // With no rows the command could be disabled for want of a selection, and the case would
        // prove nothing about the source.
        ASSERT_FALSE(before.empty());
        p.Grid().SetSelectedRows(1, 1);
        EXPECT_EQ(update(p, CDetailsDataPage::ID_DELETE), std::make_pair(true, false));
        EXPECT_EQ(update(p, CDetailsDataPage::ID_DELETE_ALSO_IMAGES), std::make_pair(true, false));
        prompter.boxes.clear();
        // The key is pressed although the command is disabled, to show that the keyboard does not
        // get round the update state.
        QTest::keyClick(&p.Grid(), Qt::Key_Delete);
        EXPECT_TRUE(prompter.boxes.empty());
        EXPECT_EQ(rows(p), before) << "no row leaves that would come back";
        EXPECT_FALSE(document->IsModified());
    }
    // Nothing selected: nothing asked.
    show(subjects(), Source::SourceAll, CString());
    EXPECT_EQ(update(subjects(), CDetailsDataPage::ID_DELETE), std::make_pair(true, false));
    QTest::keyClick(&subjects().Grid(), Qt::Key_Delete);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(PageCommands, AStoreErrorPartWayKeepsTheRowsOfWhatStays)
{
    show(subjects(), Source::SourceAll, CString());
    subjects().Grid().SetSelectedRows(1, 3);
    // Rows 1 to 3 are Ann, Ben and Cat. Ann's deletion is call 1 and succeeds, Ben's is call 2 and
    // throws, and Cat must then stay as well.
    FailingStore::failAt = 2;
    prompter.boxes.clear();
    prompter.answers = {IDYES};
    QTest::keyClick(&subjects().Grid(), Qt::Key_Delete);
    ASSERT_EQ(prompter.boxes.size(), 2u) << "the question and one report";
    EXPECT_EQ(prompter.boxes[1].flags & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_FALSE(subjects().IsOwnChange());
    EXPECT_FALSE(document->ItemExists(ann));
    EXPECT_EQ(rows(subjects()), (Rows{"Ben", "Cat"}));
    // The flag is clear: a subject added elsewhere is listed.
    subject("Dan");
    EXPECT_EQ(rows(subjects()), (Rows{"Ben", "Cat", "Dan"}));
}

TEST_F(PageCommands, DuplicatesKeepHomeAndDetailsAndAreSelected)
{
    CDetailsValues details;
    // Only Ann gets details, so the value found in the first copy further down can have come from
    // her alone.
    details.Set(CString("F1"), Variant(CString("x")));
    document->SetItemDetails(ann, details);
    const CString set = document->AddFamilySet(CString("Set"));
    named(document->AddFamily(set, room, CString("InSet"), CDetailsValues()), "InSet");
    show(subjects(), Source::SourceFolder, room);
    subjects().Grid().SetSelectedRows(1, 2);
    subjects().OnCmdMsg(CDetailsDataPage::ID_DUPLICATE);
    const IdList all = document->GetFolderItems(room);
    // Ann, Ben and Cat plus the copies of the two selected rows make 5.
    ASSERT_EQ(all.size(), 5);
    // The selection has moved from the originals to the copies, which gives the test the new ids.
    const IdList selected = subjects().GetSelectedObjectIds();
    ASSERT_EQ(selected.size(), 2);
    for (const CString &copy : selected) {
        EXPECT_FALSE(copy == ann || copy == ben);
        EXPECT_EQ(document->GetItemHomeFolder(copy), room);
        EXPECT_EQ(document->GetItemLabel(copy), CString());
        EXPECT_FALSE(document->GetFamilyMembers(cole).contains(copy)) << "memberships are not copied";
    }
    EXPECT_EQ(Variant(document->GetItemDetails(selected[0]).Get(CString("F1"))), Variant(CString("x")));
    EXPECT_EQ(rows(subjects()).size(), 5u);

    show(families(), Source::SourceFolder, room);
    // Selects the whole page, Cole and InSet. Only InSet belongs to the set, so the set grows from
    // 1 to 2.
    families().Grid().SetSelectedRows(1, rows(families()).size());
    families().OnDuplicate();
    EXPECT_EQ(document->GetFamiliesInSet(set).size(), 2) << "a copy stays in its set";
    show(folders(), Source::SourceAll, CString());
    // Sub is Room's only child folder, so a copy with the same parent makes 2.
    folders().SelectObject(sub);
    folders().OnDuplicate();
    EXPECT_EQ(document->GetChildFolders(room).size(), 2) << "a copy keeps its parent";
    EXPECT_TRUE(document->IsModified());
    const CString file = document->GetJobPath();
    ASSERT_TRUE(document->SaveJob());
    ASSERT_TRUE(document->CloseJob());
    // The ids in `selected` are used again after this, so the copies must also keep their ids
    // through saving and reopening.
    ASSERT_TRUE(document->OpenJob(file, 0));
    EXPECT_EQ(document->GetFolderItems(room).size(), 5);
    EXPECT_EQ(Variant(document->GetItemDetails(selected[0]).Get(CString("F1"))), Variant(CString("x")));
    EXPECT_EQ(document->GetFamiliesInSet(set).size(), 2);
    EXPECT_EQ(document->GetChildFolders(room).size(), 2);
}

} // namespace

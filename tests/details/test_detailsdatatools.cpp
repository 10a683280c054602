// The data pages' retouching mark, home folder, responsible member, change case, unique keys and
// copy key over a job file: the rules of each command and where it is handled, the change case
// dialog answered by a double, the multiple-change end event and the grid's drawing after a store
// error part way, and every edit making the saved job modified and surviving save and reopen.
#include "details/dialogs/detailschangecasedlg.h"
#include "filestore/documentgqv.h"
#include "foundation/events/events.h"
#include "foundation/errors/myexception.h"
#include "model/details/detailvalue.h"
#include "tests/details/detailseditingtest.h"

#include <QRegularExpression>
#include <functional>

namespace {

using namespace detailseditingtest;

// The tests send commands by number through OnCmdMsg, so these values must equal the ones the
// pages handle; a changed number shows up as a command left unhandled.
enum : UINT {
    ID_SET_HOME_FOLDER = 34003,
    ID_SET_RESPONSIBLE = 34010,
    ID_COPY_KEY = 34922,
    ID_RETOUCHING = 35249,
    ID_CHANGE_CASE = 35316,
    ID_UNIQUE_KEYS = 35402,
};

// The job file store, failing the n-th subject detail value or key written.
class FailingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // The count comes before the base call, so a write chosen to fail never reaches the job, while
    // the writes before it stay stored.
    void SetItemDetailValue(const CString &subjectId, const CString &fieldId, const VARIANT &value) override
    {
        failOnCount();
        CTheDocumentGQV::SetItemDetailValue(subjectId, fieldId, value);
    }
    void AssignItemKey(const CString &subjectId, const CString &key) override
    {
        failOnCount();
        CTheDocumentGQV::AssignItemKey(subjectId, key);
    }
    // The counter is raised before it is compared, so failAt 0 never matches and turns failing
    // off. With failAt 2 the first write passes, the second throws and a third would pass again.
    static void failOnCount()
    {
        if (++writes == failAt)
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    }
    // Static because the store is created inside the document by the registered factory and the
    // tests hold no pointer to it. The values outlive a test, so SetUp sets both back to 0.
    static inline int writes = 0;
    static inline int failAt = 0;
};

// The multiple-change begin and end events the document raises, as "begin" and "end".
class Brackets : public EventSink {
public:
    // Events of the three levels are folded into the same two words, so a test can check order and
    // pairing without regard to the page that ran the command.
    int OnEvent(EventSource *, Event &event) override
    {
        if (EventAs<ItemMultipleBeginEvent>(event) || EventAs<FamilyMultipleBeginEvent>(event) ||
            EventAs<FolderMultipleBeginEvent>(event))
            seen.push_back("begin");
        if (EventAs<ItemMultipleEndEvent>(event) || EventAs<FamilyMultipleEndEvent>(event) ||
            EventAs<FolderMultipleEndEvent>(event))
            seen.push_back("end");
        return 0;
    }
    // Grows over the whole test; clear it just before the step whose events are to be compared.
    std::vector<std::string> seen;
};

// The change case dialog's double: OK with the field and case given, or Cancel.
class ChangeCaseAnswer {
public:
    // Installs itself as the dialog's runner and keeps the one it replaces. The lambda holds
    // `this` and reads ok, field and mode when the command runs, so a test can change the answer
    // between two commands, but the object must stay where it is.
    ChangeCaseAnswer()
        : m_previous(SetChangeCaseRunner([this](CTheDocument &, DetailsLevel level, QWidget *) {
              // Recorded before the OK or Cancel decision, so a cancelled dialog also counts as
              // asked.
              levels.push_back(level);
              if (!ok)
                  return false;
              // The field's name is stored in upper case, so "phone" becomes "PHONE" and a test
              // may spell the name in any case.
              GetChangeCaseChoice().LastChangeCaseField = CString(field).MakeUpper();
              GetChangeCaseChoice().LastChangeCaseMode = mode;
              return true;
          }))
    {
    }
    // Both the runner and the remembered choice are global. Left as they are, the next test would
    // call into a destroyed object or start from this test's field and mode.
    ~ChangeCaseAnswer()
    {
        SetChangeCaseRunner(m_previous);
        GetChangeCaseChoice() = ChangeCaseChoice();
    }

    bool ok = true;
    const char *field = "Note";
    int mode = ChangeCaseChoice::Upper;
    std::vector<DetailsLevel> levels;

private:
    // Declared last, so the answer's other members are already constructed when the initialiser
    // installs the runner.
    ChangeCaseRunner m_previous;
};

// Runs the editing fixture over a document whose store can be told to fail. The fixture holds Ann
// and Ben at home in A, Cat without a home, and the family Cole, at home in A, with Ann and Ben as
// members.
class DataTools : public EditingTest {
protected:
    // The store kind must be registered before the document of that kind is made, and the document
    // must be exchanged before EditingTest::SetUp runs, so that what the base sets up belongs to
    // the new document.
    void SetUp() override
    {
        m_kind = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) -> std::unique_ptr<CTheDocumentImpl> {
                    return std::make_unique<FailingStore>(owner);
                },
                {},
                {}});
        // The sink leaves the old document before that one is destroyed by the assignment, and is
        // then attached to its successor.
        document->Detach(&events);
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        document->Attach(&brackets);
        // Reset before the base's set-up, so a failAt left by an earlier test cannot make the
        // writes of this set-up throw.
        FailingStore::writes = 0;
        FailingStore::failAt = 0;
        EditingTest::SetUp();
        roomA = folder("A");
        roomB = folder("B");
        ann = subject("Ann", roomA);
        ben = subject("Ben", roomA);
        cat = subject("Cat");
        cole = family("Cole", roomA);
        document->AddFamilyMember(cole, ann);
        document->AddFamilyMember(cole, ben);
    }
    // The window goes first, while the document it shows still exists. The store kind is put back
    // last, when no document made from the replacement is left.
    void TearDown() override
    {
        window.reset();
        document->Detach(&brackets);
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_kind);
    }

    // Routes the command to the page as the view does: true when the page handled it.
    static bool run(CDetailsDataPage &p, UINT id) { return p.OnCmdMsg(id); }
    // The update of `id` on the page: handled and enabled.
    static std::pair<bool, bool> update(CDetailsDataPage &p, UINT id)
    {
        // Asks the way a menu does, without running the command. The first result tells whether
        // the page took the question, the second whether the command may be used; a page can well
        // answer true and false. When the first is false, the second says nothing about the page.
        ui::CmdUI cmd(id);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &cmd};
        const bool handled = p.OnCmdMsg(id, call);
        return {handled, cmd.enabled};
    }
    void select(CDetailsDataPage &p, const std::vector<CString> &ids)
    {
        // The old selection is dropped first, so an empty list means no selected row. The ids must
        // be listed on the page already, because FindRow gives -1 for an object that is not.
        p.Grid().SetAllRowsSelected(false);
        for (const CString &id : ids)
            p.Grid().SetRowSelected(p.FindRow(id), true);
    }
    bool retouch(const CString &subjectId) { return document->IsRetouchPending(CObjectID(2, subjectId)); }
    // S1 is the id of the field that the change case answer names "Note"; the text is read from
    // the document, not from the page's cell.
    CString note(const CString &subjectId) { return DetailValueToText(document->GetItemDetailValue(subjectId, CString("S1"))); }
    void setNote(const CString &subjectId, const char16_t *text)
    {
        document->SetItemDetailValue(subjectId, CString("S1"), Variant(CString(text)));
    }

    CString roomA, roomB, ann, ben, cat, cole;
    Brackets brackets;
    // As a member it is in place before SetUp and for the whole test, so no change case command
    // opens the real dialog. Unless a test says otherwise it answers OK, "Note", upper case.
    ChangeCaseAnswer answer;

private:
    CTheDocument::StoreKind m_kind;
};

// Each subject flips by its own mark and the selection is not brought to one common state. With
// Ben alone marked, running the command on all three gives true, false, true, and a second run
// gives false, true, false again.
TEST_F(DataTools, RetouchingTurnsEachSelectedSubjectOverByItsOwnMark)
{
    subjects().ShowAll();
    document->SetRetouchPending(CObjectID(2, ben), true, 0);
    struct Case {
        const char *what;
        std::vector<CString> selected;
        std::vector<bool> afterOnce; // Ann, Ben, Cat
    } cases[] = {
        {"one subject", {ann}, {true, true, false}},
        {"a mixed selection", {ann, ben, cat}, {true, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case. The second run brings this state back, so the cases do not
        // build on each other.
        const std::vector<bool> before{retouch(ann), retouch(ben), retouch(cat)};
        select(subjects(), c.selected);
        // The command acts on a selection of three here, although its update enables it for one
        // row only; the limit lies in the update, not in the command.
        ASSERT_TRUE(run(subjects(), ID_RETOUCHING));
        EXPECT_EQ((std::vector<bool>{retouch(ann), retouch(ben), retouch(cat)}), c.afterOnce);
        ASSERT_TRUE(run(subjects(), ID_RETOUCHING));
        EXPECT_EQ((std::vector<bool>{retouch(ann), retouch(ben), retouch(cat)}), before) << "back to the first state";
    }
}

// In the disabled cases the page still reports the update as handled, so the question does not
// travel on to another command target.
TEST_F(DataTools, RetouchingIsEnabledForExactlyOneRowOfAnOpenJob)
{
    subjects().ShowAll();
    select(subjects(), {ann});
    EXPECT_EQ(update(subjects(), ID_RETOUCHING), std::make_pair(true, true));
    select(subjects(), {ann, ben});
    EXPECT_EQ(update(subjects(), ID_RETOUCHING), std::make_pair(true, false));
    select(subjects(), {});
    EXPECT_EQ(update(subjects(), ID_RETOUCHING), std::make_pair(true, false));
}

// The page takes the new home from the folder it is listing, so each case lists B first. Ann and
// Fay come from home A and keep it as a plain membership; Dan had no home, so no membership in A
// may appear.
TEST_F(DataTools, SetHomeFolderOnTheSubjectsPage)
{
    const CString dan = subject("Dan");
    const CString eve = subject("Eve", roomB);
    const CString fay = subject("Fay", roomA);
    // Each is listed in B: as a member, by its home, or by a relationship.
    document->AddItemToFolder(ann, roomB);
    document->AddItemToFolder(dan, roomB);
    // Fay is listed in B through this relationship alone. Once B is her home she is a member
    // there, and the relationship must be gone.
    document->SetItemFolderRelationship(fay, roomB, CString("Sister"));
    struct Case {
        const char *what;
        CString subject;
        bool memberOfA; // afterwards
        bool relatedToB;
    } cases[] = {
        {"home A becomes B, A kept as a membership", ann, true, false},
        {"no home: B is set and nothing else", dan, false, false},
        {"a relationship with B gives way to the membership", fay, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        subjects().ShowFolder(roomB);
        ASSERT_GT(subjects().FindRow(c.subject), 0);
        select(subjects(), {c.subject});
        EXPECT_EQ(update(subjects(), ID_SET_HOME_FOLDER), std::make_pair(true, true));
        ASSERT_TRUE(run(subjects(), ID_SET_HOME_FOLDER));
        EXPECT_EQ(document->GetItemHomeFolder(c.subject), roomB);
        EXPECT_EQ(document->GetItemFolders(c.subject, roomA), c.memberOfA);
        EXPECT_TRUE(document->GetItemFolders(c.subject, roomB));
        EXPECT_EQ(document->HasItemFolderRelationship(c.subject, roomB), c.relatedToB);
        // The row is looked up again, because the change of home may have moved the subject within
        // the list.
        const int row = subjects().FindRow(c.subject);
        EXPECT_EQ(cell(subjects(), row, DetailsColumnKey::Folder), "B") << "the page follows the document's events";
        EXPECT_EQ(image(subjects(), row, DetailsColumnKey::Folder), int(CDetailsDataPage::ImageDiamond));
    }

    // Home already B: nothing is written.
    saveJob();
    // The job was saved just before, so IsModified tells whether this command wrote anything.
    subjects().ShowFolder(roomB);
    select(subjects(), {eve});
    ASSERT_TRUE(run(subjects(), ID_SET_HOME_FOLDER));
    EXPECT_FALSE(document->IsModified());
    EXPECT_FALSE(document->GetItemFolders(eve, roomA));

    // Without a listed folder: disabled, and the command does nothing.
    subjects().ShowAll();
    // With all subjects listed there is no folder to take as home, so Cat stays without one
    // although her row is selected.
    select(subjects(), {cat});
    EXPECT_EQ(update(subjects(), ID_SET_HOME_FOLDER), std::make_pair(true, false));
    ASSERT_TRUE(run(subjects(), ID_SET_HOME_FOLDER));
    EXPECT_TRUE(document->GetItemHomeFolder(cat).IsEmpty());
    EXPECT_FALSE(document->IsModified());
}

TEST_F(DataTools, SetHomeFolderOnTheFamiliesPage)
{
    // The job file lists a folder's home families only: each already has the folder as its home, so
    // the command keeps every family where it is and the saved job unmodified.
    const CString eng = family("Eng", roomB);
    // Gives Cole a membership in B, to show that this neither lists the family there nor lets the
    // command on Eng touch Cole's home.
    document->AddFamilyToFolder(cole, roomB);
    families().ShowFolder(roomB);
    view->SelectTab(1);
    ASSERT_LT(families().FindRow(cole), 0) << "a membership is no row of the folder's families";
    select(families(), {eng});
    saveJob();
    EXPECT_EQ(update(families(), ID_SET_HOME_FOLDER), std::make_pair(true, true));
    ASSERT_TRUE(run(families(), ID_SET_HOME_FOLDER));
    EXPECT_EQ(document->GetFamilyHomeFolder(eng), roomB);
    EXPECT_EQ(document->GetFamilyHomeFolder(cole), roomA);
    EXPECT_FALSE(document->IsModified());
}

// Moving the responsibility writes two members: Ann loses the flag and Ben gains it. Each must
// keep its own sort text, "1" and "2", so the command may not replace a member's attributes as a
// whole with fresh ones.
TEST_F(DataTools, SetResponsibleMovesTheDiamondAndKeepsTheSortTexts)
{
    CFamilyMemberAttribute first;
    first.sortOrder = CString("1");
    first.responsible = true;
    document->SetFamilyMemberOrder(cole, ann, first);
    CFamilyMemberAttribute second;
    second.sortOrder = CString("2");
    document->SetFamilyMemberOrder(cole, ben, second);
    subjects().ShowFamily(cole);
    // The row numbers are taken once and used again after the command, so the checks also require
    // that both rows stay in place.
    const int annRow = subjects().FindRow(ann), benRow = subjects().FindRow(ben);
    ASSERT_EQ(image(subjects(), annRow, DetailsColumnKey::SortOrder), int(CDetailsDataPage::ImageDiamond));

    select(subjects(), {ben});
    EXPECT_EQ(update(subjects(), ID_SET_RESPONSIBLE), std::make_pair(true, true));
    ASSERT_TRUE(run(subjects(), ID_SET_RESPONSIBLE));
    // The dot marks a member who is not the responsible one.
    EXPECT_EQ(image(subjects(), annRow, DetailsColumnKey::SortOrder), int(CDetailsDataPage::ImageDot));
    EXPECT_EQ(image(subjects(), benRow, DetailsColumnKey::SortOrder), int(CDetailsDataPage::ImageDiamond));
    EXPECT_EQ(cell(subjects(), annRow, DetailsColumnKey::SortOrder), "1");
    EXPECT_EQ(cell(subjects(), benRow, DetailsColumnKey::SortOrder), "2");
    EXPECT_FALSE(document->GetFamilyMember(cole, ann).responsible);
    EXPECT_TRUE(document->GetFamilyMember(cole, ben).responsible);
    EXPECT_EQ(document->GetFamilyMember(cole, ann).sortOrder, CString("1"));

    // Two rows selected: disabled, and the command itself does nothing.
    select(subjects(), {ann, ben});
    EXPECT_EQ(update(subjects(), ID_SET_RESPONSIBLE), std::make_pair(true, false));
    // Unlike retouching, this command checks the selection itself: run with two rows it changes
    // nothing and still counts as handled.
    ASSERT_TRUE(run(subjects(), ID_SET_RESPONSIBLE));
    EXPECT_TRUE(document->GetFamilyMember(cole, ben).responsible);
    // Without a listed family: disabled.
    subjects().ShowFolder(roomA);
    select(subjects(), {ann});
    EXPECT_EQ(update(subjects(), ID_SET_RESPONSIBLE), std::make_pair(true, false));
}

// Checks where a command is taken, not whether it is enabled. A command the page does not know
// must return false, or it would never get to the next target.
TEST_F(DataTools, HomeFolderAndResponsibleAreHandledOnlyByTheirPages)
{
    struct Case {
        const char *what;
        int tab;
        UINT id;
        bool handled;
    } cases[] = {
        {"subjects: home folder", 0, ID_SET_HOME_FOLDER, true},
        {"subjects: responsible", 0, ID_SET_RESPONSIBLE, true},
        {"families: home folder", 1, ID_SET_HOME_FOLDER, true},
        {"families: responsible", 1, ID_SET_RESPONSIBLE, false},
        {"folders: home folder", 2, ID_SET_HOME_FOLDER, false},
        {"folders: responsible", 2, ID_SET_RESPONSIBLE, false},
        {"folders: retouching", 2, ID_RETOUCHING, true},
        {"folders: change case", 2, ID_CHANGE_CASE, true},
        {"folders: unique keys", 2, ID_UNIQUE_KEYS, true},
        {"folders: copy key", 2, ID_COPY_KEY, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update(page(c.tab), c.id).first, c.handled);
        // Commands that are handled are not run here, so no case changes the job for the cases
        // after it.
        if (!c.handled) {
            EXPECT_FALSE(run(page(c.tab), c.id)) << "left to the next command target";
        }
    }
}

// The name case samples cover a capital after an apostrophe and a hyphen, the capital after a
// leading "Mc", and letters outside ASCII: "éLODIE åSA" becomes "Élodie Åsa".
TEST_F(DataTools, ChangeCaseRewritesTheFieldOfEverySubject)
{
    subjects().ShowAll();
    const CString dan = subject("Dan");
    struct Case {
        const char *what;
        int mode;
        std::vector<std::string> notes; // Ann, Ben, Cat, Dan
    } cases[] = {
        {"name case", ChangeCaseChoice::Name, {"O'Neil-Smith", "McDonald", "Élodie Åsa", ""}},
        {"upper case", ChangeCaseChoice::Upper, {"O'NEIL-SMITH", "MCDONALD", "ÉLODIE ÅSA", ""}},
        {"lower case", ChangeCaseChoice::Lower, {"o'neil-smith", "mcdonald", "élodie åsa", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The texts are set again for each case, since the case before has rewritten them.
        setNote(ann, u"O'NEIL-SMITH");
        setNote(ben, u"MCDONALD");
        setNote(cat, u"éLODIE åSA");
        // Dan gets a value in another field and none in S1. His note must stay empty, and the
        // number 4 must still be there after all three runs.
        document->SetItemDetailValue(dan, CString("S2"), Variant(INT32(4)));
        brackets.seen.clear();
        answer.mode = c.mode;
        ASSERT_TRUE(run(subjects(), ID_CHANGE_CASE));
        EXPECT_EQ((std::vector<std::string>{u8(note(ann)), u8(note(ben)), u8(note(cat)), u8(note(dan))}), c.notes);
        // One pair for the whole run over four subjects, not one pair for each subject.
        EXPECT_EQ(brackets.seen, (std::vector<std::string>{"begin", "end"}));
        EXPECT_TRUE(subjects().Grid().IsRedrawOn());
        EXPECT_EQ(text(subjects(), subjects().FindRow(ann), col(subjects(), "S1")).qstring().toStdString(), c.notes[0])
            << "the rows show the new texts";
    }
    // The subject without a value keeps its other fields.
    EXPECT_EQ(Variant(document->GetItemDetailValue(dan, CString("S2"))), Variant(INT32(4)));
    // One entry for each of the three runs: the dialog is asked once per command, not once per
    // subject.
    EXPECT_EQ(answer.levels, (std::vector<DetailsLevel>(3, DetailsLevel::Subjects)));
}

// Each page hands its own level to the dialog and rewrites the objects of that level. The names
// are given as "phone" and "CODE" and reach G1 and H1 all the same.
TEST_F(DataTools, ChangeCaseOnTheOtherLevelsAndOnCancel)
{
    document->SetFamilyDetailValue(cole, CString("G1"), Variant(CString("mcneil road")));
    document->SetFolderDetailValue(roomA, CString("H1"), Variant(CString("a-b")));
    answer.mode = ChangeCaseChoice::Name;
    answer.field = "phone";
    ASSERT_TRUE(run(families(), ID_CHANGE_CASE));
    EXPECT_EQ(DetailValueToText(document->GetFamilyDetailValue(cole, CString("G1"))), CString("McNeil Road"));
    answer.field = "CODE";
    answer.mode = ChangeCaseChoice::Upper;
    ASSERT_TRUE(run(folders(), ID_CHANGE_CASE));
    EXPECT_EQ(DetailValueToText(document->GetFolderDetailValue(roomA, CString("H1"))), CString("A-B"));
    EXPECT_EQ(answer.levels, (std::vector<DetailsLevel>{DetailsLevel::Families, DetailsLevel::Folders}));

    // Cancel: nothing written, no events.
    saveJob();
    brackets.seen.clear();
    answer.ok = false;
    // A cancelled dialog still counts as a handled command; it must end before the begin event, so
    // that pages do not stop drawing for nothing.
    ASSERT_TRUE(run(folders(), ID_CHANGE_CASE));
    EXPECT_TRUE(brackets.seen.empty());
    EXPECT_FALSE(document->IsModified());
}

// Cole is the only family, so deleting it leaves the command nothing to rewrite.
TEST_F(DataTools, ChangeCaseWithNoObjectsStillRaisesBeginAndEnd)
{
    document->DeleteFamily(cole);
    answer.field = "Phone";
    // Saving clears the mark left by the deletion. The pair of events on its own must not make the
    // job modified.
    saveJob();
    brackets.seen.clear();
    ASSERT_TRUE(run(families(), ID_CHANGE_CASE));
    EXPECT_EQ(brackets.seen, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(families().Grid().IsRedrawOn());
}

// An empty key counts as no key. Ben's given key must come through unchanged, while the objects
// whose keys were emptied get new ones.
TEST_F(DataTools, UniqueKeysGivesKeysOnlyToObjectsWithoutAndTwiceChangesNothing)
{
    // New objects come with keys: these lose theirs.
    document->AssignItemKey(ann, CString());
    document->AssignItemKey(cat, CString());
    document->AssignFamilyKey(cole, CString());
    document->AssignFolderKey(roomA, CString());
    document->AssignFolderKey(roomB, CString());
    document->AssignItemKey(ben, CString("KEEPME22"));
    for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
        page(tab).ShowAll();
    ASSERT_TRUE(run(subjects(), ID_UNIQUE_KEYS));
    ASSERT_TRUE(run(families(), ID_UNIQUE_KEYS));
    ASSERT_TRUE(run(folders(), ID_UNIQUE_KEYS));
    EXPECT_EQ(document->GetItemKey(ben), CString("KEEPME22"));
    const QRegularExpression code("^[23456789ABCDEFGHJKLMNPQRSTUVWXYZ]{8}$");
    for (const CString &key : {document->GetItemKey(ann), document->GetItemKey(cat), document->GetFamilyKey(cole),
                               document->GetFolderKey(roomA), document->GetFolderKey(roomB)})
        EXPECT_TRUE(code.match(key.qstring()).hasMatch()) << u8(key);
    EXPECT_NE(document->GetItemKey(ann), document->GetItemKey(cat));
    EXPECT_EQ(cell(subjects(), subjects().FindRow(ann), DetailsColumnKey::Key), u8(document->GetItemKey(ann)));

    const std::vector<CString> keys{document->GetItemKey(ann), document->GetItemKey(cat), document->GetFamilyKey(cole)};
    // Saved between the two runs, so that IsModified afterwards speaks of the second run alone.
    saveJob();
    brackets.seen.clear();
    ASSERT_TRUE(run(subjects(), ID_UNIQUE_KEYS));
    ASSERT_TRUE(run(families(), ID_UNIQUE_KEYS));
    EXPECT_EQ((std::vector<CString>{document->GetItemKey(ann), document->GetItemKey(cat), document->GetFamilyKey(cole)}),
              keys);
    EXPECT_FALSE(document->IsModified()) << "the second run writes nothing";
    // Each of the two commands raises its pair even when every object already has a key.
    EXPECT_EQ(brackets.seen, (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

// The end event must come although the error travels on to the caller. Without it the pages, which
// stop drawing at the begin event, would stay frozen.
TEST_F(DataTools, AStoreErrorPartWayStillEndsTheBatchAndThePagesDrawAgain)
{
    subjects().ShowAll();
    setNote(ann, u"ann");
    setNote(ben, u"ben");
    setNote(cat, u"cat");
    struct Case {
        const char *what;
        UINT id;
        std::function<void()> prepare;
    } cases[] = {
        {"change case", ID_CHANGE_CASE, [] {}},
        {"unique keys", ID_UNIQUE_KEYS,
         [&] {
             // These three assignments go through the counting store too, so the counter is reset
             // after prepare; failAt is still 0 while they run.
             for (const CString &id : {ann, ben, cat})
                 document->AssignItemKey(id, CString());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        brackets.seen.clear();
        FailingStore::writes = 0;
        // One object is written and the second write throws. For change case that leaves one note
        // in upper case; for unique keys it leaves one new key and two empty ones.
        FailingStore::failAt = 2;
        EXPECT_THROW(subjects().OnCmdMsg(c.id), CMyException);
        // Failing is turned off at once, so that later writes, such as the next case's prepare, go
        // through.
        FailingStore::failAt = 0;
        EXPECT_EQ(brackets.seen, (std::vector<std::string>{"begin", "end"}));
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
            EXPECT_TRUE(page(tab).Grid().IsRedrawOn()) << "page " << tab;
    }
    // The first subject was changed before the error; the rows show it.
    const IdList order = document->SortItemIds(CIdSet{ann, ben, cat}, CItemsSort());
    // The ids are random, so the test asks the document for the order in which subjects are worked
    // through instead of expecting Ann first. order[0] was done before the error; order[2] was
    // never reached.
    EXPECT_EQ(note(order[0]), note(order[0]).qstring().toUpper());
    EXPECT_FALSE(document->GetItemKey(order[0]).IsEmpty());
    EXPECT_TRUE(document->GetItemKey(order[2]).IsEmpty());
    EXPECT_EQ(text(subjects(), subjects().FindRow(order[0]), col(subjects(), "S1")), note(order[0]));
}

TEST_F(DataTools, CopyKeyPutsTheWholeKeyOnTheClipboard)
{
    // Beyond any 8-bit code page.
    const CString key(u"K\u00C9Y-\u0416\u20AC\u4E2D");
    document->AssignItemKey(ann, key);
    subjects().ShowAll();
    // A known text is put there first, so a copy that did nothing would be noticed.
    QApplication::clipboard()->setText("before");
    select(subjects(), {ann});
    EXPECT_EQ(update(subjects(), ID_COPY_KEY), std::make_pair(true, true));
    ASSERT_TRUE(run(subjects(), ID_COPY_KEY));
    EXPECT_EQ(QApplication::clipboard()->text(), key.qstring());

    // Two rows: disabled and nothing copied.
    QApplication::clipboard()->setText("before");
    select(subjects(), {ann, ben});
    EXPECT_EQ(update(subjects(), ID_COPY_KEY), std::make_pair(true, false));
    // Run directly in spite of the disabled update: the command checks the selection itself and
    // must leave the clipboard alone.
    ASSERT_TRUE(run(subjects(), ID_COPY_KEY));
    EXPECT_EQ(QApplication::clipboard()->text(), QString("before"));
}

// Each case saves, edits, checks, saves, reopens and checks again. The first check shows that the
// edit reached the document, the second that the job file holds it.
TEST_F(DataTools, EveryEditMarksTheSavedJobModifiedAndSurvivesReopening)
{
    CFamilyMemberAttribute member;
    member.sortOrder = CString("7");
    member.responsible = true;
    // The lines from here give each edit something to change: Ann is responsible so that Ben can
    // take over, Ben is related to B so that he is listed there, and both folders lose their keys.
    document->SetFamilyMemberOrder(cole, ann, member);
    document->AssignItemKey(ann, CString("KEEPME22"));
    setNote(ben, u"mcbride");
    document->SetItemRelatedFolder(ben, roomB);
    document->AddFamilyToFolder(cole, roomB);
    document->AssignFolderKey(roomA, CString());
    document->AssignFolderKey(roomB, CString());
    struct Case {
        const char *what;
        std::function<void()> edit;
        // Runs twice for each case, before and after reopening, so it may read nothing but the
        // document. The lambdas go through the fixture's members and so see whatever document is
        // current.
        std::function<void()> check;
    } cases[] = {
        {"retouching",
         [&] {
             subjects().ShowAll();
             select(subjects(), {ann});
             run(subjects(), ID_RETOUCHING);
         },
         [&] { EXPECT_TRUE(retouch(ann)); }},
        {"home folder",
         [&] {
             // Every edit lists its page and selects anew instead of relying on what the case
             // before left on the page, since the job has been reopened in between.
             subjects().ShowFolder(roomB);
             select(subjects(), {ben});
             run(subjects(), ID_SET_HOME_FOLDER);
         },
         [&] {
             EXPECT_EQ(document->GetItemHomeFolder(ben), roomB);
             EXPECT_TRUE(document->GetItemFolders(ben, roomA));
             EXPECT_FALSE(document->HasItemFolderRelationship(ben, roomB));
         }},
        {"responsible",
         [&] {
             subjects().ShowFamily(cole);
             select(subjects(), {ben});
             run(subjects(), ID_SET_RESPONSIBLE);
         },
         [&] {
             EXPECT_TRUE(document->GetFamilyMember(cole, ben).responsible);
             EXPECT_FALSE(document->GetFamilyMember(cole, ann).responsible);
             // The sort text "7" must outlast both the loss of the flag and the trip through the
             // file.
             EXPECT_EQ(document->GetFamilyMember(cole, ann).sortOrder, CString("7"));
         }},
        {"change case",
         [&] {
             answer.mode = ChangeCaseChoice::Name;
             run(subjects(), ID_CHANGE_CASE);
         },
         [&] { EXPECT_EQ(note(ben), CString("McBride")); }},
        {"unique keys",
         [&] { run(folders(), ID_UNIQUE_KEYS); },
         [&] {
             EXPECT_EQ(document->GetFolderKey(roomA).GetLength(), 8);
             EXPECT_EQ(document->GetFolderKey(roomB).GetLength(), 8);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the mark left by the preparation or the case before, so the modified mark below
        // can come from this edit alone. The cases share one job and add up: each starts from the
        // result of the one before.
        saveJob();
        ASSERT_FALSE(document->IsModified());
        c.edit();
        EXPECT_TRUE(document->IsModified());
        c.check();
        saveJob();
        reopen();
        c.check();
    }
}

} // namespace

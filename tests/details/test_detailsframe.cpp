// Details mode's frame inside a main window over a job file: the tree's selections reach the data
// pages and then the other-details view; routing (the shared commands reach every pane, a hidden
// page takes what the visible one declined); a subject selected elsewhere while the mode is hidden;
// barcodes with one, none and two matches; the caption; splitter sizes and bar state after the
// frame is made again; and the undo keys, which never reach a hidden mode.
#include "controls/appchannel.h"
#include "controls/widgets/mysplitterwnd.h"
#include "controls/widgets/mytreectrl.h"
#include "details/folders/detailsfoldersview.h"
#include "details/data/detailsunits.h"
#include "platform/settings/profile.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/menus.h"
#include "tests/details/detailsmodetest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItem>

namespace {

using namespace detailsmodetest;

// The subject selections announced on the document's channel.
class Selections : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *e = dynamic_cast<ItemSelectEvent *>(&event))
            seen.push_back(std::to_string(e->kind) + " " + text(e->id) + " " + std::to_string(e->flags));
        return 0;
    }
    Log seen;
};

class DetailsFrameTest : public DetailsModeTest {
protected:
    void SetUp() override
    {
        makeFrame();
        CDetailsFields fields;
        CDetailsField code;
        code.id = CString("code");
        code.name = CString("ID");
        code.special = SpecialUnique;
        fields.Add(code);
        document->SetItemDetailFields(fields);
        room = document->AddFolder(CString(), CString("Room 1"), CDetailsValues());
        set = document->AddFamilySet(CString("Set A"));
        family = document->AddFamily(set, CString(), CString("Cole"), CDetailsValues());
        ann = addSubject("Ann", "ABC", room);
        addSubject("Ben", "DUP", CString());
        addSubject("Cal", "DUP", CString());
        document->Attach(&selections);
        log.clear();
    }
    void TearDown() override { document->Detach(&selections); }

    CString addSubject(const char *name, const char *code, const CString &home)
    {
        return document->AddItem(home, CString(name), CDetailsValues().With(CString("code"), Variant(CString(code))));
    }
    CMyTreeCtrl &tree() { return frame->FoldersView().Tree(); }
    // The lines of the pages' log that start with `what` after the tab number.
    Log only(const char *what) const
    {
        Log lines;
        for (const std::string &line : log)
            if (line.compare(2, std::strlen(what), what) == 0)
                lines.push_back(line);
        return lines;
    }

    CString room, set, family, ann;
    Selections selections;
};

TEST_F(DetailsFrameTest, BarsMenuAndKeys)
{
    EXPECT_EQ(frame->GetMenuId(), 510u);
    QToolBar *toolBar = frame->GetToolBar();
    ASSERT_TRUE(toolBar);
    EXPECT_EQ(toolBar->windowTitle(), "Control Bar");
    std::vector<UINT> buttons;
    for (QAction *action : toolBar->actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    EXPECT_EQ(buttons, (std::vector<UINT>{57600, 57601, 57603, 0, 32811, 0, 33501, 34921, 34003, 33504, 0, 34002}));
    const ui::MenuItems *menu = ui::FindMenu(510);
    ASSERT_TRUE(menu);
    QStringList popups;
    for (const ui::MenuItem &item : *menu)
        popups << item.text.qstring();
    EXPECT_EQ(popups, QStringList({"&File", "&Edit", "&Subjects"}));
    const ui::AcceleratorTable *keys = ui::FindAccelerators(510);
    ASSERT_TRUE(keys);
    const auto keyOf = [&](const QKeySequence &key) {
        for (const ui::Accelerator &entry : *keys)
            if (entry.key == key)
                return entry.id;
        return 0u;
    };
    EXPECT_EQ(keyOf(QKeySequence(Qt::CTRL + Qt::Key_Z)), 57643u);
    EXPECT_EQ(keyOf(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F)), 34921u);
    EXPECT_EQ(keyOf(QKeySequence(Qt::Key_F4)), 33202u);
    EXPECT_EQ(keys->size(), 21u);
}

TEST_F(DetailsFrameTest, TreeSelectionsReachTheDataPagesFirstThenTheOtherView)
{
    CDetailsFoldersView &folders = frame->FoldersView();
    struct Case {
        QTreeWidgetItem *item;
        std::string page; // what every page is asked, with the other view's mode before the call
        COtherDetailsView::Mode other;
    };
    const std::string r = text(room), f = text(family);
    const Case cases[] = {
        {folders.FolderItem(room), "folder " + r + " (other 1)", COtherDetailsView::ModeFolder},
        {folders.AllRoot(), "all (other 2)", COtherDetailsView::ModeJob},
        {folders.FamilyItem(family), "family " + f + " (other 1)", COtherDetailsView::ModeFamily},
        {folders.FoldersRoot(), "nothing (other 3)", COtherDetailsView::ModeNothing},
        {folders.FamilySetItem(set), "nothing (other 0)", COtherDetailsView::ModeNothing},
        {folders.FamiliesRoot(), "nothing (other 0)", COtherDetailsView::ModeNothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(c.item);
        log.clear();
        tree().SelectItem(c.item);
        EXPECT_EQ(log, (Log{"0:" + c.page, "1:" + c.page, "2:" + c.page}));
        EXPECT_EQ(frame->OtherView().GetMode(), c.other);
    }
}

TEST_F(DetailsFrameTest, SharedCommandsReachEveryPaneOthersTheFirstTaker)
{
    frame->ActivateMode();
    tree().SelectItem(frame->FoldersView().FolderItem(room));
    tree().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree().hasFocus(); }, 2000));
    log.clear();
    // Delete: the tree asks (it has the focus) and the visible page takes it too.
    prompter.answers = {IDNO};
    EXPECT_TRUE(ui::ExecuteCommand(*frame, 32811));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Are you sure you want to delete this folder?"));
    EXPECT_EQ(only("command"), (Log{"0:command 32811"}));
    // Rename: the tree opens the label editor and the page hears it as well.
    log.clear();
    EXPECT_TRUE(ui::ExecuteCommand(*frame, 32815));
    EXPECT_TRUE(tree().IsEditingLabel());
    EXPECT_EQ(only("command"), (Log{"0:command 32815"}));
    auto *editor = OpenLabelEditor(tree());
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(tree().IsEditingLabel());

    // Any other command: the current page first, then the others in list order.
    frame->DataView().SelectTab(1);
    log.clear();
    frame->OnCmdMsg(kProbe, ui::CN_COMMAND);
    EXPECT_EQ(only("probe"), (Log{"1:probe", "0:probe", "2:probe"}));
    // A command the visible page declines is carried out by the hidden page that takes it.
    log.clear();
    EXPECT_TRUE(ui::ExecuteCommand(*frame, kFoldersPageOnly));
    EXPECT_EQ(only("folders"), (Log{"2:folders page only"}));
    // The document's commands come after the panes.
    ui::CmdUI save(57603);
    ui::UpdateCommand(*frame, save);
    EXPECT_TRUE(save.handled);
}

TEST_F(DetailsFrameTest, ASubjectSelectedWhileHiddenWaitsForTheMode)
{
    struct Case {
        const char *name;
        std::function<void()> meanwhile; // what happens while the mode is hidden
        bool selected;                    // whether showing the mode selects the subject
    };
    const Case cases[] = {
        {"held", [] {}, true},
        {"job closing drops it", [this] { document->RaiseEvent(FileClosingEvent()); }, false},
        {"subject removed", [this] { document->RaiseEvent(RemoveItemEvent(ann)); }, false},
        {"another subject removed", [this] { document->RaiseEvent(RemoveItemEvent(CString("other"))); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame->DeactivateMode();
        document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 3));
        EXPECT_EQ(frame->GetPendingSubject(), ann);
        c.meanwhile();
        log.clear();
        frame->ActivateMode();
        const std::string line = "select " + text(ann);
        const Log expected = c.selected ? Log{"0:" + line, "1:" + line, "2:" + line} : Log{};
        EXPECT_EQ(only("select"), expected);
        EXPECT_TRUE(frame->GetPendingSubject().IsEmpty());
    }
    // A selection made inside a page (value 0) or of another kind changes nothing.
    frame->DeactivateMode();
    document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0));
    document->RaiseEvent(ItemSelectEvent(1, ann, EventKeys(), 3));
    EXPECT_TRUE(frame->GetPendingSubject().IsEmpty());
}

// A job opened (or made) shows its rows at once: the tree's first selection is "All".
TEST_F(DetailsFrameTest, AnOpenedJobShowsAllItsRows)
{
    frame->ActivateMode();
    ASSERT_TRUE(document->SaveJob());
    const CString job = document->GetJobPath();
    ASSERT_TRUE(document->CloseJob());
    log.clear();
    ASSERT_TRUE(document->OpenJob(job, 0));
    EXPECT_EQ(tree().GetSelectedItem(), frame->FoldersView().AllRoot());
    EXPECT_EQ(only("all"), (Log{"0:all (other 0)", "1:all (other 0)", "2:all (other 0)"}));
    EXPECT_EQ(frame->OtherView().GetMode(), COtherDetailsView::ModeJob);
}

TEST_F(DetailsFrameTest, SelectingASubjectMovesTheTreeToItsHomeFolder)
{
    frame->ActivateMode();
    CDetailsFoldersView &folders = frame->FoldersView();
    EXPECT_EQ(tree().GetSelectedItem(), folders.AllRoot()) << "the job's first selection";
    tree().SelectItem(folders.FoldersRoot());
    document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 3));
    EXPECT_EQ(tree().GetSelectedItem(), folders.FolderItem(room));
    const CString ben = document->GetItemJob(CString("DUP")).front();
    frame->SelectObject(ben);
    EXPECT_EQ(tree().GetSelectedItem(), folders.AllRoot()) << "no home folder";
    frame->SelectObject(ann);
    EXPECT_EQ(tree().GetSelectedItem(), folders.AllRoot()) << "the tree stays on All";
}

TEST_F(DetailsFrameTest, BarcodesWithOneNoneAndTwoMatches)
{
    struct Case {
        const char *code;
        bool found;
    };
    for (const Case &c : {Case{"ABC", true}, Case{"NONE", false}, Case{"DUP", false}}) {
        SCOPED_TRACE(c.code);
        prompter.beeps = 0;
        selections.seen.clear();
        log.clear();
        frame->DeactivateMode();
        AppChannel().Broadcast(BCSubjectEvent(CString(c.code)));
        EXPECT_TRUE(only("select").empty()) << "hidden: nothing";
        frame->ActivateMode();
        AppChannel().Broadcast(BCSubjectEvent(CString(c.code)));
        if (c.found) {
            EXPECT_EQ(only("select").front(), "0:select " + text(ann));
            EXPECT_EQ(selections.seen, (Log{"0 " + text(ann) + " 3"}));
            QTest::qWait(300);
            EXPECT_EQ(prompter.beeps, 0);
        } else {
            EXPECT_TRUE(only("select").empty());
            EXPECT_EQ(prompter.beeps, 0) << "the beep comes a moment later";
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.beeps == 1; }, 2000));
        }
    }
    // A scanned key.
    prompter.beeps = 0;
    log.clear();
    AppChannel().Broadcast(BCKeyEvent(document->GetItemKey(ann)));
    EXPECT_EQ(only("select").front(), "0:select " + text(ann));
    AppChannel().Broadcast(BCKeyEvent(CString("NOKEY")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.beeps == 1; }, 2000));
}

TEST_F(DetailsFrameTest, CaptionWithAndWithoutAJobTitle)
{
    const CString title = document->GetJobTitle();
    ASSERT_FALSE(title.IsEmpty());
    frame->ActivateMode();
    EXPECT_EQ(main->windowTitle(), (main->GetDefaultTitle() + CString(" - ") + title).qstring());
    frame->DeactivateMode();
    ASSERT_TRUE(document->CloseJob());
    frame->ActivateMode();
    EXPECT_EQ(main->windowTitle(), main->GetDefaultTitle().qstring());
}

TEST_F(DetailsFrameTest, ActivationReachesTheCurrentPage)
{
    frame->ActivateMode();
    EXPECT_TRUE(frame->DataView().IsActive());
    EXPECT_TRUE(pages[0]->IsActive());
    frame->DeactivateMode();
    EXPECT_FALSE(frame->DataView().IsActive());
    for (RecordingPage *page : pages)
        EXPECT_FALSE(page->IsActive());
}

// Stands for the images mode: it could undo a step and says so.
class UndoingFrame : public ui::CmdTarget {
public:
    UndoingFrame()
    {
        OnCommand(CDetailsFrame::ID_EDIT_UNDO, [this] { ++undone; });
        OnUpdate(CDetailsFrame::ID_EDIT_UNDO, [](ui::CmdUI &cmd) { cmd.Enable(true); });
    }
    int undone = 0;
};

// The main frame's route to the mode frames: the shown one, then the others.
class ModeRoute : public ui::CmdTarget {
public:
    ModeRoute(CDetailsFrame &details, UndoingFrame &images) : m_details(details), m_images(images) {}
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override
    {
        return m_details.OnCmdMsg(id, call) || m_images.OnCmdMsg(id, call);
    }

private:
    CDetailsFrame &m_details;
    UndoingFrame &m_images;
};

TEST_F(DetailsFrameTest, UndoStaysDisabledWhileTheModeShows)
{
    UndoingFrame images;
    ModeRoute route(*frame, images);
    frame->ActivateMode();
    ui::CmdUI undo(CDetailsFrame::ID_EDIT_UNDO);
    ui::UpdateCommand(route, undo);
    EXPECT_FALSE(undo.enabled);
    EXPECT_FALSE(ui::ExecuteCommand(route, CDetailsFrame::ID_EDIT_UNDO));
    EXPECT_EQ(images.undone, 0);
    // Hidden, the mode leaves the key to the others.
    frame->DeactivateMode();
    ui::CmdUI hidden(CDetailsFrame::ID_EDIT_UNDO);
    ui::UpdateCommand(route, hidden);
    EXPECT_TRUE(hidden.enabled);
    // In a text box the key belongs to the box: it takes the shortcut and undoes the typing.
    frame->ActivateMode();
    QLineEdit &search = frame->DataView().SearchEdit();
    search.setFocus();
    QTest::keyClicks(&search, "abc");
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(&search, &override);
    EXPECT_TRUE(override.isAccepted());
    QTest::keyClick(&search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(search.text(), QString("abc"));
}

TEST_F(DetailsFrameTest, SplitterSizesAndBarStateComeBack)
{
    frame->ActivateMode();
    CMySplitterWnd &mainSplit = frame->MainSplitter();
    CMySplitterWnd &nested = frame->NestedSplitter();
    mainSplit.SetColumnInfo(0, 230, 40);
    nested.SetRowInfo(0, 310, 40);
    mainSplit.RecalcLayout();
    nested.RecalcLayout();
    int width = 0, height = 0, minimum = 0;
    mainSplit.GetColumnInfo(0, width, minimum);
    nested.GetRowInfo(0, height, minimum);
    ASSERT_EQ(width, 230);
    ASSERT_EQ(height, 310);
    frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    checkProfile(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
frame = app['Details Frame']['keys']
assert frame['Split 1']['values']['Col0 Size']['data'] == 230, frame['Split 1']
assert frame['Split 2']['values']['Row0 Size']['data'] == 310, frame['Split 2']
assert frame['Bars']['values']['State']['type'] == 'REG_BINARY', frame['Bars']
)"));

    main = std::make_unique<ui::FrameWnd>();
    frame = CDetailsFrame::Make(document.get(), main.get());
    ASSERT_TRUE(frame);
    main->setCentralWidget(frame);
    main->resize(1000, 700);
    main->show();
    frame->ActivateMode();
    frame->MainSplitter().GetColumnInfo(0, width, minimum);
    frame->NestedSplitter().GetRowInfo(0, height, minimum);
    EXPECT_EQ(width, 230);
    EXPECT_EQ(height, 310);
    EXPECT_EQ(frame->toolBarArea(frame->GetToolBar()), Qt::TopToolBarArea);
}

// A session that never opens the mode leaves the sizes of the last one that did.
TEST_F(DetailsFrameTest, NeverShownItKeepsTheStoredSizes)
{
    WriteProfileInt(u"Details Frame\\Split 1\\", u"Col0 Size", 230);
    WriteProfileInt(u"Details Frame\\Split 2\\", u"Row0 Size", 310);
    frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    checkProfile(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
frame = app['Details Frame']['keys']
assert frame['Split 1']['values']['Col0 Size']['data'] == 230, frame['Split 1']
assert list(frame['Split 2']['values']) == ['Row0 Size'], frame['Split 2']
)"));
}

TEST_F(DetailsFrameTest, WithoutStoredSizesTheLeftColumnTakesAThird)
{
    frame->ActivateMode();
    int width = 0, minimum = 0;
    frame->MainSplitter().GetColumnInfo(0, width, minimum);
    EXPECT_NEAR(width, frame->MainSplitter().width() / 3, 8);
    EXPECT_EQ(minimum, DialogUnitsToPixelsX(50));
}

} // namespace

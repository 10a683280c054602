// The Orders mode's frame inside a main window: its bars and menu, the caption, the routing
// through the tools bar, the view and its pages, the subject selected while the mode is hidden,
// and subject barcodes (one match found and announced; none or several: a beep a moment later).
#include "orders/ordersframe.h"

#include "controls/appchannel.h"
#include "orders/ordersmenus.h"
#include "orders/ordersstart.h"
#include "orders/orderstoolsdlg.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/orders/ordersmodetest.h"

#include <QDockWidget>
#include <QTest>
#include <QToolBar>

namespace {

using namespace ordersmodetest;
using Log = std::vector<std::string>;

// The subject selections announced on the document's channel.
class Selections : public EventSink {
public:
    // Each selection becomes one line of kind, id and flags, separated by spaces, so a test can
    // compare a whole sequence at once. Other events are ignored.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *e = dynamic_cast<ItemSelectEvent *>(&event))
            seen.push_back(std::to_string(e->kind) + " " + e->id.qstring().toStdString() + " " +
                           std::to_string(e->flags));
        return 0;
    }
    Log seen;
};

// The barcode test looks subjects up by the value of this field. The id "code" must match the key
// that addSubject stores its value under.
CDetailsField codeField()
{
    CDetailsField field;
    field.id = CString("code");
    field.name = CString("ID");
    field.special = SpecialUnique;
    return field;
}

class OrdersFrameTest : public OrdersModeTest {
protected:
    // The steps depend on each other: the job must exist before its fields and subjects, and the
    // field before the values that use it. The selection sink is attached last, so nothing raised
    // while setting up is in its log.
    void SetUp() override
    {
        StartOrders();
        ASSERT_TRUE(document->CreateJob(path("frame.gqv"), 0, {}, false));
        CDetailsFields fields;
        fields.Add(codeField());
        document->SetItemDetailFields(fields);
        ann = addSubject("Ann", "ABC");
        // Ben and Cal share a code on purpose, although the field is marked unique; the document
        // accepts that, and it gives the barcode test its ambiguous match.
        addSubject("Ben", "DUP");
        addSubject("Cal", "DUP");
        main = std::make_unique<ui::FrameWnd>();
        // The frame is parented to the main window, so `frame` is a plain pointer that stays valid
        // only as long as `main` lives.
        frame = COrdersFrame::Make(document.get(), main.get());
        ASSERT_TRUE(frame);
        main->setCentralWidget(frame);
        main->resize(1000, 700);
        main->show();
        document->Attach(&selections);
    }

    CString addSubject(const char *name, const char *code)
    {
        return document->AddItem(CString(), CString(name),
                                 CDetailsValues().With(CString("code"), Variant(CString(code))));
    }
    // The finds of subjects the pages answered, in order.
    Log subjectFinds() const
    {
        // A log line starts with the page number, as in "0:subject" followed by the id or
        // "2:update". Searching for ":subject " keeps the finds of whichever page answered and
        // drops updates and commands.
        Log finds;
        for (const std::string &line : log)
            if (line.find(":subject ") != std::string::npos)
                finds.push_back(line);
        return finds;
    }
    std::string found(const CString &id) const { return "0:subject " + id.qstring().toStdString(); }

    CString ann;
    std::unique_ptr<ui::FrameWnd> main;
    COrdersFrame *frame = nullptr;
    Selections selections;
};

TEST_F(OrdersFrameTest, BarsMenuAndView)
{
    EXPECT_EQ(frame->GetMenuId(), 821u);
    QToolBar *toolBar = frame->GetToolBar();
    ASSERT_TRUE(toolBar);
    EXPECT_EQ(frame->toolBarArea(toolBar), Qt::TopToolBarArea);
    EXPECT_EQ(toolBar->windowTitle(), "Control Bar");
    std::vector<UINT> buttons;
    // A separator is recorded as 0, so the comparison covers the grouping of the buttons as well
    // as their commands and order.
    for (QAction *action : toolBar->actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    EXPECT_EQ(buttons, OrdersToolBarCommands());

    COrdersToolsDlg *tools = frame->GetToolsBar();
    ASSERT_TRUE(tools && tools->GetDock());
    EXPECT_EQ(tools->GetDock()->windowTitle(), "Orders Tools");
    EXPECT_EQ(tools->GetDock()->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(tools->GetDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(tools->GetDlgCtrlID(), 817u);
    ASSERT_TRUE(frame->GetView());
    // The bar knows the view only by its COrdersActions base. The cast compares that base pointer,
    // which need not have the same address as the view itself.
    EXPECT_EQ(tools->GetActions(), static_cast<COrdersActions *>(frame->GetView()));
    EXPECT_EQ(frame->centralWidget(), frame->GetView());

    const ui::MenuItems *menu = ui::FindMenu(821);
    ASSERT_TRUE(menu);
    QStringList popups;
    for (const ui::MenuItem &item : *menu)
        popups << item.text.qstring();
    EXPECT_EQ(popups, QStringList({"&File", "&Edit", "&Orders", "F&ind"}));
    // The subject import and its Ctrl+I belong to the Details mode, not to this job-file popup.
    for (const ui::MenuItem &item : menu->front().popup)
        EXPECT_NE(item.id, 34002u);
    const ui::AcceleratorTable *keys = ui::FindAccelerators(821);
    ASSERT_TRUE(keys);
    // The first entry of a key wins: Ctrl+I identifies order entities in this mode.
    for (const ui::Accelerator &key : *keys)
        if (key.key == QKeySequence(Qt::CTRL + Qt::Key_I)) {
            EXPECT_EQ(key.id, 35420u);
            break;
        }
}

TEST_F(OrdersFrameTest, ShowingAndHidingActivatesTheBarsAndTheView)
{
    // Being visible in the main window is not enough: until ActivateMode runs, neither the bar nor
    // the view counts as active.
    EXPECT_FALSE(frame->GetToolsBar()->IsActive());
    EXPECT_FALSE(frame->GetView()->IsActive());
    frame->ActivateMode();
    EXPECT_TRUE(frame->GetToolsBar()->IsActive());
    EXPECT_TRUE(frame->GetView()->IsActive());
    EXPECT_TRUE(pages[0]->IsActive());
    frame->DeactivateMode();
    EXPECT_FALSE(frame->GetToolsBar()->IsActive());
    EXPECT_FALSE(frame->GetView()->IsActive());
    EXPECT_FALSE(pages[0]->IsActive());
}

TEST_F(OrdersFrameTest, CommandsGoThroughTheViewToThePages)
{
    frame->ActivateMode();
    frame->GetView()->SelectPage(2);
    // The log is cleared after the page change, because activating and selecting may write lines
    // of their own. The expected pair then shows that a command is first checked with "update" and
    // only then run, both on the selected page 2.
    log.clear();
    EXPECT_TRUE(ui::ExecuteCommand(*frame, kShared));
    EXPECT_EQ(log, (Log{"2:update", "2:shared"}));
    // The document's commands come after the pages.
    ui::CmdUI save(57600);
    ui::UpdateCommand(*frame, save);
    EXPECT_TRUE(save.enabled);
    // A command nobody handles yet is grey.
    ui::CmdUI addOrder(35285);
    ui::UpdateCommand(*frame, addOrder);
    EXPECT_FALSE(addOrder.enabled);
}

TEST_F(OrdersFrameTest, CaptionWithAndWithoutAJobTitle)
{
    // The title is kept while the job is open, since it is compared with the caption later. The
    // job is then closed while the mode is hidden, so the second activation has to build the
    // caption anew, without the " - " part.
    const CString title = document->GetJobTitle();
    ASSERT_FALSE(title.IsEmpty());
    frame->ActivateMode();
    EXPECT_EQ(main->windowTitle(), (main->GetDefaultTitle() + CString(" - ") + title).qstring());
    frame->DeactivateMode();
    ASSERT_TRUE(document->CloseJob());
    frame->ActivateMode();
    EXPECT_EQ(main->windowTitle(), main->GetDefaultTitle().qstring());
}

TEST_F(OrdersFrameTest, ASubjectSelectedWhileHiddenIsFoundWhenShown)
{
    // No subject with this id was added. It is still expected to be looked for, so the frame
    // passes a pending id on without checking that it exists.
    const CString ben = CString("B2");
    struct Case {
        const char *what;
        std::function<void()> whileHidden;
        Log finds;
    };
    // Kind and flags decide whether a selection is remembered: kind 0 with flags 0 or 2 is, flags
    // 1 and kind 1 are not. The events are raised by hand, so the job stays open and its subjects
    // remain for the next row.
    const Case cases[] = {
        {"selected in another mode",
         [&] { document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0)); },
         {found(ann)}},
        {"two selections keep the last",
         [&] {
             document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0));
             document->RaiseEvent(ItemSelectEvent(0, ben, EventKeys(), 2));
         },
         {found(ben)}},
        {"removed before showing",
         [&] {
             document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0));
             document->RaiseEvent(RemoveItemEvent(ann));
         },
         {}},
        {"another subject removed",
         [&] {
             // Ids are compared with regard to case: removing "ABC" does not touch the pending
             // "abc". The match of scanned codes, tested further down, ignores case.
             document->RaiseEvent(ItemSelectEvent(0, CString("abc"), EventKeys(), 0));
             document->RaiseEvent(RemoveItemEvent(CString("ABC")));
         },
         {"0:subject abc"}},
        {"forgotten on closing",
         [&] {
             document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0));
             document->RaiseEvent(FileClosingEvent());
         },
         {}},
        {"from the pre-orders page", [&] { document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 1)); }, {}},
        {"not a single subject", [&] { document->RaiseEvent(ItemSelectEvent(1, ann, EventKeys(), 0)); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts with the mode hidden. Activation must hand the pending subject over
        // exactly once, so it is empty right after; hiding the mode again prepares the next row.
        c.whileHidden();
        log.clear();
        frame->ActivateMode();
        EXPECT_EQ(subjectFinds(), c.finds);
        EXPECT_TRUE(frame->GetPendingSubject().IsEmpty());
        frame->DeactivateMode();
    }
    // While the mode shows a selection is found at once.
    frame->ActivateMode();
    log.clear();
    document->RaiseEvent(ItemSelectEvent(0, ann, EventKeys(), 0));
    EXPECT_EQ(subjectFinds(), Log{found(ann)});
    EXPECT_TRUE(frame->GetPendingSubject().IsEmpty());
}

TEST_F(OrdersFrameTest, SubjectBarcodes)
{
    frame->ActivateMode();
    struct Case {
        const char *what;
        const char *code;
        bool one;
    };
    // The scan "abc" finds Ann, whose code is stored as "ABC". "DUP" belongs to two subjects and
    // is treated like no match at all, rather than picking one of them.
    const Case cases[] = {
        {"one match", "abc", true},
        {"no match", "ZZZ", false},
        {"two matches", "DUP", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.beeps = 0;
        selections.seen.clear();
        log.clear();
        // The scan arrives on the application's channel, while the resulting selection is
        // announced on the document's, where the sink listens.
        AppChannel().Broadcast(BCSubjectEvent(CString(c.code)));
        if (c.one) {
            ASSERT_FALSE(subjectFinds().empty());
            EXPECT_EQ(subjectFinds().front(), found(ann));
            // The frame announces the subject as kind 0 with flags 3, which sets it apart from the
            // flags 0, 1 and 2 used in the test of hidden selections.
            EXPECT_EQ(selections.seen, Log{"0 " + ann.qstring().toStdString() + " 3"});
            EXPECT_EQ(prompter.beeps, 0);
        } else {
            EXPECT_TRUE(subjectFinds().empty());
            EXPECT_TRUE(selections.seen.empty());
            // The beep comes a moment later; the scan itself never waits.
            EXPECT_EQ(prompter.beeps, 0);
            // qWaitFor keeps the event loop running, which the delayed beep needs in order to
            // fire; 2000 milliseconds is an upper limit, and the wait ends at the first beep.
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.beeps == 1; }, 2000));
        }
    }
    // Another mode shows: the Orders mode does nothing with a scan.
    frame->DeactivateMode();
    prompter.beeps = 0;
    log.clear();
    AppChannel().Broadcast(BCSubjectEvent(CString("ABC")));
    // Both outcomes are tried while hidden: the first code would lead to a find and a selection,
    // the second to a beep.
    AppChannel().Broadcast(BCSubjectEvent(CString("ZZZ")));
    EXPECT_TRUE(subjectFinds().empty());
    // The selection log needs no clearing here, because the last row above, "two matches", already
    // left it empty.
    EXPECT_TRUE(selections.seen.empty());
    // Checking at once would prove nothing, as a beep comes late. Waiting twice the delay gives a
    // wrongly started one time to show up.
    EXPECT_FALSE(QTest::qWaitFor([&] { return prompter.beeps > 0; }, 2 * COrdersFrame::kBeepDelayMilliseconds));
}

} // namespace

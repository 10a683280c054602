// The orders tools bar over a job file of 300 subjects with detail fields: the subject search by
// name and by a detail field, the lazy index (a new subject found, a new family not until the family
// via changes), the via fall-back when its field is deleted, the pick list's delay, the keys of the
// find boxes and the commands with their update rules.
#include "orders/orderstoolsdlg.h"

#include "controls/widgets/menulist.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "orders/ordersactions.h"
#include "platform/ui/window/cmdrouter.h"
#include "tests/model/details/detailstesting.h"
#include "tests/orders/ordersmodetest.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Tools = COrdersToolsDlg;

// The finds the bar asks for, answered true for order keys that begin "P".
class RecordingActions : public COrdersActions {
public:
    // These finds go through note, which answers true, so the bar sees each of them succeed.
    bool FindSubject(const CString &id) override { return note("subject", id); }
    bool FindFamily(const CString &id) override { return note("family", id); }
    bool FindCustomer(const CString &id) override { return note("customer", id); }
    // The text is noted before it is judged, so a search that fails is in the log too.
    bool FindOrder(const CString &text) override
    {
        note("order", text);
        return text.Left(1) == CString("P");
    }
    bool CanFindNext() override { return canNext; }
    void FindNext() override { note("next", CString()); }

    // An entry is the kind, a space and the id. FindNext passes an empty id, so its entry is "next
    // " with the space at the end.
    bool note(const char *what, const CString &id)
    {
        log.push_back(std::string(what) + " " + id.toUtf8());
        return true;
    }
    std::vector<std::string> log;
    // Set by the tests to play a page with or without a further match.
    bool canNext = false;
};

// The selections the bar announces.
class Announcements : public EventSink {
public:
    // Notes the three selection events as kind and id and passes over other events, so that tests
    // can compare the whole list.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *e = dynamic_cast<SelectOrderItemEvent *>(&event))
            seen.push_back("subject " + e->id.toUtf8());
        else if (auto *f = dynamic_cast<SelectOrderFamilyEvent *>(&event))
            seen.push_back("family " + f->id.toUtf8());
        else if (auto *g = dynamic_cast<SelectOrderFolderEvent *>(&event))
            seen.push_back("folder " + g->id.toUtf8());
        return 0;
    }
    std::vector<std::string> seen;
};

// Ten last and seven first names, picked by i % 10 and i % 7, so a pair comes back after 70
// subjects. The spellings overlap at the start and differ in case to try the prefix search.
const char *const kLastNames[] = {"Smith",  "Smithers", "Jones", "Osmith", "Brown",
                                  "smiley", "Lee",      "Small", "Adams",  "Smit"};
const char *const kFirstNames[] = {"Ann", "Ben", "Cal", "Dee", "Eve", "Fay", "Gus"};

// Fixture with the bar docked in a real window, a recorder in place of the pages behind it and a
// job of 300 subjects. The bar exists before the job does, so it learns of the job and its fields
// through the document's events.
class OrdersToolsTest : public ordersmodetest::OrdersModeTest {
protected:
    void SetUp() override
    {
        main = std::make_unique<QMainWindow>();
        tools = new Tools(document.get());
        ASSERT_TRUE(tools->CreateDocked(main.get(), Tools::IDD, CString("Orders Tools"), Qt::LeftDockWidgetArea,
                                        Qt::LeftDockWidgetArea));
        tools->SetActions(&actions);
        tools->SetActive(true);
        main->resize(600, 500);
        main->show();
        main->activateWindow();
        // Focus and mouse grabbing work on an active window, and most tests below depend on one of
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        ASSERT_TRUE(document->CreateJob(path("tools.gqv"), 0, {}, false));
        // The place in this list is the value in the via menu, counted from 1, with 0 for the
        // name. "Code" is fourth and has no special meaning, so it is chosen by value 4.
        document->SetItemDetailFields(
            Fields({Field(CString("f"), CString("First"), SpecialFirstName),
                    Field(CString("l"), CString("Last"), SpecialLastName),
                    Field(CString("m"), CString("Middle"), SpecialMiddleName), Field(CString("c"), CString("Code"))}));
        // As the fields editor does after storing them.
        document->RaiseEvent(DetailItemsFieldsChangedEvent());
        folder = document->AddFolder(CString(), CString("Room 4"), CDetailsValues());
        // Each last name occurs 30 times, every third subject has the middle name "Q" and the
        // codes run from c1000 to c1299, so a code belongs to one subject.
        for (int i = 0; i < 300; ++i)
            addSubject(kLastNames[i % 10], kFirstNames[i % 7], i % 3 == 0 ? "Q" : "", "c" + std::to_string(1000 + i));
        document->Attach(&announced);
    }
    // The bar keeps the address of actions, which is destroyed before main as it is declared after
    // it. So the bar is taken down here, while both still exist.
    void TearDown() override
    {
        if (tools)
            tools->DestroyWindow();
    }

    // The value keys are those of the fields stored in SetUp. The folder must have been added
    // before.
    CString addSubject(const std::string &last, const std::string &first, const std::string &middle,
                       const std::string &code)
    {
        CDetailsValues values;
        values.Set(CString("l"), Variant(CString(last.c_str())));
        values.Set(CString("f"), Variant(CString(first.c_str())));
        values.Set(CString("m"), Variant(CString(middle.c_str())));
        values.Set(CString("c"), Variant(CString(code.c_str())));
        return document->AddItem(folder, CString(), values);
    }

    QLineEdit *box(UINT id) const { return static_cast<QLineEdit *>(tools->GetDlgItem(id)); }
    // The focus is set first because the bar acts on the box that has it. The text is added to
    // what the box holds, so a new search needs clearBox before.
    void typeInto(UINT id, const char *text)
    {
        box(id)->setFocus();
        QTest::keyClicks(box(id), QString::fromUtf8(text));
    }
    // The subjects whose "LAST FIRST MIDDLE" begins with `prefix`, with their captions.
    std::multiset<std::string> expectedByName(const QString &prefix)
    {
        // Goes through all items without an index, so the bar's search is compared with an
        // independent result. Both sides are put in upper case, as the search disregards case. A
        // subject without a middle name ends in a space here.
        std::multiset<std::string> out;
        for (const CString &id : document->GetItems()) {
            const QString text = (document->GetItemLastName(id) + CString(" ") + document->GetItemFirstName(id) +
                                  CString(" ") + document->GetItemMiddleName(id))
                                     .qstring()
                                     .toUpper();
            if (text.startsWith(prefix.toUpper()))
                out.insert(id.toUtf8() + "=" + document->GetItemCaption(id).toUtf8());
        }
        return out;
    }
    // The keys and the shown lines of the list run in parallel by index. A multiset leaves the
    // order of the entries out of the comparison, and a null list counts as empty.
    static std::multiset<std::string> listed(const Tools::CObjectPickList *list)
    {
        std::multiset<std::string> out;
        for (int i = 0; list && i < list->GetCount(); ++i)
            out.insert(list->GetKeys()[size_t(i)].toUtf8() + "=" + list->GetItemText(i).toUtf8());
        return out;
    }
    void chooseVia(Tools::Level level, int value)
    {
        // Selecting the value by code is followed by the notification that the bar handles as a
        // choice in the menu.
        CMenuList *via = tools->GetViaList(level);
        via->SelectValue(MenuListInt(value));
        via->NotifyParent(MLN_SELCHANGE);
    }
    void clearBox(UINT id) { box(id)->clear(); }

    std::unique_ptr<QMainWindow> main;
    Tools *tools = nullptr;
    RecordingActions actions;
    Announcements announced;
    CString folder;
};

// The list is filled with each key typed, before it becomes visible, so its contents can be
// checked at once.
TEST_F(OrdersToolsTest, SubjectSearchByNameListsEveryMatchWithItsCaption)
{
    struct Case {
        const char *typed;
        bool single;
    };
    // "OSMITH CAL Q" needs i % 10 = 3, i % 7 = 2 and i % 3 = 0, which below 300 is met by i = 93
    // alone. "SMITHERS B" still fits five subjects, from i = 1 on in steps of 70.
    const Case cases[] = {{"SMI", false},        {"smi", false},         {"Smit", false},
                          {"SMITHERS B", false}, {"OSMITH CAL Q", true}, {"X", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        clearBox(Tools::IDC_SUBJECT);
        typeInto(Tools::IDC_SUBJECT, c.typed);
        const auto expected = expectedByName(QString::fromUtf8(c.typed));
        const Tools::CObjectPickList *list = tools->GetPickList(Tools::Subjects);
        ASSERT_TRUE(list);
        EXPECT_EQ(listed(list), expected);
        EXPECT_EQ(expected.size() == 1, c.single);
        // A single match is selected at once, so Enter can take it without an arrow key. With
        // several matches, or none, nothing is selected.
        EXPECT_EQ(list->GetCurSel(), c.single ? 0 : -1);
    }
    // "Smith", "Smithers", "smiley" and "Smit" begin so, "Osmith" and "Small" do not: 4 in 10.
    clearBox(Tools::IDC_SUBJECT);
    typeInto(Tools::IDC_SUBJECT, "SMI");
    EXPECT_EQ(tools->GetPickList(Tools::Subjects)->GetCount(), 120);
}

// With a detail field as via the same box searches that field's values instead of the names.
TEST_F(OrdersToolsTest, DetailFieldAsViaFindsByItsValue)
{
    chooseVia(Tools::Subjects, 4); // "Code"
    EXPECT_EQ(tools->GetViaField(Tools::Subjects), CString("c"));
    // The codes start at c1000 for i = 0, so this is the subject with i = 42.
    typeInto(Tools::IDC_SUBJECT, "c1042");
    const Tools::CObjectPickList *list = tools->GetPickList(Tools::Subjects);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(document->GetItemDetailValue(list->GetKeys()[0], CString("c")).toText(), CString("c1042"));
    clearBox(Tools::IDC_SUBJECT);
    // Fits c1000 to c1099, 100 subjects, and the capital C shows that case is disregarded here
    // too. The list object stays the same from one search to the next.
    typeInto(Tools::IDC_SUBJECT, "C10");
    EXPECT_EQ(list->GetCount(), 100);
}

// The two kinds differ on purpose here: adding a subject reaches the search at once, adding a
// family does not until its index is built anew by a choice in the via menu.
TEST_F(OrdersToolsTest, NewSubjectFoundNewFamilyOnlyAfterTheViaChanges)
{
    document->AddFamily(CString(), folder, CString("Zorro"), CDetailsValues());
    typeInto(Tools::IDC_FAMILY, "ZOR");
    // The list exists but is empty, as the family was added after the index had been filled.
    ASSERT_TRUE(tools->GetPickList(Tools::Families));
    EXPECT_EQ(tools->GetPickList(Tools::Families)->GetCount(), 0);

    const CString zed = addSubject("Zed", "Ann", "", "c9");
    typeInto(Tools::IDC_SUBJECT, "ZED");
    ASSERT_EQ(tools->GetPickList(Tools::Subjects)->GetCount(), 1);
    EXPECT_EQ(tools->GetPickList(Tools::Subjects)->GetKeys()[0], zed);

    // Choosing the name again is enough, even though the via value does not change by it. The text
    // must be typed anew as well, since the search runs on typing.
    chooseVia(Tools::Families, 0);
    clearBox(Tools::IDC_FAMILY);
    typeInto(Tools::IDC_FAMILY, "ZOR");
    ASSERT_EQ(tools->GetPickList(Tools::Families)->GetCount(), 1);
    EXPECT_EQ(tools->GetPickList(Tools::Families)->GetItemText(0),
              document->GetFamilyCaption(tools->GetPickList(Tools::Families)->GetKeys()[0]));
}

// The via is held by its field and not by its place in the menu, so it survives a new order of the
// fields and is given up when the field is gone.
TEST_F(OrdersToolsTest, DeletingTheViaFieldFallsBackToTheName)
{
    chooseVia(Tools::Subjects, 4);
    // A refill that keeps the field (now at another place) keeps the via.
    document->SetItemDetailFields(
        Fields({Field(CString("c"), CString("Code")), Field(CString("f"), CString("First"), SpecialFirstName),
                Field(CString("l"), CString("Last"), SpecialLastName),
                Field(CString("m"), CString("Middle"), SpecialMiddleName)}));
    document->RaiseEvent(DetailItemsFieldsChangedEvent());
    // "Code" moved from the fourth to the first place, so its value went from 4 to 1 while the
    // choice is still the same field.
    EXPECT_EQ(tools->GetViaList(Tools::Subjects)->GetSelectedInt(), 1);
    document->SetItemDetailFields(Fields({Field(CString("f"), CString("First"), SpecialFirstName),
                                          Field(CString("l"), CString("Last"), SpecialLastName),
                                          Field(CString("m"), CString("Middle"), SpecialMiddleName)}));
    document->RaiseEvent(DetailItemsFieldsChangedEvent());
    // Value 0 is the name, and its via field is the empty text.
    EXPECT_EQ(tools->GetViaList(Tools::Subjects)->GetSelectedInt(), 0);
    EXPECT_EQ(tools->GetViaField(Tools::Subjects), CString());
    typeInto(Tools::IDC_SUBJECT, "OSMITH G");
    EXPECT_EQ(tools->GetPickList(Tools::Subjects)->GetCount(), int(expectedByName("OSMITH G").size()));
    // Guards against two zeros comparing equal above. The names give five: "Osmith" with "Gus"
    // from i = 13 on in steps of 70.
    EXPECT_GT(tools->GetPickList(Tools::Subjects)->GetCount(), 0);
}

// Each key starts the delay again, so the list stays hidden during typing and appears once after
// the last key.
TEST_F(OrdersToolsTest, PickListShowsOnlyAfterTheKeysPause)
{
    box(Tools::IDC_SUBJECT)->setFocus();
    QElapsedTimer clock;
    for (char key : std::string("SMITH")) {
        QTest::keyClick(box(Tools::IDC_SUBJECT), key);
        // Restarted with each key, so in the end it measures from the last one. The five waits of
        // 100 ms add up to half a second in which the list must not show.
        clock.start();
        QTest::qWait(100);
        ASSERT_TRUE(tools->GetPickList(Tools::Subjects));
        EXPECT_FALSE(tools->GetPickList(Tools::Subjects)->isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return tools->GetPickList(Tools::Subjects)->isVisible(); }, 2000));
    // The clock starts after the key has been handled and timers are not exact, hence the 10 ms of
    // tolerance.
    EXPECT_GE(clock.elapsed(), int(Tools::kShowDelayMilliseconds) - 10);
    // Below the box.
    const QWidget *subject = box(Tools::IDC_SUBJECT);
    // The list is placed in screen coordinates, its upper left corner at the lower left corner of
    // the box.
    EXPECT_EQ(tools->GetPickList(Tools::Subjects)->pos(), subject->mapToGlobal(QPoint(0, subject->height())));
    // Emptied text hides it.
    clearBox(Tools::IDC_SUBJECT);
    EXPECT_FALSE(tools->GetPickList(Tools::Subjects)->isVisible());
}

// Both boxes have a filled list here, so a key that went to the wrong one would be noticed.
TEST_F(OrdersToolsTest, KeysActOnTheListOfTheFocusedBox)
{
    document->AddFamily(CString(), folder, CString("Adams"), CDetailsValues());
    // The family was added after the index was filled, so the via is chosen again to have it
    // found.
    chooseVia(Tools::Families, 0);
    typeInto(Tools::IDC_FAMILY, "A");
    typeInto(Tools::IDC_SUBJECT, "SMITH");
    Tools::CObjectPickList *subjects = tools->GetPickList(Tools::Subjects);
    box(Tools::IDC_SUBJECT)->setFocus();
    // "SMITH" fits many subjects, so nothing is selected at first: the first Down goes to entry 0,
    // the second to entry 1.
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Down);
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Down);
    EXPECT_EQ(subjects->GetCurSel(), 1);
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Up);
    EXPECT_EQ(subjects->GetCurSel(), 0);
    EXPECT_EQ(tools->GetPickList(Tools::Families)->GetCurSel(), 0); // its one entry, untouched

    // Escape needs a visible list to hide. It takes away neither the entries nor the selection,
    // which is why Enter below still picks entry 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subjects->isVisible(); }, 2000));
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Escape);
    EXPECT_FALSE(subjects->isVisible());

    // Enter picks the selected subject: announced, found, the box's text selected.
    const CString picked = subjects->GetKeys()[0];
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Return);
    EXPECT_EQ(announced.seen, std::vector<std::string>{"subject " + picked.toUtf8()});
    EXPECT_EQ(actions.log, std::vector<std::string>{"subject " + picked.toUtf8()});
    // The text is selected as a whole, so the next typing replaces it.
    EXPECT_EQ(box(Tools::IDC_SUBJECT)->selectedText(), QStringLiteral("SMITH"));

    // Nothing selected: a beep and no pick.
    uitest::ScriptedPrompter prompter;
    clearBox(Tools::IDC_SUBJECT);
    // "SMI" fits 120 subjects and so leaves nothing selected. The count of announcements stays at
    // the one pick from before.
    typeInto(Tools::IDC_SUBJECT, "SMI");
    QTest::keyClick(box(Tools::IDC_SUBJECT), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(announced.seen.size(), 1u);
}

// While the list shows, the bar grabs the mouse, so a press anywhere arrives at the bar, which has
// to pass it on by its position. The presses are therefore sent to the bar with points mapped into
// its coordinates.
TEST_F(OrdersToolsTest, APressWhileTheListShowsGoesWhereThePointerIs)
{
    typeInto(Tools::IDC_SUBJECT, "SMITHERS");
    Tools::CObjectPickList *subjects = tools->GetPickList(Tools::Subjects);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subjects->isVisible(); }, 2000));
    EXPECT_EQ(QWidget::mouseGrabber(), tools);

    // On an entry of the list: picked, as the subject box has the focus.
    QWidget *viewport = subjects->viewport();
    // Half a line down lies within the first entry.
    const QPoint onFirst = tools->mapFromGlobal(viewport->mapToGlobal(QPoint(4, subjects->GetLineHeight() / 2)));
    QTest::mousePress(tools, Qt::LeftButton, {}, onFirst);
    // The grab must end with the press, or the other widgets would get no mouse events any more.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ASSERT_EQ(announced.seen.size(), 1u);
    EXPECT_EQ(announced.seen[0], "subject " + subjects->GetKeys()[0].toUtf8());

    // Elsewhere (the order box): the subject list hides and the box gets the press.
    clearBox(Tools::IDC_SUBJECT);
    typeInto(Tools::IDC_SUBJECT, "SMITHERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return subjects->isVisible(); }, 2000));
    QLineEdit *order = box(Tools::IDC_ORDER);
    // A press beside the list closes it without a pick, so the number of announcements stays at
    // one.
    QTest::mousePress(tools, Qt::LeftButton, {}, order->mapTo(tools, QPoint(4, 4)));
    EXPECT_FALSE(subjects->isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(announced.seen.size(), 1u);
}

// The order box has no need of a selection: Enter hands its text to the actions and beeps when
// they answer false.
TEST_F(OrdersToolsTest, OrderBoxBeepsForTextNoKeyBegins)
{
    uitest::ScriptedPrompter prompter;
    box(Tools::IDC_ORDER)->setFocus();
    QTest::keyClick(box(Tools::IDC_ORDER), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps, 1); // empty text
    // An empty text is turned down by the bar itself, without asking the actions.
    EXPECT_TRUE(actions.log.empty());
    typeInto(Tools::IDC_ORDER, "X7");
    QTest::keyClick(box(Tools::IDC_ORDER), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps, 2);
    clearBox(Tools::IDC_ORDER);
    typeInto(Tools::IDC_ORDER, "P1");
    QTest::keyClick(box(Tools::IDC_ORDER), Qt::Key_Return);
    EXPECT_EQ(prompter.beeps, 2);
    // Both texts were asked for; "X7" was answered false and gave the second beep, "P1" begins
    // with P and gave none.
    EXPECT_EQ(actions.log, (std::vector<std::string>{"order X7", "order P1"}));
}

// Typing "web" finds the key "WEB7". The one match is selected already, so Enter picks it straight
// away, and what is handed on is the document's id and not the customer key.
TEST_F(OrdersToolsTest, CustomerSearchThroughTheDocument)
{
    CCustomer customer;
    customer.CustomerKey = CString("WEB7");
    customer.Lastname = CString("Lee");
    customer.Firstname = CString("Ann");
    const CString id = document->AddCustomer(customer);
    typeInto(Tools::IDC_CUSTOMER, "web");
    const Tools::CObjectPickList *list = tools->GetPickList(Tools::Customers);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemText(0), CString("WEB7: Lee, Ann"));
    QTest::keyClick(box(Tools::IDC_CUSTOMER), Qt::Key_Return);
    EXPECT_EQ(actions.log, std::vector<std::string>{"customer " + id.toUtf8()});
}

// Command 34810 goes to the next match and follows CanFindNext; 34801 goes to the subject box and
// follows whether that box is enabled.
TEST_F(OrdersToolsTest, CommandsAndTheirUpdatesWhileActiveOnly)
{
    // Asks the bar for the state of a command as a menu would, through the command routing.
    auto update = [this](UINT id) {
        ui::CmdUI cmd(id);
        ui::UpdateCommand(*tools, cmd, false);
        return cmd.enabled;
    };
    EXPECT_FALSE(update(34810)); // no next match
    actions.canNext = true;
    EXPECT_TRUE(update(34810));
    EXPECT_TRUE(update(34801));
    tools->GetDlgItem(Tools::IDC_SUBJECT)->setEnabled(false);
    EXPECT_FALSE(update(34801));
    tools->GetDlgItem(Tools::IDC_SUBJECT)->setEnabled(true);

    box(Tools::IDC_SUBJECT)->setText(QStringLiteral("OSMITH CAL Q"));
    tools->SetActive(false);
    actions.canNext = false;
    // An active bar would disable the command now, as there is no next match. An inactive one
    // leaves the state it was given, and executing the command does nothing.
    EXPECT_TRUE(update(34810)); // left as it was
    ui::ExecuteCommand(*tools, 34810);
    EXPECT_TRUE(actions.log.empty());

    tools->SetActive(true);
    // Emptied so that the one entry found below must come from the command, which focuses the box
    // and searches its text again.
    tools->GetPickList(Tools::Subjects)->Clear();
    ui::ExecuteCommand(*tools, 34801);
    EXPECT_EQ(QApplication::focusWidget(), box(Tools::IDC_SUBJECT));
    EXPECT_EQ(tools->GetPickList(Tools::Subjects)->GetCount(), 1);
    actions.canNext = true;
    // The button leads to the same find as the command. Its entry is the only one in the log,
    // which shows that the earlier call on the inactive bar left no trace.
    QTest::mouseClick(tools->GetDlgItem(Tools::IDC_NEXT), Qt::LeftButton);
    EXPECT_EQ(actions.log, std::vector<std::string>{"next "});
}

// Closing the job disables the five find boxes and empties the via menu. The first two checks make
// sure that the boxes were enabled before.
TEST_F(OrdersToolsTest, NoJobStateAfterClose)
{
    EXPECT_TRUE(box(Tools::IDC_SUBJECT)->isEnabled());
    EXPECT_TRUE(box(Tools::IDC_ORDER)->isEnabled());
    document->CloseJob();
    for (UINT id : {Tools::IDC_SUBJECT, Tools::IDC_FAMILY, Tools::IDC_FOLDER, Tools::IDC_CUSTOMER, Tools::IDC_ORDER})
        EXPECT_FALSE(box(id)->isEnabled()) << id;
    EXPECT_FALSE(tools->GetViaList(Tools::Subjects)->isEnabled());
    EXPECT_FALSE(tools->GetViaList(Tools::Subjects)->HasSelection());
}

} // namespace

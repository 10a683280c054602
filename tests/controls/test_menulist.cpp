// The menu list: items and the separate current copy, value equality, the pop-up menu with its
// check marks and the single-item rule, the WM_USER messages, DDX_MenuListSel, sorting and keys.
#include "controls/widgets/menulist.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/keys.h"
#include "tests/controls/ownerdrawshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Screenshots for a person, under Xvfb only (ctest ChoosersUnderXvfb).
class MenuListXvfb : public OwnerDrawXvfb {};

namespace {

// Plain copies of the header's fields, kept because the record itself is only lent for the length
// of the call.
struct Notice {
    int code;
    UINT_PTR id;
    QWidget *from;
};

// Keeps each notification in order of arrival and answers it as handled, so a test can check both
// what came and that nothing came.
class Parent : public ui::Wnd {
public:
    std::vector<Notice> notices;

protected:
    bool OnNotify(NMHDR &record, LRESULT &) override
    {
        notices.push_back({record.code, record.idFrom, record.hwndFrom});
        return true;
    }
};

// Equality lets whole menus be compared as vectors, and the stream operator below lets a failed
// comparison print its entries in readable form.
struct Entry {
    QString text;
    bool checked;
    bool operator==(const Entry &o) const { return text == o.text && checked == o.checked; }
};
std::ostream &operator<<(std::ostream &out, const Entry &e)
{
    return out << "{" << e.text.toStdString() << (e.checked ? ", checked}" : "}");
}

// What a click on the list showed: whether a menu opened, its entries and where it stood.
struct Shown {
    bool opened = false;
    std::vector<Entry> entries;
    QPoint topLeft;
};

// A shown parent with one menu list, and a way to click it. The members are built from top to
// bottom and destroyed in reverse, so the application is there before the first widget and
// outlasts the parent.
struct ListWindow {
    uitest::AppReady app;
    Parent parent;
    CMenuList *list = new CMenuList;

    ListWindow()
    {
        parent.resize(300, 200);
        // The list is 150 wide and 22 high; 3390 is the id that its notifications must carry.
        list->Create(&parent, CRect(20, 30, 170, 52), 3390);
        parent.show();
        QApplication::setActiveWindow(&parent);
    }

    // Clicks the list; when a menu opens, records it and chooses entry `choose` (-1: Escape).
    Shown click(int choose)
    {
        // Filled by the timer's handler through a reference. If no menu opens it is returned as it
        // is, with `opened` false and no entries.
        Shown shown;
        QTimer timer;
        timer.setSingleShot(true);
        // Runs while the menu is open. It notes the entries and the place first, since the key
        // that follows closes the menu.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown.opened = true;
            shown.topLeft = menu->geometry().topLeft();
            for (QAction *action : menu->actions())
                shown.entries.push_back({action->text(), action->isChecked()});
            if (choose >= 0) {
                // Return triggers the active entry, so the wanted one is made active first.
                menu->setActiveAction(menu->actions().at(choose));
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        // Started before the click, because an open menu can hold up mouseClick until it closes.
        // Only a timer that is already waiting can then answer it.
        timer.start(0);
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(5, 5));
        // When no menu opened, the timer may not have fired yet. This gives it its turn while
        // `shown` and the timer still exist.
        QCoreApplication::processEvents();
        return shown;
    }
};

// A mark is not tied to one item: each item whose value equals the current value carries it. Two
// items with the value 1 are therefore both marked, and with no choice made, an item with an empty
// value is marked because it equals the empty current value.
TEST(MenuList, MenuEntriesAndCheckMarks)
{
    struct Item {
        Variant value;
        const char16_t *text;
        bool select;
    };
    struct Case {
        const char *what;
        std::vector<Item> items;
        std::vector<Entry> expected;
    };
    // MenuListInt makes a VT_INT value and Variant(int32_t) a VT_I4 one. Equality looks at the
    // type as well, so "Long" stays unmarked although both items hold 1.
    const Case cases[] = {
        {"no current item: no mark",
         {{MenuListInt(1), u"One", false}, {MenuListInt(2), u"Two", false}},
         {{"One", false}, {"Two", false}}},
        {"the current item is marked",
         {{MenuListInt(1), u"One", false}, {MenuListInt(2), u"Two", true}},
         {{"One", false}, {"Two", true}}},
        {"no current item marks an empty value",
         {{Variant(), u"None", false}, {MenuListInt(1), u"One", false}},
         {{"None", true}, {"One", false}}},
        {"every item equal to the current value is marked",
         {{MenuListInt(1), u"One", true}, {MenuListInt(2), u"Two", false}, {MenuListInt(1), u"Uno", false}},
         {{"One", true}, {"Two", false}, {"Uno", true}}},
        {"a value of another type is not equal",
         {{Variant(int32_t(1)), u"Long", false}, {MenuListInt(1), u"Int", true}},
         {{"Long", false}, {"Int", true}}},
        {"the last selected add wins",
         {{MenuListInt(1), u"One", true}, {MenuListInt(2), u"Two", true}},
         {{"One", false}, {"Two", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        for (const Item &item : c.items)
            w.list->AddItem(item.value, item.text, item.select);
        const Shown shown = w.click(-1);
        EXPECT_TRUE(shown.opened);
        EXPECT_EQ(shown.entries, c.expected);
        // The menu opens one pixel inside the list's top left corner, measured on the screen.
        EXPECT_EQ(shown.topLeft, w.list->mapToGlobal(QPoint(1, 1)));
        EXPECT_TRUE(w.parent.notices.empty()) << "Escape chooses nothing";
    }
}

TEST(MenuList, ChoosingSelectsAndNotifiesTheParent)
{
    ListWindow w;
    w.list->AddItem(MenuListInt(1), u"One", false);
    w.list->AddItem(MenuListInt(2), u"Two", false);
    EXPECT_FALSE(w.list->HasSelection());

    w.click(1);
    // MLM_GETSEL answers with the current value as an integer, not with the index: entry 1 holds
    // the value 2.
    EXPECT_EQ(w.list->SendMessage(MLM_GETSEL), 2);
    ASSERT_EQ(w.parent.notices.size(), 1u);
    EXPECT_EQ(w.parent.notices[0].code, MLN_SELCHANGE);
    EXPECT_EQ(w.parent.notices[0].id, 3390u);
    EXPECT_EQ(w.parent.notices[0].from, w.list);

    // The entry that carries the mark selects and notifies again.
    const Shown again = w.click(1);
    EXPECT_EQ(again.entries, (std::vector<Entry>{{"One", false}, {"Two", true}}));
    // A parent must not take MLN_SELCHANGE as proof that the value differs, since choosing the
    // marked entry again sends it too.
    EXPECT_EQ(w.parent.notices.size(), 2u);
    EXPECT_EQ(w.list->SendMessage(MLM_GETSEL), 2);
}

// The menu is left out only when the one item is already current, as there would be nothing to
// choose. With a single item that is not current, the menu opens and entry 0 can be picked.
TEST(MenuList, ASingleCurrentItemOpensNoMenu)
{
    struct Case {
        const char *what;
        bool select;
        bool opens;
    };
    for (const Case &c : {Case{"single item, current", true, false}, Case{"single item, none current", false, true}}) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        w.list->AddItem(MenuListInt(5), u"Only", c.select);
        EXPECT_EQ(w.click(0).opened, c.opens);
        // Both cases end on 5, the first because the item was added as selected and the second
        // because the click chose it. Were neither true, the product would be 0.
        EXPECT_EQ(w.list->GetSelectedInt(), 5 * int(c.select || c.opens));
    }
    // An empty list opens an empty menu.
    ListWindow w;
    EXPECT_TRUE(w.click(-1).opened);
}

// Sorting and inserting in front move "One" from position 0 to 1, yet the current value stays 1.
// An index would now point at "Zero".
TEST(MenuList, CurrentIsACopyOfTheItem)
{
    ListWindow w;
    w.list->AddItem(MenuListInt(1), u"One", true);
    w.list->SortItems();
    w.list->InsertItem(0, MenuListInt(0), u"Zero");
    EXPECT_EQ(w.list->GetSelectedInt(), 1);

    // Although the current value is a separate copy, removing all items clears it as well.
    w.list->RemoveAllItems();
    EXPECT_FALSE(w.list->HasSelection());
    EXPECT_TRUE(w.list->GetSelectedValue().isEmpty());
}

// Each case starts with 1 as the current value, so an answer of 1 means that the call changed
// nothing.
TEST(MenuList, SelectValue)
{
    struct Case {
        const char *what;
        Variant value;
        bool selected;
        // 0 is also the answer when nothing is selected, so it cannot be told from a chosen value
        // of 0; HasSelection makes the difference.
        int answer; // WM_USER
    };
    const Case cases[] = {
        {"a listed value", MenuListInt(2), true, 2},
        {"an empty value clears the choice", Variant(), false, 0},
        {"an unlisted value changes nothing", MenuListInt(9), true, 1},
        {"an equal number of another type is unlisted", Variant(int32_t(2)), true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        w.list->AddItem(MenuListInt(1), u"One", true);
        w.list->AddItem(MenuListInt(2), u"Two");
        w.list->SelectValue(c.value);
        EXPECT_EQ(w.list->HasSelection(), c.selected);
        EXPECT_EQ(w.list->SendMessage(MLM_GETSEL), c.answer);
        EXPECT_TRUE(w.parent.notices.empty()) << "only the user's choice notifies";
    }
}

// The value is converted when it is read, so an item with text that is no number can be added and
// selected without trouble. It fails only once its integer is asked for.
TEST(MenuList, CurrentValueAsAnInteger)
{
    uitest::ScriptedPrompter prompter;
    struct Case {
        const char *what;
        Variant value;
        int answer;
        bool raises;
    };
    // The real 2.5 gives 2 because automation conversions round a half to the even neighbour.
    const Case cases[] = {
        {"VT_INT as it is", MenuListInt(-7), -7, false},           {"VT_I4 converted", Variant(int32_t(42)), 42, false},
        {"a numeric string converted", Variant(u"12"), 12, false}, {"a real rounded", Variant(2.5), 2, false},
        {"a string that is no number", Variant(u"abc"), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        w.list->AddItem(c.value, u"Item", true);
        if (c.raises) {
            EXPECT_THROW(w.list->GetSelectedInt(), _com_error);
            // Counted anew for each failure, because one prompter serves all the cases.
            const size_t boxes = prompter.boxes.size();
            // The direct call throws to its caller, but the message does not: it shows one box and
            // answers 0.
            EXPECT_EQ(w.list->SendMessage(MLM_GETSEL), 0);
            EXPECT_EQ(prompter.boxes.size(), boxes + 1) << "the failure is reported";
        } else {
            EXPECT_EQ(w.list->GetSelectedInt(), c.answer);
            EXPECT_EQ(w.list->SendMessage(MLM_GETSEL), c.answer);
        }
    }
}

// MLM_SETSEL answers with the number it was given, whether or not an item was found. The second
// call returns 4 while the current value stays 3, so success can only be seen by reading the value
// back.
TEST(MenuList, SetMessageSelectsAnIntValue)
{
    ListWindow w;
    w.list->AddItem(MenuListInt(3), u"Three");
    w.list->AddItem(Variant(int32_t(4)), u"Four (long)");
    EXPECT_EQ(w.list->SendMessage(MLM_SETSEL, 3), 3);
    EXPECT_EQ(w.list->GetItemText(w.list->GetSelectedValue()), CString("Three"));
    // WM_USER+1 selects VT_INT values only: the VT_I4 item is not found and nothing changes.
    EXPECT_EQ(w.list->SendMessage(MLM_SETSEL, 4), 4);
    EXPECT_EQ(w.list->GetSelectedInt(), 3);
}

// The first item with an equal value supplies the text. A value that is not listed, or an empty
// one, gives an empty text and no error.
TEST(MenuList, ItemTextByValue)
{
    ListWindow w;
    w.list->AddItem(MenuListInt(1), u"First one");
    w.list->AddItem(MenuListInt(1), u"Second one");
    w.list->AddItem(Variant(u"key"), u"Keyed");
    EXPECT_EQ(w.list->GetItemText(MenuListInt(1)), CString("First one"));
    EXPECT_EQ(w.list->GetItemText(Variant(u"key")), CString("Keyed"));
    EXPECT_EQ(w.list->GetItemText(MenuListInt(2)), CString());
    EXPECT_EQ(w.list->GetItemText(Variant()), CString());

    // Values that cannot be compared raise E_INVALIDARG.
    Variant array;
    array.vt = VT_ARRAY | VT_I4;
    array.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    // Adding compares nothing, so the array is taken without complaint; the error comes only when
    // SelectValue has to compare it with an item.
    w.list->AddItem(array, u"Array");
    try {
        w.list->SelectValue(array);
        FAIL() << "comparing arrays must raise";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

// An order by character code would put the capitals first: Bravo, Charlie, alpha, delta. The
// expected order mixes them, which shows that case is ignored.
TEST(MenuList, SortItemsIgnoresCase)
{
    ListWindow w;
    for (const char16_t *text : {u"delta", u"Bravo", u"alpha", u"Charlie"})
        w.list->AddItem(Variant(text), text);
    w.list->SortItems();
    const Shown shown = w.click(-1);
    std::vector<QString> texts;
    for (const Entry &e : shown.entries)
        texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<QString>{"alpha", "Bravo", "Charlie", "delta"}));
}

// A position outside the list is moved to the nearest end: with two items, 9 appends at index 2
// and -3 inserts at 0.
TEST(MenuList, InsertPositions)
{
    struct Case {
        const char *what;
        int position;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"first", 0, {"New", "A", "B"}},
        {"between", 1, {"A", "New", "B"}},
        {"at the end", 2, {"A", "B", "New"}},
        {"past the end appends", 9, {"A", "B", "New"}},
        {"before the first inserts first", -3, {"New", "A", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        w.list->AddItem(MenuListInt(1), u"A");
        w.list->AddItem(MenuListInt(2), u"B");
        w.list->InsertItem(c.position, MenuListInt(3), u"New", true);
        std::vector<QString> texts;
        // The loop binds to a member of the returned Shown, which keeps the whole temporary alive
        // until the loop ends.
        for (const Entry &e : w.click(-1).entries)
            texts.push_back(e.text);
        EXPECT_EQ(texts, c.expected);
        // The new item was inserted as selected, so it becomes current wherever it lands.
        EXPECT_EQ(w.list->GetSelectedInt(), 3);
    }
}

TEST(MenuList, KeysAndWheel)
{
    ListWindow w;
    w.list->AddItem(MenuListInt(1), u"One", true);
    w.list->AddItem(MenuListInt(2), u"Two");
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_Down);
    QTest::keyClick(w.list, Qt::Key_Up);
    EXPECT_EQ(w.list->GetSelectedInt(), 1);
    // An angle of -120 is one notch downwards, towards "Two", so a list that followed the wheel
    // would change its value here.
    QWheelEvent wheel(QPointF(5, 5), QPointF(w.list->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.list, &wheel);
    // An accepted event is not passed on, so a parent that scrolls does not move when the pointer
    // is over the list.
    EXPECT_TRUE(wheel.isAccepted()) << "the wheel is swallowed";
    EXPECT_EQ(w.list->GetSelectedInt(), 1);
    EXPECT_TRUE(w.parent.notices.empty());
}

// The list is made from a dialog template by its class name and then exchanges its value with an
// int in both directions.
TEST(MenuList, DataExchangeAndTheWindowClass)
{
    uitest::AppReady app;
    // Must come before the template is built, as the custom control is looked up by the class name
    // given there.
    CMenuList::RegisterMenuListClass();
    const ui::DialogTemplate tpl{
        0,
        CString("Menu list"),
        120,
        40,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {{44, ui::ControlKind::Custom, CString(), 7, 7, 80, 12, WS_TABSTOP, CString("jzbMenuListCtl")}}};
    ui::Wnd window;
    ui::TemplateBuilder::Build(tpl, &window);
    auto *list = dynamic_cast<CMenuList *>(ui::GetDlgItem(&window, 44));
    ASSERT_NE(list, nullptr) << "the template makes a menu list";
    list->AddItem(MenuListInt(0), u"Zero");
    list->AddItem(MenuListInt(10), u"Ten");

    int value = 10;
    // False moves data from the variable to the control, so the 10 selects "Ten". The second
    // exchange, with true, goes the other way.
    ui::DataExchange load(&window, false);
    DDX_MenuListSel(load, 44, value);
    EXPECT_EQ(list->GetItemText(list->GetSelectedValue()), CString("Ten"));

    list->SelectValue(MenuListInt(0));
    ui::DataExchange save(&window, true);
    DDX_MenuListSel(save, 44, value);
    // The variable still held 10, so 0 shows that it was written. The value 0 is a real choice
    // here and not the lack of one.
    EXPECT_EQ(value, 0);
}

TEST_F(MenuListXvfb, MenuListOpenAndItsLooks)
{
    ListWindow w;
    auto *disabled = new CMenuList;
    disabled->Create(&w.parent, CRect(20, 70, 170, 92), 3391);
    disabled->AddItem(MenuListInt(1), u"Disabled", true);
    disabled->EnableWindow(false);
    auto *focused = new CMenuList;
    focused->Create(&w.parent, CRect(20, 110, 170, 132), 3392);
    focused->AddItem(MenuListInt(1), u"Focused", true);
    // The parent is already visible, and Qt leaves a child added to a visible parent hidden until
    // it is shown itself.
    focused->show();
    disabled->show();
    w.list->AddItem(MenuListInt(1), u"Centimetres", true);
    w.list->AddItem(MenuListInt(2), u"Inches");
    w.list->AddItem(MenuListInt(3), u"Pixels");
    focused->setFocus();
    // The window must have been drawn before it is grabbed, or the picture could be blank.
    EXPECT_TRUE(uitest::WaitExposed(&w.parent));
    const QImage shot = grab(w.parent, "menulist-states.png");
    for (QWidget *list :
         {static_cast<QWidget *>(w.list), static_cast<QWidget *>(disabled), static_cast<QWidget *>(focused)})
        uitest::ExpectAreaShows(shot, list->geometry());
    EXPECT_TRUE(shot.copy(disabled->geometry()) != shot.copy(focused->geometry()))
        << "the disabled list looks like the focused one";

    QTimer timer;
    timer.setSingleShot(true);
    // ListWindow::click would close the menu before a picture could be taken, so this handler
    // takes it first and then sends Escape, which lets the mouse click below return.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
            EXPECT_TRUE(uitest::WaitExposed(menu));
            const QImage open = screen("menulist-open.png");
            // The menu is a window of its own, so its frame is given in screen coordinates and is
            // looked for in the picture of the screen.
            uitest::ExpectAreaShows(open, menu->frameGeometry());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        }
    });
    timer.start(0);
    QTest::mouseClick(w.list, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace

// The pick list: lines, paging, keys that skip separators, clicks, hot tracking, its scroll bar,
// the size grip, the messages and the notifications.
#include "controls/widgets/picklist.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "tests/controls/gridinput.h"

#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Records the code of each notification in the order it arrives, so that a test can compare whole
// sequences, and reports each one as handled.
class Parent : public ui::Wnd {
public:
    std::vector<int> codes;

protected:
    bool OnNotify(NMHDR &record, LRESULT &) override
    {
        codes.push_back(record.code);
        return true;
    }
};

// A list of `lines` full lines of 16 pixels in a shown parent.
struct ListWindow {
    uitest::AppReady app;
    Parent parent;
    CPickList *list = new CPickList;

    // Builds the list exactly `lines` lines high, with no partial line: 4 lines of 16 pixels give
    // a height of 64. The paging and scroll bar tests count on that.
    explicit ListWindow(int lines = 10, DWORD style = 0)
    {
        parent.resize(300, 400);
        list->SetLineHeight(16);
        list->Create(0, style, CRect(0, 0, 150, lines * 16), &parent, 7);
        list->setObjectName("7"); // as a dialog's control
        parent.show();
        QApplication::setActiveWindow(&parent);
        list->setFocus();
        // Taking the focus sends a notification of its own, so the record is emptied last and a
        // test starts with no codes.
        parent.codes.clear();
    }
    void add(std::initializer_list<const char16_t *> texts)
    {
        for (const char16_t *t : texts)
            list->AddItem(t);
    }
    QWidget *client() const { return list->viewport(); }
    QPoint line(int n) const { return QPoint(20, n * 16 + 8); }
};

TEST(PickList, PagingAFewItemsKeepsTheTopAtZero)
{
    // Three items in ten lines leave nothing to scroll, so neither direction may move the top away
    // from 0.
    ListWindow w(10);
    w.add({u"a", u"b", u"c"});
    key(w.list, Qt::Key_PageDown);
    EXPECT_EQ(w.list->GetTopIndex(), 0);
    key(w.list, Qt::Key_PageUp);
    EXPECT_EQ(w.list->GetTopIndex(), 0);
    EXPECT_EQ(w.list->GetCurSel(), -1) << "paging does not move the current item";
}

TEST(PickList, PagingKeepsOneLineOfOverlap)
{
    // With four lines a page moves the top by three, so the last line shown becomes the first. Ten
    // items allow a top of at most 10 - 4 = 6, which is why the third page down changes nothing.
    ListWindow w(4);
    for (int i = 0; i < 10; ++i)
        w.list->AddItem(CString(QString::number(i)));
    key(w.list, Qt::Key_PageDown);
    EXPECT_EQ(w.list->GetTopIndex(), 3);
    key(w.list, Qt::Key_PageDown);
    EXPECT_EQ(w.list->GetTopIndex(), 6);
    key(w.list, Qt::Key_PageDown);
    EXPECT_EQ(w.list->GetTopIndex(), 6) << "the last full page";
    key(w.list, Qt::Key_PageUp);
    EXPECT_EQ(w.list->GetTopIndex(), 3);
}

TEST(PickList, UpAndDownSkipSeparatorsWithoutNotifying)
{
    struct Case {
        const char *what;
        int start;
        Qt::Key key;
        int expected;
    };
    const Case cases[] = {
        {"Up from none takes the last selectable", -1, Qt::Key_Up, 3},
        {"Down from none takes the first selectable", -1, Qt::Key_Down, 1},
        {"Down over a separator", 1, Qt::Key_Down, 3},
        {"Up over a separator", 3, Qt::Key_Up, 1},
        {"Up at the first selectable stays", 1, Qt::Key_Up, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(10);
        // A null text adds a separator, here at 0, 2 and 4, which leaves 1 and 3 selectable. Up
        // from no selection therefore passes 4 and lands on 3, and Up from 1 finds only the
        // separator at 0 and stays.
        w.add({nullptr, u"one", nullptr, u"three", nullptr});
        if (c.start >= 0)
            w.list->SetCurSel(c.start);
        // Drops whatever the setup caused, so the empty record below speaks for the key alone.
        w.parent.codes.clear();
        key(w.list, c.key);
        EXPECT_EQ(w.list->GetCurSel(), c.expected);
        EXPECT_TRUE(w.parent.codes.empty());
    }
}

TEST(PickList, ClicksSelectAndNotify)
{
    struct Case {
        const char *what;
        int line;
        int expectedCurrent;
        std::vector<int> codes;
    };
    // A change of the current item is reported before the click. A click on the item that is
    // already current reports only the click, and a separator or the empty space below the items
    // reports nothing and keeps the selection.
    const Case cases[] = {
        {"an item", 2, 2, {PLN_SELCHANGE, PLN_CLICK}},
        {"the current item", 0, 0, {PLN_CLICK}},
        {"a separator", 1, 0, {}},
        {"below the last item", 5, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(10);
        w.add({u"zero", nullptr, u"two"});
        w.list->SetCurSel(0);
        w.parent.codes.clear();
        press(w.client(), w.line(c.line));
        release(w.client(), w.line(c.line));
        EXPECT_EQ(w.list->GetCurSel(), c.expectedCurrent);
        EXPECT_EQ(w.parent.codes, c.codes);
    }
    ListWindow w(10);
    w.add({u"zero", u"one"});
    w.list->SetCurSel(1);
    w.parent.codes.clear();
    // Item 1 is already current, so the double click brings no PLN_SELCHANGE, only the click
    // followed by the double click.
    doubleClick(w.client(), w.line(1));
    EXPECT_EQ(w.parent.codes, (std::vector<int>{PLN_CLICK, PLN_DBLCLK}));
}

TEST(PickList, HotTrackingMakesTheItemUnderTheMouseCurrentGreyedToo)
{
    ListWindow w(10, PLS_HOTTRACK);
    w.list->AddItem(u"normal");
    w.list->AddItem(u"greyed", true);
    w.list->AddItem(nullptr);
    // A greyed item can become current by hovering. The move onto the separator afterwards leaves
    // it current and sends nothing, hence the single code expected for both moves.
    moveTo(w.client(), w.line(1));
    EXPECT_EQ(w.list->GetCurSel(), 1);
    moveTo(w.client(), w.line(2));
    EXPECT_EQ(w.list->GetCurSel(), 1) << "a separator is passed";
    EXPECT_EQ(w.parent.codes, (std::vector<int>{PLN_SELCHANGE}));

    ListWindow plain(10);
    plain.add({u"a", u"b"});
    moveTo(plain.client(), plain.line(1));
    EXPECT_EQ(plain.list->GetCurSel(), -1) << "without hot tracking";
}

TEST(PickList, TheScrollBarShowsExactlyWhenItemsDoNotFit)
{
    // Four items fill the four lines exactly and need no bar. Five is the first count that does.
    for (int count : {3, 4, 5, 12}) {
        SCOPED_TRACE(count);
        ListWindow w(4);
        for (int i = 0; i < count; ++i)
            w.list->AddItem(CString(QString::number(i)));
        EXPECT_EQ(w.list->IsScrollBarShown(), count > 4);
        EXPECT_EQ(w.list->verticalScrollBar()->isVisibleTo(w.list), count > 4);
    }
}

TEST(PickList, TheWheelDoesNotScroll)
{
    ListWindow w(4);
    for (int i = 0; i < 12; ++i)
        w.list->AddItem(CString(QString::number(i)));
    QWheelEvent wheel(QPointF(10, 10), QPointF(w.client()->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    sendSpontaneous(w.client(), wheel);
    // Lets anything the wheel event may have queued run before the top is read, so a delayed
    // scroll would be noticed too.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.list->GetTopIndex(), 0);
}

TEST(PickList, TheGripKeepsItsSizeAndEscapeRestores)
{
    ListWindow w(10, PLS_SIZABLE);
    QWidget *grip = w.list->GripWidget();
    ASSERT_NE(grip, nullptr);
    const QSize before = w.list->size();
    const int gripSize = grip->width();
    // The grip moves with the corner: the drag is in screen points from where it began.
    const QPoint start = grip->mapToGlobal(QPoint(2, 2));
    // Sends one mouse event at a fixed offset from the start point. As Qt reports them, a move has
    // no causing button but the left one held, and a release names the left button with none held
    // any more.
    auto drag = [&](QEvent::Type type, QPoint offset) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, grip->mapFromGlobal(start + offset), start + offset, button, buttons, {});
        sendSpontaneous(grip, event);
    };
    drag(QEvent::MouseButtonPress, {});
    drag(QEvent::MouseMove, {-1000, -1000});
    EXPECT_EQ(w.list->size(), QSize(gripSize, gripSize)) << "never smaller than the grip";
    // The size follows the distance from the press and not from the last move, so the clamped move
    // before leaves no trace: the result is the first size plus 30 by 20.
    drag(QEvent::MouseMove, {30, 20});
    EXPECT_EQ(w.list->size(), before + QSize(30, 20));
    key(w.list, Qt::Key_Escape, {}, "\x1b");
    EXPECT_EQ(w.list->size(), before);
    // Escape ended the drag without a release, so a further move with the button still down must
    // not resize the list.
    drag(QEvent::MouseMove, {60, 60});
    EXPECT_EQ(w.list->size(), before) << "the drag ended";

    // The old start point still fits the grip because Escape put the corner back. This time the
    // release ends the drag and the new size stays.
    drag(QEvent::MouseButtonPress, {});
    drag(QEvent::MouseMove, {10, 0});
    drag(QEvent::MouseButtonRelease, {10, 0});
    EXPECT_EQ(w.list->size(), before + QSize(10, 0));
}

TEST(PickList, MessagesAnswerLikeTheMembers)
{
    ListWindow w(10);
    // The length counts the terminating zero while PLM_GETTEXT returns the characters without it:
    // "beta" gives 5 and 4, and no current item gives 1 and 0.
    EXPECT_EQ(w.list->SendMessage(PLM_GETTEXTLENGTH), 1);
    // The buffer is filled beforehand so that the zero found in it later must have been written by
    // the message.
    char16_t buffer[16] = {u'x', u'x'};
    EXPECT_EQ(w.list->SendMessage(PLM_GETTEXT, 0, LPARAM(buffer)), 0);
    EXPECT_EQ(buffer[0], 0);
    w.add({u"alpha", u"beta"});
    EXPECT_EQ(w.list->SendMessage(PLM_SETCURSEL, 1), 1);
    EXPECT_EQ(w.parent.codes, (std::vector<int>{PLN_SELCHANGE}));
    EXPECT_EQ(w.list->SendMessage(PLM_GETCURSEL), 1);
    EXPECT_EQ(w.list->SendMessage(PLM_GETTEXTLENGTH), 5);
    EXPECT_EQ(w.list->SendMessage(PLM_GETTEXT, 0, LPARAM(buffer)), 4);
    EXPECT_EQ(CString(buffer), CString("beta"));
    w.list->SendMessage(PLM_SETCURSEL, 7);
    EXPECT_EQ(w.list->GetCurSel(), 1) << "a bad index is ignored";
    EXPECT_EQ(w.list->GetItemValue(9).vt, VT_EMPTY);

    // Saving copies the current item's text from the control into the variable. The opposite
    // direction leaves the selection as it is.
    ui::DataExchange save(&w.parent, true);
    CString text;
    DDX_PickListText(save, 7, text);
    EXPECT_EQ(text, CString("beta"));
    ui::DataExchange load(&w.parent, false);
    DDX_PickListText(load, 7, text);
    EXPECT_EQ(w.list->GetCurSel(), 1) << "loading does nothing";
}

TEST(PickList, FocusIsNotified)
{
    ListWindow w(10);
    auto *other = new QLineEdit(&w.parent);
    other->show();
    // The list has held the focus since its window was built, so it first loses the focus and then
    // gets it back, in the order of the expected codes.
    other->setFocus();
    w.list->setFocus();
    EXPECT_EQ(w.parent.codes, (std::vector<int>{PLN_KILLFOCUS, PLN_SETFOCUS}));
}

TEST(PickList, TheWindowClassIsRegistered)
{
    uitest::App();
    EXPECT_TRUE(CPickList::RegisterPickListClass());
    // Creates the control by its class name, as registered in the factory. It has no parent here,
    // so the unique_ptr must delete it.
    std::unique_ptr<QWidget> made(ui::ControlFactory::Make(CString("jzbPickListCtl"), nullptr));
    EXPECT_NE(dynamic_cast<CPickList *>(made.get()), nullptr);
}

} // namespace

/*
 * Checks how CDragDropTarget turns Qt drag and drop events on a registered window into calls of
 * its On... handlers, and how the returned DROPEFFECT values become the event's accepted flag and
 * drop action. Drag sends the enter, move and drop events straight to the window, so no mouse or
 * system drag is needed. View mocks the handlers to check arguments and order, while PlainView
 * keeps the inherited answers. The effect returned by the latest enter or move is what OnDrop is
 * given later.
 */
#include "foundation/graphics/dragdroptarget.h"
#include "widgetapplication.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::_;
using testing::Return;

namespace {

// Overrides nothing, so the tests see the answers of the base class.
class PlainView : public QWidget, public CDragDropTarget {};

class View : public QWidget, public CDragDropTarget {
public:
    MOCK_METHOD(bool, OnDrop, (QWidget *, const QMimeData *, DWORD, CPoint), (override));
    MOCK_METHOD(DWORD, OnDragEnter, (QWidget *, const QMimeData *, DWORD, CPoint), (override));
    MOCK_METHOD(void, OnDragLeave, (QWidget *), (override));
    MOCK_METHOD(DWORD, OnDragOver, (QWidget *, const QMimeData *, DWORD, CPoint), (override));
    MOCK_METHOD(DWORD, OnDragScroll, (QWidget *, DWORD, CPoint), (override));
};

// One drag over a window, sent as the system's drag loop would.
class Drag {
public:
    // The modifiers stay the same for all events of this drag.
    explicit Drag(QWidget *window, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : m_window(window), m_modifiers(modifiers)
    {
        m_data.setText("dragged");
    }
    const QMimeData *data() const { return &m_data; }

    // Answers (accepted, action).
    std::pair<bool, Qt::DropAction> enter(QPoint at) { return send<QDragEnterEvent>(at, Qt::LeftButton); }
    std::pair<bool, Qt::DropAction> move(QPoint at) { return send<QDragMoveEvent>(at, Qt::LeftButton); }
    // The button is already released when a drop arrives, hence no button here, unlike in enter
    // and move.
    std::pair<bool, Qt::DropAction> drop(QPoint at) { return send<QDropEvent>(at, Qt::NoButton); }

private:
    // The three event classes take the same constructor arguments, so one template serves them
    // all.
    template <class Event> std::pair<bool, Qt::DropAction> send(QPoint at, Qt::MouseButtons buttons)
    {
        Event event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &m_data, buttons, m_modifiers);
        // Cleared first, so that an accepted event must have been accepted by the window that
        // received it.
        event.setAccepted(false);
        QCoreApplication::sendEvent(m_window, &event);
        return {event.isAccepted(), event.dropAction()};
    }

    QWidget *m_window;
    Qt::KeyboardModifiers m_modifiers;
    QMimeData m_data;
};

class DragDropTargetTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "another kind of application object exists";
    }
};

// The window is registered and accepts drops as far as Qt is concerned; the refusal comes from the
// inherited handlers.
TEST_F(DragDropTargetTest, WithoutOverridesEveryDragAndDropIsRefused)
{
    PlainView view;
    view.Register(&view);
    EXPECT_TRUE(view.acceptDrops());
    Drag drag(&view);
    EXPECT_EQ(drag.enter({1, 1}).second, Qt::IgnoreAction);
    EXPECT_FALSE(drag.move({2, 2}).first);
    EXPECT_FALSE(drag.drop({2, 2}).first);
}

TEST_F(DragDropTargetTest, NotificationsReachTheOwner)
{
    View view;
    view.Register(&view);
    Drag drag(&view, Qt::ControlModifier | Qt::ShiftModifier);
    // The calls must come in the order written: a move asks OnDragScroll first and goes on to
    // OnDragOver only because the scroll answer is DROPEFFECT_NONE.
    testing::InSequence order;
    // The left button, Control and Shift arrive combined as MK_ bits, and the position arrives as
    // a CPoint.
    EXPECT_CALL(view, OnDragEnter(&view, drag.data(), MK_LBUTTON | MK_CONTROL | MK_SHIFT, CPoint(3, 4)))
        .WillOnce(Return(DROPEFFECT_NONE));
    EXPECT_CALL(view, OnDragScroll(&view, MK_LBUTTON | MK_CONTROL | MK_SHIFT, CPoint(5, 6)))
        .WillOnce(Return(DROPEFFECT_NONE));
    EXPECT_CALL(view, OnDragOver(&view, drag.data(), MK_LBUTTON | MK_CONTROL | MK_SHIFT, CPoint(5, 6)))
        .WillOnce(Return(DROPEFFECT_LINK));
    // The effect handed to OnDrop is the DROPEFFECT_LINK that OnDragOver returned for the move
    // before.
    EXPECT_CALL(view, OnDrop(&view, drag.data(), DROPEFFECT_LINK, CPoint(7, 8))).WillOnce(Return(true));

    EXPECT_EQ(drag.enter({3, 4}), std::make_pair(true, Qt::IgnoreAction)) << "later moves are still offered";
    EXPECT_EQ(drag.move({5, 6}), std::make_pair(true, Qt::LinkAction));
    EXPECT_EQ(drag.drop({7, 8}), std::make_pair(true, Qt::LinkAction));
}

TEST_F(DragDropTargetTest, RefusedDrop)
{
    View view;
    view.Register(&view);
    Drag drag(&view);
    // Leaves open whether a scroll question is asked at all; this test is about the enter and the
    // drop.
    EXPECT_CALL(view, OnDragScroll(_, _, _)).WillRepeatedly(Return(DROPEFFECT_NONE));
    EXPECT_CALL(view, OnDragEnter(_, _, _, _)).WillOnce(Return(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    EXPECT_CALL(view, OnDrop(_, _, DROPEFFECT_COPY | DROPEFFECT_MOVE, _)).WillOnce(Return(false));

    // Of the two effects offered, copy becomes the Qt action, yet OnDrop still gets both bits. Its
    // false answer is what leaves the drop unaccepted.
    EXPECT_EQ(drag.enter({1, 1}), std::make_pair(true, Qt::CopyAction));
    EXPECT_FALSE(drag.drop({1, 1}).first);
}

// A scroll answer other than DROPEFFECT_NONE settles the move, so OnDragOver is not asked. The
// DROPEFFECT_SCROLL bit is taken off again: OnDrop and the Qt action see only the move.
TEST_F(DragDropTargetTest, ScrollAnswerReplacesDragOver)
{
    View view;
    view.Register(&view);
    Drag drag(&view);
    EXPECT_CALL(view, OnDragEnter(_, _, _, _)).WillOnce(Return(DROPEFFECT_MOVE));
    EXPECT_CALL(view, OnDragScroll(_, _, _)).WillOnce(Return(DROPEFFECT_SCROLL | DROPEFFECT_MOVE));
    EXPECT_CALL(view, OnDragOver(_, _, _, _)).Times(0);
    EXPECT_CALL(view, OnDrop(_, _, DROPEFFECT_MOVE, _)).WillOnce(Return(true));

    drag.enter({1, 1});
    EXPECT_EQ(drag.move({1, 1}), std::make_pair(true, Qt::MoveAction));
    EXPECT_EQ(drag.drop({1, 1}), std::make_pair(true, Qt::MoveAction));
}

// Registering the same window again must not double the notifications, and a second window is
// turned away while the first is held.
TEST_F(DragDropTargetTest, RegistersOneWindowOnce)
{
    View view;
    QWidget other;
    view.Register(&view);
    view.Register(&view);
    view.Register(&other);
    EXPECT_FALSE(other.acceptDrops());
    EXPECT_CALL(view, OnDragEnter(&view, _, _, _)).Times(1).WillOnce(Return(DROPEFFECT_NONE));
    Drag(&view).enter({0, 0});
}

TEST_F(DragDropTargetTest, DestroyingTheTargetRevokesTheWindow)
{
    // Declared outside the inner block so that the window outlives its target.
    QWidget window;
    {
        PlainView target;
        target.Register(&window);
        EXPECT_TRUE(window.acceptDrops());
    }
    EXPECT_FALSE(window.acceptDrops());
    Drag drag(&window);
    EXPECT_FALSE(drag.enter({0, 0}).first);
}

} // namespace

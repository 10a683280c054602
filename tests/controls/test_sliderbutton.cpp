/*
 * Tests an edit field with a drop button that opens a slider pop-up, and the messages both send to
 * the parent window. The fixture puts a button with text 40 and range 0 to 100 into a recording
 * parent; the tests then change the text, or open the pop-up by mouse or keyboard and work it with
 * sent events. Changes arrive as message 2225 and closing as 2226, each with the value and the
 * control's id, and tests compare the recorded sequence. Further tests cover attaching the button
 * to a dialog's edit and its look on a display.
 */
#include "controls/widgets/sliderbutton.h"

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/controls/controlshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Used both to aim the press and to compute where the thumb should be, so the two agree even when
// halving drops a pixel.
CPoint centre(const CRect &rect)
{
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

constexpr UINT kSliderId = 1207;

struct Message {
    UINT message;
    WPARAM value;
    LPARAM id;
    bool operator==(const Message &o) const { return message == o.message && value == o.value && id == o.id; }
};
// Lets a failed comparison print the recorded messages as readable numbers.
std::ostream &operator<<(std::ostream &out, const Message &m)
{
    return out << "{" << m.message << ", " << m.value << ", " << m.id << "}";
}

// The button's parent, recording what the button sends it.
class SliderParent : public ui::Wnd {
public:
    // Records the two slider messages and still passes them on, so the parent's normal handling is
    // unchanged.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SLIDER_CHANGED || message == WM_SLIDER_CLOSED)
            received.push_back({message, wParam, lParam});
        return ui::Wnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Message> received;
};

// Counts the out-of-range calls in place of the base class's own reaction to them.
struct Button : wcSliderButton {
    int outOfRange = 0;
    void OnOutOfRange() override { ++outOfRange; }
};

class SliderButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        ASSERT_TRUE(button.Create(false, CString(u"40"), CRect(20, 20, 120, 44), &parent, kSliderId));
        button.SetRange(0, 100, true);
        parent.show();
        QCoreApplication::processEvents();
        // Drops anything sent while the button was being set up, so each test sees just the
        // messages it causes.
        parent.received.clear();
    }
    void TearDown() override
    {
        // Some tests end with the pop-up still open; it is closed while the button it belongs to
        // still exists.
        if (button.GetPopup())
            button.GetPopup()->Close();
    }
    // A mouse event at `local` of `widget` with the left button in `buttons`.
    static void mouse(QWidget *widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, widget->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
    // Presses the drop button and answers the pop-up it opened.
    wcSliderPopup *pressButton()
    {
        // Only the press is sent. The button therefore stays pressed until a test sends the
        // release itself, and the result is null if no pop-up opened.
        const CPoint mid = centre(button.GetButtonRect());
        mouse(&button, QEvent::MouseButtonPress, QPoint(mid.x, mid.y), Qt::LeftButton);
        return button.GetPopup();
    }

    uitest::AppReady app;
    SliderParent parent;
    Button button;
};

TEST_F(SliderButtonTest, ButtonTakesEightTenthsOfTheInsideOnItsSide)
{
    // The frame width depends on the style, so it is asked for. For the 24 pixel high button and a
    // frame of 2, the inside is 20 and the drop button 16 wide.
    const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    const int inside = button.height() - 2 * frame;
    struct Case {
        const char *what;
        bool shown, left;
    };
    for (const Case &c : {Case{"right", true, false}, Case{"left", true, true}, Case{"hidden", false, false}}) {
        SCOPED_TRACE(c.what);
        button.ShowButton(c.shown);
        button.SetButtonLeft(c.left);
        const CRect r = button.GetButtonRect();
        // A hidden button must also give its margin back, so that the text can use the full width.
        if (!c.shown) {
            EXPECT_TRUE(r.IsRectEmpty());
            EXPECT_EQ(button.textMargins(), QMargins());
            continue;
        }
        EXPECT_EQ(r.Width(), 8 * inside / 10);
        EXPECT_EQ(r.Height(), inside);
        // The button touches the frame on its own side: measured from the left edge when it is on
        // the left, otherwise from the right edge.
        EXPECT_EQ(c.left ? r.left : button.width() - r.right, frame);
        // The text margin equals the button's width, which keeps the text from running under it.
        EXPECT_EQ(c.left ? button.textMargins().left() : button.textMargins().right(), r.Width());
    }
}

TEST_F(SliderButtonTest, TextChangesReachTheParent)
{
    button.SetSliderValue(70);
    button.SetSliderValue(170); // outside: nothing
    button.setText("25");
    button.setText("150");
    // Two of the four changes are in range, so there are two messages. The rejected 150 leaves the
    // slider value at 25 although the text now differs.
    EXPECT_EQ(parent.received, (std::vector<Message>{{2225, 70, kSliderId}, {2225, 25, kSliderId}}));
    EXPECT_EQ(button.GetSliderValue(), 25);
    EXPECT_EQ(button.outOfRange, 1);

    // The answers are 0 for a number in range, 1 for a number out of range, 2 for empty text or
    // text that is not a number, and 3 for a sign alone, as when a number has just been begun.
    struct Validate {
        const char *text;
        int answer;
    };
    for (const Validate &v : {Validate{"50", 0}, Validate{"+50", 0}, Validate{"150", 1}, Validate{"-3", 1},
                              Validate{"+", 3}, Validate{"-", 3}, Validate{"50abc", 2}, Validate{"", 2}}) {
        SCOPED_TRACE(v.text);
        button.setText(v.text);
        EXPECT_EQ(button.ValidateText(), v.answer);
    }
}

TEST_F(SliderButtonTest, PopupGeometryPutsTheThumbUnderThePointer)
{
    const long units = ui::GetDialogBaseUnits();
    // The low word holds the horizontal base unit and the high word the vertical one. With 8 and
    // 16 the pop-up is 104 by 22, its track 84 wide, the margin 10 and the gap below the button 2.
    const int bx = int(units & 0xFFFF), by = int(units >> 16);
    button.setText("150"); // clamped into the slider range on opening
    wcSliderPopup *popup = pressButton();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(button.text(), "100");
    EXPECT_EQ(button.GetButtonState(), 1);
    EXPECT_EQ(popup->size(), QSize(13 * bx, 11 * by / 8));
    EXPECT_EQ(popup->TrackWidth(), int(10.5 * bx));
    EXPECT_EQ(popup->Margin(), (13 * bx - int(10.5 * bx)) / 2);
    const CPoint mid = centre(button.GetButtonRect());
    // The thumb's screen position is the pop-up's left edge plus margin plus thumb offset; it must
    // equal the middle of the drop button, where the press was.
    EXPECT_EQ(popup->x() + popup->Margin() + popup->ThumbOffset(100), button.mapToGlobal(QPoint(mid.x, 0)).x());
    EXPECT_EQ(popup->y(), button.mapToGlobal(QPoint(0, button.GetButtonRect().bottom)).y() + by / 8);
}

TEST_F(SliderButtonTest, PlainClickStaysOpenUntilAnOutsideClick)
{
    wcSliderPopup *popup = pressButton();
    ASSERT_NE(popup, nullptr);
    // Becomes null when the pop-up is destroyed, so it can be tested after the plain pointer
    // dangles.
    QPointer<wcSliderPopup> alive = popup;
    // Sent events do not move the real cursor, so the release goes to where the cursor is, in the
    // pop-up's coordinates. A release there counts as a plain click and makes the pop-up sticky.
    const QPoint start = popup->mapFromGlobal(QCursor::pos());
    mouse(popup, QEvent::MouseButtonRelease, start, Qt::NoButton);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(popup->IsSticky());
    mouse(&button, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::NoButton);
    EXPECT_EQ(button.GetButtonState(), 0) << "the release in the button's window ends its press";

    // The point lies left of and below the pop-up, so the press closes it. The value was never
    // changed, so the parent gets the closing message with 40 and no change message.
    mouse(popup, QEvent::MouseButtonPress, QPoint(-20, popup->height() + 20), Qt::LeftButton);
    EXPECT_EQ(parent.received, (std::vector<Message>{{2226, 40, kSliderId}}));
    EXPECT_EQ(button.GetPopup(), nullptr);
    // Deferred deletion is not carried out by ordinary event processing, so it is requested by its
    // type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << "the pop-up deletes itself";
}

TEST_F(SliderButtonTest, DraggingStopsAtTheEndsAndClosesOnRelease)
{
    wcSliderPopup *popup = pressButton();
    ASSERT_NE(popup, nullptr);
    const int y = popup->height() / 2;
    const int end = popup->Margin() + popup->TrackWidth();
    // Derived from the track because halving an odd width loses a pixel: 42 of 84 is 50, but 31 of
    // 63 is just over 49.
    const int middle = ui::MulDiv(popup->TrackWidth() / 2, 100, popup->TrackWidth());
    // Points are relative to the pop-up's left edge, so the margin is added to reach the track.
    mouse(popup, QEvent::MouseMove, QPoint(popup->Margin() + popup->TrackWidth() / 2, y), Qt::LeftButton);
    EXPECT_EQ(popup->GetValue(), middle);
    EXPECT_FALSE(popup->IsSticky());
    mouse(popup, QEvent::MouseMove, QPoint(end + 200, y), Qt::LeftButton);
    EXPECT_EQ(popup->GetValue(), 100);
    mouse(popup, QEvent::MouseMove, QPoint(-200, y), Qt::LeftButton);
    EXPECT_EQ(popup->GetValue(), 0);
    // The pop-up was dragged and never became sticky, so this release closes it, even far outside.
    mouse(popup, QEvent::MouseButtonRelease, QPoint(-200, y), Qt::NoButton);
    // Each slider value twice (the text change and the slider's own message), then the close.
    EXPECT_EQ(parent.received, (std::vector<Message>{{2225, WPARAM(middle), kSliderId},
                                                     {2225, WPARAM(middle), kSliderId},
                                                     {2225, 100, kSliderId},
                                                     {2225, 100, kSliderId},
                                                     {2225, 0, kSliderId},
                                                     {2225, 0, kSliderId},
                                                     {2226, 0, kSliderId}}));
    EXPECT_EQ(button.text(), "0");
    EXPECT_EQ(button.GetPopup(), nullptr);
}

TEST_F(SliderButtonTest, KeysOpenMoveAndClose)
{
    // Ctrl with "." opens the pop-up sticky and types nothing into the edit.
    QTest::keyClick(&button, Qt::Key_Period, Qt::ControlModifier);
    wcSliderPopup *popup = button.GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsSticky());
    EXPECT_EQ(button.text(), "40");
    const CPoint mid = centre(button.GetButtonRect());
    // Opening by keyboard must place the thumb over the drop button just as a press does.
    EXPECT_EQ(popup->x() + popup->Margin() + popup->ThumbOffset(40), button.mapToGlobal(QPoint(mid.x, 0)).x());

    struct Step {
        Qt::Key key;
        int value;
    };
    // The values run on from 40: arrows move by one, End and Home jump to the limits, and a
    // further arrow at a limit changes nothing.
    for (const Step &s : {Step{Qt::Key_Left, 39}, Step{Qt::Key_Up, 40}, Step{Qt::Key_Right, 41}, Step{Qt::Key_End, 100},
                          Step{Qt::Key_Right, 100}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Down, 0}}) {
        SCOPED_TRACE(s.value);
        QTest::keyClick(popup, s.key);
        EXPECT_EQ(popup->GetValue(), s.value);
    }
    // A plain click inside a sticky pop-up moves the thumb and leaves it open.
    const int quarter = ui::MulDiv(popup->TrackWidth() / 4, 100, popup->TrackWidth());
    mouse(popup, QEvent::MouseButtonPress, QPoint(popup->Margin() + popup->TrackWidth() / 4, 3), Qt::LeftButton);
    mouse(popup, QEvent::MouseButtonRelease, QPoint(popup->Margin() + popup->TrackWidth() / 4, 3), Qt::NoButton);
    EXPECT_EQ(popup->GetValue(), quarter);
    ASSERT_EQ(button.GetPopup(), popup);
    // Leaves just the closing message to compare after Return.
    parent.received.clear();
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(parent.received, (std::vector<Message>{{2226, WPARAM(quarter), kSliderId}}));
    EXPECT_EQ(button.text(), QString::number(quarter));
}

TEST(SliderButtonExchange, TakesOverTheDialogsEditOnce)
{
    uitest::AppReady app;
    using K = ui::ControlKind;
    const ui::DialogTemplate tpl{1,
                                 CString(),
                                 120,
                                 40,
                                 CString("MS Shell Dlg 2"),
                                 8,
                                 true,
                                 false,
                                 {{kSliderId, K::Edit, CString(), 10, 10, 60, 12, WS_TABSTOP}}};
    ui::Dialog dialog(&tpl);
    dialog.EnsureBuilt();
    // Copied before the exchange, because the button then takes the edit's place under the same
    // id.
    const QRect where = dialog.GetDlgItem(kSliderId)->geometry();
    wcSliderButton button;
    ui::DataExchange load(&dialog, false);
    DDX_SliderButton(load, kSliderId, button, true);
    EXPECT_EQ(dialog.GetDlgItem(kSliderId), &button);
    EXPECT_EQ(button.geometry(), where);
    EXPECT_EQ(button.GetButtonRect().left, button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
    // This call asks for the other side. A right margin of 0 shows that the second call did not
    // move the button.
    DDX_SliderButton(load, kSliderId, button, false); // already attached: nothing changes
    EXPECT_EQ(button.textMargins().right(), 0);

    wcSliderButton orphan;
    try {
        // No control has this id, so attaching must throw; reaching the next line is reported as a
        // failure.
        DDX_SliderButton(load, kSliderId + 1, orphan, false);
        ADD_FAILURE() << "no exception";
    } catch (CException *e) {
        EXPECT_NE(dynamic_cast<CNotSupportedException *>(e), nullptr);
        // The exception is caught by pointer and must be released by its own Delete.
        e->Delete();
    }
}

// The slider button in a small window, then with its pop-up open (dragged to 70).
TEST_F(SmallControlsXvfb, SliderPopup)
{
    SliderParent window;
    window.resize(260, 120);
    Button button;
    ASSERT_TRUE(button.Create(false, CString(u"40"), CRect(20, 20, 120, 42), &window, kSliderId));
    button.SetRange(0, 100, true);
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    QApplication::setActiveWindow(&window);
    const QImage button40 = shown(window, "slider-button.png");
    EXPECT_GE(uitest::ShareLikeWidget(button40, window), uitest::kSameWindowShare);
    // The same place as the creation rectangle, given as width and height instead of right and
    // bottom.
    uitest::ExpectAreaShows(button40, QRect(20, 20, 100, 22));
    QTest::keyClick(&button, Qt::Key_Period, Qt::ControlModifier);
    wcSliderPopup *popup = button.GetPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(uitest::WaitExposed(popup));
    // Each key adds one, taking the slider from 40 to 70.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(popup, Qt::Key_Right);
    // The pop-up is a window of its own and its frame geometry is in screen coordinates, so the
    // picture must cover the screen.
    const QImage open = screen("slider-popup.png");
    uitest::ExpectAreaShows(open, popup->frameGeometry());
    popup->Close();
}

} // namespace

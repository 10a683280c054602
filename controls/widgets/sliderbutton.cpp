/*
 * Gives a number edit a drop button that opens a pop-up slider, and keeps text, slider value and
 * parent in step. The pop-up sends WM_SLIDER_CHANGED for each new value and WM_SLIDER_CLOSED once
 * at its end to the edit, which updates its text or button and passes the message on to its owner
 * or parent. Typed text takes another path, through onTextChanged, but reports with the same
 * message. The edit holds the pop-up's pointer only while it is open, and that pointer also
 * prevents a second one.
 */
#include "controls/widgets/sliderbutton.h"

#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/paintdc.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>

namespace {

bool contains(const CRect &rect, CPoint point)
{
    return rect.toQRect().contains(point.x, point.y);
}
CPoint centre(const CRect &rect)
{
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// The longest text the change notification reads.
constexpr int kMaxText = 511;

// Built from width and height because QRect::right() is the last pixel inside, while CRect's right
// edge lies one past it.
CRect toCRect(const QRect &r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

} // namespace

// --- wcSliderButton ---

wcSliderButton::wcSliderButton(QWidget *parent) : CUpDownEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
    // Moves without a button pressed too, so the pointer turns to an arrow over the drop button.
    setMouseTracking(true);
    RecalcFrame();
}

wcSliderButton::~wcSliderButton()
{
    if (m_popup)
        m_popup->DestroyWindow();
}

bool wcSliderButton::Create(bool buttonLeft, const CString &text, const CRect &rect, QWidget *parent, UINT id)
{
    if (!ui::WndCore::Create(parent, rect, id))
        return false;
    // A text that differs from the present one runs onTextChanged at once, so it is judged by the
    // range set at that moment.
    setText(text.qstring());
    if (parent)
        setFont(parent->font());
    SetButtonLeft(buttonLeft);
    return true;
}

// The slider's limits are stored either way; checkTyping decides whether the base edit gets them
// too. Neither the text nor the stored value is adjusted to the new range.
void wcSliderButton::SetRange(int minimum, int maximum, bool checkTyping)
{
    m_sliderMinimum = minimum;
    m_sliderMaximum = maximum;
    if (checkTyping)
        CUpDownEdit::SetRange(minimum, maximum, 1);
    else
        ClearRange(1);
}

void wcSliderButton::SetSliderValue(int value)
{
    if (value < m_sliderMinimum || value > m_sliderMaximum)
        return;
    // Stored before the text is written, since a changed text runs onTextChanged, which reports to
    // the parent.
    m_sliderValue = value;
    SetWindowText(FormatValue(value));
}

void wcSliderButton::ShowButton(bool show)
{
    m_buttonShown = show;
    RecalcFrame();
}

void wcSliderButton::SetButtonLeft(bool left)
{
    m_buttonLeft = left;
    RecalcFrame();
}

// Answers 0 for a number in range, 1 for one outside it, 2 for text that is no whole number (empty
// text included) and 3 for a lone sign, which may be the start of a number. With a range of
// 0..100, "150" gives 1, "12a" gives 2 and "-" gives 3.
int wcSliderButton::ValidateText() const
{
    const QString text = GetWindowText().qstring();
    if (text == QLatin1String("+") || text == QLatin1String("-"))
        return 3;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return 2;
    const int value = ParseValue(GetWindowText());
    return value >= m_sliderMinimum && value <= m_sliderMaximum ? 0 : 1;
}

// Has to run after each change of size, side or visibility: painting, hit tests and the text
// margins all rest on the rectangle computed here. A hidden button gets an empty rectangle, which
// makes OnPaint skip it.
void wcSliderButton::RecalcFrame()
{
    if (!m_buttonShown) {
        m_buttonRect = CRect();
        setTextMargins(0, 0, 0, 0);
        update();
        return;
    }
    // The button takes a strip of the area inside the frame, 8/10 of its height wide.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const QRect inside = rect().adjusted(frame, frame, -frame, -frame);
    const int width = 8 * inside.height() / 10;
    // QRect::right() is the last column inside, hence the + 1: with inside from 2 to 101 and a
    // width of 16, the right-hand button starts at 86 and ends at 101.
    const QRect button = m_buttonLeft ? QRect(inside.left(), inside.top(), width, inside.height())
                                      : QRect(inside.right() + 1 - width, inside.top(), width, inside.height());
    m_buttonRect = toCRect(button.normalized());
    // Keeps the text and caret from running under the button.
    setTextMargins(m_buttonLeft ? width : 0, 0, m_buttonLeft ? 0 : width, 0);
    update();
}

// States: 0 normal, 1 pushed, 2 disabled.
void wcSliderButton::setButtonState(int state)
{
    if (m_buttonState != state) {
        m_buttonState = state;
        update();
    }
}

void wcSliderButton::OpenPopup(int x, bool keyboard)
{
    if (!m_buttonShown || m_popup)
        return;
    int value = ParseValue(GetWindowText());
    // The pop-up must start on a value its track can show, so an outside number is clamped and
    // written back to the edit first. qBound needs the minimum not to exceed the maximum.
    if (value < m_sliderMinimum || value > m_sliderMaximum) {
        value = qBound(m_sliderMinimum, value, m_sliderMaximum);
        SetSliderValue(value);
    }
    const int baseY = int(ui::GetDialogBaseUnits() >> 16);
    // One vertical dialog unit (an eighth of the base height) below the button; a base height of
    // 16 leaves 2 pixels.
    const int top = mapToGlobal(QPoint(0, m_buttonRect.bottom)).y() + baseY / 8;
    m_popup = new wcSliderPopup(this, x, top, value, m_sliderMinimum, m_sliderMaximum, keyboard);
}

// The value travels in wParam, where a cast back to int restores negative numbers, and the control
// id in lParam. A target that is no WndCore window gets nothing.
void wcSliderButton::sendParent(UINT message, int value)
{
    QWidget *target = GetOwner() ? GetOwner() : parentWidget();
    if (ui::WndCore *window = ui::WndCore::FromWidget(target))
        window->SendMessage(message, WPARAM(value), LPARAM(GetDlgCtrlID()));
}

LRESULT wcSliderButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int value = int(wParam);
    if (message == WM_SLIDER_CHANGED) {
        if (value >= m_sliderMinimum && value <= m_sliderMaximum) {
            m_sliderValue = value;
            SetWindowText(FormatValue(value));
        }
        // Paints at once instead of waiting for the event loop, so the edit keeps up with the
        // drag.
        repaint();
        sendParent(WM_SLIDER_CHANGED, value);
        return 0;
    }
    if (message == WM_SLIDER_CLOSED) {
        // Clearing the pointer is what lets OpenPopup work again.
        m_popup = nullptr; // it deletes itself
        setButtonState(IsWindowEnabled() ? 0 : 2);
        sendParent(WM_SLIDER_CLOSED, value);
        return 0;
    }
    return CUpDownEdit::WindowProc(message, wParam, lParam);
}

void wcSliderButton::onTextChanged()
{
    // A number outside the range leaves m_sliderValue at the last good one and goes to
    // OnOutOfRange instead of the parent.
    const int value = ParseValue(CString(text().left(kMaxText)));
    if (value >= m_sliderMinimum && value <= m_sliderMaximum) {
        m_sliderValue = value;
        sendParent(WM_SLIDER_CHANGED, value);
    } else {
        OnOutOfRange();
    }
}

void wcSliderButton::OnPaint()
{
    // The edit paints itself first; the button is then drawn over it.
    Default();
    if (m_buttonRect.IsRectEmpty())
        return;
    ui::PaintDC dc(*this);
    CRect button = m_buttonRect;
    UINT state = DFCS_SCROLLDOWN | DFCS_FLAT;
    if (m_buttonState == 1)
        state |= DFCS_PUSHED;
    if (m_buttonState == 2 || !IsWindowEnabled())
        state |= DFCS_INACTIVE;
    dc.DrawFrameControl(&button, DFC_SCROLL, state);
}

void wcSliderButton::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_buttonShown || !contains(m_buttonRect, point)) {
        CUpDownEdit::OnLButtonDown(flags, point);
        return;
    }
    m_buttonCaptured = true;
    setButtonState(1);
    // The pointer's screen x is passed on so that the thumb appears under the pointer and the same
    // press can go on as a drag.
    OpenPopup(mapToGlobal(QPoint(point.x, point.y)).x(), false);
}

void wcSliderButton::OnMouseMove(UINT flags, CPoint point)
{
    // While the press lasts, the button looks pushed only with the pointer over it.
    if (m_buttonCaptured)
        setButtonState(contains(m_buttonRect, point) ? 1 : 0);
    else
        CUpDownEdit::OnMouseMove(flags, point);
}

void wcSliderButton::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_buttonCaptured) {
        CUpDownEdit::OnLButtonUp(flags, point);
        return;
    }
    m_buttonCaptured = false;
    setButtonState(0);
}

bool wcSliderButton::OnSetCursor(QWidget *, UINT, UINT)
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const bool overButton = m_buttonShown && contains(m_buttonRect, CPoint(pointer.x(), pointer.y()));
    setCursor(overButton ? Qt::ArrowCursor : Qt::IBeamCursor);
    return true;
}

// Notes the modifiers before the base class handles the key, because OnKeyDown and OnChar receive
// none and test m_keyModifiers.
bool wcSliderButton::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress)
        m_keyModifiers = static_cast<QKeyEvent *>(e)->modifiers();
    return CUpDownEdit::event(e);
}

bool wcSliderButton::isPopupKey(UINT vk) const
{
    return (m_keyModifiers & Qt::ControlModifier) && (vk == VK_OEM_PERIOD || vk == VK_DECIMAL);
}

void wcSliderButton::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // With no pointer position to go by, the thumb is placed under the middle of the button. The
    // key still goes on to the base edit.
    if (isPopupKey(vk))
        OpenPopup(mapToGlobal(QPoint(centre(m_buttonRect).x, 0)).x(), true);
    CUpDownEdit::OnKeyDown(vk, repeat, flags);
}

void wcSliderButton::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Windows types no character for Ctrl with "."; Qt gives the key its text.
    if (ch == '.' && (m_keyModifiers & Qt::ControlModifier))
        return;
    CUpDownEdit::OnChar(ch, repeat, flags);
}

void wcSliderButton::OnSize(UINT type, int cx, int cy)
{
    // The base class handles the new size first; the button rectangle is then derived from it.
    CUpDownEdit::OnSize(type, cx, cy);
    RecalcFrame();
}

void wcSliderButton::OnEnable(bool enabled)
{
    CUpDownEdit::OnEnable(enabled);
    setButtonState(enabled ? 0 : 2);
}

// --- wcSliderPopup ---

wcSliderPopup::wcSliderPopup(wcSliderButton *owner, int x, int top, int value, int minimum, int maximum, bool keyboard)
    : ui::Wnd(nullptr, Qt::Popup), m_owner(owner), m_value(value), m_minimum(minimum), m_maximum(maximum),
      m_sticky(keyboard)
{
    SetClassStyle(CS_DBLCLKS);
    const long units = ui::GetDialogBaseUnits();
    const int baseX = int(units & 0xFFFF), baseY = int(units >> 16);
    // Sizes follow the dialog base units: with 8 x 16 the pop-up is 104 x 22, the track 84 long
    // with a margin of 10, and the track line at y = 7.
    const int width = 13 * baseX, height = 11 * baseY / 8;
    m_trackWidth = int(10.5 * baseX);
    m_margin = (width - m_trackWidth) / 2;
    m_trackY = int(3.5 * baseY / 8);
    // Shifts the window left so that the thumb for the starting value lies at screen x.
    // ThumbOffset reads m_trackWidth, so that must be set by now.
    setGeometry(x - m_margin - ThumbOffset(value), top, width, height);
    show();
    setFocus(Qt::PopupFocusReason);
    const QPoint start = mapFromGlobal(QCursor::pos());
    // Remembered so that OnMouseMove can tell a resting pointer from a real move.
    m_start = CPoint(start.x(), start.y());
}

int wcSliderPopup::ThumbOffset(int value) const
{
    const int range = qAbs(m_maximum - m_minimum);
    // An empty range would divide by zero, so its thumb stays at the left end. Otherwise the
    // offset is proportional: 50 in 0..100 on a track of 84 gives 42.
    return range == 0 ? 0 : ui::MulDiv(qAbs(value - m_minimum), m_trackWidth, range);
}

int wcSliderPopup::valueAt(int x) const
{
    // Positions beyond the track count as its ends. With a margin of 10 and a track of 84, x = 52
    // gives 42 along, which is 50 in 0..100.
    const int along = qBound(0, x - m_margin, m_trackWidth);
    return m_minimum + ui::MulDiv(along, m_maximum - m_minimum, m_trackWidth);
}

void wcSliderPopup::SetPopupValue(int value)
{
    if (value < m_minimum || value > m_maximum || value == m_value)
        return;
    m_value = value;
    update();
    if (m_owner)
        m_owner->SendMessage(WM_SLIDER_CHANGED, WPARAM(value), 0);
    // Tells OnLButtonUp that the release ends a choice, not merely the click that opened the
    // pop-up.
    m_changed = true;
}

void wcSliderPopup::Close()
{
    // hide() and DestroyWindow() may lead back here through closeEvent; the flag keeps the owner
    // from being told twice.
    if (m_closed)
        return;
    m_closed = true;
    // Read before hide(), which takes the focus away.
    const bool hadFocus = hasFocus();
    hide();
    if (m_owner)
        m_owner->SendMessage(WM_SLIDER_CLOSED, WPARAM(m_value), 0);
    DestroyWindow();
    if (hadFocus && m_owner)
        m_owner->setFocus();
}

void wcSliderPopup::closeEvent(QCloseEvent *event)
{
    // Qt closes a pop-up itself when the application loses the activation.
    event->accept();
    Close();
}

void wcSliderPopup::OnPaint()
{
    ui::PaintDC dc(*this);
    const CRect client = GetClientRect();
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen face(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    CPen *old = dc.SelectObject(&shadow);
    dc.MoveTo(m_margin, m_trackY);
    dc.LineTo(m_margin + m_trackWidth, m_trackY);
    dc.SelectObject(&dark);
    dc.MoveTo(m_margin, m_trackY + 1);
    dc.LineTo(m_margin + m_trackWidth, m_trackY + 1);

    // The thumb: a triangle pointing up at the value, filled light, outlined dark.
    const int baseY = int(ui::GetDialogBaseUnits() >> 16);
    // Half the thumb's base and also its height: a base height of 16 gives 10 / 2 = 5.
    const int h = (5 * baseY / 8) / 2;
    const int apexX = m_margin + ThumbOffset(m_value), apexY = m_trackY + 2, baseLine = apexY + h;
    dc.SelectObject(&light);
    for (int dy = 0; dy <= h; ++dy) {
        dc.MoveTo(apexX - dy, apexY + dy);
        // LineTo leaves out its end point, hence the + 1: row dy is 2 * dy + 1 pixels wide, from 1
        // at the apex to 11 when h is 5.
        dc.LineTo(apexX + dy + 1, apexY + dy);
    }
    dc.SelectObject(&shadow);
    dc.MoveTo(apexX + 1, apexY + 2);
    dc.LineTo(apexX + h, baseLine);
    dc.MoveTo(apexX - h + 1, baseLine + 1);
    dc.LineTo(apexX + h + 2, baseLine + 1);
    dc.SelectObject(&face);
    dc.MoveTo(apexX + 1, apexY + 3);
    dc.LineTo(apexX + h - 1, baseLine);
    dc.SelectObject(&dark);
    dc.MoveTo(apexX, apexY);
    dc.LineTo(apexX - h - 1, baseLine + 1);
    dc.MoveTo(apexX, apexY);
    dc.LineTo(apexX + h + 1, baseLine + 1);
    dc.MoveTo(apexX - h, baseLine);
    dc.LineTo(apexX + h + 1, baseLine);
    // The pens are locals, so the old one goes back before they are destroyed.
    dc.SelectObject(old);

    CRect edge = client;
    dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
}

void wcSliderPopup::OnLButtonDown(UINT, CPoint point)
{
    // A Qt pop-up also receives presses outside its window; such a press dismisses it and keeps
    // the value.
    if (!contains(GetClientRect(), point)) {
        Close();
        return;
    }
    m_dragging = true;
    SetPopupValue(valueAt(point.x));
}

void wcSliderPopup::OnMouseMove(UINT flags, CPoint point)
{
    // The pointer may rest where it opened the pop-up: moves there are not a drag yet.
    if (!m_moved) {
        if (point.x == m_start.x)
            return;
        m_moved = true;
    }
    if (!(flags & MK_LBUTTON))
        return;
    if (contains(GetClientRect(), point)) {
        m_dragging = true;
        // A drag inside the window ends the sticky state, so the coming release closes the pop-up,
        // even one opened by keyboard.
        m_sticky = false;
    }
    // Applies outside the window as well: dragging past an edge holds the value at that end of the
    // track.
    SetPopupValue(valueAt(point.x));
}

void wcSliderPopup::OnLButtonUp(UINT, CPoint)
{
    // Releasing the opening click without having moved makes the pop-up sticky, so it stays open
    // for further clicks or keys. Releasing after a drag or a change closes it, unless it is still
    // sticky.
    if (m_sticky || (!m_changed && !m_dragging))
        m_sticky = true;
    else
        Close();
}

// Arrives only because the constructor asks for CS_DBLCLKS.
void wcSliderPopup::OnLButtonDblClk(UINT, CPoint)
{
    Close();
}

void wcSliderPopup::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        // All three keys keep the current value, Escape included, since each change has already
        // been sent to the owner. The return skips the base handler, as the window is being
        // destroyed.
        Close();
        return;
    case VK_END:
        SetPopupValue(m_maximum);
        break;
    case VK_HOME:
        SetPopupValue(m_minimum);
        break;
    case VK_LEFT:
    case VK_DOWN:
        if (m_value > m_minimum)
            SetPopupValue(m_value - m_step);
        break;
    case VK_UP:
    case VK_RIGHT:
        if (m_value < m_maximum)
            SetPopupValue(m_value + m_step);
        break;
    default:
        break;
    }
    ui::Wnd::OnKeyDown(vk, repeat, flags);
}

// --- data exchange ---

bool CNotSupportedException::GetErrorMessage(CString &message) const
{
    message = CString(u"This operation is not supported.");
    return true;
}

void DDX_SliderButton(ui::DataExchange &dx, UINT id, wcSliderButton &button, bool buttonLeft)
{
    // The button is attached on the first exchange only; once it has a parent, later calls leave
    // it and its side alone.
    if (button.parentWidget())
        return;
    // The exception is thrown as a pointer in the MFC manner, so whoever catches it has to delete
    // it.
    if (!ui::Subclass(dx.m_pDlgWnd, id, &button))
        throw new CNotSupportedException;
    button.SetButtonLeft(buttonLeft);
}

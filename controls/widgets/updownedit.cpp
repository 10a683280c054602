/*
 * Runs an edit that holds one whole number. Typed digits go straight into the text, while steps,
 * Enter and the loss of focus parse the text, pass the number through SetValue and write back what
 * FormatValue gives. SetWindowText normally re-validates its text; m_recheck and m_pendingSign
 * hold that off while the control writes text of its own.
 */
#include "controls/widgets/updownedit.h"

#include "platform/ui/window/keys.h"

#include <climits>
#include <cstdlib>

CUpDownEdit::CUpDownEdit(QWidget *parent)
{
    setParent(parent);
}

void CUpDownEdit::SetRange(int minimum, int maximum, int step)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    m_rangeChecking = true;
}

void CUpDownEdit::ClearRange(int step)
{
    m_step = step;
    m_rangeChecking = false;
}

CString CUpDownEdit::FormatValue(int value) const
{
    return CString(QString::asprintf(m_minimum < 0 && value > 0 ? "+%d" : "%d", value));
}

int CUpDownEdit::ParseValue(const CString &text) const
{
    // As the C library reads it: spaces, a sign, digits; whatever follows is ignored.
    const QByteArray latin = text.qstring().toLatin1();
    // strtol stops at its own limits and qBound at those of int, so an overlong number ends at
    // INT_MIN or INT_MAX.
    return int(qBound<long>(INT_MIN, std::strtol(latin.constData(), nullptr, 10), INT_MAX));
}

CString CUpDownEdit::GetWindowText() const
{
    return CString(text());
}

bool CUpDownEdit::SetValue(int value, bool force)
{
    if (m_rangeChecking) {
        // 64-bit arithmetic: a range as wide as int would overflow the span.
        const long long span = (long long)m_maximum - m_minimum + 1;
        long long v = value;
        if (v < m_minimum) {
            // For a range of 1 to 10 the span is 10: 0 wraps to 10 and -1 to 9, and above the
            // range 12 wraps to 2.
            if (m_wrap)
                v = m_maximum - ((long long)m_minimum - v - 1) % span;
            else if (force)
                v = m_minimum;
            else
                return false;
        }
        if (v > m_maximum) {
            if (m_wrap)
                v = (v - m_maximum - 1) % span + m_minimum;
            else if (force)
                v = m_maximum;
            else
                return false;
        }
        value = int(v);
    }
    const CString shown = FormatValue(value);
    if (shown != GetWindowText()) {
        // With the flag left on, SetWindowText would call Revalidate and so come back into
        // SetValue.
        m_recheck = false;
        SetWindowText(shown);
        m_recheck = true;
    }
    return true;
}

bool CUpDownEdit::Step(int count)
{
    // Computed in 64 bits and then cut to int, so a step from near INT_MAX cannot overflow.
    const long long value = (long long)ParseValue(GetWindowText()) + (long long)count * m_step;
    if (!SetValue(int(qBound<long long>(INT_MIN, value, INT_MAX)), false))
        return false;
    repaint();
    return true;
}

void CUpDownEdit::Revalidate(bool force)
{
    SetValue(ParseValue(GetWindowText()), force);
}

void CUpDownEdit::SetWindowText(const CString &text)
{
    setText(text.qstring());
    if (m_pendingSign == kNone && m_recheck)
        Revalidate(false);
}

void CUpDownEdit::putPending(PendingSign sign)
{
    // The mark keeps SetWindowText from re-validating, which would read a lone sign or an empty
    // text as 0 and write that instead.
    m_pendingSign = sign;
    SetWindowText(CString(sign == kPlus ? u"+" : sign == kMinus ? u"-" : u""));
    m_pendingSign = kNone;
    end(false);
}

LRESULT CUpDownEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        // Shown as it is, without a range check.
        m_recheck = false;
        SetWindowText(FormatValue(int(lParam)));
        m_recheck = true;
        return 0;
    }
    if (message == WM_USER + 1)
        return ParseValue(GetWindowText());
    return ui::EditWnd::WindowProc(message, wParam, lParam);
}

void CUpDownEdit::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Control characters such as Backspace have to reach the base class, or the text could not be
    // edited.
    if (ch < 0x20 || ch == 0x7F || (ch >= '0' && ch <= '9')) {
        ui::EditWnd::OnChar(ch, repeat, flags);
        return;
    }
    switch (ch) {
    case '*':
        Step(1);
        break;
    case '/':
        Step(-1);
        break;
    case '+':
        if (m_maximum > 0)
            putPending(kPlus);
        break;
    case '-':
        if (m_minimum < 0)
            putPending(kMinus);
        break;
    case '.':
        putPending(kEmpty);
        break;
    default:
        break; // every other character is dropped
    }
}

void CUpDownEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk) {
    case VK_RETURN:
        Revalidate(true);
        Default(); // the dialog still sees Enter
        break;
    case VK_UP:
        Step(1);
        break;
    case VK_DOWN:
        Step(-1);
        break;
    default:
        ui::EditWnd::OnKeyDown(vk, repeat, flags);
        break;
    }
}

bool CUpDownEdit::OnMouseWheel(UINT, short delta, CPoint)
{
    // One wheel notch is 120; a smaller delta divides to 0 and steps nothing, yet the wheel
    // message still counts as handled.
    const int steps = delta / 120;
    if (steps != 0)
        Step(steps);
    return true;
}

void CUpDownEdit::OnSetFocus(QWidget *oldFocus)
{
    ui::EditWnd::OnSetFocus(oldFocus);
    // Selected after the base class has handled the focus, so the first digit typed replaces the
    // old number.
    selectAll();
}

void CUpDownEdit::OnKillFocus(QWidget *newFocus)
{
    ui::EditWnd::OnKillFocus(newFocus);
    Revalidate(true);
}

/*
 * Runs the box as a dialog built from an in-memory template. CreateBox has to succeed first,
 * because Show and Hide use the Cancel button and the sizes it notes. Show sets text, Cancel
 * state, height and position, then either starts a timer or displays the box at once; OnTimer ends
 * the wait through the same showNow. A pressed Cancel stays in m_cancel until the next Show or
 * Hide.
 */
#include "controls/busy/busydlg.h"

#include "platform/ui/messagebox.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr UINT_PTR kShowTimer = 1;

const ui::DialogTemplate &busyTemplate()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD_BUSY,
        CString(),
        186,
        51,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {IDC_BUSY_MESSAGE, K::Static, CString(), 7, 7, 172, 16, SS_CENTER | SS_NOPREFIX},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 67, 30, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

} // namespace

CBusyDlg::CBusyDlg() : ui::Dialog(&busyTemplate()) {}

bool CBusyDlg::CreateBox(QWidget *parent)
{
    if (!Create(parent))
        return false;
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPushButton *cancel = cancelButton();
    if (!cancel)
        return false;
    cancel->setFocusPolicy(Qt::NoFocus); // no control gets the focus
    cancel->setAutoDefault(false);
    m_clientWidth = width();
    m_clientHeight = height();
    m_cancelTop = cancel->geometry().top();
    m_cancel = false;
    setCursor(Qt::WaitCursor);
    enableCancel(false);
    return true;
}

QPushButton *CBusyDlg::cancelButton() const
{
    return qobject_cast<QPushButton *>(GetDlgItem(IDCANCEL));
}

void CBusyDlg::enableCancel(bool enable)
{
    QPushButton *cancel = cancelButton();
    cancel->setEnabled(enable);
    // The arrow with the hourglass over a button that still answers, the hourglass elsewhere.
    cancel->setCursor(enable ? Qt::BusyCursor : Qt::WaitCursor);
}

void CBusyDlg::Show(UINT delayMs, const BusyEntry &entry)
{
    SetDlgItemText(IDC_BUSY_MESSAGE, entry.message);
    enableCancel(entry.cancelAllowed && !entry.cancelled);
    m_cancel = entry.cancelled;
    // Without Cancel the box ends where the button would begin. In template units the message ends
    // at 23 and the button starts at 30, so a margin of 7 remains, the same as above the message.
    setFixedSize(m_clientWidth, entry.cancelAllowed ? m_clientHeight : m_cancelTop);
    if (parentWidget())
        raise();
    centre();
    // A delay does not hide a box that is already visible: it stays up with the new text, and the
    // timer merely paints it again.
    if (delayMs) {
        SetTimer(kShowTimer, delayMs);
        return;
    }
    // A timer left from an earlier, delayed entry would otherwise still fire.
    KillTimer(kShowTimer);
    showNow();
}

void CBusyDlg::Hide()
{
    SetDlgItemText(IDC_BUSY_MESSAGE, CString());
    enableCancel(false);
    KillTimer(kShowTimer);
    m_cancel = false;
    hide();
}

void CBusyDlg::showNow()
{
    show();
    // Paints now instead of queueing a paint event, as the caller may not return to the event loop
    // for a long time.
    repaint();
}

void CBusyDlg::centre()
{
    QRect area = m_centreArea;
    // A parent takes precedence over the area set by SetCentreArea.
    if (QWidget *parent = parentWidget())
        area = parent->window()->frameGeometry();
    if (area.isEmpty()) {
        QScreen *screen = QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect();
    }
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CBusyDlg::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer)
        return;
    // One shot: left alone, the timer would keep firing.
    KillTimer(kShowTimer);
    showNow();
}

void CBusyDlg::OnCancel()
{
    // The box never has the focus: Cancel reaches it only from its button.
    m_cancel = true;
    enableCancel(false);
    repaint();
    if (m_onCancel)
        m_onCancel();
}

void CBusyDlg::OnPaint()
{
    Default();
    QPainter *painter = BeginPaintPainter();
    painter->setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel beyond the rectangle's size. For a box 200 wide the
    // adjusted width is 199, which puts the right edge on pixel 199, the last one inside.
    painter->drawRect(rect().adjusted(0, 0, -1, -1));
}

LRESULT CBusyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_BUSY_SHOW:
        if (lParam)
            Show(UINT(wParam), *reinterpret_cast<const BusyEntry *>(lParam));
        else
            Hide();
        return 0;
    case WM_BUSY_QUERY_CANCEL:
        return m_cancel;
    default:
        return ui::Dialog::WindowProc(message, wParam, lParam);
    }
}

/*
 * Measures a cell's text against its rectangle and, when it is too wide, lays a borderless
 * top-level window over the cell and grabs the mouse. Create must come first, since Show does
 * nothing without a grid. Show stores the text, the font and the hover area that OnPaint and
 * OnMouseMove use later. Because of the grab, moves outside the window arrive here too. Leaving
 * the hover area or pressing a button runs through forwardMouse, which hides the tip before it
 * looks for the window that should get the event.
 */
#include "controls/grid/gridtitletip.h"

#include "controls/grid/gridctrl.h"
#include "platform/ui/dialogs/controlclass.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/paintdc.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

bool CTitleTip::RegisterWindowClass()
{
    return ui::RegisterControlClassOnce(CString("ZTitleTip"), [](QWidget *) -> QWidget * { return new CTitleTip; });
}

CTitleTip::CTitleTip() : ui::Wnd(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The tip must never take the keyboard focus: Show needs a focused widget, and the grid has to
    // go on getting the keys. Mouse tracking brings moves with no button held, which OnMouseMove
    // needs to notice that the mouse has left.
    RegisterWindowClass();
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

BOOL CTitleTip::Create(CGridCtrl *grid)
{
    m_grid = grid;
    return ui::WndCore::Create(nullptr, CRect(0, 0, 1, 1), 0) ? TRUE : FALSE;
}

void CTitleTip::Show(CRect title, const CString &text, int xOffset, const CRect *hover, const LOGFONTW *font)
{
    if (!m_grid || title.IsRectEmpty())
        return;
    // The hover rectangle is kept in screen coordinates: the tip moves before it is used.
    const CRect area = hover ? *hover : title;
    const QWidget *client = m_grid->viewport();
    // Set before the early returns below, so a call made while the tip is already up still moves
    // the area that keeps it open.
    m_hoverScreen = QRect(client->mapToGlobal(QPoint(area.left, area.top)), QSize(area.Width(), area.Height()));
    if (isVisible() || !QApplication::focusWidget())
        return;

    const QPoint origin = client->mapToGlobal(QPoint(title.left, title.top));
    m_text = CString(" ") + text + CString(" ");
    m_font = font ? *font : m_grid->GetFont();
    CFont made;
    made.CreateFontIndirect(&m_font);
    const int width = QFontMetrics(made.GetQFont()).horizontalAdvance(m_text.qstring());
    const int overhang = 0; // outline fonts have none
    const int x = title.left + xOffset;
    // With title 10 to 110 and xOffset 4, x is 14 and the padded text fits up to 88 pixels (14 +
    // 88 + 4 = 106 = 110 - 4); at 89 the tip appears.
    if (x + width + overhang + xOffset <= title.right - xOffset)
        return;
    setGeometry(origin.x() + xOffset, origin.y(), width + overhang + xOffset, title.Height());
    show();
    raise();
    grabMouse();
}

void CTitleTip::Hide()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    hide();
}

void CTitleTip::OnPaint()
{
    ui::PaintDC dc(*this);
    const CRect client = GetClientRect();
    dc.FillSolidRect(client, GetSysColor(COLOR_INFOBK));
    CFont font;
    // Built from the same LOGFONTW that Show measured with, so the text fills the width the window
    // was given.
    font.CreateFontIndirect(&m_font);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
    dc.TextOut(0, 0, m_text);
}

void CTitleTip::forwardMouse(QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers modifiers)
{
    // Hiding comes first: it releases the grab and lets widgetAt find the window below instead of
    // the tip.
    Hide();
    QWidget *target = QApplication::widgetAt(global);
    if (!target || target == this)
        target = m_grid ? m_grid->viewport() : nullptr;
    if (!target)
        return;
    const QPoint local = target->mapFromGlobal(global);
    // The event queue takes ownership of the posted event and deletes it, hence the plain new.
    QCoreApplication::postEvent(target, new QMouseEvent(type, local, global, button, buttons, modifiers));
}

void CTitleTip::OnMouseMove(UINT, CPoint point)
{
    const QPoint global = mapToGlobal(QPoint(point.x, point.y));
    if (m_hoverScreen.contains(global))
        return;
    forwardMouse(QEvent::MouseMove, global, Qt::NoButton, QApplication::mouseButtons(),
                 QApplication::keyboardModifiers());
}

bool CTitleTip::PreTranslateMessage(const ui::Msg &msg)
{
    if (!isVisible())
        return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        // The key goes on to the grid, which has the focus while the tip shows.
        Hide();
        // A key meant for the grid or one of its children simply goes on. For any other window a
        // copy is posted to the grid and the original is swallowed, so it is not handled twice.
        if (m_grid && msg.hwnd != m_grid && !m_grid->isAncestorOf(msg.hwnd)) {
            auto *key = static_cast<QKeyEvent *>(msg.event);
            QCoreApplication::postEvent(m_grid, new QKeyEvent(key->type(), key->key(), key->modifiers(), key->text()));
            return true;
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        if (msg.hwnd != this)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(msg.event);
        forwardMouse(QEvent::MouseButtonPress, mouse->globalPos(), mouse->button(), mouse->buttons(),
                     mouse->modifiers());
        return true;
    }
    case WM_NULL:
        return false;
    default:
        if (QApplication::focusWidget())
            return false;
        Hide();
        return true;
    }
}

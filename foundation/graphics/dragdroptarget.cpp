/*
 * Turns the Qt drag events of one registered window into calls of the overridable operations.
 * Register installs an event filter; the filter converts each event's keys and position, asks the
 * owner for an effect and reports it back to Qt through answer. The effect of the last enter or
 * move is remembered in m_effect, and the drop that follows is carried out with it.
 */
#include "foundation/graphics/dragdroptarget.h"

#include <QDropEvent>
#include <QWidget>

CDragDropTarget::CDragDropTarget() : m_dropTarget(*this) {}

CDragDropTarget::~CDragDropTarget()
{
    // The window pointer is a QPointer, so it is null here when the window was destroyed first.
    if (m_dropTarget.window) {
        m_dropTarget.window->removeEventFilter(&m_dropTarget);
        m_dropTarget.window->setAcceptDrops(false);
    }
}

void CDragDropTarget::Register(QWidget *window)
{
    // Once a window is registered, later calls do nothing, even for a different window.
    if (m_registered || !window)
        return;
    m_dropTarget.window = window;
    window->installEventFilter(&m_dropTarget);
    window->setAcceptDrops(true);
    m_registered = true;
}

bool CDragDropTarget::OnDrop(QWidget *, const QMimeData *, DWORD, CPoint)
{
    return false;
}

DWORD CDragDropTarget::OnDragEnter(QWidget *, const QMimeData *, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void CDragDropTarget::OnDragLeave(QWidget *) {}

DWORD CDragDropTarget::OnDragOver(QWidget *, const QMimeData *, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DWORD CDragDropTarget::OnDragScroll(QWidget *, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

bool CDragDropTarget::CMyOleDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the event go on to its receiver; the handled drag events return true
    // and so never reach the window's own handlers.
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        const DWORD keys = KeyStateFromQt(drag->mouseButtons(), drag->keyboardModifiers());
        m_effect = answer(
            event, m_owner.OnDragEnter(window, drag->mimeData(), keys, CPoint(drag->pos().x(), drag->pos().y())));
        // Accepted even when refused here, so that the moves that follow are still offered.
        event->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const DWORD keys = KeyStateFromQt(drag->mouseButtons(), drag->keyboardModifiers());
        const CPoint point(drag->pos().x(), drag->pos().y());
        DWORD effect = m_owner.OnDragScroll(window, keys, point);
        // The scroll answer is kept whole in m_effect, scroll bit included, until the next move or
        // the drop.
        if (!(effect & DROPEFFECT_SCROLL))
            effect = m_owner.OnDragOver(window, drag->mimeData(), keys, point);
        m_effect = answer(event, effect);
        return true;
    }
    case QEvent::DragLeave:
        m_effect = DROPEFFECT_NONE;
        m_owner.OnDragLeave(window);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Scrolling is no drop action: copy with scroll drops as copy, while scroll alone becomes
        // none and OnDrop is not called.
        const DWORD effect = m_effect & ~DROPEFFECT_SCROLL;
        m_effect = DROPEFFECT_NONE;
        const bool taken = effect != DROPEFFECT_NONE &&
                           m_owner.OnDrop(window, drop->mimeData(), effect, CPoint(drop->pos().x(), drop->pos().y()));
        answer(event, taken ? effect : DROPEFFECT_NONE);
        return true;
    }
    default:
        return false;
    }
}

// Tells Qt the action of the effect: an effect without copy, move or link refuses the drop here.
DWORD CDragDropTarget::CMyOleDropTarget::answer(QEvent *event, DWORD effect)
{
    // Qt's enter and move events derive from QDropEvent, so this cast holds for all three kinds of
    // event passed in.
    auto *drop = static_cast<QDropEvent *>(event);
    const Qt::DropAction action = DropActionFromEffect(effect);
    drop->setDropAction(action);
    if (action == Qt::IgnoreAction)
        drop->ignore();
    else
        drop->accept();
    return effect;
}

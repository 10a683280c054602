#pragma once
// CDragDropTarget: a mix-in that lets a window accept drag and drop by overriding five operations.
// Without overrides every drag and every drop is refused. Notifications arrive on the main thread;
// points are in the window's client coordinates.
#include "platform/com/dragdrop.h"
#include "platform/graphics/rect.h"

#include <QObject>
#include <QPointer>

class QDropEvent;
class QMimeData;
class QWidget;

class CDragDropTarget {
public:
    CDragDropTarget();
    // Revokes the window's registration.
    virtual ~CDragDropTarget();
    CDragDropTarget(const CDragDropTarget &) = delete;
    CDragDropTarget &operator=(const CDragDropTarget &) = delete;

    // Makes `window` a drop target, once; a failed registration is tried again on the next call.
    void Register(QWidget *window);

    // A drop with the effect that the last enter or over answered; true when it was taken.
    virtual bool OnDrop(QWidget *window, const QMimeData *data, DWORD dropEffect, CPoint point);
    virtual DWORD OnDragEnter(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(QWidget *window);
    virtual DWORD OnDragOver(QWidget *window, const QMimeData *data, DWORD keyState, CPoint point);
    // Asked before each OnDragOver; an answer with DROPEFFECT_SCROLL is the drag's effect and
    // OnDragOver is not asked.
    virtual DWORD OnDragScroll(QWidget *window, DWORD keyState, CPoint point);

private:
    // Routes the window's drag events to the owner.
    class CMyOleDropTarget : public QObject {
    public:
        explicit CMyOleDropTarget(CDragDropTarget &owner) : m_owner(owner) {}
        bool eventFilter(QObject *watched, QEvent *event) override;

        QPointer<QWidget> window;

    private:
        DWORD answer(QEvent *event, DWORD effect);

        CDragDropTarget &m_owner;
        DWORD m_effect = DROPEFFECT_NONE;
    };

    CMyOleDropTarget m_dropTarget;
    bool m_registered = false;
};

/*
 * Repositions controls when their host window is resized. Add records a control's geometry and the
 * host's size, and the event filter on the host derives the new geometry from those records.
 */
#include "platform/ui/dialogs/anchorlayout.h"

#include <QEvent>
#include <QWidget>

namespace ui {
namespace {

// One axis: both anchors stretch, the far one alone moves, the near one (or none) stays.
void place(bool nearAnchor, bool farAnchor, int grow, int &start, int &length)
{
    if (nearAnchor && farAnchor)
        length += grow;
    else if (farAnchor)
        start += grow;
}

} // namespace

AnchorLayout::AnchorLayout(QWidget *host) : QObject(host), m_host(host)
{
    host->installEventFilter(this);
}

void AnchorLayout::Add(QWidget *control, int anchors)
{
    m_items.push_back({control, anchors, control->geometry(), m_host->size()});
}

bool AnchorLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        for (const Item &item : m_items) {
            if (!item.control)
                continue;
            // Starting from the recorded geometry, not the present one, keeps a width clamped to 0
            // from being lost: it returns when the host grows again.
            int x = item.start.x(), y = item.start.y(), w = item.start.width(), h = item.start.height();
            place(item.anchors & Left, item.anchors & Right, m_host->width() - item.host.width(), x, w);
            place(item.anchors & Top, item.anchors & Bottom, m_host->height() - item.host.height(), y, h);
            item.control->setGeometry(x, y, qMax(0, w), qMax(0, h));
        }
    // The resize is only observed; the host still handles it.
    return false;
}

} // namespace ui

/*
 * Lets the user drag dividing lines in a window that paints its own panes. Messages reach
 * OnMessage from the owner or from the event filter that Watch installs. A press near a line
 * starts a drag in beginTrack, moves shift only a tracker, and endTrack writes the final position
 * into the line lists and posts the notification. m_window is set exactly while a drag runs. The
 * grabs are indices into the sorted line lists, so whatever changes the lines or the size ends the
 * drag first.
 */
#include "controls/widgets/splitter.h"

#include "platform/graphics/dc.h"
#include "platform/ui/window/keys.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kNear = 3;

// The masks keep a negative coordinate as its 16-bit pattern: -5 becomes 0xFFFB, which the cast to
// short in OnMessage turns back into -5. Such values occur when a drag leaves the client area.
LPARAM pack(QPoint p)
{
    return LPARAM((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16));
}

// A scroll area gets its mouse events on the viewport, so the filter and the cursor have to go
// there and not on the outer widget.
QWidget *clientOf(ui::WndCore *window)
{
    QWidget *widget = window->GetWidget();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        return area->viewport();
    return widget;
}

} // namespace

CSplitter::CSplitter(UINT message) : m_message(message) {}

CSplitter::~CSplitter() = default;

// upper_bound finds the first greater position, so the list stays sorted and an equal line goes
// after its twins: 50 put into 20, 50, 80 gets index 2.
int CSplitter::insertLine(std::vector<LINE> &lines, int position)
{
    auto at = std::upper_bound(lines.begin(), lines.end(), position, [](int p, const LINE &l) { return p < l.pos; });
    return int(lines.insert(at, LINE{position}) - lines.begin());
}

int CSplitter::AddHorzLine(int y)
{
    endTrack(false);
    return insertLine(m_horz, y);
}

int CSplitter::AddVertLine(int x)
{
    endTrack(false);
    return insertLine(m_vert, x);
}

void CSplitter::SetHorzLines(const std::vector<int> &lines)
{
    endTrack(false);
    m_horz.clear();
    for (int y : lines)
        insertLine(m_horz, y);
}

void CSplitter::SetVertLines(const std::vector<int> &lines)
{
    endTrack(false);
    m_vert.clear();
    for (int x : lines)
        insertLine(m_vert, x);
}

void CSplitter::GetHorzLines(std::vector<int> &lines) const
{
    lines.clear();
    for (const LINE &l : m_horz)
        lines.push_back(l.pos);
}

void CSplitter::GetVertLines(std::vector<int> &lines) const
{
    lines.clear();
    for (const LINE &l : m_vert)
        lines.push_back(l.pos);
}

CSplitter::Hit CSplitter::hitTest(const std::vector<LINE> &lines, int position)
{
    Hit hit;
    for (int i = 0; i < int(lines.size()); ++i) {
        const bool near = std::abs(position - lines[size_t(i)].pos) <= kNear;
        if (hit.first == -1) {
            if (near)
                hit.first = i;
        } else if (near) {
            hit.last = i;
        } else {
            break;
        }
    }
    return hit;
}

bool CSplitter::OnMessage(ui::WndCore *window, UINT message, WPARAM, LPARAM lParam, LRESULT *)
{
    const CPoint point(short(lParam & 0xFFFF), short((lParam >> 16) & 0xFFFF));
    switch (message) {
    case WM_SIZE:
        // The drag limits came from the old client size. The answer is false so that the window
        // still handles the resize itself.
        endTrack(false);
        return false;
    case WM_SETCURSOR: {
        const QPoint at = m_pointer;
        // During a drag the grabbed lines decide the cursor, so it stays the same when the pointer
        // strays from them.
        const bool vert = m_window ? m_vertGrab.first != -1 : hitTest(m_vert, at.x()).first != -1;
        const bool horz = m_window ? m_horzGrab.first != -1 : hitTest(m_horz, at.y()).first != -1;
        const UINT id = vert && horz ? IDC_SPLIT_BOTH : vert ? IDC_SPLIT_VERT : horz ? IDC_SPLIT_HORZ : 0;
        setCursor(window, id);
        return id != 0;
    }
    case WM_LBUTTONDOWN: {
        endTrack(false);
        const Hit vert = hitTest(m_vert, point.x);
        const Hit horz = hitTest(m_horz, point.y);
        if (vert.first == -1 && horz.first == -1)
            return false;
        beginTrack(window, vert, horz, point);
        return true;
    }
    case WM_MOUSEMOVE:
        if (!m_window)
            return false;
        // Invalidated before and after the move: the old strip has to be repainted without the
        // tracker, the new one with it.
        invalidateTracker();
        // An axis without a grabbed line has both limits at -1, which pins its coordinate there;
        // trackerRects then ignores it.
        m_tracked.x = std::clamp(point.x, m_minX, m_maxX);
        m_tracked.y = std::clamp(point.y, m_minY, m_maxY);
        invalidateTracker();
        m_moved = true;
        return true;
    case WM_LBUTTONUP:
        // A press and release without a move stores nothing; otherwise a mere click would shift
        // the line to the pointer, up to three pixels away.
        return endTrack(m_moved);
    case WM_LBUTTONDBLCLK: {
        endTrack(false);
        const Hit vert = hitTest(m_vert, point.x);
        const Hit horz = hitTest(m_horz, point.y);
        if (vert.first == -1 && horz.first == -1)
            return false;
        ui::PostMessage(window->GetSafeHwnd(), m_message, 1, LPARAM((vert.first + 1) | ((horz.first + 1) << 16)));
        return true;
    }
    case WM_CAPTURECHANGED:
        return endTrack(false);
    default:
        return false;
    }
}

void CSplitter::beginTrack(ui::WndCore *window, Hit vert, Hit horz, CPoint point)
{
    const CRect client = window->GetClientRect();
    if (client.IsRectEmpty())
        return;
    auto range = [](const std::vector<LINE> &lines, Hit hit, int edge, int &lo, int &hi) {
        if (hit.first == -1) {
            lo = hi = -1;
            return;
        }
        const int last = hit.last != -1 ? hit.last : hit.first;
        lo = hit.first > 0 ? lines[size_t(hit.first - 1)].pos : 0;
        hi = last + 1 < int(lines.size()) ? lines[size_t(last + 1)].pos : edge;
    };
    range(m_vert, vert, client.right, m_minX, m_maxX);
    range(m_horz, horz, client.bottom, m_minY, m_maxY);
    m_window = window;
    // Becomes null when the widget is destroyed, which tells endTrack that m_window must no longer
    // be touched.
    m_windowWidget = window->GetWidget();
    m_vertGrab = vert;
    m_horzGrab = horz;
    m_tracked = CPoint(std::clamp(point.x, m_minX, m_maxX), std::clamp(point.y, m_minY, m_maxY));
    m_moved = false;
    invalidateTracker();
}

// Answers whether a drag was running, so a release or capture change without one passes on to the
// window.
bool CSplitter::endTrack(bool commit)
{
    if (!m_window)
        return false;
    bool stored = false;
    auto store = [&](std::vector<LINE> &lines, Hit hit, int position) {
        if (hit.first == -1)
            return;
        if (hit.last == -1 || position < lines[size_t(hit.first)].pos)
            lines[size_t(hit.first)].pos = position;
        else
            lines[size_t(hit.last)].pos = position;
        stored = true;
    };
    if (commit) {
        store(m_vert, m_vertGrab, m_tracked.x);
        store(m_horz, m_horzGrab, m_tracked.y);
    }
    ui::WndCore *window = m_window;
    const bool alive = !m_windowWidget.isNull();
    // Has to run before the reset below, because trackerRects gives empty rectangles once m_window
    // is null.
    if (alive)
        invalidateTracker();
    m_window = nullptr;
    m_windowWidget = nullptr;
    m_vertGrab = m_horzGrab = Hit();
    m_minX = m_maxX = m_minY = m_maxY = -1;
    m_moved = false;
    if (stored && alive) {
        window->InvalidateRect(nullptr);
        ui::PostMessage(window->GetSafeHwnd(), m_message, 0, 0);
    }
    return true;
}

void CSplitter::trackerRects(CRect &vert, CRect &horz) const
{
    vert = horz = CRect();
    if (!m_window)
        return;
    const CRect client = m_window->GetClientRect();
    if (m_vertGrab.first != -1)
        vert = CRect(m_tracked.x - 1, client.top, m_tracked.x + 1, client.bottom);
    if (m_horzGrab.first != -1)
        horz = CRect(client.left, m_tracked.y - 1, client.right, m_tracked.y + 1);
}

void CSplitter::invalidateTracker()
{
    CRect vert, horz;
    trackerRects(vert, horz);
    for (const CRect &r : {vert, horz})
        if (!r.IsRectEmpty())
            m_window->InvalidateRect(&r);
}

// Inverting works on what is already painted, so it has to come last. Where two trackers cross,
// the picture is inverted twice and looks unchanged.
void CSplitter::OnPaint(ui::WndCore *window, CDC *dc)
{
    if (!m_window || window != m_window)
        return;
    CRect vert, horz;
    trackerRects(vert, horz);
    for (const CRect &r : {vert, horz})
        if (!r.IsRectEmpty())
            dc->InvertRect(r);
}

QCursor CSplitter::MakeCursor(UINT id)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // A double arrow along one axis, drawn as one polygon: shaft 4 wide, heads 10 wide.
    auto arrow = [&](bool horizontal) {
        QPolygonF shape({{2, 16}, {9, 9}, {9, 14}, {23, 14}, {23, 9}, {30, 16}, {23, 23}, {23, 18}, {9, 18}, {9, 23}});
        // Swapping x and y mirrors the left-right arrow on the diagonal into an up-down one.
        if (!horizontal)
            for (QPointF &pt : shape)
                pt = QPointF(pt.y(), pt.x());
        p.drawPolygon(shape);
    };
    if (id == IDC_SPLIT_BOTH || id == IDC_SPLIT_VERT)
        arrow(true);
    if (id == IDC_SPLIT_BOTH || id == IDC_SPLIT_HORZ)
        arrow(false);
    p.end();
    return QCursor(picture, 16, 16);
}

void CSplitter::setCursor(ui::WndCore *window, UINT id)
{
    QWidget *client = clientOf(window);
    if (id == 0) {
        client->unsetCursor();
        return;
    }
    // The picture is built only when the number changes. Leaving a line keeps m_cursorId, so
    // coming back to the same kind reuses m_cursor.
    if (id != m_cursorId) {
        m_cursor = MakeCursor(id);
        m_cursorId = id;
    }
    client->setCursor(m_cursor);
}

void CSplitter::Watch(ui::WndCore *window)
{
    QWidget *client = clientOf(window);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change on hovering.
    client->setMouseTracking(true);
    client->installEventFilter(this);
    client->setProperty("splitterWindow", QVariant::fromValue(static_cast<void *>(window)));
}

bool CSplitter::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = static_cast<ui::WndCore *>(watched->property("splitterWindow").value<void *>());
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        return OnMessage(window, WM_SIZE, 0, 0, nullptr);
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Stored first, since the WM_SETCURSOR branch reads m_pointer and not lParam.
        m_pointer = mouse->pos();
        OnMessage(window, WM_SETCURSOR, 0, 0, nullptr);
        return OnMessage(window, WM_MOUSEMOVE, ui::MkFlags(mouse->buttons(), mouse->modifiers()), pack(mouse->pos()),
                         nullptr);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Qt sends the second press of a double click as MouseButtonDblClick in place of a press,
        // so that press starts no drag.
        const UINT message = event->type() == QEvent::MouseButtonPress     ? WM_LBUTTONDOWN
                             : event->type() == QEvent::MouseButtonRelease ? WM_LBUTTONUP
                                                                           : WM_LBUTTONDBLCLK;
        return OnMessage(window, message, ui::MkFlags(mouse->buttons(), mouse->modifiers()), pack(mouse->pos()),
                         nullptr);
    }
    case QEvent::UngrabMouse:
        return OnMessage(window, WM_CAPTURECHANGED, 0, 0, nullptr);
    default:
        return false;
    }
}

/*
 * Draws one curve of a LutEdit and lets mouse and keyboard edit it. The view itself holds only
 * selection and drag state: an edit copies the curve, changes the copy and gives it back through
 * setCurve, and curvesChanged triggers a repaint. A press fixes a starting curve, and the moves
 * and the release work from that copy until the drag ends. Drawing and hit testing share pixelOf,
 * and valueAt is its inverse on the same grid rectangle.
 */
#include "imaging/widgets/lutcurveview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace imaging {

namespace {

constexpr int kSteps = 255;       // grid steps on each axis, 0..255
constexpr int kMargin = 6;        // room around the grid for the points at its edges
constexpr int kHitRadius = 5;     // how near a click must be to take a point
constexpr int kPointSize = 7;     // the drawn square of a point
constexpr int kDropDistance = 20; // how far beyond the grid a dragged point is removed
constexpr int kGridDivisions = 4; // grid lines at quarters
// At this side the grid is 256 pixels wide, so one step is exactly one pixel.
constexpr int kPreferredSide = 256 + 2 * kMargin;

// Indexed by the curve number, which must therefore be 0 to 3.
const QColor kCurveColours[] = {Qt::black, Qt::red, QColor(0, 160, 0), Qt::blue};

bool isEnd(const LutCurve &curve, int index)
{
    return index == 0 || index == int(curve.size()) - 1;
}

} // namespace

LutCurveView::LutCurveView(LutEdit *edit, QWidget *parent) : QWidget(parent), m_edit(edit)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_edit, &LutEdit::curvesChanged, this, [this] {
        // A curve that became shorter may no longer have the selected index.
        if (m_selected >= int(m_edit->curve(m_curve).size()))
            m_selected = -1;
        update();
    });
}

void LutCurveView::setCurve(LONG curve)
{
    m_curve = curve;
    m_selected = -1;
    // Ends a running drag; its next move would otherwise write the old curve's m_dragFrom into the
    // new curve.
    m_dragged = -1;
    update();
}

QSize LutCurveView::sizeHint() const
{
    return {kPreferredSide, kPreferredSide};
}

QRect LutCurveView::grid() const
{
    return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QPoint LutCurveView::pixelOf(LutPoint point) const
{
    const QRect g = grid();
    // QRect's bottom() is the last row inside, so y 0 lands there and y 255 on the top row. A grid
    // 511 pixels wide draws x 100 at 200 pixels from its left.
    return {g.left() + qRound(point.x * double(g.width() - 1) / kSteps),
            g.bottom() - qRound(point.y * double(g.height() - 1) / kSteps)};
}

LutPoint LutCurveView::valueAt(QPoint pixel) const
{
    const QRect g = grid();
    // The max keeps a grid one pixel wide from dividing by 0. The clamp below must come before the
    // cast, since BYTE(-1) is 255.
    const int x = qRound((pixel.x() - g.left()) * double(kSteps) / std::max(1, g.width() - 1));
    const int y = qRound((g.bottom() - pixel.y()) * double(kSteps) / std::max(1, g.height() - 1));
    return {BYTE(std::clamp(x, 0, kSteps)), BYTE(std::clamp(y, 0, kSteps))};
}

int LutCurveView::pointAt(QPoint pixel) const
{
    // The nearest point within reach: points a step apart lie closer than the reach.
    const LutCurve &curve = m_edit->curve(m_curve);
    int nearest = -1;
    // One more than the reach, so the strict test below accepts a distance of 5; on a tie the
    // lower index stays.
    int nearestDistance = kHitRadius + 1;
    for (int i = 0; i < int(curve.size()); ++i) {
        const QPoint offset = pixelOf(curve[size_t(i)]) - pixel;
        const int distance = std::max(std::abs(offset.x()), std::abs(offset.y()));
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void LutCurveView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect g = grid();
    painter.fillRect(g, Qt::white);
    painter.setPen(QColor(200, 200, 200));
    for (int k = 1; k < kGridDivisions; ++k) {
        const int step = kSteps * k / kGridDivisions;
        painter.drawLine(pixelOf({BYTE(step), 0}), pixelOf({BYTE(step), BYTE(kSteps)}));
        painter.drawLine(pixelOf({0, BYTE(step)}), pixelOf({BYTE(kSteps), BYTE(step)}));
    }
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect's outline reaches one pixel past its rectangle's width and height.
    painter.drawRect(g.adjusted(0, 0, -1, -1));

    // The curve as the table holds it: its column, step by step.
    const LutCurve &curve = m_edit->curve(m_curve);
    const LutColumn column = curveColumn(curve);
    QPolygon line;
    for (int i = 0; i <= kSteps; ++i)
        line << pixelOf({BYTE(i), column[size_t(i)]});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kCurveColours[m_curve], 1.5));
    painter.drawPolyline(line);

    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < int(curve.size()); ++i) {
        QRect square(0, 0, kPointSize, kPointSize);
        square.moveCenter(pixelOf(curve[size_t(i)]));
        painter.setPen(kCurveColours[m_curve]);
        painter.setBrush(i == m_selected ? QBrush(kCurveColours[m_curve]) : QBrush(Qt::white));
        painter.drawRect(square);
    }
    if (hasFocus() && m_selected < 0) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LutCurveView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    LutCurve curve = m_edit->curve(m_curve);
    int index = pointAt(event->pos());
    if (index < 0) {
        const LutPoint value = valueAt(event->pos());
        const auto after = std::find_if(curve.begin(), curve.end(), [&](const LutPoint &p) { return p.x >= value.x; });
        // A new point needs room: a free x inside the curve and fewer than the most points.
        if (after == curve.end() || after->x == value.x || curve.size() >= size_t(LUT_MAX_POINTS))
            return;
        index = int(after - curve.begin());
        curve.insert(after, value);
        m_edit->setCurve(m_curve, curve);
    }
    m_selected = index;
    // The copy includes a point just added, so dragging out removes that one too.
    m_dragFrom = curve;
    m_dragged = index;
    update();
}

void LutCurveView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged >= 0)
        dragTo(event->pos());
}

void LutCurveView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragged < 0 || event->button() != Qt::LeftButton)
        return;
    dragTo(event->pos());
    // One point fewer means the drag ended outside and removed it; the index would no longer name
    // that point.
    if (int(m_edit->curve(m_curve).size()) < int(m_dragFrom.size()))
        m_selected = -1;
    m_dragged = -1;
    update();
}

void LutCurveView::dragTo(QPoint pixel)
{
    // Starting from the curve at the press, not the current one, brings a removed point back when
    // the drag returns to the grid, and keeps m_dragged a valid index.
    LutCurve curve = m_dragFrom;
    const bool out = !grid().adjusted(-kDropDistance, -kDropDistance, kDropDistance, kDropDistance).contains(pixel);
    if (out && !isEnd(curve, m_dragged)) {
        curve.erase(curve.begin() + m_dragged);
    } else {
        const LutPoint value = valueAt(pixel);
        LutPoint &point = curve[size_t(m_dragged)];
        // Between neighbours at x 40 and 60 the point may take 41 to 59, so x stays strictly
        // rising. An end point moves only in y: it lacks a neighbour on one side, so it must skip
        // this lookup.
        if (!isEnd(curve, m_dragged))
            point.x =
                BYTE(std::clamp(int(value.x), curve[size_t(m_dragged) - 1].x + 1, curve[size_t(m_dragged) + 1].x - 1));
        point.y = value.y;
    }
    m_edit->setCurve(m_curve, curve);
}

void LutCurveView::movePoint(int index, int dx, int dy)
{
    LutCurve curve = m_edit->curve(m_curve);
    LutPoint &point = curve[size_t(index)];
    if (!isEnd(curve, index))
        point.x = BYTE(std::clamp(point.x + dx, curve[size_t(index) - 1].x + 1, curve[size_t(index) + 1].x - 1));
    // The sum is an int, so 0 - 1 is clamped to 0 before the cast could wrap it to 255.
    point.y = BYTE(std::clamp(point.y + dy, 0, kSteps));
    m_edit->setCurve(m_curve, curve);
}

void LutCurveView::keyPressEvent(QKeyEvent *event)
{
    // Keys are passed on during a drag, because its next move would rebuild the curve from
    // m_dragFrom and lose their change.
    if (m_selected < 0 || m_dragged >= 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        movePoint(m_selected, -1, 0);
        break;
    case Qt::Key_Right:
        movePoint(m_selected, 1, 0);
        break;
    case Qt::Key_Up:
        movePoint(m_selected, 0, 1);
        break;
    case Qt::Key_Down:
        movePoint(m_selected, 0, -1);
        break;
    case Qt::Key_Delete: {
        LutCurve curve = m_edit->curve(m_curve);
        if (!isEnd(curve, m_selected)) {
            curve.erase(curve.begin() + m_selected);
            // Erasing shifts the later points down, so the old index would select the next one.
            m_selected = -1;
            m_edit->setCurve(m_curve, curve);
        }
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

} // namespace imaging

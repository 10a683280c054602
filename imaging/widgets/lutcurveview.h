#pragma once
// The grid of the editor control: one curve of a LutEdit on 256 x 256 steps. A click adds a point,
// a drag moves one between its neighbours, a drag out of the grid or Del removes one (never an end
// point), the arrow keys move the selected one.
#include "imaging/widgets/lutedit.h"

#include <QPointer>
#include <QWidget>

namespace imaging {

class LutCurveView : public QWidget {
    Q_OBJECT
public:
    LutCurveView(LutEdit *edit, QWidget *parent);

    void setCurve(LONG curve);
    LONG curve() const { return m_curve; }
    // The index of the selected point, or -1.
    int selected() const { return m_selected; }
    // Where a point of the curve is drawn.
    QPoint pixelOf(LutPoint point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect grid() const;
    // The grid step under a pixel, clamped to the grid.
    LutPoint valueAt(QPoint pixel) const;
    int pointAt(QPoint pixel) const;
    void dragTo(QPoint pixel);
    // Moves point `index` of the current curve by (dx, dy), kept between its neighbours.
    void movePoint(int index, int dx, int dy);

    LutEdit *m_edit;
    LONG m_curve = LUT_CURVE_MASTER;
    int m_selected = -1;
    // While dragging: the curve as it was when the drag began, and the dragged point's index in it.
    LutCurve m_dragFrom;
    int m_dragged = -1;
};

} // namespace imaging

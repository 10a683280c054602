#pragma once
// CCellSizeCtl: a small modal pop-up grid in which the user drags out (or grows with the arrow
// keys) a block of cells to choose how many cells across and down. It opens at a point, keeps the
// corner away from the larger part of the screen fixed and grows toward it, and runs a local event
// loop until Enter, Escape (which restores the counts) or an accepting click. The loop blocks while
// nothing happens, so an open pop-up costs no processor time. The object outlives the pop-up, so
// the owner reads the counts afterwards. Cell sizes follow the screen's logical dpi.
#include "platform/ui/window/wnd.h"

#include <QRect>

class QEventLoop;

class CCellSizeCtl : public ui::Wnd {
public:
    // What the pop-up needs of the screen (injectable for tests).
    struct Screen {
        int dpiX = 96;
        int dpiY = 96;
        QRect virtualScreen; // all screens together
        QRect workArea;      // the available area of the screen the pop-up opens on
    };
    static Screen CurrentScreen();

    // Computes the cell metrics and the largest counts that fit on the virtual screen.
    explicit CCellSizeCtl(const Screen &screen = CurrentScreen());
    ~CCellSizeCtl() override;

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    // The counts the pop-up opens with (2 x 2 unless set).
    void SetCounts(int columns, int rows)
    {
        m_columns = columns;
        m_rows = rows;
    }
    int GetMaxColumns() const { return m_maxColumns; }
    int GetMaxRows() const { return m_maxRows; }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    int GetGapWidth() const { return m_gapWidth; }
    int GetGapHeight() const { return m_gapHeight; }
    // 0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom: the fixed corner of the open pop-up.
    int GetCorner() const { return m_corner; }
    // The selected block in screen coordinates.
    CRect GetSelectionRect() const { return m_selection; }
    // The frame around the cells (3 pixels on each side).
    static constexpr int kFrame = 6;

    // Opens the pop-up at `point` (screen coordinates) and returns when it closed: true, with
    // the chosen counts in GetColumns/GetRows.
    bool DoModalAt(CPoint point, QWidget *owner);
    // Grows (or shrinks) the block by `dx` columns and `dy` rows, never below 1 x 1; the pop-up
    // keeps showing at least the counts it opened with.
    void ChangeBy(int dx, int dy);
    // Shown and running its loop (a closed pop-up's loop ends once control returns to it).
    bool IsOpen() const { return m_loop != nullptr && isVisible(); }
    // Where idle processing and input happen while open: the loop level that runs the pop-up.
    QEventLoop *Loop() const { return m_loop; }

protected:
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnSize(UINT, int, int) override {}
    // Qt hides a pop-up itself on a click outside it: that ends the choice as Escape does.
    void hideEvent(QHideEvent *event) override;

private:
    void place(CPoint point);
    void computeSelection();
    void applyGeometry();
    void close();
    QPoint clientOrigin() const;

    Screen m_screen;
    int m_columns = 2;
    int m_rows = 2;
    int m_minColumns = 1;
    int m_minRows = 1;
    int m_maxColumns = 1;
    int m_maxRows = 1;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_gapWidth = 0;
    int m_gapHeight = 0;
    int m_initialColumns = 2;
    int m_initialRows = 2;
    int m_shownColumns = 2;
    int m_shownRows = 2;
    int m_corner = 0;
    QPoint m_anchor;
    CRect m_selection;
    bool m_extendH = false;
    bool m_extendV = false;
    QPoint m_lastCursor;
    bool m_pressed = false;
    QEventLoop *m_loop = nullptr;
};

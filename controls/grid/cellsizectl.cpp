/*
 * Lays out, paints and runs a pop-up grid whose state is a pair of counts and one fixed corner.
 * DoModalAt calls place, which picks the corner and its anchor from the opening point, then shows
 * the window and blocks in a local event loop. Mouse moves and arrow keys both go through
 * ChangeBy, which derives the selection and the window geometry anew from counts and anchor. The
 * loop ends through close, which keeps the counts, or through hideEvent, which restores the
 * opening counts when something else hides the window.
 */
#include "controls/grid/cellsizectl.h"

#include "platform/graphics/dc.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/paintdc.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// Twips to pixels, rounded as MulDiv rounds.
int twipsToPixels(int twips, int dpi)
{
    // Half the divisor is added so that the division rounds to the nearest pixel: 450 twips at 96
    // dpi are 43920 / 1440 = 30, at 120 dpi 54720 / 1440 = 38.
    return (twips * dpi + 720) / 1440;
}

// The widest of the fixed, sizing and edge frames of a window (3, 4 and 2 pixels).
constexpr int kLargestFrame = 4;

} // namespace

CCellSizeCtl::Screen CCellSizeCtl::CurrentScreen()
{
    Screen screen;
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        screen.dpiX = qRound(primary->logicalDotsPerInchX());
        screen.dpiY = qRound(primary->logicalDotsPerInchY());
        screen.virtualScreen = primary->virtualGeometry();
        screen.workArea = primary->availableGeometry();
    }
    return screen;
}

CCellSizeCtl::CCellSizeCtl(const Screen &screen)
    : ui::Wnd(nullptr, Qt::Popup), m_screen(screen), m_cellWidth(twipsToPixels(450, screen.dpiX)),
      m_cellHeight(twipsToPixels(450, screen.dpiY)), m_gapWidth(twipsToPixels(16, screen.dpiX)),
      m_gapHeight(twipsToPixels(16, screen.dpiY))
{
    // n cells need n + 1 gaps, so one gap is taken off before dividing by cell plus gap. With 30
    // pixel cells, 1 pixel gaps and a width of 1920 that is (1920 - 4 - 1) / 31 = 61 columns.
    m_maxColumns =
        std::max(1, (screen.virtualScreen.width() - kLargestFrame - m_gapWidth) / (m_cellWidth + m_gapWidth));
    m_maxRows =
        std::max(1, (screen.virtualScreen.height() - kLargestFrame - m_gapHeight) / (m_cellHeight + m_gapHeight));
    // Qt erases nothing behind this window, so OnPaint has to fill every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves arrive without a held button too, so hovering past the free edge already grows the
    // block.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CCellSizeCtl::~CCellSizeCtl() = default;

bool CCellSizeCtl::DoModalAt(CPoint point, QWidget *owner)
{
    // The flag is passed again because setParent without flags would turn the pop-up into a plain
    // child widget.
    if (owner)
        setParent(owner->window(), Qt::Popup);
    place(point);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    // The loop blocks on the event queue between events; the application's idle processing runs
    // from it as from the main loop, until it has nothing left to do.
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    // m_loop is already null here, so hideEvent does not take this hide for a cancelled choice.
    hide();
    return true;
}

void CCellSizeCtl::place(CPoint point)
{
    m_initialColumns = m_shownColumns = m_columns;
    m_initialRows = m_shownRows = m_rows;
    const int w = m_gapWidth + (m_cellWidth + m_gapWidth) * m_columns + kFrame;
    const int h = m_gapHeight + (m_cellHeight + m_gapHeight) * m_rows + kFrame;
    const QRect work = m_screen.workArea;
    const int workRight = work.x() + work.width();
    const int workBottom = work.y() + work.height();
    const bool left = point.x < (workRight - work.x()) / 2;
    const bool top = point.y < (workBottom - work.y()) / 2;
    m_corner = (left ? 0 : 1) + (top ? 0 : 2);
    const int half = kFrame / 2;
    // The block opens with its free edge at the point, and the anchor is the outermost pixel of
    // the fixed corner, held inside the work area. For 2 columns w is 1 + 31 * 2 + 6 = 69, so a
    // point at x = 500 in the left half gives 500 + 3 - 69 = 434, and the cells span 437 to 500.
    int ax = left ? std::max(point.x + half - w, work.x()) : std::min(point.x + w - half - 1, workRight - 1);
    int ay = top ? std::max(point.y + half - h, work.y()) : std::min(point.y + h - half - 1, workBottom - 1);
    m_anchor = QPoint(ax, ay);
    computeSelection();
    applyGeometry();
    m_extendH = m_extendV = false;
    m_pressed = false;
    // Taking the present pointer position as already seen keeps a mouse move that the opening
    // itself causes from changing the counts.
    m_lastCursor = QCursor::pos();
}

void CCellSizeCtl::computeSelection()
{
    const int a = m_gapWidth + (m_cellWidth + m_gapWidth) * m_columns;
    const int b = m_gapHeight + (m_cellHeight + m_gapHeight) * m_rows;
    const int half = kFrame / 2;
    const bool growsRight = m_corner == 0 || m_corner == 2;
    const bool growsDown = m_corner == 0 || m_corner == 1;
    const int left = growsRight ? m_anchor.x() + half : m_anchor.x() - half - a + 1;
    const int top = growsDown ? m_anchor.y() + half : m_anchor.y() - half - b + 1;
    m_selection = CRect(left, top, left + a, top + b);
}

void CCellSizeCtl::applyGeometry()
{
    const int width = m_gapWidth + (m_cellWidth + m_gapWidth) * m_shownColumns + kFrame;
    const int height = m_gapHeight + (m_cellHeight + m_gapHeight) * m_shownRows + kFrame;
    const int x = m_corner == 1 || m_corner == 3 ? m_anchor.x() - width + 1 : m_anchor.x();
    const int y = m_corner == 2 || m_corner == 3 ? m_anchor.y() - height + 1 : m_anchor.y();
    setGeometry(x, y, width, height);
}

QPoint CCellSizeCtl::clientOrigin() const
{
    return geometry().topLeft() + QPoint(kFrame / 2, kFrame / 2);
}

void CCellSizeCtl::ChangeBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    m_columns = std::max(m_columns + dx, m_minColumns);
    m_rows = std::max(m_rows + dy, m_minRows);
    m_shownColumns = std::max(m_columns, m_initialColumns);
    m_shownRows = std::max(m_rows, m_initialRows);
    computeSelection();
    update();
    applyGeometry();
    // A changed count arms OnLButtonUp, so a drag begun by a press before the pop-up opened is
    // accepted on release, while a release with neither a change nor a press here leaves it open.
    m_pressed = true;
}

void CCellSizeCtl::close()
{
    // The loop ends before the hiding, which then keeps the choice.
    if (m_loop)
        m_loop->quit();
    hide();
}

void CCellSizeCtl::hideEvent(QHideEvent *event)
{
    ui::Wnd::hideEvent(event);
    // isRunning is false once close has quit the loop, so only a hide from elsewhere restores the
    // counts.
    if (m_loop && m_loop->isRunning()) {
        m_columns = m_initialColumns;
        m_rows = m_initialRows;
        m_loop->quit();
    }
}

void CCellSizeCtl::OnMouseMove(UINT, CPoint point)
{
    const QPoint origin = clientOrigin();
    const QPoint screenPos = origin + QPoint(point.x, point.y);
    // Compared in screen coordinates, since resizing the window can shift the client origin and
    // with it the client position of a pointer at rest.
    if (screenPos == m_lastCursor)
        return;
    m_lastCursor = screenPos;
    // The selection in client coordinates.
    const CRect sel(m_selection.left - origin.x(), m_selection.top - origin.y(), m_selection.right - origin.x(),
                    m_selection.bottom - origin.y());
    const int s = m_cellWidth + m_gapWidth;
    const int t = m_cellHeight + m_gapHeight;
    // Growing starts beyond the free edge; shrinking only once the pointer reached the last cell.
    auto step = [](int pos, int edge, int size, bool growsForward, bool &extend) {
        // d counts cells gained, whichever way the block grows. With size 31 and a forward edge at
        // 63, position 64 gives 1 and 94 gives 2; once extend is set, 33 still gives 0 and 32
        // gives -1. extend is tested before it is set, so the move that first reaches the last
        // cell only arms the shrinking.
        int d = 0;
        if (growsForward) {
            if (pos > edge)
                d = (pos - edge) / size + 1;
            else if (extend && pos < edge)
                d = -((edge - pos) / size);
            if (pos > edge - size)
                extend = true;
        } else {
            if (pos < edge)
                d = (edge - pos) / size + 1;
            else if (extend && pos > edge)
                d = -((pos - edge) / size);
            if (pos < edge + size)
                extend = true;
        }
        return d;
    };
    const bool growsRight = m_corner == 0 || m_corner == 2;
    const bool growsDown = m_corner == 0 || m_corner == 1;
    const int dx = step(point.x, growsRight ? sel.right : sel.left, s, growsRight, m_extendH);
    const int dy = step(point.y, growsDown ? sel.bottom : sel.top, t, growsDown, m_extendV);
    ChangeBy(dx, dy);
}

void CCellSizeCtl::OnLButtonDown(UINT, CPoint)
{
    m_pressed = true;
}

void CCellSizeCtl::OnLButtonUp(UINT, CPoint)
{
    if (m_pressed)
        close();
}

void CCellSizeCtl::OnKeyDown(UINT vk, UINT, UINT)
{
    const int across = m_corner == 0 || m_corner == 2 ? 1 : -1; // Right's change
    const int down = m_corner == 0 || m_corner == 1 ? 1 : -1;   // Down's change
    switch (vk) {
    case VK_ESCAPE:
        // close keeps the counts, so Escape has to restore them first.
        m_columns = m_initialColumns;
        m_rows = m_initialRows;
        close();
        break;
    case VK_RETURN:
        close();
        break;
    case VK_LEFT:
        ChangeBy(-across, 0);
        break;
    case VK_RIGHT:
        ChangeBy(across, 0);
        break;
    case VK_UP:
        ChangeBy(0, -down);
        break;
    case VK_DOWN:
        ChangeBy(0, down);
        break;
    default:
        Default();
        break;
    }
}

void CCellSizeCtl::OnPaint()
{
    ui::PaintDC dc(*this);
    const int fw = width();
    const int fh = height();
    // The modal frame: raised, three pixels.
    dc.Draw3dRect(0, 0, fw, fh, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    dc.Draw3dRect(1, 1, fw - 2, fh - 2, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    dc.Draw3dRect(2, 2, fw - 4, fh - 4, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF selected = RGB(0, 0, 128);
    const COLORREF unselected = GetSysColor(COLOR_BTNHIGHLIGHT);
    const int clientWidth = fw - kFrame;
    const int x0 = kFrame / 2;
    int y = kFrame / 2;
    for (int j = 0; j < m_shownRows; ++j) {
        dc.FillSolidRect(x0, y, clientWidth, m_gapHeight, face);
        y += m_gapHeight;
        int x = x0;
        for (int i = 0; i < m_shownColumns; ++i) {
            dc.FillSolidRect(x, y, m_gapWidth, m_cellHeight, face);
            x += m_gapWidth;
            // The selected cells lie against the fixed corner: with 4 columns shown and 2 chosen,
            // i = 0 and 1 are selected when the left side is fixed, i = 2 and 3 when the right
            // side is.
            const bool inColumns = m_corner == 0 || m_corner == 2 ? i < m_columns : i >= m_shownColumns - m_columns;
            const bool inRows = m_corner == 0 || m_corner == 1 ? j < m_rows : j >= m_shownRows - m_rows;
            dc.FillSolidRect(x, y, m_cellWidth, m_cellHeight, inColumns && inRows ? selected : unselected);
            x += m_cellWidth;
        }
        dc.FillSolidRect(x, y, m_gapWidth, m_cellHeight, face);
        y += m_cellHeight;
    }
    dc.FillSolidRect(x0, y, clientWidth, m_gapHeight, face);
}

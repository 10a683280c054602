#pragma once
// CSplitter: dividing lines that the user drags inside a window drawing its own panes. It is not a
// window: the owner keeps one, gives it the x of its vertical and the y of its horizontal lines,
// passes its window's messages through OnMessage first (Watch does that with an event filter;
// the cursor follows the pointer position of the last mouse move it passed),
// calls OnPaint last in its paint so a drag's tracker shows, and reacts to the message the
// splitter posts when a line was moved (wParam 0) or double-clicked (wParam 1, lParam = vertical
// line index + 1 | (horizontal line index + 1) << 16, 0 for none).
// Lines near a press (within 3 pixels) are grabbed together when they lie together; a dragged
// group stays between its neighbours and the client edges.
#include "platform/graphics/rect.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/wnd.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <vector>

class CDC;

constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_CAPTURECHANGED = 0x0215;

// Cursors near lines: both kinds, a vertical line (left-right), a horizontal line (up-down).
constexpr UINT IDC_SPLIT_BOTH = 30979;
constexpr UINT IDC_SPLIT_VERT = 30980;
constexpr UINT IDC_SPLIT_HORZ = 30981;

class CSplitter : public QObject {
public:
    struct LINE {
        int pos = 0;
    };

    // `message`: the number of the notification posted to the window.
    explicit CSplitter(UINT message);
    ~CSplitter() override;

    // Each cancels a drag. Add answers the index of the new line (after equal ones).
    int AddHorzLine(int y);
    int AddVertLine(int x);
    void SetHorzLines(const std::vector<int> &lines);
    void SetVertLines(const std::vector<int> &lines);
    void GetHorzLines(std::vector<int> &lines) const;
    void GetVertLines(std::vector<int> &lines) const;

    // A message of `window` (x in the low and y in the high word of lParam, signed); true when the
    // splitter consumed it. `result` is left as it was.
    bool OnMessage(ui::WndCore *window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
    // Draws the tracker of a drag of `window` (inverted, so it shows on any picture). Call last.
    void OnPaint(ui::WndCore *window, CDC *dc);

    // Passes the mouse, resize and cursor events of `window` through OnMessage.
    void Watch(ui::WndCore *window);

    bool IsTracking() const { return m_window != nullptr; }
    // The cursor number set last (0 none).
    UINT GetCursorId() const { return m_cursorId; }
    // The picture of a splitter cursor (drawn here: arrows in the directions a line moves).
    static QCursor MakeCursor(UINT id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hit {
        int first = -1;
        int last = -1;
    };
    static Hit hitTest(const std::vector<LINE> &lines, int position);
    static int insertLine(std::vector<LINE> &lines, int position);
    void beginTrack(ui::WndCore *window, Hit vert, Hit horz, CPoint point);
    bool endTrack(bool commit);
    void trackerRects(CRect &vert, CRect &horz) const;
    void invalidateTracker();
    void setCursor(ui::WndCore *window, UINT id);

    UINT m_message;
    std::vector<LINE> m_horz;
    std::vector<LINE> m_vert;
    ui::WndCore *m_window = nullptr;
    QPointer<QWidget> m_windowWidget;
    Hit m_vertGrab;
    Hit m_horzGrab;
    CPoint m_tracked;
    int m_minX = -1, m_maxX = -1, m_minY = -1, m_maxY = -1;
    bool m_moved = false;
    QPoint m_pointer{-1000, -1000}; // client position of the last mouse move seen
    UINT m_cursorId = 0;
    QCursor m_cursor;
};

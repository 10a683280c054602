#pragma once
// CTitleTip: the tooltip-coloured window that shows the whole text of a grid cell cut off by its
// cell, over the cell where the text stands. It shows only for a text that does not fit, holds the
// mouse while shown, and hides when the mouse leaves the hover rectangle or on any key or button
// press, which then goes on to the window beneath as an ordinary press or key.
#include "platform/text/cstring.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/wnd.h"

class CGridCtrl;

class CTitleTip : public ui::Wnd {
public:
    CTitleTip();

    // Registers the window class "ZTitleTip" with the control factory unless it is registered.
    static bool RegisterWindowClass();
    // Makes the (hidden) window for `grid`: a top-level tip window without a parent.
    BOOL Create(CGridCtrl *grid);
    // Rectangles in the grid's client coordinates. Shows `text` (padded with a space each side) at
    // `title` when it is wider than `title` allows; the tip then stays while the mouse is inside
    // `hover` (`title` when null). `font` null: the grid's font. Nothing while the tip is shown or
    // while no window of the program has the keyboard focus.
    void Show(CRect title, const CString &text, int xOffset = 0, const CRect *hover = nullptr,
              const LOGFONTW *font = nullptr);
    // Hides the tip and gives the mouse back.
    void Hide();
    bool IsShown() const { return isVisible(); }
    const CString &GetText() const { return m_text; }

    // Keys hide the tip and go on to the grid; button presses hide it and go to the window under
    // the point; other input, while no window has the focus, only hides it.
    bool PreTranslateMessage(const ui::Msg &msg) override;

protected:
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    // Hides the tip and posts `event`'s kind of mouse event to the window under `global`.
    void forwardMouse(QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers);

    CGridCtrl *m_grid = nullptr;
    QRect m_hoverScreen; // the hover rectangle in screen coordinates
    CString m_text;
    LOGFONTW m_font{};
};

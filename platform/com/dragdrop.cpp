/*
 * Translates Qt mouse buttons and keyboard modifiers into MK_ flags, and DROPEFFECT_ flags into a
 * Qt drop action; neither function keeps state.
 */
#include "platform/com/dragdrop.h"

DWORD KeyStateFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

Qt::DropAction DropActionFromEffect(DWORD effect)
{
    // Several bits may be set and the first match wins: copy and move together give
    // Qt::CopyAction.
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

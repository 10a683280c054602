#pragma once
// Drop effects and key-state flags of drag and drop, with their Windows values, and their Qt forms.
#include "platform/types.h"

#include <Qt>

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000;

constexpr DWORD MK_LBUTTON = 0x0001;
constexpr DWORD MK_RBUTTON = 0x0002;
constexpr DWORD MK_SHIFT = 0x0004;
constexpr DWORD MK_CONTROL = 0x0008;
constexpr DWORD MK_MBUTTON = 0x0010;
constexpr DWORD MK_ALT = 0x0020;

// The mouse-button and modifier-key flags of a drag.
DWORD KeyStateFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// The Qt action of a drop effect (copy before move before link); IgnoreAction for none.
Qt::DropAction DropActionFromEffect(DWORD effect);

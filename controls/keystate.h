#pragma once
// Whether a key (VK_SHIFT, VK_CONTROL, VK_MENU) is held down while a key or character is handled.
#include "platform/ui/window/keys.h"

inline bool keyDown(UINT vk)
{
    return ui::GetKeyState(vk) < 0;
}

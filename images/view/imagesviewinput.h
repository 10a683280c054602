#pragma once
// The key state that the images view's mouse tools and its chroma-key tool read alike.
#include "platform/ui/window/keys.h"

namespace imagesview {

inline bool altHeld()
{
    return ui::GetKeyState(VK_MENU) < 0;
}

} // namespace imagesview

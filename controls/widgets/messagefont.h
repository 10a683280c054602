#pragma once
// ApplyMessageFont: what the owner-drawn lists do with WM_SETFONT.
#include "platform/ui/window/messages.h"

class QWidget;

// Gives `widget` the font of the LOGFONT a WM_SETFONT message carries in `lParam`; none, nothing.
void ApplyMessageFont(QWidget &widget, LPARAM lParam);

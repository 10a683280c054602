#pragma once
// The main window's placement and last mode, kept in the profile section "Window State": the
// placement as the 44-byte record (platform/ui/window/windowplacement.h) in "MainPlacement" and the
// mode as "LastMode". The settings pass loads and saves them; the main frame applies and notes them.
#include "platform/ui/window/windowplacement.h"

struct MainWindowState {
    WINDOWPLACEMENT placement; // all zero until loaded or noted
    bool loaded = false;
    int lastMode = 0; // 0: none noted
};
MainWindowState &GetMainWindowState();

// Reads "MainPlacement" (kept only when exactly 44 bytes, else zeroed) and "LastMode" (the current
// value as default).
void LoadMainWindowPlacement();
// Writes the placement (also all zero) and, when not 0, the last mode.
void SaveMainWindowPlacement();

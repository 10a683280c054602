#pragma once
// The viewer's resource numbers, and the registration of its menu and accelerator table.
#include "platform/types.h"

constexpr UINT IDR_VIEWER_MAINFRAME = 128; // menu, accelerators and icon
constexpr UINT IDD_VIEWER_ABOUTBOX = 100;
constexpr UINT ID_VIEWER_LOAD = 32771;
constexpr UINT ID_VIEWER_SETUP = 32772;
constexpr UINT ID_VIEWER_COLOR_MANAGEMENT = 32773;
constexpr UINT ID_VIEWER_APP_ABOUT = 57664;
constexpr UINT ID_VIEWER_APP_EXIT = 57665;

// The application's title, also the profile name its settings live under.
constexpr char16_t kViewerTitle[] = u"Pelmora";

// Registers menu 128 and accelerator table 128 (Enter loads a picture). Calling it again changes nothing.
void RegisterViewerResources();

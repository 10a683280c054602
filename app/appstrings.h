#pragma once
// Numbers of the application's texts and pictures (texts in app/strings.inc) and the
// registration of its texts, menus, accelerators and toolbars and of the dialogs the layers below
// open through hooks (StartApp).
#include "platform/types.h"

constexpr UINT IDS_PRODUCT_TITLE = 101; // "Tessalin", the frame's default title
constexpr UINT IDB_SPLASH = 120;        // the splash picture
constexpr UINT IDS_OLE_INIT_FAILED = 512;
constexpr UINT IDS_SCREEN_TOO_SMALL = 1281;
constexpr UINT IDS_NO_MANUAL = 1792;

// Registers the application's texts, resource tables and the hooks' dialogs. Idempotent.
void StartApp();

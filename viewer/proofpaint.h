#pragma once
// What one paint of the picture view draws into its off-screen context: the grey background, then,
// unless colour management is on and cannot be set up, the picture in its display rectangle. With
// management on, the context converts the picture from the image profile to the screen's profile
// (the setting "Color Management"/"MonitorProfile" when set, else sRGB) with the chosen intent, and
// with proofing it shows what the printer profile would make of it. A step that fails leaves only
// the grey: an unmanaged picture is never shown in place of a managed one.
#include "imaging/include/hvz/bitmap.h"
#include "platform/graphics/dc.h"
#include "viewer/viewersettings.h"

// The background of the view.
constexpr COLORREF kViewBackground = 0x00C0C0C0; // RGB(192, 192, 192)

// Fills `client` with the background and draws `picture` (null: none) as `settings` say. True when
// the picture was drawn. A failing width, height or draw of the picture raises _com_error, after the
// context's colour state was put back.
bool PaintProofed(CDC &dc, const CRect &client, IBitmap *picture, const ViewerSettings &settings);

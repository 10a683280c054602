#pragma once
// The viewer's settings: process-wide values loaded once at start and saved once at exit, in the
// profile section "Settings" of the viewer's own settings file (registry key "Quorvane", profile
// name "Pelmora"). The Load command and the dialogs change them; nothing else writes them.
#include "platform/text/cstring.h"
#include "platform/ui/window/windowplacement.h"

// The ways the picture fills the window ("DisplayMode").
constexpr int kDisplayFit = 0;     // all of it, keeping its aspect
constexpr int kDisplayClip = 1;    // the whole window, keeping its aspect
constexpr int kDisplayStretch = 2; // the whole window
constexpr int kIntentCount = 4;    // intent indexes 0..3 of the colour-management dialog's list

struct ViewerSettings {
    int displayMode = kDisplayFit;
    bool alwaysOnTop = false;
    CString filesPath; // the folder of the last loaded picture, with its trailing separator
    CString lastFile;
    WINDOWPLACEMENT placement; // all zero unless a 44-byte record was stored
    bool icmEnabled = false;
    CString icmImageProfile; // a name in the colour directory or a path
    int icmIntent = 0;       // 0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric
    bool icmProofing = false;
    CString icmPrinterProfile;
};

ViewerSettings &GetViewerSettings();

// Reads the ten values in order: the display mode clamped to 0..2, any non-zero "AlwaysOnTop" as on,
// a placement only when exactly 44 bytes long, profile names with blanks cut at both ends, an intent
// only when 0..3, and colour management and proofing on only when their profile names are not
// empty. What is missing keeps its default.
void LoadViewerSettings();
// Writes the ten values in the same order.
void SaveViewerSettings();

#pragma once
// The main window's placement and last mode, kept in the profile section "Window State": the
// placement as the 44-byte Windows record ("MainPlacement", little-endian int32 fields: length,
// flags, show state, minimised x y, maximised x y, normal rectangle left top right bottom) and the
// mode as "LastMode". The settings pass loads and saves them; the main frame applies and notes them.
#include "platform/types.h"

#include <QByteArray>
#include <QRect>

class QWidget;

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;

struct WINDOWPLACEMENT {
    static constexpr int kSize = 44;
    UINT length = 0;
    UINT flags = 0;
    UINT showCmd = 0;
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    QRect Normal() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
    bool operator==(const WINDOWPLACEMENT &o) const { return Encode() == o.Encode(); }
    QByteArray Encode() const;
    // False, and `out` untouched, unless `bytes` is exactly 44 bytes long.
    static bool Decode(const QByteArray &bytes, WINDOWPLACEMENT &out);
};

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

// The placement of a top-level window: its show state and its normal (restored) geometry.
WINDOWPLACEMENT PlacementOf(const QWidget &window);
// Puts a hidden window at the normal rectangle of `placement`; the show state is left to the caller.
void ApplyPlacement(QWidget &window, const WINDOWPLACEMENT &placement);

#pragma once
// A top-level window's placement as the 44-byte Windows record (little-endian int32 fields: length,
// flags, show state, minimised x y, maximised x y, normal rectangle left top right bottom), and taking
// it from and applying it to a window. Both programs keep their frames' placements in this form.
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

// The placement of a top-level window: its show state and its normal (restored) geometry.
WINDOWPLACEMENT PlacementOf(const QWidget &window);
// Puts a hidden window at the normal rectangle of `placement`; the show state is left to the caller.
void ApplyPlacement(QWidget &window, const WINDOWPLACEMENT &placement);

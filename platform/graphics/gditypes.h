#pragma once
// Plain records of the Windows drawing interface that travel inside the image component's records:
// RECT (right and bottom edges outside) and LOGFONTW. Their layouts are the Windows ones. Also the
// handle of a device context (platform/graphics/dc.h), which drawing interfaces take.
#include "platform/types.h"

#include <cstddef>

class DeviceContext;
using HDC = DeviceContext *;

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
static_assert(sizeof(RECT) == 16, "RECT is four int32");

constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfItalic) == 20 && offsetof(LOGFONTW, lfFaceName) == 28,
              "LOGFONTW has the Windows layout");

#pragma once
// Logical colour spaces, as Windows' GDI colour management makes them: a LOGCOLORSPACEW names either
// calibrated RGB (the XYZ of the three primaries in 2.30 fixed point, adapted to D50, and three gammas
// in 16.16) or a profile file; CreateColorSpaceW turns it into a handle that carries the lcms2
// profile and the rendering intent a device context converts with (platform/graphics/dccolour.h).
#include "platform/colour/colour.h"
#include "platform/types.h"

#include <memory>

constexpr DWORD LCS_SIGNATURE = 0x50534F43; // 'PSOC'
constexpr DWORD LCS_VERSION = 0x400;
constexpr LONG LCS_CALIBRATED_RGB = 0;
constexpr int MAX_PATH = 260;

// The system intents; each stands for one ICC intent (colour::kPerceptual ...).
constexpr LONG LCS_GM_BUSINESS = 1;         // saturation
constexpr LONG LCS_GM_GRAPHICS = 2;         // relative colorimetric
constexpr LONG LCS_GM_IMAGES = 4;           // perceptual
constexpr LONG LCS_GM_ABS_COLORIMETRIC = 8; // absolute colorimetric

using FXPT2DOT30 = LONG;
struct CIEXYZ {
    FXPT2DOT30 ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
    CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

struct LOGCOLORSPACEW {
    DWORD lcsSignature;
    DWORD lcsVersion;
    DWORD lcsSize;
    LONG lcsCSType;
    LONG lcsIntent;
    CIEXYZTRIPLE lcsEndpoints;
    DWORD lcsGammaRed;
    DWORD lcsGammaGreen;
    DWORD lcsGammaBlue;
    WCHAR lcsFilename[MAX_PATH];
};
static_assert(sizeof(LOGCOLORSPACEW) == 588, "LOGCOLORSPACEW keeps its Windows size");

struct ColourSpaceObject;
using HCOLORSPACE = ColourSpaceObject *;

// A handle over the record. A non-empty file name opens that profile (a name relative to the colour
// directory, or a path; platform/colour/colourdirectory.h), else the calibrated values become an lcms2
// matrix-shaper profile (D50 white, the primaries as its colorant columns, one gamma curve per
// channel). Null, with the last error set, on a wrong signature, version, size, type or intent
// (ERROR_INVALID_PARAMETER), a missing file (ERROR_FILE_NOT_FOUND) or one that is no profile or that
// lcms2 cannot make (ERROR_INVALID_PROFILE).
HCOLORSPACE CreateColorSpaceW(const LOGCOLORSPACEW *record);
// Frees the handle; FALSE for a null one.
BOOL DeleteColorSpace(HCOLORSPACE space);

// What a handle carries: its profile and its intent in ICC numbering. Null and perceptual for null.
std::shared_ptr<const colour::Profile> ColourSpaceProfile(HCOLORSPACE space);
int ColourSpaceIntent(HCOLORSPACE space);

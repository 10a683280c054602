#pragma once
// The system's image colour management calls on a device context, over the context's colour state
// (platform/graphics/dccolour.h), with Windows' results and last errors. Every context starts with management
// off, the stock sRGB colour space and the colour directory's standard sRGB profile; a context over a
// window's painter starts with the screen's profile instead (the setting
// "Color Management"/"MonitorProfile" when set). Profile names are resolved in the colour directory
// (platform/colour/colourdirectory.h).
#include "platform/colour/colourspace.h"
#include "platform/graphics/gditypes.h"
#include "platform/types.h"

#include <QString>

constexpr int ICM_OFF = 1;
constexpr int ICM_ON = 2;
constexpr int ICM_QUERY = 3;

constexpr DWORD CS_ENABLE = 1;
constexpr DWORD CS_DISABLE = 2;
constexpr DWORD CS_DELETE_TRANSFORM = 3;

// ICM_QUERY answers ICM_ON or ICM_OFF; ICM_OFF switches management off. ICM_ON switches it on when
// the device profile can take the context's RGB pixels and a transform from the selected colour space
// to it can be made; else 0 with ERROR_INVALID_PROFILE, and the mode stays. 0 with
// ERROR_INVALID_HANDLE without a context, ERROR_INVALID_PARAMETER for another mode.
int SetICMMode(HDC hdc, int mode);

// The selected colour space (the stock sRGB space until another is selected); null without a context.
HCOLORSPACE GetColorSpace(HDC hdc);
// Selects `space` (the caller keeps it and must not delete it while it is selected) and answers the
// space selected before; null with ERROR_INVALID_PARAMETER for a null space or context.
HCOLORSPACE SetColorSpace(HDC hdc, HCOLORSPACE space);

// Writes the device profile's path, NUL-terminated, into `name`, whose size in characters is *size.
// Without a buffer, or when it is too small, *size becomes the characters needed and the answer is
// FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetICMProfileW(HDC hdc, DWORD *size, LPWSTR name);
// Makes the named profile (a path, or a name relative to the colour directory) the device profile.
// FALSE with ERROR_FILE_NOT_FOUND or ERROR_INVALID_PROFILE when it cannot be opened, and with
// ERROR_INVALID_PROFILE for a profile that cannot take RGB pixels while management is on. A context
// that only serves as a proof target takes any output profile.
BOOL SetICMProfileW(HDC hdc, LPCWSTR name);

// CS_ENABLE makes `target`'s device profile the proof target of `hdc`: what is drawn then shows what
// the target would make of it (reached relative colorimetrically). CS_DISABLE and
// CS_DELETE_TRANSFORM end proofing. FALSE with ERROR_INVALID_PARAMETER for a null context, a null
// target with CS_ENABLE or another action; with the target's error when its profile cannot be opened.
BOOL ColorMatchToTarget(HDC hdc, HDC target, DWORD action);

// The profile a context over a window's painter starts with: the setting's path, or empty for the
// standard sRGB.
QString ScreenProfileName();

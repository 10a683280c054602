/*
 * These calls read a copy of the context's colour state, check the request, change the copy and
 * write it back with SetDeviceColourState as the last step. A refusal before that step leaves the
 * context's state as it was. A state may hold just a profile name, or an empty name for the
 * standard profile, until a call needs the profile opened. The transform is tried out when
 * management is switched on; selecting a space, a profile or a proof target afterwards does not
 * repeat that test.
 */
#include "platform/graphics/icm.h"

#include "platform/colour/colourdirectory.h"
#include "platform/colour/colourtransforms.h"
#include "platform/graphics/dccolour.h"
#include "platform/com/hresult.h"
#include "platform/com/lasterror.h"
#include "platform/settings/profile.h"

#include <algorithm>
#include <cstring>

namespace {

QString standardProfilePath()
{
    return ColourDirectory() + '/' + QString::fromUtf16(kStandardSrgbProfileName);
}

// A name relative to the colour directory becomes its path there; "\" counts as "/".
QString resolvedPath(const QString &name)
{
    QString path = QString(name).replace('\\', '/');
    // With "sub\a.icc" the result is the colour directory followed by "/sub/a.icc"; "/x/a.icc"
    // stays as it is.
    return path.startsWith('/') ? path : ColourDirectory() + '/' + path;
}

QString devicePath(const DeviceColourState &state)
{
    return state.deviceName.isEmpty() ? standardProfilePath() : state.deviceName;
}

// The context's device profile, opened from its name when the state holds none yet; null with the
// last error when it cannot be opened.
std::shared_ptr<const colour::Profile> deviceProfile(const DeviceColourState &state)
{
    return state.device ? state.device : OpenColourDirectoryProfile(devicePath(state));
}

// The stock sRGB space every context starts with, made once and never deleted.
HCOLORSPACE stockSpace()
{
    static HCOLORSPACE const stock = [] {
        LOGCOLORSPACEW record{};
        record.lcsSignature = LCS_SIGNATURE;
        record.lcsVersion = LCS_VERSION;
        record.lcsSize = sizeof(LOGCOLORSPACEW);
        record.lcsCSType = LCS_CALIBRATED_RGB;
        record.lcsIntent = LCS_GM_IMAGES;
        // The record starts zeroed, so the name, copied without its terminator, still ends in NUL.
        std::copy_n(kStandardSrgbProfileName, std::char_traits<char16_t>::length(kStandardSrgbProfileName),
                    record.lcsFilename);
        return CreateColorSpaceW(&record);
    }();
    return stock;
}

// Serves the calls that report a missing context as ERROR_INVALID_HANDLE; SetColorSpace and
// ColorMatchToTarget answer ERROR_INVALID_PARAMETER and so read the state directly.
bool readState(HDC hdc, DeviceColourState &state)
{
    if (GetDeviceColourState(hdc, &state))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

bool refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

// Whether pictures can be drawn with the state switched on: an RGB device profile and a transform to it.
bool usable(DeviceColourState &state)
{
    // The opened profile stays in the caller's state, so SetICMMode stores it along with the mode
    // and later calls need not open it again.
    state.device = deviceProfile(state);
    if (!state.device)
        return false;
    if (state.device->colourSpace() != colour::ColourSpace::Rgb)
        return refuse(ERROR_INVALID_PROFILE);
    colour::TransformRequest request;
    request.source = state.source ? state.source : ColourSpaceProfile(stockSpace());
    request.destination = state.device;
    request.proof = state.proof;
    request.intent = state.intent;
    if (request.source && !colour::TransformCache::shared().get(request))
        return refuse(ERROR_INVALID_PROFILE);
    return true;
}

} // namespace

int SetICMMode(HDC hdc, int mode)
{
    DeviceColourState state;
    if (!readState(hdc, state))
        return 0;
    switch (mode) {
    case ICM_QUERY:
        return state.enabled ? ICM_ON : ICM_OFF;
    case ICM_OFF:
        state.enabled = false;
        break;
    case ICM_ON:
        if (!usable(state))
            return 0;
        state.enabled = true;
        break;
    default:
        return refuse(ERROR_INVALID_PARAMETER);
    }
    SetDeviceColourState(hdc, state);
    return 1;
}

HCOLORSPACE GetColorSpace(HDC hdc)
{
    DeviceColourState state;
    if (!readState(hdc, state))
        return nullptr;
    return state.space ? state.space : stockSpace();
}

HCOLORSPACE SetColorSpace(HDC hdc, HCOLORSPACE space)
{
    DeviceColourState state;
    if (!space || !GetDeviceColourState(hdc, &state)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Taken before the new handle replaces it. A null in the state stands for the stock space, so
    // the caller gets a handle it can select again.
    HCOLORSPACE previous = state.space ? state.space : stockSpace();
    state.space = space;
    state.source = ColourSpaceProfile(space);
    // The intent comes with the space, so selecting another space can also change how colours are
    // rendered.
    state.intent = ColourSpaceIntent(space);
    SetDeviceColourState(hdc, state);
    return previous;
}

BOOL GetICMProfileW(HDC hdc, DWORD *size, LPWSTR name)
{
    DeviceColourState state;
    if (!readState(hdc, state))
        return false;
    if (!size)
        return refuse(ERROR_INVALID_PARAMETER);
    const QString path = devicePath(state);
    // The count includes the NUL: a path of 20 characters needs 21, and a *size of 20 is refused.
    const DWORD needed = DWORD(path.size() + 1);
    if (!name || *size < needed) {
        *size = needed;
        return refuse(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(name, path.utf16(), needed * sizeof(char16_t));
    return true;
}

BOOL SetICMProfileW(HDC hdc, LPCWSTR name)
{
    DeviceColourState state;
    if (!readState(hdc, state))
        return false;
    if (!name || !*name)
        return refuse(ERROR_INVALID_PARAMETER);
    const QString path = resolvedPath(QString::fromUtf16(name));
    // The profile in use is kept when it is named again, as every draw names it.
    if (path == devicePath(state) && state.device)
        return true;
    auto profile = OpenColourDirectoryProfile(path);
    if (!profile)
        return false;
    // With management off a profile of another colour space is accepted, as a proof target may
    // need one; usable tests it when management is switched on.
    if (state.enabled && profile->colourSpace() != colour::ColourSpace::Rgb)
        return refuse(ERROR_INVALID_PROFILE);
    state.device = std::move(profile);
    state.deviceName = path;
    SetDeviceColourState(hdc, state);
    return true;
}

BOOL ColorMatchToTarget(HDC hdc, HDC target, DWORD action)
{
    DeviceColourState state;
    if (!GetDeviceColourState(hdc, &state))
        return refuse(ERROR_INVALID_PARAMETER);
    switch (action) {
    case CS_ENABLE: {
        DeviceColourState targetState;
        if (!GetDeviceColourState(target, &targetState))
            return refuse(ERROR_INVALID_PARAMETER);
        // This is the target's profile as it is now: one selected into the target later does not
        // reach `hdc` until CS_ENABLE is called again.
        state.proof = deviceProfile(targetState);
        if (!state.proof)
            return false;
        break;
    }
    case CS_DISABLE:
    case CS_DELETE_TRANSFORM:
        state.proof = nullptr;
        break;
    default:
        return refuse(ERROR_INVALID_PARAMETER);
    }
    SetDeviceColourState(hdc, state);
    return true;
}

QString ScreenProfileName()
{
    // Without the test for empty, a missing setting would resolve to the colour directory itself
    // instead of meaning the standard profile.
    const QString name = GetProfileString(u"Color Management", u"MonitorProfile").qstring();
    return name.isEmpty() ? QString() : resolvedPath(name);
}

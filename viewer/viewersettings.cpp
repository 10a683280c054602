/*
 * Moves the viewer's settings between one shared object and the profile store. Loading checks and
 * normalises what it reads, so the rest of the viewer works with the cleaned values; saving writes
 * the object as it stands. The registry key must be set before either runs.
 */
#include "viewer/viewersettings.h"

#include "platform/settings/profile.h"

#include <algorithm>

namespace {

constexpr LPCWSTR kSection = u"Settings";

CString trimmed(const CString &text)
{
    return CString(text.qstring().trimmed());
}

} // namespace

// Returns the one instance by reference, so a change through it is seen at once by all callers and
// lands in the next save.
ViewerSettings &GetViewerSettings()
{
    static ViewerSettings settings;
    return settings;
}

void LoadViewerSettings()
{
    ViewerSettings &s = GetViewerSettings();
    // Out-of-range modes move to the nearest end: 7 becomes stretch and -1 becomes fit.
    s.displayMode =
        std::clamp(int(GetProfileInt(kSection, u"DisplayMode", s.displayMode)), kDisplayFit, kDisplayStretch);
    s.alwaysOnTop = GetProfileInt(kSection, u"AlwaysOnTop", s.alwaysOnTop) != 0;
    s.filesPath = GetProfileString(kSection, u"FilesPath", s.filesPath);
    s.lastFile = GetProfileString(kSection, u"LastFile", s.lastFile);
    BYTE *data = nullptr;
    UINT size = 0;
    QByteArray bytes;
    if (GetProfileBinary(kSection, u"WindowPlacement", &data, &size)) {
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(size));
        // The buffer belongs to the caller after a successful read, so it is freed once its bytes
        // are copied.
        delete[] data;
    }
    // Cleared first, so that missing or wrongly sized bytes do not leave an earlier placement
    // behind.
    s.placement = WINDOWPLACEMENT();
    WINDOWPLACEMENT::Decode(bytes, s.placement);
    const bool icmEnabled = GetProfileInt(kSection, u"IcmEnabled", s.icmEnabled) != 0;
    s.icmImageProfile = trimmed(GetProfileString(kSection, u"IcmImageProfile", s.icmImageProfile));
    // Needs the trimmed name from the line above: management without an image profile counts as
    // off.
    s.icmEnabled = icmEnabled && !s.icmImageProfile.IsEmpty();
    const int intent = int(GetProfileInt(kSection, u"IcmIntent", s.icmIntent));
    // Unlike the display mode, an intent out of range is not clamped; the current one stays, so a
    // stored 5 leaves the initial 0.
    if (intent >= 0 && intent < kIntentCount)
        s.icmIntent = intent;
    const bool icmProofing = GetProfileInt(kSection, u"IcmProofing", s.icmProofing) != 0;
    s.icmPrinterProfile = trimmed(GetProfileString(kSection, u"IcmPrinterProfile", s.icmPrinterProfile));
    s.icmProofing = icmProofing && !s.icmPrinterProfile.IsEmpty();
}

// Writes all ten entries, including those still at their defaults. Switches are stored as 1 or 0,
// so a 5 that was loaded as on is written back as 1.
void SaveViewerSettings()
{
    const ViewerSettings &s = GetViewerSettings();
    WriteProfileInt(kSection, u"DisplayMode", s.displayMode);
    WriteProfileInt(kSection, u"AlwaysOnTop", s.alwaysOnTop ? 1 : 0);
    WriteProfileString(kSection, u"FilesPath", s.filesPath);
    WriteProfileString(kSection, u"LastFile", s.lastFile);
    const QByteArray placement = s.placement.Encode();
    WriteProfileBinary(kSection, u"WindowPlacement", reinterpret_cast<const BYTE *>(placement.constData()),
                       UINT(placement.size()));
    WriteProfileInt(kSection, u"IcmEnabled", s.icmEnabled ? 1 : 0);
    WriteProfileString(kSection, u"IcmImageProfile", s.icmImageProfile);
    WriteProfileInt(kSection, u"IcmIntent", s.icmIntent);
    WriteProfileInt(kSection, u"IcmProofing", s.icmProofing ? 1 : 0);
    WriteProfileString(kSection, u"IcmPrinterProfile", s.icmPrinterProfile);
}

/*
 * Moves the main window's placement and last mode between the profile and one process-wide state
 * object, which both functions reach through GetMainWindowState.
 */
#include "app/mainwindowstate.h"

#include "platform/settings/profile.h"

namespace {

constexpr LPCWSTR kSection = u"Window State";

} // namespace

MainWindowState &GetMainWindowState()
{
    static MainWindowState state;
    return state;
}

void LoadMainWindowPlacement()
{
    MainWindowState &state = GetMainWindowState();
    BYTE *data = nullptr;
    UINT size = 0;
    QByteArray bytes;
    if (GetProfileBinary(kSection, u"MainPlacement", &data, &size)) {
        // QByteArray makes its own copy here, so the buffer can be freed straight after.
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(size));
        delete[] data;
    }
    state.placement = WINDOWPLACEMENT();
    state.loaded = WINDOWPLACEMENT::Decode(bytes, state.placement);
    state.lastMode = int(GetProfileInt(kSection, u"LastMode", state.lastMode));
}

void SaveMainWindowPlacement()
{
    const MainWindowState &state = GetMainWindowState();
    const QByteArray bytes = state.placement.Encode();
    WriteProfileBinary(kSection, u"MainPlacement", reinterpret_cast<const BYTE *>(bytes.constData()),
                       UINT(bytes.size()));
    // A mode of 0 is skipped, so a "LastMode" stored earlier stays in the profile.
    if (state.lastMode != 0)
        WriteProfileInt(kSection, u"LastMode", state.lastMode);
}

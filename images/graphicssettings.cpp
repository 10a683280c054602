#include "images/graphicssettings.h"

#include "images/profilevalues.h"

namespace {

constexpr LPCWSTR kGraphicsSection = u"Graphics";

} // namespace

GraphicsSettings &GetGraphicsSettings()
{
    static GraphicsSettings settings;
    return settings;
}

void LoadGraphicsSettings()
{
    const GraphicsSettings d; // the defaults
    const profile::Section s(kGraphicsSection);
    GraphicsSettings &settings = GetGraphicsSettings();
    settings.Path = s.String(u"Path", d.Path);
    settings.Reference = s.Bool(u"Reference", d.Reference);
    settings.KeepPath = s.Bool(u"KeepPath", d.KeepPath);
}

void SaveGraphicsSettings()
{
    const profile::Section s(kGraphicsSection);
    const GraphicsSettings &settings = GetGraphicsSettings();
    s.Write(u"Path", settings.Path);
    s.Write(u"Reference", settings.Reference);
    s.Write(u"KeepPath", settings.KeepPath);
}

/*
 * Keeps the one GraphicsSettings object that its users share by reference, and moves it to and
 * from its profile section.
 */
#include "images/graphicssettings.h"

#include "foundation/settings/profiletable.h"

namespace {

constexpr LPCWSTR kGraphicsSection = u"Graphics";

// Loading and saving share this table, so a new setting needs a row here to persist.
const profile::Field<GraphicsSettings> kGraphicsFields[] = {
    {u"Path", &GraphicsSettings::Path},
    {u"Reference", &GraphicsSettings::Reference},
    {u"KeepPath", &GraphicsSettings::KeepPath},
};

} // namespace

GraphicsSettings &GetGraphicsSettings()
{
    static GraphicsSettings settings;
    return settings;
}

void LoadGraphicsSettings()
{
    profile::LoadFields(kGraphicsSection, kGraphicsFields, GetGraphicsSettings(), GraphicsSettings());
}

void SaveGraphicsSettings()
{
    profile::SaveFields(kGraphicsSection, kGraphicsFields, GetGraphicsSettings());
}

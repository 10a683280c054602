#include "model/images/backgrounds.h"

#include "platform/settings/profile.h"

namespace {

constexpr const char16_t *Section = u"Backgrounds";

} // namespace

void ReadBackgrounds(Archive &ar, CBackgrounds &backgrounds, DuplicateIdsReport *duplicates)
{
    backgrounds.Read(ar, duplicates);
}

void WriteBackgrounds(Archive &ar, const CBackgrounds &backgrounds)
{
    backgrounds.Write(ar);
}

BackgroundsSettings &GetBackgroundsSettings()
{
    static BackgroundsSettings settings;
    return settings;
}

void LoadBackgroundsSettings()
{
    BackgroundsSettings &settings = GetBackgroundsSettings();
    settings.Path = GetProfileString(Section, u"Path");
    settings.FromField = GetProfileString(Section, u"FromField");
}

void SaveBackgroundsSettings()
{
    const BackgroundsSettings &settings = GetBackgroundsSettings();
    WriteProfileString(Section, u"Path", settings.Path);
    WriteProfileString(Section, u"FromField", settings.FromField);
}

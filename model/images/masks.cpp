#include "model/images/masks.h"

#include "platform/settings/profile.h"

namespace {

constexpr const char16_t *Section = u"Masks";

} // namespace

void ReadMasks(Archive &ar, CMasks &masks, DuplicateIdsReport *duplicates)
{
    masks.Read(ar, duplicates);
}

void WriteMasks(Archive &ar, const CMasks &masks)
{
    masks.Write(ar);
}

MasksSettings &GetMasksSettings()
{
    static MasksSettings settings;
    return settings;
}

void LoadMasksSettings()
{
    MasksSettings &settings = GetMasksSettings();
    settings.Path = GetProfileString(Section, u"Path");
    settings.Reference = GetProfileInt(Section, u"Reference", 1) != 0;
    settings.KeepPath = GetProfileInt(Section, u"KeepPath", 1) != 0;
    settings.FromField = GetProfileString(Section, u"FromField");
}

void SaveMasksSettings()
{
    const MasksSettings &settings = GetMasksSettings();
    WriteProfileString(Section, u"Path", settings.Path);
    WriteProfileInt(Section, u"Reference", settings.Reference);
    WriteProfileInt(Section, u"KeepPath", settings.KeepPath);
    WriteProfileString(Section, u"FromField", settings.FromField);
}

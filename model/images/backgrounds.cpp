/*
 * Hands background records to the reader and writer that CBackgrounds inherits, and keeps the
 * background commands' settings in one process-wide object. A single field table drives both
 * loading and saving, so a new setting needs an entry there to be stored.
 */
#include "model/images/backgrounds.h"

#include "foundation/settings/profiletable.h"

namespace {

constexpr const char16_t *Section = u"Backgrounds";

const profile::Field<BackgroundsSettings> kBackgroundsFields[] = {
    {u"Path", &BackgroundsSettings::Path},
    {u"FromField", &BackgroundsSettings::FromField},
};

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
    profile::LoadFields(Section, kBackgroundsFields, GetBackgroundsSettings(), BackgroundsSettings());
}

void SaveBackgroundsSettings()
{
    profile::SaveFields(Section, kBackgroundsFields, GetBackgroundsSettings());
}

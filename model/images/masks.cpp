/*
 * Reads and writes a job's masks through the list's own methods, and keeps one process-wide
 * settings record that is loaded from and saved to the profile.
 */
#include "model/images/masks.h"

#include "foundation/settings/profiletable.h"

namespace {

constexpr const char16_t *Section = u"Masks";

// Loading and saving share this table, so a member without a row here is neither loaded nor saved.
const profile::Field<MasksSettings> kMasksFields[] = {
    {u"Path", &MasksSettings::Path},
    {u"Reference", &MasksSettings::Reference},
    {u"KeepPath", &MasksSettings::KeepPath},
    {u"FromField", &MasksSettings::FromField},
};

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
    profile::LoadFields(Section, kMasksFields, GetMasksSettings(), MasksSettings());
}

void SaveMasksSettings()
{
    profile::SaveFields(Section, kMasksFields, GetMasksSettings());
}

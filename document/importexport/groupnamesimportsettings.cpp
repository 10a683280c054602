/*
 * One table ties each profile entry to a member of the settings record. Loading and saving both
 * walk it, so an entry added there is read and written alike. Both work on the one record that the
 * accessor hands out by reference, so a change a caller makes through it is what the next save
 * writes.
 */
#include "document/importexport/groupnamesimportsettings.h"

namespace {

const CString kSection("GroupNames Import");

using Settings = GroupNamesImportSettings;

// Missing values keep the held ones; choices above their last value read as 0.
const profile::Field<Settings> kFields[] = {
    {u"Path", &Settings::Path},
    {u"UniqueField", &Settings::UniqueField},
    {u"FileType", &Settings::FileType, Settings::Delimited},
    {u"FormGroup", &Settings::FormGroup, Settings::FormTwoFields},
    {u"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {u"SkipFirstLine", &Settings::SkipFirstLine},
    {u"HaveNamed", &Settings::HaveNamed},
    {u"HaveRowNames", &Settings::HaveRowNames},
    {u"FieldDelimiter", &Settings::FieldDelimiter},
    ColumnField<&Settings::FieldItem>(u"FieldItem"),
    ColumnField<&Settings::FieldRowAndPosition>(u"FieldRowAndPosition"),
    ColumnField<&Settings::FieldRow>(u"FieldRow"),
    ColumnField<&Settings::FieldRowPosition>(u"FieldRowPosition"),
    ColumnField<&Settings::FieldNamed>(u"FieldNamed"),
    ColumnField<&Settings::FieldRowName>(u"FieldRowName"),
};

} // namespace

GroupNamesImportSettings &GetGroupNamesImportSettings()
{
    static GroupNamesImportSettings settings;
    return settings;
}

void LoadGroupNamesImportSettings()
{
    Settings &s = GetGroupNamesImportSettings();
    // The record is handed over twice, as the values to fall back on and as the target, so an
    // entry missing from the profile leaves its member alone.
    profile::LoadFields(kSection, kFields, s, s);
}

void SaveGroupNamesImportSettings()
{
    profile::SaveFields(kSection, kFields, GetGroupNamesImportSettings());
}

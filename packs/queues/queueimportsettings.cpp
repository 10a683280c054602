/*
 * Keeps one program-wide set of queue import settings and moves it to and from its profile
 * section. A single field table drives both loading and saving, so a setting added there is
 * handled in both directions.
 */
#include "packs/queues/queueimportsettings.h"

namespace {

const CString kSection("Queue Import");
constexpr int kDelimitedFile = 1;

using Settings = QueueImportSettings;

// Missing values read as the defaults; a file type other than 0 and 1 reads as 0.
const profile::Field<Settings> kFields[] = {
    {u"Path", &Settings::Path},
    {u"UniqueField", &Settings::UniqueField},
    {u"MultipleLayoutsDelimiter", &Settings::MultipleLayoutsDelimiter},
    {u"FileType", &Settings::FileType, kDelimitedFile},
    {u"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {u"CopiesOn", &Settings::CopiesOn},
    {u"MultipleLayoutsOn", &Settings::MultipleLayoutsOn},
    {u"FieldDelimiter", &Settings::FieldDelimiter},
    ColumnField<&Settings::FieldItem, true>(u"FieldItem"),
    ColumnField<&Settings::FieldPackLayout, true>(u"FieldPackLayout"),
    ColumnField<&Settings::FieldPackPlate, true>(u"FieldPackPlate"),
    ColumnField<&Settings::FieldCopies, true>(u"FieldCopies"),
    ColumnField<&Settings::Pose, true>(u"Pose"),
    ColumnField<&Settings::View, true>(u"View"),
    ColumnField<&Settings::Customer, true>(u"Customer"),
};

} // namespace

QueueImportSettings &GetQueueImportSettings()
{
    // Built on the first call; the reference stays valid until the program ends.
    static QueueImportSettings settings;
    return settings;
}

void LoadQueueImportSettings()
{
    // Loading fills a fresh object and then replaces the settings whole, so no earlier value
    // survives for an absent key.
    Settings loaded;
    profile::LoadFields(kSection, kFields, loaded, Settings());
    GetQueueImportSettings() = loaded;
}

void SaveQueueImportSettings()
{
    profile::SaveFields(kSection, kFields, GetQueueImportSettings());
}

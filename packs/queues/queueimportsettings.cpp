#include "packs/queues/queueimportsettings.h"

#include "platform/settings/profile.h"

namespace {

const CString kSection("Queue Import");
constexpr int kDelimitedFile = 1;

using Settings = QueueImportSettings;

struct FlagSetting {
    const char *key;
    bool Settings::*member;
};
const FlagSetting kFlags[] = {
    {"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {"CopiesOn", &Settings::CopiesOn},
    {"MultipleLayoutsOn", &Settings::MultipleLayoutsOn},
};

struct TextSetting {
    const char *key;
    CString Settings::*member;
};
const TextSetting kTexts[] = {
    {"Path", &Settings::Path},
    {"UniqueField", &Settings::UniqueField},
    {"MultipleLayoutsDelimiter", &Settings::MultipleLayoutsDelimiter},
};

struct PositionSetting {
    const char *key;
    ColumnPosition Settings::*member;
};
const PositionSetting kPositions[] = {
    {"FieldItem", &Settings::FieldItem},
    {"FieldPackLayout", &Settings::FieldPackLayout},
    {"FieldPackPlate", &Settings::FieldPackPlate},
    {"FieldCopies", &Settings::FieldCopies},
    {"Pose", &Settings::Pose},
    {"View", &Settings::View},
    {"Customer", &Settings::Customer},
};

} // namespace

QueueImportSettings &GetQueueImportSettings()
{
    static QueueImportSettings settings;
    return settings;
}

void LoadQueueImportSettings()
{
    const Settings defaults;
    Settings loaded;
    for (const TextSetting &t : kTexts)
        loaded.*t.member = GetProfileString(kSection, CString(t.key), defaults.*t.member);
    const int fileType = int(GetProfileInt(kSection, u"FileType", defaults.FileType));
    loaded.FileType = fileType == 0 || fileType == kDelimitedFile ? fileType : 0;
    for (const FlagSetting &f : kFlags)
        loaded.*f.member = GetProfileInt(kSection, CString(f.key), defaults.*f.member ? 1 : 0) != 0;
    loaded.FieldDelimiter = char16_t(GetProfileInt(kSection, u"FieldDelimiter", defaults.FieldDelimiter));
    for (const PositionSetting &p : kPositions)
        loaded.*p.member = ReadColumnPosition(kSection, CString(p.key));
    GetQueueImportSettings() = loaded;
}

void SaveQueueImportSettings()
{
    const Settings &settings = GetQueueImportSettings();
    for (const TextSetting &t : kTexts)
        WriteProfileString(kSection, CString(t.key), settings.*t.member);
    WriteProfileInt(kSection, u"FileType", settings.FileType);
    for (const FlagSetting &f : kFlags)
        WriteProfileInt(kSection, CString(f.key), settings.*f.member ? 1 : 0);
    WriteProfileInt(kSection, u"FieldDelimiter", settings.FieldDelimiter);
    for (const PositionSetting &p : kPositions)
        WriteColumnPosition(kSection, CString(p.key), settings.*p.member, true);
}

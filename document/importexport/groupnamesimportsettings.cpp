#include "document/importexport/groupnamesimportsettings.h"

#include "platform/settings/profile.h"

namespace {

const CString kSection("GroupNames Import");

using Settings = GroupNamesImportSettings;

// Choices with their exclusive upper limit.
struct IntSetting {
    const char *key;
    int Settings::*member;
    int limit;
};
const IntSetting kInts[] = {
    {"FileType", &Settings::FileType, Settings::Delimited + 1},
    {"FormGroup", &Settings::FormGroup, Settings::FormTwoFields + 1},
};

struct BoolSetting {
    const char *key;
    bool Settings::*member;
};
const BoolSetting kBools[] = {
    {"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {"SkipFirstLine", &Settings::SkipFirstLine},
    {"HaveNamed", &Settings::HaveNamed},
    {"HaveRowNames", &Settings::HaveRowNames},
};

struct ColumnSetting {
    const char *key;
    ColumnPosition Settings::*member;
};
const ColumnSetting kColumns[] = {
    {"FieldItem", &Settings::FieldItem},   {"FieldRowAndPosition", &Settings::FieldRowAndPosition},
    {"FieldRow", &Settings::FieldRow},     {"FieldRowPosition", &Settings::FieldRowPosition},
    {"FieldNamed", &Settings::FieldNamed}, {"FieldRowName", &Settings::FieldRowName},
};

const CString kDelimiterKey("FieldDelimiter");

int readInt(const CString &key, int current)
{
    return int(GetProfileInt(kSection, key, current));
}

} // namespace

GroupNamesImportSettings &GetGroupNamesImportSettings()
{
    static GroupNamesImportSettings settings;
    return settings;
}

void LoadGroupNamesImportSettings()
{
    Settings &s = GetGroupNamesImportSettings();
    s.Path = GetProfileString(kSection, u"Path", s.Path);
    s.UniqueField = GetProfileString(kSection, u"UniqueField", s.UniqueField);
    for (const IntSetting &i : kInts) {
        const int value = readInt(CString(i.key), s.*i.member);
        s.*i.member = value >= 0 && value < i.limit ? value : 0;
    }
    for (const BoolSetting &b : kBools)
        s.*b.member = readInt(CString(b.key), s.*b.member) != 0;
    s.FieldDelimiter = char16_t(readInt(kDelimiterKey, s.FieldDelimiter));
    for (const ColumnSetting &c : kColumns)
        s.*c.member = ReadColumnPosition(kSection, CString(c.key));
}

void SaveGroupNamesImportSettings()
{
    const Settings &s = GetGroupNamesImportSettings();
    WriteProfileString(kSection, u"Path", s.Path);
    WriteProfileString(kSection, u"UniqueField", s.UniqueField);
    for (const IntSetting &i : kInts)
        WriteProfileInt(kSection, CString(i.key), s.*i.member);
    for (const BoolSetting &b : kBools)
        WriteProfileInt(kSection, CString(b.key), s.*b.member ? 1 : 0);
    WriteProfileInt(kSection, kDelimiterKey, s.FieldDelimiter);
    for (const ColumnSetting &c : kColumns)
        WriteColumnPosition(kSection, CString(c.key), s.*c.member);
}

#include "document/importexport/detailsimportsettings.h"

#include "platform/settings/profile.h"

namespace {

const CString kSection("Details Import");

using Settings = DetailsImportSettings;

// Integers with their exclusive upper limit (0: taken as read).
struct IntSetting {
    const char *key;
    int Settings::*member;
    unsigned limit;
};
const IntSetting kInts[] = {
    {"FileType", &Settings::FileType, 2},       {"MatchBy", &Settings::MatchBy, 2},
    {"MatchImage", &Settings::MatchImage, 4},   {"Different", &Settings::Different, 4},
    {"ImportOrder", &Settings::ImportOrder, 0}, {"FormGroup", &Settings::FormGroup, 3},
};

struct BoolSetting {
    const char *key;
    bool Settings::*member;
};
const BoolSetting kBools[] = {
    {"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {"SkipFirstLine", &Settings::SkipFirstLine},
    {"ImportPose", &Settings::ImportPose},
    {"ImportPrimary", &Settings::ImportPrimary},
    {"ImportCropping", &Settings::ImportCropping},
    {"ImportCorrections", &Settings::ImportCorrections},
    {"ImportMask", &Settings::ImportMask},
    {"ImportBackground", &Settings::ImportBackground},
    {"ImportChromakey", &Settings::ImportChromakey},
    {"ImportChromaProtect", &Settings::ImportChromaProtect},
    {"ImportRetouch", &Settings::ImportRetouch},
    {"ItemMatchImage", &Settings::ItemMatchImage},
    {"FormGroupNamed", &Settings::FormGroupNamed},
    {"FormGroupRowNames", &Settings::FormGroupRowNames},
};

struct ColumnSetting {
    const char *key;
    ColumnPosition Settings::*member;
};
const ColumnSetting kColumns[] = {
    {"FieldKey", &Settings::FieldKey},
    {"FieldImage", &Settings::FieldImage},
    {"FieldItem", &Settings::FieldItem},
    {"FieldFolder", &Settings::FieldFolder},
    {"FieldFolder2", &Settings::FieldFolder2},
    {"FieldFamily", &Settings::FieldFamily},
    {"FieldLabel", &Settings::FieldLabel},
    {"FieldPose", &Settings::FieldPose},
    {"FieldPrimary", &Settings::FieldPrimary},
    {"FieldCropping", &Settings::FieldCropping},
    {"FieldCorrections", &Settings::FieldCorrections},
    {"FieldMask", &Settings::FieldMask},
    {"FieldBackground", &Settings::FieldBackground},
    {"FieldChromakey", &Settings::FieldChromakey},
    {"FieldChromaProtect", &Settings::FieldChromaProtect},
    {"FieldRetouch", &Settings::FieldRetouch},
    {"FieldOrder", &Settings::FieldOrder},
    {"FieldGroupRowAndPosition", &Settings::FieldGroupRowAndPosition},
    {"FieldGroupRow", &Settings::FieldGroupRow},
    {"FieldGroupRowPosition", &Settings::FieldGroupRowPosition},
    {"FieldGroupNamed", &Settings::FieldGroupNamed},
    {"FieldGroupRowName", &Settings::FieldGroupRowName},
};

// The three values of a column position: the key followed by these.
const char *const kMemberSuffixes[] = {"_From", "_To", "_No"};
int ColumnPosition::*const kMembers[] = {&ColumnPosition::From, &ColumnPosition::To, &ColumnPosition::No};

int readInt(const CString &section, const CString &key, int current)
{
    return int(GetProfileInt(section, key, current));
}

} // namespace

ColumnPosition ReadColumnPosition(const CString &section, const CString &key)
{
    ColumnPosition position;
    for (int i = 0; i < 3; ++i)
        position.*kMembers[i] = readInt(section, key + kMemberSuffixes[i], 0);
    return position;
}

void WriteColumnPosition(const CString &section, const CString &key, const ColumnPosition &position,
                         bool writeZeros)
{
    for (int i = 0; i < 3; ++i) {
        const CString name = key + kMemberSuffixes[i];
        if (const int value = position.*kMembers[i]; value != 0 || writeZeros)
            WriteProfileInt(section, name, value);
        else
            WriteProfileString(section, name, nullptr);
    }
}

namespace {

CString mapSection(const char *map)
{
    return kSection + "\\FieldMapItem\\" + map;
}

CString numbered(const char *format, int i)
{
    CString name;
    name.Format(CString(format), i);
    return name;
}

template <class Map> void readMap(const char *name, Map &map)
{
    const CString section = mapSection(name);
    const int count = readInt(section, CString("Count"), 0);
    for (int i = 1; i <= count; ++i)
        map[GetProfileString(section, numbered("Key%d", i), u"")] = ReadColumnPosition(section, numbered("Field%d", i));
}

template <class Map> void writeMap(const char *name, const Map &map)
{
    const CString section = mapSection(name);
    const int oldCount = readInt(section, CString("Count"), 0);
    int i = 0;
    for (const auto &[key, position] : map) {
        ++i;
        WriteProfileString(section, numbered("Key%d", i), key);
        WriteColumnPosition(section, numbered("Field%d", i), position);
    }
    WriteProfileInt(section, u"Count", i);
    for (int stale = i + 1; stale <= oldCount; ++stale) {
        WriteProfileString(section, numbered("Key%d", stale), nullptr);
        WriteColumnPosition(section, numbered("Field%d", stale), ColumnPosition());
    }
}

CString upper(const CString &name)
{
    CString key = name;
    key.MakeUpper();
    return key;
}

} // namespace

ColumnPosition DetailsImportSettings::GetFieldColumn(const CString &fieldName) const
{
    const auto found = FieldMapItem.Names.find(upper(fieldName));
    return found == FieldMapItem.Names.end() ? ColumnPosition() : found->second;
}

void DetailsImportSettings::SetFieldColumn(const CString &fieldName, const ColumnPosition &position)
{
    if (position.IsMapped())
        FieldMapItem.Names[upper(fieldName)] = position;
    else
        FieldMapItem.Names.erase(upper(fieldName));
}

void DetailsImportSettings::ClampChoices()
{
    for (const IntSetting &s : kInts)
        if (s.limit && unsigned(this->*s.member) >= s.limit)
            this->*s.member = 0;
}

DetailsImportSettings &GetDetailsImportSettings()
{
    static DetailsImportSettings settings;
    return settings;
}

void LoadDetailsImportSettings()
{
    Settings &s = GetDetailsImportSettings();
    s.Path = GetProfileString(kSection, u"Path", u"");
    s.ItemUniqueField = GetProfileString(kSection, u"ItemUniqueField", s.ItemUniqueField);
    for (const IntSetting &i : kInts)
        s.*i.member = readInt(kSection, CString(i.key), s.*i.member);
    for (const BoolSetting &b : kBools)
        s.*b.member = readInt(kSection, CString(b.key), s.*b.member) != 0;
    s.FieldDelimiter = char16_t(readInt(kSection, CString("FieldDelimiter"), s.FieldDelimiter));
    s.FieldLineBreak = char16_t(readInt(kSection, CString("FieldLineBreak"), s.FieldLineBreak));
    s.ClampChoices();
    for (const ColumnSetting &c : kColumns)
        s.*c.member = ReadColumnPosition(kSection, CString(c.key));
    readMap("IDs", s.FieldMapItem.IDs);
    readMap("Names", s.FieldMapItem.Names);
}

void SaveDetailsImportSettings()
{
    const Settings &s = GetDetailsImportSettings();
    WriteProfileString(kSection, u"Path", s.Path);
    WriteProfileString(kSection, u"ItemUniqueField", s.ItemUniqueField);
    for (const IntSetting &i : kInts)
        WriteProfileInt(kSection, CString(i.key), s.*i.member);
    for (const BoolSetting &b : kBools)
        WriteProfileInt(kSection, CString(b.key), s.*b.member ? 1 : 0);
    WriteProfileInt(kSection, u"FieldDelimiter", s.FieldDelimiter);
    for (const ColumnSetting &c : kColumns)
        WriteColumnPosition(kSection, CString(c.key), s.*c.member);
    writeMap("IDs", s.FieldMapItem.IDs);
    writeMap("Names", s.FieldMapItem.Names);
}

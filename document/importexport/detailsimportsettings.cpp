/*
 * Keeps the one record of import settings and moves it between memory and the profile. The table
 * kFields ties each single setting to its profile key, its upper limit where it has one and its
 * way of being stored, and loading, saving and clamping all run over that table. The two field
 * maps have no fixed keys, so readMap and writeMap store them as counted lists in sections of
 * their own. Column positions, in the table and in the maps alike, go through ReadColumnPosition
 * and WriteColumnPosition, where a missing member and a 0 mean the same.
 */
#include "document/importexport/detailsimportsettings.h"

#include "platform/settings/profile.h"

namespace {

const CString kSection("Details Import");

using Settings = DetailsImportSettings;

// Choices above their last value read as 0. "Path" reads empty when missing (see
// LoadDetailsImportSettings); "FieldLineBreak" is only read. The field maps keep sections of
// their own.
const profile::Field<Settings> kFields[] = {
    {u"Path", &Settings::Path},
    {u"ItemUniqueField", &Settings::ItemUniqueField},
    {u"FileType", &Settings::FileType, 1},
    {u"MatchBy", &Settings::MatchBy, 1},
    {u"MatchImage", &Settings::MatchImage, 3},
    {u"Different", &Settings::Different, 3},
    {u"ImportOrder", &Settings::ImportOrder},
    {u"FormGroup", &Settings::FormGroup, 2},
    {u"FieldDelimitedTab", &Settings::FieldDelimitedTab},
    {u"SkipFirstLine", &Settings::SkipFirstLine},
    {u"ImportPose", &Settings::ImportPose},
    {u"ImportPrimary", &Settings::ImportPrimary},
    {u"ImportCropping", &Settings::ImportCropping},
    {u"ImportCorrections", &Settings::ImportCorrections},
    {u"ImportMask", &Settings::ImportMask},
    {u"ImportBackground", &Settings::ImportBackground},
    {u"ImportChromakey", &Settings::ImportChromakey},
    {u"ImportChromaProtect", &Settings::ImportChromaProtect},
    {u"ImportRetouch", &Settings::ImportRetouch},
    {u"ItemMatchImage", &Settings::ItemMatchImage},
    {u"FormGroupNamed", &Settings::FormGroupNamed},
    {u"FormGroupRowNames", &Settings::FormGroupRowNames},
    {u"FieldDelimiter", &Settings::FieldDelimiter},
    profile::ReadOnly<Settings>({u"FieldLineBreak", &Settings::FieldLineBreak}),
    ColumnField<&Settings::FieldKey>(u"FieldKey"),
    ColumnField<&Settings::FieldImage>(u"FieldImage"),
    ColumnField<&Settings::FieldItem>(u"FieldItem"),
    ColumnField<&Settings::FieldFolder>(u"FieldFolder"),
    ColumnField<&Settings::FieldFolder2>(u"FieldFolder2"),
    ColumnField<&Settings::FieldFamily>(u"FieldFamily"),
    ColumnField<&Settings::FieldLabel>(u"FieldLabel"),
    ColumnField<&Settings::FieldPose>(u"FieldPose"),
    ColumnField<&Settings::FieldPrimary>(u"FieldPrimary"),
    ColumnField<&Settings::FieldCropping>(u"FieldCropping"),
    ColumnField<&Settings::FieldCorrections>(u"FieldCorrections"),
    ColumnField<&Settings::FieldMask>(u"FieldMask"),
    ColumnField<&Settings::FieldBackground>(u"FieldBackground"),
    ColumnField<&Settings::FieldChromakey>(u"FieldChromakey"),
    ColumnField<&Settings::FieldChromaProtect>(u"FieldChromaProtect"),
    ColumnField<&Settings::FieldRetouch>(u"FieldRetouch"),
    ColumnField<&Settings::FieldOrder>(u"FieldOrder"),
    ColumnField<&Settings::FieldGroupRowAndPosition>(u"FieldGroupRowAndPosition"),
    ColumnField<&Settings::FieldGroupRow>(u"FieldGroupRow"),
    ColumnField<&Settings::FieldGroupRowPosition>(u"FieldGroupRowPosition"),
    ColumnField<&Settings::FieldGroupNamed>(u"FieldGroupNamed"),
    ColumnField<&Settings::FieldGroupRowName>(u"FieldGroupRowName"),
};

// The three values of a column position: the key followed by these.
const char *const kMemberSuffixes[] = {"_From", "_To", "_No"};
// Runs parallel to kMemberSuffixes: one index picks both the suffix and the member, so the two
// arrays must keep the same order.
int ColumnPosition::*const kMembers[] = {&ColumnPosition::From, &ColumnPosition::To, &ColumnPosition::No};

int readInt(const CString &section, const CString &key, int current)
{
    return int(GetProfileInt(section, key, current));
}

} // namespace

// A missing member reads as 0, not as the value held before. It has to, because
// WriteColumnPosition deletes the members that are 0.
ColumnPosition ReadColumnPosition(const CString &section, const CString &key)
{
    ColumnPosition position;
    for (int i = 0; i < 3; ++i)
        position.*kMembers[i] = readInt(section, key + kMemberSuffixes[i], 0);
    return position;
}

void WriteColumnPosition(const CString &section, const CString &key, const ColumnPosition &position, bool writeZeros)
{
    for (int i = 0; i < 3; ++i) {
        const CString name = key + kMemberSuffixes[i];
        // Writing a null string deletes the entry, so a value from an earlier save cannot come
        // back. From 5, To 12, No 0 under "FieldItem" writes FieldItem_From and FieldItem_To and
        // deletes FieldItem_No.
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

// Entries are numbered from 1, and a missing Count reads as 0, so nothing is read. The map is not
// emptied first: a stored key replaces the entry held under it, and other entries stay.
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
    // The old Count has to be read before the new one is written below, as it alone tells how far
    // the stale entries reach.
    const int oldCount = readInt(section, CString("Count"), 0);
    int i = 0;
    for (const auto &[key, position] : map) {
        ++i;
        WriteProfileString(section, numbered("Key%d", i), key);
        WriteColumnPosition(section, numbered("Field%d", i), position);
    }
    WriteProfileInt(section, u"Count", i);
    // With 5 entries stored before and 3 now, entries 4 and 5 are deleted.
    for (int stale = i + 1; stale <= oldCount; ++stale) {
        WriteProfileString(section, numbered("Key%d", stale), nullptr);
        // A default position is 0 in its three members, which makes WriteColumnPosition delete the
        // three values.
        WriteColumnPosition(section, numbered("Field%d", stale), ColumnPosition());
    }
}

// Works on a copy, since MakeUpper changes the string in place. Lookups and changes in Names both
// go through here, which makes field names match whatever their case.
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
    // The unmapped position returned for an unknown field fails the column tests of both line
    // readers, so the import skips that field.
    return found == FieldMapItem.Names.end() ? ColumnPosition() : found->second;
}

void DetailsImportSettings::SetFieldColumn(const CString &fieldName, const ColumnPosition &position)
{
    // Erasing rather than storing zeros keeps unmapped fields out of the saved list;
    // GetFieldColumn answers the same for both.
    if (position.IsMapped())
        FieldMapItem.Names[upper(fieldName)] = position;
    else
        FieldMapItem.Names.erase(upper(fieldName));
}

void DetailsImportSettings::ClampChoices()
{
    // The limits are the numbers at the end of the rows in kFields, so a new choice needs its
    // limit raised there.
    profile::ClampNumbers(kFields, *this);
}

DetailsImportSettings &GetDetailsImportSettings()
{
    // Made on the first call and shared by reference from then on, so a change made by one caller
    // is seen by the next.
    static DetailsImportSettings settings;
    return settings;
}

void LoadDetailsImportSettings()
{
    Settings &s = GetDetailsImportSettings();
    s.Path = CString(); // so that a missing "Path" reads empty while every other missing value stays
    // The record is both the target and the source of the defaults, which is how a missing entry
    // keeps its present value. Column positions ignore the defaults and become 0 where missing.
    profile::LoadFields(kSection, kFields, s, s);
    readMap("IDs", s.FieldMapItem.IDs);
    readMap("Names", s.FieldMapItem.Names);
}

void SaveDetailsImportSettings()
{
    const Settings &s = GetDetailsImportSettings();
    profile::SaveFields(kSection, kFields, s);
    writeMap("IDs", s.FieldMapItem.IDs);
    writeMap("Names", s.FieldMapItem.Names);
}

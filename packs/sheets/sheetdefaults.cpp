#include "packs/sheets/sheetdefaults.h"

#include "platform/settings/profile.h"

#include <memory>

namespace {

constexpr const char16_t *kSheetDefaultsSection = u"Sheet Defaults";
constexpr const char16_t *kSettingsValue = u"Settings";
constexpr const char16_t *kDesignsValue = u"Designs";
constexpr const char16_t *kArrangeValue = u"Arrange";
// The growth of the memory the records are written into.
constexpr ULONG kWriteBlock = 4000;

template <class T> bool parse(const BYTE *data, UINT size, T &object, void (*read)(Archive &, T &))
{
    ArchiveMemory ar(const_cast<BYTE *>(data), size);
    try {
        read(ar, object);
        return true;
    } catch (const Archive::Exception &) {
        return false;
    }
}

// Reads the value into the object; an absent value leaves it, a failure other than damaged bytes
// resets it to its defaults.
template <class T> void loadValue(const char16_t *entry, T &object, bool (*parseValue)(const BYTE *, UINT, T &))
{
    BYTE *data = nullptr;
    UINT size = 0;
    if (!GetProfileBinary(kSheetDefaultsSection, entry, &data, &size))
        return;
    const std::unique_ptr<BYTE[]> owned(data);
    try {
        parseValue(owned.get(), size, object);
    } catch (...) {
        // A failure other than damaged bytes (which parse answers with false): the object starts over.
        object = T();
    }
}

// Writes what the writer managed, also when it failed part-way.
template <class T> void saveValue(const char16_t *entry, const T &object, void (*write)(Archive &, const T &))
{
    ArchiveMemory ar(kWriteBlock);
    try {
        write(ar, object);
    } catch (const std::exception &) {
        // What was written before the failure is kept.
    }
    WriteProfileBinary(kSheetDefaultsSection, entry, ar.GetData(), ar.GetSize());
}

} // namespace

CSheetSettings &SheetDefaultSettings()
{
    static CSheetSettings settings;
    return settings;
}

CSheetDesigns &SheetDefaultDesigns()
{
    static CSheetDesigns designs;
    return designs;
}

SheetArrangements &SheetDefaultArrangements()
{
    static SheetArrangements arrangements;
    return arrangements;
}

void ReadSheetArrangements(Archive &ar, SheetArrangements &arrangements)
{
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        CString key;
        ReadId(ar, key);
        CSheetDesign design;
        ReadSheetDesign(ar, design);
        arrangements[key] = design;
    }
}

void WriteSheetArrangements(Archive &ar, const SheetArrangements &arrangements)
{
    ar.WriteDword(LONG(arrangements.size()));
    for (const auto &[key, design] : arrangements) {
        WriteId(ar, key);
        WriteSheetDesign(ar, design);
    }
}

bool ParseSheetSettingsValue(const BYTE *data, UINT size, CSheetSettings &settings)
{
    return parse(data, size, settings, ReadSheetSettings);
}

bool ParseSheetDesignsValue(const BYTE *data, UINT size, CSheetDesigns &designs)
{
    return parse(data, size, designs, ReadSheetDesigns);
}

bool ParseSheetArrangementsValue(const BYTE *data, UINT size, SheetArrangements &arrangements)
{
    return parse(data, size, arrangements, ReadSheetArrangements);
}

void LoadSheetDefaults()
{
    loadValue(kSettingsValue, SheetDefaultSettings(), ParseSheetSettingsValue);
    loadValue(kDesignsValue, SheetDefaultDesigns(), ParseSheetDesignsValue);
    loadValue(kArrangeValue, SheetDefaultArrangements(), ParseSheetArrangementsValue);
}

void SaveSheetDefaults()
{
    saveValue(kSettingsValue, SheetDefaultSettings(), WriteSheetSettings);
    saveValue(kDesignsValue, SheetDefaultDesigns(), WriteSheetDesigns);
    saveValue(kArrangeValue, SheetDefaultArrangements(), WriteSheetArrangements);
}

/*
 * Holds the images export's settings in one process-wide object and moves them between memory and
 * the profile. A field table ties each key to its way of being read and written, and load and save
 * both use it, so a row added there serves both directions. The LUT list and sharpen values are
 * handled beside the table. File-name values sit in maps by object type, with getters that supply
 * a default for a type without an entry; the profile carries only those of an image.
 */
#include "images/exportsettings.h"

#include "foundation/settings/profiletable.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr LPCWSTR kExportSection = u"Image Export";
// The export's LUT list and sharpen values: a name of its own, so that saving them never overwrites
// an import's.
const CString kListName(u"ImagesExport");
const CString kDefaultTemplate(u"@imagefilename");
constexpr int kDefaultBits = 24;
constexpr int kPaletteBits = 8;

// The settings store the type code, not the row, so rows can change places without altering a
// saved choice. Their number has to match FileTypeCount, as missing rows would be zero-filled and
// have a null name.
const ExportFileType kFileTypes[ImagesExportSettings::FileTypeCount] = {
    {u"JPEG (JPG)", 10, u"jpg"},    {u"PNG (PNG)", 75, u"png"},           {u"TIFF (TIF)", 3, u"tif"},
    {u"TARGA (TGA)", 4, u"tga"},    {u"Windows bitmap (BMP)", 6, u"bmp"}, {u"PCX (PCX)", 1, u"pcx"},
    {u"MacPict (PCT)", 56, u"pct"},
};

// Looks up with find, which adds no entry to the map, and returns a copy, so a temporary may be
// passed as the fallback.
template <class T> T valueOf(const std::map<int, T> &values, int type, const T &fallback)
{
    const auto found = values.find(type);
    return found == values.end() ? fallback : found->second;
}

bool isFileType(int type)
{
    return std::any_of(std::begin(kFileTypes), std::end(kFileTypes),
                       [type](const ExportFileType &row) { return row.Type == type; });
}

using profile::Field;
using Export = ImagesExportSettings;
constexpr int kImage = Export::ImageType;

// The int and CString overloads let imageValue use one piece of code for the choice and the texts;
// the getter's return type picks the overload.
int readValue(LPCWSTR section, LPCWSTR key, int fallback)
{
    return int(GetProfileInt(section, key, fallback));
}
CString readValue(LPCWSTR section, LPCWSTR key, const CString &fallback)
{
    return GetProfileString(section, key, fallback);
}
void writeValue(LPCWSTR section, LPCWSTR key, int value)
{
    WriteProfileInt(section, key, value);
}
void writeValue(LPCWSTR section, LPCWSTR key, const CString &value)
{
    WriteProfileString(section, key, value);
}

// A file-name value of an image, through the settings' accessors of an object type's values.
template <auto get, auto set> constexpr Field<Export> imageValue(const char16_t *key)
{
    // The accessors are template arguments, so the lambdas need no captures. A missing key takes
    // the value that the default object's getter gives.
    return {key,
            [](LPCWSTR section, LPCWSTR entry, Export &s, const Export &d) {
                (s.*set)(kImage, readValue(section, entry, (d.*get)(kImage)));
            },
            [](LPCWSTR section, LPCWSTR entry, const Export &s) { writeValue(section, entry, (s.*get)(kImage)); }};
}

// The keys of the section, in the order of loading: "PathEdit" reads "Path" when missing and is
// only kept when it differs from it; the file-name values are those of an image. The LUT list and
// the sharpen values keep sections of their own.
const Field<Export> kExportFields[] = {
    {u"Path", &Export::Path},
    {u"PathEdit",
     [](LPCWSTR section, LPCWSTR key, Export &s, const Export &) {
         // Uses s.Path as already loaded, so the "Path" row has to stay ahead of this one.
         s.PathEdit = GetProfileString(section, key, s.Path);
     },
     [](LPCWSTR section, LPCWSTR key, const Export &s) {
         // A null value removes the key, as in MFC, so the next load lets PathEdit follow Path
         // again.
         WriteProfileString(section, key, s.PathEdit != s.Path ? s.PathEdit.GetString() : nullptr);
     }},
    {u"FilenameWidth", &Export::FilenameWidth},
    imageValue<&Export::GetFileNameChoice, &Export::SetFileNameChoice>(u"OriginalFilename"),
    imageValue<&Export::GetFilenamePre, &Export::SetFilenamePre>(u"FilenamePre"),
    imageValue<&Export::GetFilenamePost, &Export::SetFilenamePost>(u"FilenamePost"),
    imageValue<&Export::GetFilenameText, &Export::SetFilenameText>(u"FilenameText"),
    {u"FilenameExt", &Export::FilenameExt},
    {u"Type", &Export::Type},
    {u"Bits", &Export::Bits},
    {u"SameSize", &Export::SameSize},
    {u"SizeX", &Export::SizeX},
    {u"SizeY", &Export::SizeY},
    {u"DPI", &Export::DPI},
    {u"LUT", &Export::LUT},
    {u"DoSelected", &Export::DoSelected},
    {u"DoFiltered", &Export::DoFiltered},
    {u"DoOff", &Export::DoOff},
    {u"TransparencyUse", &Export::TransparencyUse},
    {u"TransparencyColor", &Export::TransparencyColor},
    {u"CopyOriginals", &Export::CopyOriginals},
    {u"UseDrafts", &Export::UseDrafts},
    {u"WithMask", &Export::WithMask},
    {u"WithBackground", &Export::WithBackground},
};

} // namespace

ImagesExportSettings::ImagesExportSettings()
{
    m_choice[ImageType] = Numbered;
}

ImagesExportSettings &ImagesExportSettings::Get()
{
    // Created on the first call and kept until the process ends, so references to it can be held.
    static ImagesExportSettings settings;
    return settings;
}

void ImagesExportSettings::Load()
{
    Get().load();
}

void ImagesExportSettings::Save()
{
    Get().save();
}

// The index goes straight into the table, so callers keep it within 0 to 6.
const ExportFileType &ImagesExportSettings::GetFileType(int index)
{
    return kFileTypes[index];
}

int ImagesExportSettings::GetFileNameChoice(int type) const
{
    // The cast gives the fallback the map's value type; with the bare enumerator the template's T
    // could not be deduced.
    return valueOf(m_choice, type, int(Numbered));
}

CString ImagesExportSettings::GetFilenamePre(int type) const
{
    return valueOf(m_prefix, type, CString());
}

CString ImagesExportSettings::GetFilenamePost(int type) const
{
    return valueOf(m_suffix, type, CString());
}

CString ImagesExportSettings::GetFilenameText(int type) const
{
    return valueOf(m_template, type, kDefaultTemplate);
}

// A freshly built object supplies the defaults. The checks come last because they judge what was
// read: an unlisted type such as 99 becomes 10, and a depth of 16 becomes 24.
void ImagesExportSettings::load()
{
    profile::LoadFields(kExportSection, kExportFields, *this, ImagesExportSettings());
    LutList.LoadFromProfile(kListName);
    ReadSharpenValues(kListName, Sharpen);
    if (!isFileType(Type))
        Type = DefaultType;
    if (Bits != kDefaultBits && Bits != kPaletteBits)
        Bits = kDefaultBits;
}

void ImagesExportSettings::save() const
{
    profile::SaveFields(kExportSection, kExportFields, *this);
    LutList.SaveToProfile(kListName);
    WriteSharpenValues(kListName, Sharpen);
}

#include "images/exportsettings.h"

#include "images/profilevalues.h"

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

const ExportFileType kFileTypes[ImagesExportSettings::FileTypeCount] = {
    {u"JPEG (JPG)", 10, u"jpg"},    {u"PNG (PNG)", 75, u"png"},           {u"TIFF (TIF)", 3, u"tif"},
    {u"TARGA (TGA)", 4, u"tga"},    {u"Windows bitmap (BMP)", 6, u"bmp"}, {u"PCX (PCX)", 1, u"pcx"},
    {u"MacPict (PCT)", 56, u"pct"},
};

// The object types with file-name values of their own, and the suffix of their keys.
struct ObjectTypeRow {
    int type;
    const char16_t *suffix;
};
const ObjectTypeRow kObjectTypes[] = {{ImagesExportSettings::ImageType, u""}};

CString keyOf(const char16_t *base, const ObjectTypeRow &row)
{
    return CString(base) + CString(row.suffix);
}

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

} // namespace

ImagesExportSettings::ImagesExportSettings()
{
    m_choice[ImageType] = Numbered;
}

ImagesExportSettings &ImagesExportSettings::Get()
{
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

const ExportFileType &ImagesExportSettings::GetFileType(int index)
{
    return kFileTypes[index];
}

int ImagesExportSettings::GetFileNameChoice(int type) const
{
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

void ImagesExportSettings::load()
{
    const ImagesExportSettings d; // the defaults
    const profile::Section s(kExportSection);
    Path = s.String(u"Path", d.Path);
    PathEdit = s.String(u"PathEdit", Path);
    FilenameWidth = s.Int(u"FilenameWidth", d.FilenameWidth);
    for (const ObjectTypeRow &row : kObjectTypes) {
        m_choice[row.type] = s.Int(keyOf(u"OriginalFilename", row), d.GetFileNameChoice(row.type));
        m_prefix[row.type] = s.String(keyOf(u"FilenamePre", row), d.GetFilenamePre(row.type));
        m_suffix[row.type] = s.String(keyOf(u"FilenamePost", row), d.GetFilenamePost(row.type));
        m_template[row.type] = s.String(keyOf(u"FilenameText", row), d.GetFilenameText(row.type));
    }
    FilenameExt = s.String(u"FilenameExt", d.FilenameExt);
    Type = s.Int(u"Type", d.Type);
    Bits = s.Int(u"Bits", d.Bits);
    SameSize = s.Bool(u"SameSize", d.SameSize);
    SizeX = s.Int(u"SizeX", d.SizeX);
    SizeY = s.Int(u"SizeY", d.SizeY);
    DPI = s.Int(u"DPI", d.DPI);
    LUT = s.String(u"LUT", d.LUT);
    LutList.LoadFromProfile(kListName);
    ReadSharpenValues(kListName, Sharpen);
    DoSelected = s.Bool(u"DoSelected", d.DoSelected);
    DoFiltered = s.Bool(u"DoFiltered", d.DoFiltered);
    DoOff = s.Bool(u"DoOff", d.DoOff);
    TransparencyUse = s.Bool(u"TransparencyUse", d.TransparencyUse);
    TransparencyColor = s.Int(u"TransparencyColor", d.TransparencyColor);
    CopyOriginals = s.Bool(u"CopyOriginals", d.CopyOriginals);
    UseDrafts = s.Bool(u"UseDrafts", d.UseDrafts);
    WithMask = s.Bool(u"WithMask", d.WithMask);
    WithBackground = s.Bool(u"WithBackground", d.WithBackground);
    if (!isFileType(Type))
        Type = DefaultType;
    if (Bits != kDefaultBits && Bits != kPaletteBits)
        Bits = kDefaultBits;
}

void ImagesExportSettings::save() const
{
    const profile::Section s(kExportSection);
    s.Write(u"Path", Path);
    if (PathEdit != Path)
        s.Write(u"PathEdit", PathEdit);
    else
        s.Remove(u"PathEdit");
    s.Write(u"FilenameWidth", FilenameWidth);
    for (const ObjectTypeRow &row : kObjectTypes) {
        s.Write(keyOf(u"OriginalFilename", row), GetFileNameChoice(row.type));
        s.Write(keyOf(u"FilenamePre", row), GetFilenamePre(row.type));
        s.Write(keyOf(u"FilenamePost", row), GetFilenamePost(row.type));
        s.Write(keyOf(u"FilenameText", row), GetFilenameText(row.type));
    }
    s.Write(u"FilenameExt", FilenameExt);
    s.Write(u"Type", Type);
    s.Write(u"Bits", Bits);
    s.Write(u"SameSize", SameSize);
    s.Write(u"SizeX", SizeX);
    s.Write(u"SizeY", SizeY);
    s.Write(u"DPI", DPI);
    s.Write(u"LUT", LUT);
    s.Write(u"DoSelected", DoSelected);
    s.Write(u"DoFiltered", DoFiltered);
    s.Write(u"DoOff", DoOff);
    s.Write(u"TransparencyUse", TransparencyUse);
    s.Write(u"TransparencyColor", TransparencyColor);
    s.Write(u"CopyOriginals", CopyOriginals);
    s.Write(u"UseDrafts", UseDrafts);
    s.Write(u"WithMask", WithMask);
    s.Write(u"WithBackground", WithBackground);
    LutList.SaveToProfile(kListName);
    WriteSharpenValues(kListName, Sharpen);
}

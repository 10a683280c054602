#include "images/importsettings.h"

#include "images/profilevalues.h"

namespace {

constexpr LPCWSTR kDiskSection = u"Image From Disk";
constexpr LPCWSTR kHotSection = u"Images From Hot";
const CString kDiskName(u"ImportFromDisk");
const CString kHotName(u"ImportFromHot");

} // namespace

ImagesFromDiskSettings &ImagesFromDiskSettings::Get()
{
    static ImagesFromDiskSettings settings;
    return settings;
}

void ImagesFromDiskSettings::Load()
{
    Get().load();
}

void ImagesFromDiskSettings::Save()
{
    Get().save();
}

void ImagesFromDiskSettings::load()
{
    const ImagesFromDiskSettings d; // the defaults
    const profile::Section s(kDiskSection);
    Path = s.String(u"Path", d.Path);
    FilenamePre = s.String(u"FilenamePre", d.FilenamePre);
    FilenameWidth = s.Int(u"FilenameWidth", d.FilenameWidth);
    FilenamePost = s.String(u"FilenamePost", d.FilenamePost);
    FilenameExt = s.String(u"FilenameExt", d.FilenameExt);
    Rotate = s.QuarterTurns(u"Rotate", d.Rotate);
    FlipHorizontal = s.Bool(u"FlipHorizontal", d.FlipHorizontal);
    FlipVertical = s.Bool(u"FlipVertical", d.FlipVertical);
    LUT = s.String(u"LUT", d.LUT);
    LutList.LoadFromProfile(kDiskName);
    ReadSharpenValues(kDiskName, Sharpen);
    Reference = s.Bool(u"Reference", d.Reference);
    KeepPath = s.Bool(u"KeepPath", d.KeepPath);
    Order = s.Int(u"Order", d.Order);
}

void ImagesFromDiskSettings::save() const
{
    const profile::Section s(kDiskSection);
    s.Write(u"Path", Path);
    s.Write(u"FilenamePre", FilenamePre);
    s.Write(u"FilenameWidth", FilenameWidth);
    s.Write(u"FilenamePost", FilenamePost);
    s.Write(u"FilenameExt", FilenameExt);
    s.Write(u"Rotate", Rotate);
    s.Write(u"FlipHorizontal", FlipHorizontal);
    s.Write(u"FlipVertical", FlipVertical);
    s.Write(u"LUT", LUT);
    LutList.SaveToProfile(kDiskName);
    WriteSharpenValues(kDiskName, Sharpen);
    s.Write(u"Reference", Reference);
    s.Write(u"KeepPath", KeepPath);
    s.Write(u"Order", Order);
}

ImagesFromHotSettings &ImagesFromHotSettings::Get()
{
    static ImagesFromHotSettings settings;
    return settings;
}

void ImagesFromHotSettings::Load()
{
    Get().load();
}

void ImagesFromHotSettings::Save()
{
    Get().save();
}

void ImagesFromHotSettings::load()
{
    const ImagesFromHotSettings d; // the defaults
    const profile::Section s(kHotSection);
    OnClipboard = s.Bool(u"OnClipboard", d.OnClipboard);
    OnVorrel = s.Bool(u"OnVorrel", d.OnVorrel);
    Rotate = s.QuarterTurns(u"Rotate", d.Rotate);
    FlipHorizontal = s.Bool(u"FlipHorizontal", d.FlipHorizontal);
    FlipVertical = s.Bool(u"FlipVertical", d.FlipVertical);
    LUT = s.String(u"LUT", d.LUT);
    LutList.LoadFromProfile(kHotName);
    ReadSharpenValues(kHotName, Sharpen);
}

void ImagesFromHotSettings::save() const
{
    const profile::Section s(kHotSection);
    s.Write(u"OnClipboard", OnClipboard);
    s.Write(u"OnVorrel", OnVorrel);
    s.Write(u"Rotate", Rotate);
    s.Write(u"FlipHorizontal", FlipHorizontal);
    s.Write(u"FlipVertical", FlipVertical);
    s.Write(u"LUT", LUT);
    LutList.SaveToProfile(kHotName);
    WriteSharpenValues(kHotName, Sharpen);
}

ImagesImportOptions &GetImagesImportOptions()
{
    static ImagesImportOptions options;
    return options;
}

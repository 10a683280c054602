/*
 * Keeps the settings of the two picture imports in one process-wide object each and moves them to
 * and from the profile. The static Load and Save reach that object through Get and run its private
 * load or save. Loading and saving share one field table per class, so a key is read back into the
 * member it was written from; the LUT list and the sharpen values go separately, under the
 * import's name. A member absent from its table, such as MaskLowest, is not stored.
 */
#include "images/importsettings.h"

#include "foundation/settings/profiletable.h"

namespace {

constexpr LPCWSTR kDiskSection = u"Image From Disk";
constexpr LPCWSTR kHotSection = u"Images From Hot";
const CString kDiskName(u"ImportFromDisk");
const CString kHotName(u"ImportFromHot");
// Highest value of Rotate: 0 to 3 quarter turns, so 3 is 270 degrees.
constexpr int kLastQuarterTurn = 3;

using profile::Field;
using Disk = ImagesFromDiskSettings;
using Hot = ImagesFromHotSettings;

// The keys of the two sections; the LUT list and the sharpen values keep sections of their own.
const Field<Disk> kDiskFields[] = {
    {u"Path", &Disk::Path},
    {u"FilenamePre", &Disk::FilenamePre},
    {u"FilenameWidth", &Disk::FilenameWidth},
    {u"FilenamePost", &Disk::FilenamePost},
    {u"FilenameExt", &Disk::FilenameExt},
    {u"Rotate", &Disk::Rotate, kLastQuarterTurn},
    {u"FlipHorizontal", &Disk::FlipHorizontal},
    {u"FlipVertical", &Disk::FlipVertical},
    {u"LUT", &Disk::LUT},
    {u"Reference", &Disk::Reference},
    {u"KeepPath", &Disk::KeepPath},
    {u"Order", &Disk::Order},
};
// The keys shared with the disk table do not clash, because each table is used with its own
// section.
const Field<Hot> kHotFields[] = {
    {u"OnClipboard", &Hot::OnClipboard},         {u"OnVorrel", &Hot::OnVorrel},
    {u"Rotate", &Hot::Rotate, kLastQuarterTurn}, {u"FlipHorizontal", &Hot::FlipHorizontal},
    {u"FlipVertical", &Hot::FlipVertical},       {u"LUT", &Hot::LUT},
};

} // namespace

ImagesFromDiskSettings &ImagesFromDiskSettings::Get()
{
    // Built on the first call and kept until the process ends, so references handed to the dialogs
    // stay valid.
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
    // The freshly built object carries the member initialisers, such as FilenameWidth 1 and
    // Reference true, whatever this object holds at the moment.
    profile::LoadFields(kDiskSection, kDiskFields, *this, ImagesFromDiskSettings());
    LutList.LoadFromProfile(kDiskName);
    ReadSharpenValues(kDiskName, Sharpen);
}

void ImagesFromDiskSettings::save() const
{
    // Must name the same section and table as load, and likewise kDiskName below, or the values
    // would not be found again.
    profile::SaveFields(kDiskSection, kDiskFields, *this);
    LutList.SaveToProfile(kDiskName);
    WriteSharpenValues(kDiskName, Sharpen);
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
    profile::LoadFields(kHotSection, kHotFields, *this, ImagesFromHotSettings());
    LutList.LoadFromProfile(kHotName);
    ReadSharpenValues(kHotName, Sharpen);
}

void ImagesFromHotSettings::save() const
{
    profile::SaveFields(kHotSection, kHotFields, *this);
    LutList.SaveToProfile(kHotName);
    WriteSharpenValues(kHotName, Sharpen);
}

ImagesImportOptions &GetImagesImportOptions()
{
    // Has no load or save, so each program run starts from the initialisers in the struct.
    static ImagesImportOptions options;
    return options;
}

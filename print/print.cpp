/*
 * Keeps the process's print settings in one object and moves them to and from the profile. One
 * table of rows drives both loading and saving, with separate functions for values that need a
 * range check, a bit mask or conversion from a legacy value; the printer, the plug-in choice, the
 * LUT lists and the sharpening values are handled beside it. The folder and profile accessors pick
 * their field by ToScript, so the output type must be set before they are called. The profile
 * names of the printer and plug-in are copies, refreshed whenever either is loaded or replaced.
 */
#include "print/print.h"

#include "foundation/settings/profiletable.h"
#include "print/cutter/zkrcutter.h"

namespace {

constexpr char16_t kPrintSection[] = u"Print";
constexpr char16_t kPrinterSection[] = u"Print\\Printer";
constexpr char16_t kBmpDumpSection[] = u"Print\\BmpDump";
// Holds the chosen plug-in's class id as GUID text.
constexpr char16_t kCurrent[] = u"Current";
// The name of the print settings block among the sharpening values ("Sharpen\Print") and the LUT
// lists ("LUTs\Print").
constexpr char16_t kBlockName[] = u"Print";

using profile::Field;

// The file-name use: 0 to 4; any other stored value reads as its default.
constexpr int kLastFilenameUse = 4;
constexpr int kDefaultFilenameUse = 2;
// Quarter turns: the stored number's two low bits.
constexpr int kQuarterTurnBits = 3;

// A missing value takes the fallback's number, but one out of range takes the fixed default: a
// stored 5 or -1 reads as 2, while 0 and 4 are kept.
void readFilenameUse(LPCWSTR section, LPCWSTR key, CPrint &print, const CPrint &fallback)
{
    const int stored = int(GetProfileInt(section, key, fallback.FilenameUse));
    print.FilenameUse = stored >= 0 && stored <= kLastFilenameUse ? stored : kDefaultFilenameUse;
}
void writeFilenameUse(LPCWSTR section, LPCWSTR key, const CPrint &print)
{
    WriteProfileInt(section, key, print.FilenameUse);
}

// Masking wraps the number instead of rejecting it: a stored 5 gives 1 and -1 gives 3, so the
// field stays within 0 to 3.
void readBitmapRotate(LPCWSTR section, LPCWSTR key, CPrint &print, const CPrint &fallback)
{
    print.BitmapRotate = int(GetProfileInt(section, key, fallback.BitmapRotate)) & kQuarterTurnBits;
}
void writeBitmapRotate(LPCWSTR section, LPCWSTR key, const CPrint &print)
{
    WriteProfileInt(section, key, print.BitmapRotate);
}

// The legacy values: each gives the defaults of the values that replaced it (the rows below it) and
// is removed at the next save.
void readLegacyProfile(LPCWSTR section, LPCWSTR key, CPrint &print, const CPrint &)
{
    print.IcmProfileBZX = print.IcmProfileBitmap = print.IcmProfilePDF = GetProfileString(section, key);
}
void readLegacyPath(LPCWSTR section, LPCWSTR key, CPrint &print, const CPrint &)
{
    print.FilenamePathPrinter = print.FilenamePathBZX = print.FilenamePathBitmap = print.FilenamePathPDF =
        GetProfileString(section, key);
}
// One legacy number held both the switch and the count. A stored 12 gives BatchPrint 1 and
// BatchCount 12; 0 or a missing value gives BatchPrint 0 and leaves BatchCount at its default of
// 20.
void readLegacyBatch(LPCWSTR section, LPCWSTR key, CPrint &print, const CPrint &)
{
    const int batch = int(GetProfileInt(section, key, 0));
    print.BatchPrint = batch ? 1 : 0;
    if (batch)
        print.BatchCount = batch;
}
// Writing a null string deletes the value, so the old setting can't act as a default again after a
// save.
void removeLegacy(LPCWSTR section, LPCWSTR key, const CPrint &)
{
    WriteProfileString(section, key, nullptr);
}

// The "Print" section in the order of loading. Choices out of range read as 0, the first
// choice (kOutputPrinter for the output type).
static_assert(kOutputPrinter == 0);
// Row order matters: a legacy row must stand before the rows that replaced it, because it sets
// their defaults. A number in third place is the last valid choice, so a stored What of 3 reads as
// 0. ReadOnly rows are loaded but not written back. A field without a row, such as PrintIndexLine,
// is neither loaded nor saved by the table.
const Field<CPrint> kPrintFields[] = {
    {u"ToScript", &CPrint::ToScript, kOutputPdf},
    {u"IcmProfile", readLegacyProfile, removeLegacy},
    {u"IcmProfileBZX", &CPrint::IcmProfileBZX},
    {u"IcmProfileBitmap", &CPrint::IcmProfileBitmap},
    {u"IcmProfilePDF", &CPrint::IcmProfilePDF},
    {u"PickBestSize", &CPrint::PickBestSize},
    {u"UseCustomSizesOnly", &CPrint::UseCustomSizesOnly},
    {u"SendSeparatePages", &CPrint::SendSeparatePages},
    {u"Align", &CPrint::Align},
    {u"CutMarksOn", &CPrint::CutMarksOn},
    {u"BitmapDPI", &CPrint::BitmapDPI},
    {u"BitmapFormat", &CPrint::BitmapFormat},
    profile::ReadOnly<CPrint>({u"BitmapQuality", &CPrint::BitmapQuality}),
    {u"BitmapRotate", readBitmapRotate, writeBitmapRotate},
    {u"ToFile", &CPrint::ToFile, 2},
    {u"ToFileRerender", &CPrint::ToFileRerender},
    {u"ToFileCopies", &CPrint::ToFileCopies},
    {u"FilenameUse", readFilenameUse, writeFilenameUse},
    {u"FilenamePath", readLegacyPath, removeLegacy},
    {u"FilenamePathPrinter", &CPrint::FilenamePathPrinter},
    {u"FilenamePathBZX", &CPrint::FilenamePathBZX},
    {u"FilenamePathBitmap", &CPrint::FilenamePathBitmap},
    {u"FilenamePathPDF", &CPrint::FilenamePathPDF},
    {u"FilenamePre", &CPrint::FilenamePre},
    {u"FilenamePost", &CPrint::FilenamePost},
    {u"FilenameExt", &CPrint::FilenameExt},
    {u"FilenameNextNo", &CPrint::FilenameNextNo},
    {u"Mirror", &CPrint::Mirror},
    {u"BackprintText", &CPrint::BackprintText},
    {u"LUT", &CPrint::LUT},
    {u"What", &CPrint::What, 2},
    {u"IgnoreUnmatched", &CPrint::IgnoreUnmatched},
    {u"UnprintedOnly", &CPrint::UnprintedOnly},
    {u"IncludeHeld", &CPrint::IncludeHeld},
    profile::ReadOnly<CPrint>({u"Headers", &CPrint::Headers, 2}),
    {u"CopiesOne", &CPrint::CopiesOne},
    {u"CopiesExtra", &CPrint::CopiesExtra},
    profile::ReadOnly<CPrint>({u"PrintDPI", &CPrint::PrintDPI}),
    {u"UseDrafts", &CPrint::UseDrafts},
    {u"UseDraftsSheets", &CPrint::UseDraftsSheets},
    {u"BatchPrintSheets", &CPrint::BatchPrintSheets},
    {u"Batch", readLegacyBatch, removeLegacy},
    {u"BatchPrint", &CPrint::BatchPrint},
    {u"BatchCount", &CPrint::BatchCount},
    {u"BatchPrintPreak", &CPrint::BatchPrintPreak},
    {u"SetPrintPreak", &CPrint::SetPrintPreak},
    {u"PDF_DPI", &CPrint::PDF_DPI},
    {u"PDF_References", &CPrint::PDF_References},
    {u"PrintCutter", &CPrint::PrintCutter},
};

} // namespace

CPrint &CPrint::GetInstance()
{
    // Loading assigns into this same object, so references to it stay valid across LoadSettings.
    static CPrint print;
    return print;
}

CPrint::~CPrint()
{
    // The one instance ends with the process, when the settings store may be gone already: a cutter
    // still alive then (SaveSettings ends it at the program's exit) would write its settings into a
    // destroyed store, so it is left to the system instead.
    (void)m_cutter.release();
}
// Defaulted here and not in the header, because handling the unique_ptr member needs the complete
// CCutter, which the header only declares.
CPrint::CPrint(CPrint &&) noexcept = default;
// A cutter that the target already holds is destroyed by the assignment, as happens when
// LoadSettings resets the object.
CPrint &CPrint::operator=(CPrint &&) noexcept = default;

CPrint::CCutter &CPrint::GetCutter()
{
    // SaveSettings ends the cutter, so a call after it makes a new one.
    if (!m_cutter)
        m_cutter = std::make_unique<CZKRCutter>();
    return *m_cutter;
}

QByteArray CPrint::GetPrinterSettings()
{
    const DEVMODE *settings = m_printer.GetDevMode();
    // Empty when the printer has no device settings.
    return settings ? settings->Store() : QByteArray();
}

CString CPrint::GetUploadName(int which)
{
    return which == 0 ? m_plugin.name : which == 1 ? m_plugin.progId : CString();
}

CString GetBmpDumpSection()
{
    return CString(kBmpDumpSection);
}

void CPrint::LoadSettings()
{
    // A value that is missing reads as its default, whatever the object held before.
    *this = CPrint();
    m_printer.Load(kPrinterSection, CString());
    GUID plugin;
    // A missing or malformed id leaves the plug-in as the reset above made it, with none chosen.
    if (GuidFromString(GetProfileString(kBmpDumpSection, kCurrent).qstring(), plugin))
        m_plugin = CPrinterPluginInfo::FromClassId(plugin);

    // The object is both the target and the source of defaults. What a legacy row has just stored
    // thus becomes the default of the rows after it; passing a fresh CPrint as the fallback would
    // lose the old values.
    profile::LoadFields(kPrintSection, kPrintFields, *this, *this);
    LUTs.LoadFromProfile(CString(kBlockName));
    ReadSharpenValues(CString(kBlockName), Sharpen);

    // These copies aren't stored and the reset emptied them, so they are taken again once the
    // printer and plug-in are known.
    m_printerProfile = m_printer.GetProfileName();
    m_pluginProfile = m_plugin.GetColorProfile();
}

void CPrint::SaveSettings()
{
    m_printer.Save(kPrinterSection, CString());
    // The temporary string lives until the call returns, so the pointer from GetString is valid
    // throughout it. Null deletes the value.
    WriteProfileString(kBmpDumpSection, kCurrent,
                       m_plugin.valid ? CString(GuidToString(m_plugin.classId)).GetString() : nullptr);

    profile::SaveFields(kPrintSection, kPrintFields, *this);
    LUTs.SaveToProfile(CString(kBlockName));
    WriteSharpenValues(CString(kBlockName), Sharpen);
    // Ending the cutter is what stores its settings, so this has to happen while the settings
    // store still exists. If no cutter was made, nothing happens.
    m_cutter.reset();
}

CString CPrint::GetOutputFolder() const
{
    switch (ToScript) {
    case kOutputPrinter:
        return FilenamePathPrinter;
    case kOutputPrintJobFile:
        return FilenamePathBZX;
    case kOutputBitmaps:
        return FilenamePathBitmap;
    case kOutputPdf:
        return FilenamePathPDF;
    // The upload type lands here too, as it has no folder.
    default:
        return CString();
    }
}

void CPrint::SetOutputFolder(const CString &folder)
{
    switch (ToScript) {
    case kOutputPrinter:
        FilenamePathPrinter = folder;
        break;
    case kOutputPrintJobFile:
        FilenamePathBZX = folder;
        break;
    case kOutputBitmaps:
        FilenamePathBitmap = folder;
        break;
    case kOutputPdf:
        FilenamePathPDF = folder;
        break;
    default:
        break;
    }
}

// For the printer and the upload this returns the copied name and doesn't ask the printer or
// plug-in again.
CString CPrint::GetColorProfile() const
{
    switch (ToScript) {
    case kOutputPrinter:
        return m_printerProfile;
    case kOutputPrintJobFile:
        return IcmProfileBZX;
    case kOutputBitmaps:
        return IcmProfileBitmap;
    case kOutputUpload:
        return m_pluginProfile;
    case kOutputPdf:
        return IcmProfilePDF;
    default:
        return CString();
    }
}

void CPrint::SetColorProfile(const CString &profile)
{
    switch (ToScript) {
    case kOutputPrinter:
        m_printerProfile = profile;
        // The printer object must be told as well, because m_printerProfile is only a copy that
        // SaveSettings doesn't write.
        m_printer.SetProfileName(profile);
        break;
    case kOutputPrintJobFile:
        IcmProfileBZX = profile;
        break;
    case kOutputBitmaps:
        IcmProfileBitmap = profile;
        break;
    case kOutputUpload:
        m_pluginProfile = profile;
        // As for the printer: the copy alone would be lost at the next load.
        m_plugin.SetColorProfile(profile);
        break;
    case kOutputPdf:
        IcmProfilePDF = profile;
        break;
    default:
        break;
    }
}

void CPrint::SetPrinter(const PrinterChoice &printer)
{
    m_printer = printer;
    // Without this, GetColorProfile would go on answering with the previous printer's profile.
    m_printerProfile = m_printer.GetProfileName();
}

void CPrint::SetBmpDumpPlugin(const CPrinterPluginInfo &plugin)
{
    m_plugin = plugin;
    // Keeps the copy in step with the new plug-in, as SetPrinter does for the printer.
    m_pluginProfile = m_plugin.GetColorProfile();
}

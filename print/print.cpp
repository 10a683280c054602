#include "print/print.h"

#include "platform/settings/profile.h"
#include "print/cutter/zkrcutter.h"

namespace {

constexpr char16_t kPrintSection[] = u"Print";
constexpr char16_t kPrinterSection[] = u"Print\\Printer";
constexpr char16_t kBmpDumpSection[] = u"Print\\BmpDump";
constexpr char16_t kCurrent[] = u"Current";
// The name of the print settings block among the sharpening values ("Sharpen\Print") and the LUT
// lists ("LUTs\Print").
constexpr char16_t kBlockName[] = u"Print";

int readInt(LPCWSTR key, int current)
{
    return int(GetProfileInt(kPrintSection, key, current));
}

bool readBool(LPCWSTR key, bool current)
{
    return GetProfileInt(kPrintSection, key, current ? 1 : 0) != 0;
}

// A value from `low` to `high`; any other stored value reads as `fallback`.
int readRange(LPCWSTR key, int current, int low, int high, int fallback)
{
    const int value = readInt(key, current);
    return value >= low && value <= high ? value : fallback;
}

CString readText(LPCWSTR key, const CString &current)
{
    return GetProfileString(kPrintSection, key, current.GetString());
}

void writeInt(LPCWSTR key, int value)
{
    WriteProfileInt(kPrintSection, key, value);
}

void writeText(LPCWSTR key, const CString &value)
{
    WriteProfileString(kPrintSection, key, value.GetString());
}

void remove(LPCWSTR key)
{
    WriteProfileString(kPrintSection, key, nullptr);
}

} // namespace

CPrint &CPrint::GetInstance()
{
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
CPrint::CPrint(CPrint &&) noexcept = default;
CPrint &CPrint::operator=(CPrint &&) noexcept = default;

CPrint::CCutter &CPrint::GetCutter()
{
    if (!m_cutter)
        m_cutter = std::make_unique<CZKRCutter>();
    return *m_cutter;
}

QByteArray CPrint::GetPrinterSettings()
{
    const DEVMODE *settings = m_printer.GetDevMode();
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
    if (GuidFromString(GetProfileString(kBmpDumpSection, kCurrent).qstring(), plugin))
        m_plugin = CPrinterPluginInfo::FromClassId(plugin);

    ToScript = readRange(u"ToScript", ToScript, kOutputPrinter, kOutputPdf, kOutputPrinter);
    const CString legacyProfile = readText(u"IcmProfile", CString());
    IcmProfileBZX = readText(u"IcmProfileBZX", legacyProfile);
    IcmProfileBitmap = readText(u"IcmProfileBitmap", legacyProfile);
    IcmProfilePDF = readText(u"IcmProfilePDF", legacyProfile);
    PickBestSize = readInt(u"PickBestSize", PickBestSize);
    UseCustomSizesOnly = readBool(u"UseCustomSizesOnly", UseCustomSizesOnly);
    SendSeparatePages = readBool(u"SendSeparatePages", SendSeparatePages);
    Align = readInt(u"Align", Align);
    CutMarksOn = readBool(u"CutMarksOn", CutMarksOn);
    BitmapDPI = readInt(u"BitmapDPI", BitmapDPI);
    BitmapFormat = readInt(u"BitmapFormat", BitmapFormat);
    BitmapQuality = readInt(u"BitmapQuality", BitmapQuality);
    BitmapRotate = readInt(u"BitmapRotate", BitmapRotate) & 3; // quarter turns
    ToFile = readRange(u"ToFile", ToFile, 0, 2, 0);
    ToFileRerender = readBool(u"ToFileRerender", ToFileRerender);
    ToFileCopies = readBool(u"ToFileCopies", ToFileCopies);
    FilenameUse = readRange(u"FilenameUse", FilenameUse, 0, 4, 2);
    const CString legacyPath = readText(u"FilenamePath", CString());
    FilenamePathPrinter = readText(u"FilenamePathPrinter", legacyPath);
    FilenamePathBZX = readText(u"FilenamePathBZX", legacyPath);
    FilenamePathBitmap = readText(u"FilenamePathBitmap", legacyPath);
    FilenamePathPDF = readText(u"FilenamePathPDF", legacyPath);
    FilenamePre = readText(u"FilenamePre", FilenamePre);
    FilenamePost = readText(u"FilenamePost", FilenamePost);
    FilenameExt = readText(u"FilenameExt", FilenameExt);
    FilenameNextNo = readInt(u"FilenameNextNo", FilenameNextNo);
    Mirror = readBool(u"Mirror", Mirror);
    BackprintText = readText(u"BackprintText", BackprintText);
    LUT = readText(u"LUT", LUT);
    LUTs.LoadFromProfile(CString(kBlockName));
    ReadSharpenValues(CString(kBlockName), Sharpen);
    What = readRange(u"What", What, 0, 2, 0);
    IgnoreUnmatched = readBool(u"IgnoreUnmatched", IgnoreUnmatched);
    UnprintedOnly = readBool(u"UnprintedOnly", UnprintedOnly);
    IncludeHeld = readBool(u"IncludeHeld", IncludeHeld);
    Headers = readRange(u"Headers", Headers, 0, 2, 0);
    CopiesOne = readBool(u"CopiesOne", CopiesOne);
    CopiesExtra = readInt(u"CopiesExtra", CopiesExtra);
    PrintDPI = readInt(u"PrintDPI", PrintDPI);
    UseDrafts = readBool(u"UseDrafts", UseDrafts);
    UseDraftsSheets = readBool(u"UseDraftsSheets", UseDraftsSheets);
    BatchPrintSheets = readInt(u"BatchPrintSheets", BatchPrintSheets);

    const int legacyBatch = readInt(u"Batch", 0);
    BatchPrint = readInt(u"BatchPrint", legacyBatch ? 1 : 0);
    BatchCount = readInt(u"BatchCount", legacyBatch ? legacyBatch : BatchCount);

    BatchPrintPreak = readInt(u"BatchPrintPreak", BatchPrintPreak);
    SetPrintPreak = readInt(u"SetPrintPreak", SetPrintPreak);
    PDF_DPI = readInt(u"PDF_DPI", PDF_DPI);
    PDF_References = readBool(u"PDF_References", PDF_References);
    PrintCutter = readBool(u"PrintCutter", PrintCutter);

    m_printerProfile = m_printer.GetProfileName();
    m_pluginProfile = m_plugin.GetColorProfile();
}

void CPrint::SaveSettings()
{
    m_printer.Save(kPrinterSection, CString());
    WriteProfileString(kBmpDumpSection, kCurrent,
                       m_plugin.valid ? CString(GuidToString(m_plugin.classId)).GetString() : nullptr);

    writeInt(u"ToScript", ToScript);
    remove(u"IcmProfile");
    writeText(u"IcmProfileBZX", IcmProfileBZX);
    writeText(u"IcmProfileBitmap", IcmProfileBitmap);
    writeText(u"IcmProfilePDF", IcmProfilePDF);
    writeInt(u"PickBestSize", PickBestSize);
    writeInt(u"UseCustomSizesOnly", UseCustomSizesOnly);
    writeInt(u"SendSeparatePages", SendSeparatePages);
    writeInt(u"Align", Align);
    writeInt(u"CutMarksOn", CutMarksOn);
    writeInt(u"BitmapDPI", BitmapDPI);
    writeInt(u"BitmapFormat", BitmapFormat);
    writeInt(u"BitmapRotate", BitmapRotate);
    writeInt(u"ToFile", ToFile);
    writeInt(u"ToFileRerender", ToFileRerender);
    writeInt(u"ToFileCopies", ToFileCopies);
    writeInt(u"FilenameUse", FilenameUse);
    remove(u"FilenamePath");
    writeText(u"FilenamePathPrinter", FilenamePathPrinter);
    writeText(u"FilenamePathBZX", FilenamePathBZX);
    writeText(u"FilenamePathBitmap", FilenamePathBitmap);
    writeText(u"FilenamePathPDF", FilenamePathPDF);
    writeText(u"FilenamePre", FilenamePre);
    writeText(u"FilenamePost", FilenamePost);
    writeText(u"FilenameExt", FilenameExt);
    writeInt(u"FilenameNextNo", FilenameNextNo);
    writeInt(u"Mirror", Mirror);
    writeText(u"BackprintText", BackprintText);
    writeText(u"LUT", LUT);
    LUTs.SaveToProfile(CString(kBlockName));
    WriteSharpenValues(CString(kBlockName), Sharpen);
    writeInt(u"What", What);
    writeInt(u"IgnoreUnmatched", IgnoreUnmatched);
    writeInt(u"UnprintedOnly", UnprintedOnly);
    writeInt(u"IncludeHeld", IncludeHeld);
    writeInt(u"CopiesOne", CopiesOne);
    writeInt(u"CopiesExtra", CopiesExtra);
    writeInt(u"UseDrafts", UseDrafts);
    writeInt(u"UseDraftsSheets", UseDraftsSheets);
    remove(u"Batch");
    writeInt(u"BatchPrint", BatchPrint);
    writeInt(u"BatchCount", BatchCount);
    writeInt(u"BatchPrintPreak", BatchPrintPreak);
    writeInt(u"BatchPrintSheets", BatchPrintSheets);
    writeInt(u"SetPrintPreak", SetPrintPreak);
    writeInt(u"PDF_DPI", PDF_DPI);
    writeInt(u"PDF_References", PDF_References);
    writeInt(u"PrintCutter", PrintCutter);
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
    m_printerProfile = m_printer.GetProfileName();
}

void CPrint::SetBmpDumpPlugin(const CPrinterPluginInfo &plugin)
{
    m_plugin = plugin;
    m_pluginProfile = m_plugin.GetColorProfile();
}

#pragma once
// CPrint: every print and output setting of the process, in one object the settings pass loads at
// start-up and saves at exit (sections "Print", "Print\Printer" and "Print\BmpDump"). Dialogs and
// outputs read and write its fields directly in between; nothing is saved before exit.
#include "model/images/lutlist.h"
#include "model/render/sharpenvalues.h"
#include "platform/text/cstring.h"
#include "print/printerchoice.h"
#include "print/plugins/printerplugininfo.h"
#include "render/colour/printsettingsaccess.h"

#include <memory>

// It answers the renderer's questions about the output (render/colour/printsettingsaccess.h) once
// StartPrint has registered it.
class CPrint : public PrintSettingsAccess {
public:
    class CCutter;

    // The one object, made with the defaults on first use.
    static CPrint &GetInstance();
    ~CPrint() override;
    CPrint(CPrint &&) noexcept;
    CPrint &operator=(CPrint &&) noexcept;

    // Reads every setting; missing values keep their defaults and values out of range read as the
    // defaults the fields name. Legacy values ("IcmProfile", "FilenamePath", "Batch") give the
    // defaults of the settings that replaced them.
    void LoadSettings();
    // Writes every setting but "BitmapQuality", "Headers" and "PrintDPI", and deletes the legacy
    // values and, with no plug-in chosen, "Current" of "Print\BmpDump"; then ends the cutter, which
    // writes its own settings.
    void SaveSettings();
    // The cutter, made on first use (the "ZKR" cutter, reading its settings then).
    CCutter &GetCutter();

    // The output folder and the colour profile of the current output type: empty (and not set) for
    // the digital upload's folder and for a type out of range.
    CString GetOutputFolder() const;
    void SetOutputFolder(const CString &folder);
    CString GetColorProfile() const;
    // For the printer it is also the printer's own profile name.
    void SetColorProfile(const CString &profile);

    // What the renderer asks: the colour profile and type of the current output, the printer's name
    // and stored settings, and the chosen plug-in's name (0) and program identifier (1).
    CString GetIcmProfile() override { return GetColorProfile(); }
    void SetIcmProfile(const CString &profile) override { SetColorProfile(profile); }
    int GetOutputType() override { return ToScript; }
    CString GetPrinterName() override { return m_printer.GetName(); }
    QByteArray GetPrinterSettings() override;
    CString GetUploadName(int which) override;

    const PrinterChoice &GetPrinter() const { return m_printer; }
    // Takes the printer and refreshes the printer's colour profile from it.
    void SetPrinter(const PrinterChoice &printer);
    const CPrinterPluginInfo &GetBmpDumpPlugin() const { return m_plugin; }
    void SetBmpDumpPlugin(const CPrinterPluginInfo &plugin);

    int ToScript = kOutputPrinter;
    CString IcmProfileBZX;
    CString IcmProfileBitmap;
    CString IcmProfilePDF;
    int PickBestSize = 0;
    bool UseCustomSizesOnly = false;
    bool SendSeparatePages = false;
    int Align = 1;
    bool PrintIndexLine = false; // not stored
    bool CutMarksOn = true;
    int BitmapDPI = 300;
    int BitmapFormat = 10;
    int BitmapQuality = 2;
    int BitmapRotate = 0;
    int ToFile = 0;
    CString FilenamePathPrinter;
    CString FilenamePathBZX;
    CString FilenamePathBitmap;
    CString FilenamePathPDF;
    bool ToFileRerender = false;
    bool ToFileCopies = false;
    CString FilenamePre;
    int FilenameUse = 2;
    CString FilenamePost;
    CString FilenameExt = CString("jpg");
    int FilenameNextNo = 1;
    bool Mirror = false;
    CString BackprintText = CString("@page");
    CString LUT;
    LUTList LUTs; // the tables offered for bitmap-file output; LUT names one of them
    SharpenValues Sharpen;
    int What = 0;
    bool IgnoreUnmatched = false;
    bool UnprintedOnly = true;
    bool IncludeHeld = false;
    int Headers = 0;
    bool CopiesOne = true;
    int CopiesExtra = 0;
    int PrintDPI = -1;
    bool UseDrafts = false;
    bool UseDraftsSheets = false;
    int BatchPrint = 0;
    int BatchPrintPreak = 0;
    int BatchPrintSheets = 0;
    int BatchCount = 20;
    int SetPrintPreak = 2;
    bool PrintCutter = false;
    int PDF_DPI = 300;
    bool PDF_References = true;

private:
    CPrint() = default;

    PrinterChoice m_printer;
    CPrinterPluginInfo m_plugin;
    CString m_printerProfile; // not stored
    CString m_pluginProfile;  // not stored
    std::unique_ptr<CCutter> m_cutter;
};

// "Print\BmpDump", the section of the plug-in choice and of each plug-in's own settings.
CString GetBmpDumpSection();

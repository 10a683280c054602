#pragma once
// What the renderer reads of the print settings, which live above it: the print output registers
// its settings here when it starts. Without one the colour profile is empty.
#include "platform/text/cstring.h"

#include <QByteArray>

// Output types of the print settings.
constexpr int kOutputPrinter = 0;
constexpr int kOutputPrintJobFile = 1;
constexpr int kOutputBitmaps = 2;
constexpr int kOutputUpload = 3;
constexpr int kOutputPdf = 4;

class PrintSettingsAccess {
public:
    virtual ~PrintSettingsAccess() = default;
    // The colour profile kept for the current output type; empty for a type without one.
    virtual CString GetIcmProfile() = 0;
    // Stores the profile for the current output type.
    virtual void SetIcmProfile(const CString &profile) = 0;
    virtual int GetOutputType() = 0;
    // For the printer output: the selected printer's name and its settings as stored (DEVMODEW).
    virtual CString GetPrinterName() = 0;
    virtual QByteArray GetPrinterSettings() = 0;
    // For the upload output: the upload target's first and second name.
    virtual CString GetUploadName(int which) = 0;
};

// Registers the settings (null takes them away); the caller keeps them alive while registered.
void RegisterPrintSettings(PrintSettingsAccess *settings);
// The registered settings, or null.
PrintSettingsAccess *GetPrintSettings();
// The registered settings' colour profile for the current output; empty without settings.
CString GetPrintIcmProfile();

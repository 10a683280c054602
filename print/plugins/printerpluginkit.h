#pragma once
// The printer plug-in kit: the interfaces a digital-upload plug-in implements, in their slot order
// (each after IUnknown's three), with their identifiers, and what its shared library exports. A
// plug-in library is built against this header and installed in the program's plug-in folder; the
// program finds its classes through the exported table (printerplugins.h), never through a path or
// a class table in the settings.
#include "platform/com/comerror.h"
#include "platform/com/propertybag.h"
#include "platform/com/unknown.h"

#include <cstddef>

// What the plug-in wants the pages saved as (8 bytes).
struct PluginOutputFormat {
    SHORT fileType = 0; // a picture-file code, as "BitmapFormat"
    SHORT dpi = 0;
    SHORT quality = 0;
    SHORT unused = 0;
};
static_assert(sizeof(PluginOutputFormat) == 8, "the plug-ins' layout");
static_assert(offsetof(PluginOutputFormat, fileType) == 0 && offsetof(PluginOutputFormat, dpi) == 2 &&
                  offsetof(PluginOutputFormat, quality) == 4,
              "the plug-ins' layout");

// How a page is sized (20 bytes): `size` limits the width (mode 1) or the height (mode 2).
struct PluginPrintSize {
    float size = 0;
    LONG mode = 0;
    USHORT turnA = 0;
    USHORT turnB = 0;
    DWORD exact = 0; // bit 0: the limited side is exactly `size`; bit 1: the other side exactly `other`
    float other = 0;
};
static_assert(sizeof(PluginPrintSize) == 20, "the plug-ins' layout");
static_assert(offsetof(PluginPrintSize, size) == 0 && offsetof(PluginPrintSize, mode) == 4 &&
                  offsetof(PluginPrintSize, turnA) == 8 && offsetof(PluginPrintSize, turnB) == 10 &&
                  offsetof(PluginPrintSize, exact) == 12 && offsetof(PluginPrintSize, other) == 16,
              "the plug-ins' layout");

struct PluginSharpen {
    SHORT on = 0;
    SHORT kernel = 3;
    SHORT strength = 100;
};
static_assert(sizeof(PluginSharpen) == 6 && offsetof(PluginSharpen, kernel) == 2 &&
                  offsetof(PluginSharpen, strength) == 4,
              "the plug-ins' layout");

struct IPrinterPlugin : IUnknown {
    TESSALIN_IID(IPrinterPlugin, "{C825D69B-052E-4B93-B4CA-EF08B8E66980}")
    virtual HRESULT GetOutputFormat(PluginOutputFormat *format) = 0;
    virtual HRESULT BeginJob(BSTR applicationTitle, BSTR jobName) = 0;
    virtual HRESULT BeginPage(BSTR description, LONG files) = 0;
    virtual HRESULT GetFilePath(BSTR title, BSTR fileTitle, BSTR backprint, float width, float height, LONG copies,
                                BSTR *path) = 0;
    virtual HRESULT FileDone(BSTR path, BOOL written) = 0;
    virtual HRESULT EndPage(BOOL ok) = 0;
    virtual HRESULT EndJob(BOOL ok) = 0;
};

struct IPrinterPlugin2 : IPrinterPlugin {
    TESSALIN_IID(IPrinterPlugin2, "{8A55A75A-61F5-4EFE-8274-99A1B3FE6894}")
    virtual HRESULT BeginPageEx(BSTR description, LONG files, BSTR backprint, LONG copies) = 0;
};

struct IPrinterPluginPrintSize : IUnknown {
    TESSALIN_IID(IPrinterPluginPrintSize, "{F981BB09-B352-4625-B6CB-7ADA1436EFA2}")
    virtual HRESULT GetPrintSize(PluginPrintSize *size) = 0;
};

struct IPrinterPluginFit : IUnknown {
    TESSALIN_IID(IPrinterPluginFit, "{CB912965-7B2C-4200-9AB9-C1C64C988629}")
    virtual HRESULT FitPage(float width, float height, PluginPrintSize *size) = 0;
};

struct IPrinterPluginFit2 : IUnknown {
    TESSALIN_IID(IPrinterPluginFit2, "{AA96022D-5797-4A7B-93B9-8B71D45CA839}")
    virtual HRESULT FitPage(float width, float height, PluginPrintSize *size) = 0;
};

// The job's fields as the program hands them to a plug-in. The caller owns every BSTR returned.
struct IBmpDumpInfoSource : IUnknown {
    TESSALIN_IID(IBmpDumpInfoSource, "{5B16E083-E22C-4DE4-8B65-BBB4D5708E72}")
    // S_OK with the field's text, S_FALSE with an empty text when the field is not set.
    virtual HRESULT GetValue(LONG field, BSTR *value) = 0;
};

// Field numbers a plug-in reads through IBmpDumpInfoSource::GetValue.
constexpr LONG kBmpDumpJobKey = 0;
constexpr LONG kBmpDumpJobName = 1;
constexpr LONG kBmpDumpProductKey = 8;
constexpr LONG kBmpDumpProductCode = 9;
constexpr LONG kBmpDumpProductName = 10;

// Field texts of the plug-in's own, worked out by the program for every page.
struct IBmpDumpInfoSource2 : IBmpDumpInfoSource {
    TESSALIN_IID(IBmpDumpInfoSource2, "{AAB7B8B9-EEE9-4883-8CFD-E1DA93DB09BC}")
    // Asks for a field text's value from now on; a text asked for already keeps its value.
    virtual HRESULT RequestText(BSTR text) = 0;
    // S_OK with the text's current value, S_FALSE with an empty text when it was never asked for.
    virtual HRESULT GetText(BSTR text, BSTR *value) = 0;
};

struct IPrinterPluginInfo : IUnknown {
    TESSALIN_IID(IPrinterPluginInfo, "{A9CBF6E7-0BF5-4EF7-9D0B-19B0265E5B59}")
    virtual HRESULT SetInfoSource(IBmpDumpInfoSource *source) = 0;
};

struct IPrinterPluginSetup : IUnknown {
    TESSALIN_IID(IPrinterPluginSetup, "{6B703347-D2B7-4069-9107-ECDECEE5E8F9}")
    // S_OK when the user changed the settings.
    virtual HRESULT ShowProperties(quintptr parentWindow) = 0;
    virtual HRESULT GetColorProfile(BSTR *profile) = 0;
    virtual HRESULT SetColorProfile(BSTR profile) = 0;
    virtual HRESULT GetLut(VARIANT *lut) = 0;
    virtual HRESULT GetSharpen(PluginSharpen *sharpen) = 0;
};

// The standard persistence of an object's properties through a property bag.
struct IPersistPropertyBag : IUnknown {
    TESSALIN_IID(IPersistPropertyBag, "{37D84F60-42CB-11CE-8135-00AA004BB851}")
    virtual HRESULT GetClassID(CLSID *classId) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag *bag, IErrorLog *errorLog) = 0;
    virtual HRESULT Save(IPropertyBag *bag, BOOL clearDirty, BOOL saveAllProperties) = 0;
};

// Whether an object leaves error information (IErrorInfo) for the calls of an interface.
struct ISupportErrorInfo : IUnknown {
    TESSALIN_IID(ISupportErrorInfo, "{DF0B3D60-548F-101B-8E65-08002B2BACE1}")
    // S_OK when it does, S_FALSE when not.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

// One class of a plug-in library: its identifier, description, program identifier and factory
// (which answers a new object's IUnknown with one reference).
struct PrinterPluginClass {
    const char *classId; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    const char16_t *name;
    const char16_t *progId;
    HRESULT (*create)(IUnknown **object);
};

// Every plug-in library exports this function: its classes and their count.
#define TESSALIN_PRINTER_PLUGIN_EXPORT "TessalinPrinterPluginClasses"
// A library whose objects leave error information also exports this function: it hands out the
// error information its objects left on the calling thread and clears it (as GetErrorInfo), S_FALSE
// and null when there is none. The information lives in the library that raised it, so the program
// asks the library for it.
#define TESSALIN_PRINTER_PLUGIN_ERROR_EXPORT "TessalinPrinterPluginErrorInfo"
extern "C" {
using TessalinPrinterPluginClassesFn = const PrinterPluginClass *(*)(int *count);
using TessalinPrinterPluginErrorInfoFn = HRESULT (*)(IErrorInfo **info);
}

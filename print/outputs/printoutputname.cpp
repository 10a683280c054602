/*
 * Turns the output type in the print settings into the text a user reads, asking the plug-in or
 * the printer only when its own case is reached.
 */
#include "print/outputs/printoutputname.h"

#include "print/print.h"

CString OutputName(const CPrint &print)
{
    switch (print.ToScript) {
    case kOutputPrintJobFile:
        return CString("Quorvane Print Job file");
    case kOutputBitmaps:
        return CString("Bitmap file");
    case kOutputUpload: {
        const CPrinterPluginInfo &plugin = print.GetBmpDumpPlugin();
        return plugin.name.IsEmpty() ? plugin.progId : plugin.name;
    }
    case kOutputPdf:
        return CString("PDF file");
    default:
        return print.GetPrinter().GetName();
    }
}

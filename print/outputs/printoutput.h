#pragma once
// The print output a print command makes, chosen by the print settings' output type and, for a
// printer, by where its pages go.
#include "print/outputs/printto.h"

#include <memory>

class CPrint;

enum class PrintOutputKind {
    PrintJobFile,
    Bitmaps,
    Upload,
    Pdf,
    PrinterPagesToFile, // one print job per page, into files
    PrinterJobToFile,   // one print job, into a file
    PrinterPages,       // one print job per page, to the printer
    PrinterJob,         // one print job, to the printer
};

// The output type of the settings: a print-job file, bitmaps, the upload or PDF; any other type is
// the printer, per page into files for "ToFile" 2 or a file-producing driver, one job into a file
// for "ToFile" 1, else per page or one job to the printer by "SendSeparatePages".
PrintOutputKind ChoosePrintOutput(const CPrint &print);

// The output of the current settings for the document, owned by the caller.
std::unique_ptr<CPrintTo> CreatePrintOutput(CTheDocument *document);

/*
 * Maps the print settings to one kind of output and builds the object for it. CreatePrintOutput
 * reads the shared CPrint instance when called, so a later change to the settings does not alter
 * the kind already made. The caller owns the result.
 */
#include "print/outputs/printoutput.h"

#include "foundation/errors/myexception.h"
#include "print/print.h"
#include "print/outputs/printtobitmap.h"
#include "print/outputs/printtobmpdump.h"
#include "print/outputs/printtopdf.h"
#include "print/outputs/printtoprinter.h"
#include "print/outputs/printtoscript.h"

namespace {

constexpr int kToFileJob = 1;
constexpr int kToFilePages = 2;

} // namespace

PrintOutputKind ChoosePrintOutput(const CPrint &print)
{
    // These values settle the output alone; ToFile, the driver and SendSeparatePages count only
    // for the others.
    switch (print.ToScript) {
    case kOutputPrintJobFile:
        return PrintOutputKind::PrintJobFile;
    case kOutputBitmaps:
        return PrintOutputKind::Bitmaps;
    case kOutputUpload:
        return PrintOutputKind::Upload;
    case kOutputPdf:
        return PrintOutputKind::Pdf;
    default:
        break;
    }
    // Tested before the whole-job case, so a file driver gets page by page output even when ToFile
    // is 1.
    if (print.ToFile == kToFilePages || print.GetPrinter().IsFileDriver())
        return PrintOutputKind::PrinterPagesToFile;
    if (print.ToFile == kToFileJob)
        return PrintOutputKind::PrinterJobToFile;
    // Reached only when nothing goes to a file; the setting then decides between separate pages
    // and one job.
    return print.SendSeparatePages ? PrintOutputKind::PrinterPages : PrintOutputKind::PrinterJob;
}

std::unique_ptr<CPrintTo> CreatePrintOutput(CTheDocument *document)
{
    switch (ChoosePrintOutput(CPrint::GetInstance())) {
    case PrintOutputKind::PrintJobFile:
        return std::make_unique<CPrintToScript>(document);
    case PrintOutputKind::Bitmaps:
        return std::make_unique<CPrintToBitmap>(document);
    case PrintOutputKind::Upload:
        return std::make_unique<CPrintToBmpDump>(document);
    case PrintOutputKind::Pdf:
        return std::make_unique<CPrintToPdf>(document);
    case PrintOutputKind::PrinterPagesToFile:
        return std::make_unique<CPrintToPrinterIndividual>(document, true);
    case PrintOutputKind::PrinterJobToFile:
        return std::make_unique<CPrintToPrinterOne>(document, true);
    case PrintOutputKind::PrinterPages:
        return std::make_unique<CPrintToPrinterIndividual>(document, false);
    case PrintOutputKind::PrinterJob:
        return std::make_unique<CPrintToPrinterOne>(document, false);
    }
    // Each case above returns, so only a kind without a case gets here, and it raises instead of
    // yielding a null output.
    throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", __FILE__, __LINE__);
}

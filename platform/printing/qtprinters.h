#pragma once
// Qt's printer backend: CUPS queues through Qt's print support (QPrinterInfo, QPrinter), libcups
// only for the profile a queue's PPD names. Pages go to the queue as the PDF Qt makes, or to a PDF
// file ("print to file"); no queue knows the studio driver's escape.
#include "platform/printing/printers.h"

class QPrinter;

PrinterBackend &QtPrinterBackend();

// A device printing on `printer`, which the caller keeps alive and which keeps its own output
// settings (a PDF file, a queue) unless a document names an output file.
std::unique_ptr<PrinterDevice> MakeQtPrinterDevice(QPrinter *printer);

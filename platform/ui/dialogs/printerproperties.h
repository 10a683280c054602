#pragma once
// The printer's settings dialog: QPageSetupDialog on a printer, run through the prompter.
class QPrinter;
class QWidget;

// Shows the dialog for `printer`; on OK the printer holds what the user chose. Answers IDOK or
// IDCANCEL.
int RunPrinterProperties(QWidget *parent, QPrinter &printer);

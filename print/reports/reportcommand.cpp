/*
 * Runs a report command from the options dialog to the printed document: the dialog must end with
 * OK and the printer must yield settings before `make` is called to build the report.
 */
#include "print/reports/reportcommand.h"

#include "document/document.h"
#include "foundation/events/events.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportorderdlg.h"
#include "print/reports/reportsettings.h"

void RunReportCommand(CTheDocument &document, int kind, int options, SHORT orientation, const CString &title,
                      const ReportMaker &make)
{
    // Raised before the dialog, so its handlers run even when the user then cancels.
    document.RaiseEvent(PrePrintEvent());
    CReportOrderDlg dialog(&document, kind, options, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    if (QWidget *main = ui::AfxGetMainWnd())
        main->repaint();
    ui::WaitCursor wait;
    // A copy: the settings keep the orientation the user chose in the printer's properties.
    PrinterChoice printer = GetReportSettings().printer;
    if (!printer.GetDevMode() && printer.UpdateDevMode(nullptr, false) != IDOK)
        return;
    // A driver heeds only the DEVMODE members flagged in dmFields; without this bit it may ignore
    // dmOrientation.
    printer.GetDevMode()->dmFields |= DM_ORIENTATION;
    printer.GetDevMode()->dmOrientation = orientation;
    const std::unique_ptr<CReportGenerator> report = make(GetReportFolderField(document, kind));
    report->Print(printer, document.GetJobName() + " - " + title);
}

/*
 * Hands the lower layers pointers and callbacks into the printing code, so that they can reach it
 * without depending on it. The settings objects are registered by address and so must stay alive
 * as long as they are used. The document gets one body for each command identifier, each taking
 * only the document.
 */
#include "print/printstart.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "print/filesend/filesendsettings.h"
#include "print/print.h"
#include "print/printcommand.h"
#include "print/reports/reportsettings.h"
#include "print/reports/commentsunpaidreport.h"
#include "print/reports/folderordersreport.h"
#include "print/reports/groupcountreport.h"
#include "print/reports/orderstatisticsreport.h"
#include "print/reports/unphotographedreport.h"
#include "print/filesend/sendtolab.h"

void StartPrint()
{
    RegisterPrintSettings(&CPrint::GetInstance());
    RegisterFileSendSettings(&GetFileSendSettingsStore());
    CTheDocument::RegisterSendToLab(SendToLab);
    CTheDocument::RegisterCommandBody(doccmd::kPrint, RunPrintCommand);
    CTheDocument::RegisterCommandBody(doccmd::kPrintSetup, RunPrintSetupCommand);
    CTheDocument::RegisterCommandBody(doccmd::kReportUnphotographed, RunUnphotographedReport);
    CTheDocument::RegisterCommandBody(doccmd::kReportCommentsUnpaid, RunCommentsUnpaidReport);
    CTheDocument::RegisterCommandBody(doccmd::kReportGroupCount, RunGroupCountReport);
    CTheDocument::RegisterCommandBody(doccmd::kReportOrdersPackage, RunOrderStatisticsReport);
    // Two commands share RunFolderOrdersReport, so each lambda supplies the report kind that a
    // command body has no parameter for.
    CTheDocument::RegisterCommandBody(doccmd::kReportFolderOrders, [](CTheDocument &document) {
        RunFolderOrdersReport(document, kReportFolderOrders);
    });
    CTheDocument::RegisterCommandBody(doccmd::kReportCheckedDelivered, [](CTheDocument &document) {
        RunFolderOrdersReport(document, kReportCheckedDelivered);
    });
}

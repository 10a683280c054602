#include "print/printstart.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "print/filesendsettings.h"
#include "print/print.h"
#include "print/reports/reportsettings.h"
#include "print/reports/commentsunpaidreport.h"
#include "print/reports/folderordersreport.h"
#include "print/reports/groupcountreport.h"
#include "print/reports/orderstatisticsreport.h"
#include "print/reports/unphotographedreport.h"
#include "print/sendtolab.h"

void StartPrint()
{
    RegisterPrintSettings(&CPrint::GetInstance());
    RegisterFileSendSettings(&GetFileSendSettingsStore());
    CTheDocument::RegisterSendToLab(SendToLab);
    CTheDocument::RegisterReportCommand(doccmd::kReportUnphotographed, RunUnphotographedReport);
    CTheDocument::RegisterReportCommand(doccmd::kReportCommentsUnpaid, RunCommentsUnpaidReport);
    CTheDocument::RegisterReportCommand(doccmd::kReportGroupCount, RunGroupCountReport);
    CTheDocument::RegisterReportCommand(doccmd::kReportOrdersPackage, RunOrderStatisticsReport);
    CTheDocument::RegisterReportCommand(doccmd::kReportFolderOrders, [](CTheDocument &document) {
        RunFolderOrdersReport(document, kReportFolderOrders);
    });
    CTheDocument::RegisterReportCommand(doccmd::kReportCheckedDelivered, [](CTheDocument &document) {
        RunFolderOrdersReport(document, kReportCheckedDelivered);
    });
}

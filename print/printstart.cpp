#include "print/printstart.h"

#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "print/filesendsettings.h"
#include "print/print.h"
#include "print/reports/unphotographedreport.h"
#include "print/sendtolab.h"

void StartPrint()
{
    RegisterPrintSettings(&CPrint::GetInstance());
    RegisterFileSendSettings(&GetFileSendSettingsStore());
    CTheDocument::RegisterSendToLab(SendToLab);
    CTheDocument::RegisterReportCommand(doccmd::kReportUnphotographed, RunUnphotographedReport);
}

#include "print/printstart.h"

#include "document/document.h"
#include "print/filesendsettings.h"
#include "print/print.h"
#include "print/sendtolab.h"

void StartPrint()
{
    RegisterPrintSettings(&CPrint::GetInstance());
    RegisterFileSendSettings(&GetFileSendSettingsStore());
    CTheDocument::RegisterSendToLab(SendToLab);
}

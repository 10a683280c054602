#include "print/printstart.h"

#include "document/document.h"
#include "print/filesendsettings.h"
#include "print/sendtolab.h"

void StartPrint()
{
    RegisterFileSendSettings(&GetFileSendSettingsStore());
    CTheDocument::RegisterSendToLab(SendToLab);
}

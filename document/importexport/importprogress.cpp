/*
 * Drains waiting messages, then idle work, and restores the wait cursor last because handled
 * messages may change it.
 */
#include "document/importexport/importprogress.h"

#include "platform/ui/window/winapp.h"

void LetWindowsThrough(ui::WaitCursor &cursor)
{
    ui::WinApp::PumpWaitingMessages();
    if (ui::WinApp *app = ui::AfxGetApp())
        app->RunIdleUntilDone();
    cursor.Restore();
}

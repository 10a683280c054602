/*
 * Asks the user through a message box and turns the answer into a result; any answer but Retry or
 * Ignore counts as Abort.
 */
#include "document/images/onerror.h"

#include "platform/com/comerror.h"
#include "platform/ui/messagebox.h"

bool OnErrorAbortRetryIgnore::OnErrorMessage(const CString &message)
{
    switch (ui::AfxMessageBox(message, MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION)) {
    case IDRETRY:
        return true;
    case IDIGNORE:
        return false;
    default:
        if (!failedFlag())
            RaiseComError(E_ABORT);
        setFailed();
        return false;
    }
}

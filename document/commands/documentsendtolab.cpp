// CTheDocument, part: the send-to-lab command, whose body the printing layer registers.
#include "document/document.h"

#include "platform/ui/messagebox.h"

namespace {

constexpr const char *kLastSavedWarning = "Warning! The lab will receive the job file that was last saved. You should "
                                          "save if you want to send the current file. Save it now?";

CTheDocument::SendToLabCommand &sendToLab()
{
    static CTheDocument::SendToLabCommand installed;
    return installed;
}

} // namespace

CTheDocument::SendToLabCommand CTheDocument::RegisterSendToLab(SendToLabCommand command)
{
    return std::exchange(sendToLab(), std::move(command));
}

bool CTheDocument::CanSendToLab()
{
    // A job without a path has no saved file to send, so the command stays grey even while the job
    // is open.
    return sendToLab() && IsOpen() && !GetJobPath().IsEmpty();
}

void CTheDocument::OnSendToLab()
{
    RunCommand([this] {
        // Copied, so a registration made while a message box is open does not change what this run
        // calls.
        const SendToLabCommand command = sendToLab();
        if (!command || !SaveModified())
            return;
        // SaveModified can answer true with changes still unsaved. Yes then saves first, No sends
        // the job as last saved, and Cancel sends nothing.
        if (IsModified()) {
            const int answer = ui::AfxMessageBox(CString(kLastSavedWarning), MB_ICONWARNING | MB_YESNOCANCEL);
            if (answer == IDCANCEL)
                return;
            if (answer == IDYES)
                SaveJob();
        }
        command(*this);
    });
}

#include "orders/online/onlinedownload.h"

#include "controls/busy/busyindicator.h"
#include "document/document.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "foundation/text/texthelpers.h"
#include "orders/online/httperror.h"
#include "orders/online/onlineordersreader.h"
#include "orders/online/onlineposes.h"
#include "orders/online/processedreport.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <functional>

namespace {

constexpr int kBusyDelaySeconds = 1;
const char16_t kBusyText[] = u"Downloading ... please wait.";
const char16_t kCompleted[] = u"Download completed";
const char16_t kOrdersUnreadable[] = u"Unable to read orders from the server.";
const char16_t kPosesUnreadable[] = u"Unable to read poses from the server.";
const char16_t kAcknowledgeFailed[] = u"Set processed failed.";

// The wait of a download: the helper-process busy box (the main thread blocks, so only a box of
// its own can paint) after a second, with Cancel, and the main window disabled. Its request is the
// command's, ended at once by that Cancel.
class DownloadWait {
public:
    explicit DownloadWait(const COnlineOrderRequest &request)
        : m_busy(CString(kBusyText), kBusyDelaySeconds, true, true), m_disabled(ui::AfxGetMainWnd()),
          m_request(request.Cancellable([this] { return m_busy.IsCancelled(); }))
    {
    }
    const COnlineOrderRequest &Request() const { return m_request; }

private:
    CBusyIndicator m_busy;
    ui::WindowDisabler m_disabled;
    COnlineOrderRequest m_request;
};

// Reports the exception being handled, except the user's Cancel, which needs no word.
void reportUnlessCancelled()
{
    try {
        throw;
    } catch (const HttpCancelled &) {
        // The user's own choice: nothing to tell.
    } catch (...) {
        ReportCurrentException();
    }
}

// The end of a download that stored something: "Download completed" once the job is saved (or
// needed no save), then, with the job saved, the acknowledgement. A failed save shows the store's
// report only: nothing is acknowledged, so the service offers the same data again.
void complete(CTheDocument &document, const std::function<OnlineOrderReply()> &acknowledge)
{
    if (document.IsModified() && !document.SaveJob())
        return;
    ui::AfxMessageBox(CString(kCompleted), MB_OK);
    if (document.IsModified())
        return;
    const OnlineOrderReply reply = acknowledge();
    if (!reply.IsSuccess())
        ShowHttpError(CString(kAcknowledgeFailed), reply, MB_ICONWARNING);
}

} // namespace

OnlineOrderReply ReportOrdersProcessed(const COnlineOrderRequest &request, const CString &jobPath,
                                       const QList<CString> &orderKeys)
{
    QStringList elements;
    for (const CString &key : orderKeys)
        elements.append(QStringLiteral("<Order key=\"") + EscapeXml(key).qstring() + QStringLiteral("\"/>"));
    return PostProcessed(request, jobPath, QStringLiteral("VZFOrders"), elements);
}

void DownloadOnlineOrders(CTheDocument &document, const COnlineOrderRequest &request)
{
    if (!document.IsOpen())
        return;
    const CString jobPath = CString(u"vzf/orders/") + document.GetJobKey();
    const CString query = jobPath + CString(u"?processing=1&paid=0,1,3") + CString(u"&processed=0,2");
    document.RaiseEvent(DownloadOrdersBeginEvent());
    QList<CString> stored;
    OnlineOrderReply reply;
    try {
        const DownloadWait wait(request);
        reply = wait.Request().Get(query);
        if (reply.IsSuccess())
            ReadOnlineOrders(reply.body, document, wait.Request(),
                             [&stored](const CString &key) { stored.append(key); });
    } catch (...) {
        reportUnlessCancelled();
        document.RaiseEvent(DownloadOrdersEndEvent());
        return;
    }
    document.RaiseEvent(DownloadOrdersEndEvent());
    // The box comes once the window is enabled again: over a disabled window it could not be used.
    if (!reply.IsSuccess()) {
        ShowHttpError(CString(kOrdersUnreadable), reply, MB_ICONERROR);
        return;
    }
    complete(document, [&] { return ReportOrdersProcessed(request, jobPath, stored); });
}

void DownloadOnlinePoses(CTheDocument &document, const COnlineOrderRequest &request)
{
    if (!document.IsOpen())
        return;
    const CString posesPath = CString(u"vzf/poses/") + document.GetJobKey();
    const CString acknowledgePath(u"vzf/poses");
    QList<OnlinePose> poses;
    OnlineOrderReply reply;
    try {
        const DownloadWait wait(request);
        reply = wait.Request().Get(posesPath + CString(u"?processed=0"));
        if (reply.IsSuccess()) {
            poses = ReadOnlinePoses(reply.body);
            for (const OnlinePose &pose : poses) {
                const CString imageId = document.FindImageByKey(pose.imageKey);
                if (!imageId.IsEmpty())
                    document.SetImagePose(imageId, pose.pose);
            }
        }
    } catch (...) {
        reportUnlessCancelled();
        return;
    }
    if (!reply.IsSuccess()) {
        ShowHttpError(CString(kPosesUnreadable), reply, MB_ICONERROR);
        return;
    }
    complete(document, [&] { return ReportPosesProcessed(request, acknowledgePath, poses); });
}

/*
 * Turns the pose reply into plain values and builds the acknowledgement from the same values.
 * Names are matched without regard to case, so the lower-case names used for reading also find
 * "VZFImagePoses" and "Pose".
 */
#include "orders/online/onlineposes.h"

#include "foundation/text/texthelpers.h"
#include "orders/online/processedreport.h"
#include "orders/online/replyxml.h"

QList<OnlinePose> ReadOnlinePoses(const QByteArray &reply)
{
    const ReplyDocument document(reply);
    QList<OnlinePose> poses;
    // Without the root, FirstChild gives null and the visit never runs.
    ForEachChild(FirstChild(&document.Root(), "vzfimageposes"), "pose", [&poses](const ReplyNode &pose) {
        // Each text is converted into a new string, so the poses outlive `document`.
        poses.append({AttributeText(&pose, "image"), AttributeText(&pose, "pose")});
    });
    return poses;
}

OnlineOrderReply ReportPosesProcessed(const COnlineOrderRequest &request, const CString &path,
                                      const QList<OnlinePose> &poses)
{
    QStringList elements;
    for (const OnlinePose &pose : poses)
        elements.append(QStringLiteral("<Pose image=\"") + EscapeXml(pose.imageKey).qstring() +
                        QStringLiteral("\" pose=\"") + EscapeXml(pose.pose).qstring() + QStringLiteral("\"/>"));
    return PostProcessed(request, path, QStringLiteral("VZFImagePoses"), elements);
}

/*
 * Hands the Orders mode to the layers below: texts, event types and resources first, then a
 * factory for the mode's frame, then the bodies of the online commands. No frame is made and
 * nothing is downloaded here; the lambdas run later, when a frame or a command is asked for.
 */
#include "orders/ordersstart.h"

#include "app/childframe.h"
#include "document/commands/documentcommands.h"
#include "document/document.h"
#include "orders/identify/ordersitemsidentifydlg.h"
#include "orders/online/onlinedownload.h"
#include "orders/online/ordersexport.h"
#include "orders/ordersframe.h"
#include "orders/ordersmenus.h"
#include "orders/ordersstrings.h"

namespace {
// The Orders mode's number in the main frame's mode order.
constexpr int kOrdersMode = 2;
constexpr int kButtonSize = 16;
} // namespace

void StartOrders()
{
    // Every registry below keeps one entry per key: starting again (as tests do) replaces the same.
    Q_INIT_RESOURCE(orders);
    RegisterOrdersStrings();
    OrdersItemsIdentifyDlg::RegisterEventTypes();
    RegisterModeToolBar(COrdersFrame::IDR_TOOLBAR, kButtonSize, kButtonSize, OrdersToolBarCommands());
    ui::RegisterMenu(COrdersFrame::IDR_MENU, OrdersMenu());
    ui::RegisterAccelerators(COrdersFrame::IDR_MENU, OrdersAccelerators());
    RegisterModeFrame(kOrdersMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
        return COrdersFrame::Make(document, parent);
    });
    // The request is built from the options each time the command runs, so changed settings count
    // without a new registration.
    CTheDocument::RegisterCommandBody(doccmd::kDownloadOrders, [](CTheDocument &document) {
        DownloadOnlineOrders(document, OnlineOrderRequestFromOptions());
    });
    CTheDocument::RegisterCommandBody(doccmd::kDownloadPoses, [](CTheDocument &document) {
        DownloadOnlinePoses(document, OnlineOrderRequestFromOptions());
    });
    CTheDocument::RegisterCommandBody(doccmd::kExportOrders, ExportOrders);
}

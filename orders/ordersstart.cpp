#include "orders/ordersstart.h"

#include "app/childframe.h"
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
    static const bool started = [] {
        Q_INIT_RESOURCE(orders);
        RegisterOrdersStrings();
        RegisterModeToolBar(COrdersFrame::IDR_TOOLBAR, kButtonSize, kButtonSize, OrdersToolBarCommands());
        ui::RegisterMenu(COrdersFrame::IDR_MENU, OrdersMenu());
        ui::RegisterAccelerators(COrdersFrame::IDR_MENU, OrdersAccelerators());
        RegisterModeFrame(kOrdersMode, [](CTheDocument *document, QWidget *parent) -> CChildFrame * {
            return COrdersFrame::Make(document, parent);
        });
        return true;
    }();
    (void)started;
}

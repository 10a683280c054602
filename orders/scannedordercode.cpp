#include "orders/scannedordercode.h"

#include "app/controls/options.h"
#include "document/document.h"
#include "model/orders/preordercodes.h"
#include "platform/ui/messagebox.h"

bool ApplyScannedOrderCode(CTheDocument &document, const CString &code, const std::vector<CObjectID> &objects,
                           const CString &setKey, const std::function<void(const CObjectID &)> &changed)
{
    if (PreOrderCodeStartsWithDollar(code)) {
        SetPreOrderDefaults(code);
        return true;
    }
    for (const CObjectID &object : objects) {
        if (code.IsEmpty()) {
            document.DeletePreOrders(object, setKey);
        } else if ((GetOptions().CheckPreOrders && !document.CheckPreOrderCode(code)) ||
                   document.EnterPreOrderCode(object, code, CString(), setKey).IsEmpty()) {
            ShowRefusedOrderCode(code);
            return false;
        }
        if (changed)
            changed(object);
    }
    return true;
}

void ShowRefusedOrderCode(const CString &code)
{
    ui::AfxMessageBox(CString(u"Can't process order: ") + code, MB_OK);
}
